# The stand-in host: the platform services the modules expect, at their dotted paths.
tavik_module(tavik.core
    SOURCES tavik/core/ndarray.cpp tavik/core/stamps.cpp tavik/core/numtext.cpp
            tavik/core/loader.cpp
    LIBS fmt::fmt Threads::Threads TBB::tbb ${CMAKE_DL_LIBS})
target_compile_definitions(tavik.core PRIVATE TAVIK_DEFAULT_MODULE_DIR="${TAVIK_MODULE_DIR}")

tavik_module(tavik.utils.logger SOURCES tavik/utils/logger.cpp LIBS spdlog::spdlog fmt::fmt)
tavik_module(tavik.config.base SOURCES tavik/config/base.cpp LIBS Qt5::Core)
tavik_module(tavik.utils.print_overload SOURCES tavik/utils/print_overload.cpp LIBS fmt::fmt)
tavik_module(tavik.utils.envars SOURCES tavik/utils/envars.cpp)
tavik_module(tavik.utils.plotting SOURCES tavik/utils/plotting.cpp)
tavik_module(tavik.utils.dbapi
    SOURCES tavik/utils/dbapi.cpp
    LOADS tavik.core
    LIBS SQLiteCpp SQLite::SQLite3)
tavik_module(tavik.utils.sqlite_array
    SOURCES tavik/utils/sqlite_array.cpp
    LOADS tavik.core tavik.utils.dbapi)
