tavik_test(test_delaunay2d SOURCES utils/test_delaunay2d.cpp LIBS tavik.utils.delaunay2d)
