# The 2-D Delaunay triangulation with point location and nearest vertex, on CGAL.
tavik_module(tavik.utils.delaunay2d
    SOURCES tavik/utils/delaunay2d.cpp
    LOADS tavik.core
    LIBS CGAL::CGAL)
