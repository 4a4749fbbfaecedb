# Computational cores of the hub's point, line and object operations.
tavik_module(tavik.utils.propcalc
    SOURCES tavik/utils/propcalc.cpp tavik/utils/propcalc_fused.cpp tavik/utils/propcalc_parse.cpp
            tavik/utils/propcalc_range.cpp tavik/utils/propcalc_vmath.cpp
    LOADS tavik.core
    LIBS TBB::tbb tsl::ordered_map mvec sleef)
# The exact functions' loops vectorise only without errno, which the calculator never shows.
set_source_files_properties(tavik/utils/propcalc_vmath.cpp PROPERTIES COMPILE_OPTIONS -fno-math-errno)
# The fused loops must round each operation as the machine's loops do: no fused multiply-add.
# Their vector helpers are inlined, so no call passes a vector across an ABI boundary.
set_source_files_properties(tavik/utils/propcalc_fused.cpp
    PROPERTIES COMPILE_OPTIONS "-ffp-contract=off;-Wno-psabi")
tavik_module(tavik.utils.nearfault
    SOURCES tavik/utils/nearfault.cpp
    LOADS tavik.core tavik.utils.logger
    LIBS TBB::tbb)
# Every caller of the distance rule must compute the same bits: no fused multiply-add.
set_source_files_properties(tavik/utils/nearfault.cpp PROPERTIES COMPILE_OPTIONS -ffp-contract=off)
tavik_module(tavik.utils.objedit
    SOURCES tavik/utils/objedit.cpp
    LOADS tavik.core tavik.utils.logger tavik.utils.convert_grid tavik.gopoint.point
          tavik.goline.line tavik.gotsurf.surface tavik.gogsurf.surface tavik.gocube.cube
          tavik.golabel.label tavik.gosurvey.survey)
