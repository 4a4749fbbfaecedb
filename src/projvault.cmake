# The project store.
tavik_module(tavik.utils.projvault
    SOURCES tavik/utils/projvault.cpp tavik/utils/projvault_blocks.cpp
            tavik/utils/projvault_records.cpp tavik/utils/projvault_state.cpp
            tavik/utils/projvault_file.cpp
    LOADS tavik.utils.chunker tavik.core tavik.utils.logger tavik.utils.envars
          tavik.utils.plotting tavik.utils.dbapi tavik.utils.sqlite_array
    LIBS tsl::ordered_map)
