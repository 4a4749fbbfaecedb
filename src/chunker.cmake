# The system's modules, one tavik_module() each, named by their dotted paths.
tavik_module(tavik.utils.chunker
    SOURCES tavik/utils/chunker.cpp tavik/utils/chunker_main.cpp
    LOADS tavik.core tavik.utils.logger tavik.utils.print_overload tavik.utils.dbapi
          tavik.utils.sqlite_array)
