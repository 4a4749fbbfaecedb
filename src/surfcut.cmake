# Surface algorithms: angle-weighted vertex normals.
tavik_module(tavik.utils.facetangles
    SOURCES tavik/utils/facetangles.cpp
    LOADS tavik.core tavik.utils.meshdata tavik.utils.vector
    LIBS Eigen3::Eigen TBB::tbb)
# Products and sums stay apart (no fused multiply-add), so that the vector code gives the scalar
# code's bits.
target_compile_options(tavik.utils.facetangles PRIVATE -ffp-contract=off)
# The section cut of a tsurf along a cube's current inline or crossline.
tavik_module(tavik.gotsurf.cut
    SOURCES tavik/gotsurf/cut.cpp
    LOADS tavik.core tavik.gotsurf.surface tavik.gocube.cube tavik.gosurvey.survey
          tavik.utils.convert_grid tavik.utils.delaunay2d tavik.gogsurf.cut tavik.goline.line)
