# Scattered-data interpolation onto grids: nearest, linear and Clough–Tocher cubic.
tavik_module(tavik.utils.griddata
    SOURCES griddata.cpp clough_tocher.cpp
    LOADS tavik.core tavik.utils.delaunay2d tavik.utils.logger
    LIBS CGAL::CGAL TBB::tbb)
# CGAL's k-d tree builds in parallel with TBB. tavik.utils.delaunay2d and tavik.utils.griddata
# compile CGAL's headers with the same settings, so that no CGAL template differs between them.
target_compile_definitions(tavik.utils.griddata PRIVATE CGAL_LINKED_WITH_TBB)
