# The 2-D Delaunay triangulation with point location and nearest vertex, on CGAL.
tavik_module(tavik.utils.delaunay2d
    SOURCES tavik/utils/delaunay2d.cpp
    LOADS tavik.core
    LIBS CGAL::CGAL TBB::tbb)
# Scattered-data interpolation onto grids: nearest, linear and Clough–Tocher cubic.
tavik_module(tavik.utils.griddata
    SOURCES tavik/utils/griddata.cpp tavik/utils/clough_tocher.cpp
    LOADS tavik.core tavik.utils.delaunay2d tavik.utils.logger
    LIBS CGAL::CGAL TBB::tbb)
# CGAL's k-d tree builds in parallel with TBB. Both modules compile CGAL's headers with the
# same settings, so that no CGAL template differs between them.
foreach(target tavik.utils.delaunay2d tavik.utils.griddata)
    target_compile_definitions(${target} PRIVATE CGAL_LINKED_WITH_TBB)
endforeach()
