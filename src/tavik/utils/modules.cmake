tavik_module(tavik.utils.chunker
    SOURCES chunker.cpp chunker_main.cpp
    LOADS tavik.core tavik.utils.logger tavik.utils.print_overload tavik.utils.dbapi
          tavik.utils.sqlite_array)
tavik_module(tavik.utils.nearfault
    SOURCES nearfault.cpp
    LOADS tavik.core tavik.utils.logger
    LIBS TBB::tbb)
# Every caller of the distance rule must compute the same bits: no fused multiply-add.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/nearfault.cpp
    PROPERTIES COMPILE_OPTIONS -ffp-contract=off)
tavik_module(tavik.utils.objedit
    SOURCES objedit.cpp
    LOADS tavik.core tavik.utils.logger tavik.utils.convert_grid tavik.gopoint.point
          tavik.goline.line tavik.gotsurf.surface tavik.gogsurf.surface tavik.gocube.cube
          tavik.golabel.label tavik.gosurvey.survey)
# Surface algorithms: angle-weighted vertex normals.
tavik_module(tavik.utils.facetangles
    SOURCES facetangles.cpp
    LOADS tavik.core tavik.utils.meshdata tavik.utils.vector
    LIBS Eigen3::Eigen TBB::tbb)
# Products and sums stay apart (no fused multiply-add), so that the vector code gives the scalar
# code's bits.
target_compile_options(tavik.utils.facetangles PRIVATE -ffp-contract=off)
