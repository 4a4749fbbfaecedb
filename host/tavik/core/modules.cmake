# The host's platform services: errors, arrays, change stamps, number text, the module loader.
tavik_module(tavik.core
    SOURCES ndarray.cpp stamps.cpp numtext.cpp loader.cpp
    LIBS fmt::fmt Threads::Threads TBB::tbb ${CMAKE_DL_LIBS})
target_compile_definitions(tavik.core PRIVATE TAVIK_DEFAULT_MODULE_DIR="${TAVIK_MODULE_DIR}")
