# The project store.
tavik_module(tavik.utils.projvault
    SOURCES projvault.cpp blocks.cpp records.cpp state.cpp file.cpp
    LOADS tavik.utils.chunker tavik.core tavik.utils.logger tavik.utils.envars tavik.utils.plotting
          tavik.utils.dbapi tavik.utils.sqlite_array
    LIBS tsl::ordered_map)
