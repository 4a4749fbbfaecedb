tavik_module(tavik.utils.propcalc
    SOURCES propcalc.cpp fused.cpp parse.cpp range.cpp vmath.cpp
    LOADS tavik.core
    LIBS TBB::tbb tsl::ordered_map mvec sleef)
# The exact functions' loops vectorise only without errno, which the calculator never shows.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/vmath.cpp
    PROPERTIES COMPILE_OPTIONS -fno-math-errno)
# The fused loops must round each operation as the machine's loops do: no fused multiply-add.
# Their vector helpers are inlined, so no call passes a vector across an ABI boundary.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/fused.cpp
    PROPERTIES COMPILE_OPTIONS "-ffp-contract=off;-Wno-psabi")
