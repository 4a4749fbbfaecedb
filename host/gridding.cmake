# The 2-D Delaunay triangulation with point location and nearest vertex, on CGAL.
tavik_module(tavik.utils.delaunay2d
    SOURCES tavik/utils/delaunay2d.cpp
    LOADS tavik.core
    LIBS CGAL::CGAL)
# Scattered-data interpolation onto grids: nearest, linear and Clough–Tocher cubic.
tavik_module(tavik.utils.griddata
    SOURCES tavik/utils/griddata.cpp tavik/utils/clough_tocher.cpp
    LOADS tavik.core tavik.utils.delaunay2d tavik.utils.logger
    LIBS TBB::tbb)
