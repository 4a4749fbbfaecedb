tavik_test(test_delaunay2d SOURCES utils/test_delaunay2d.cpp LIBS tavik.utils.delaunay2d TBB::tbb)
tavik_test(test_griddata SOURCES utils/test_griddata.cpp LIBS tavik.utils.griddata)
tavik_test(test_clough_tocher SOURCES utils/test_clough_tocher.cpp LIBS tavik.utils.griddata TBB::tbb)
tavik_test(test_gridding SOURCES gogsurf/test_gridding.cpp
    LIBS tavik.gogsurf.new.new tavik.gosurvey.survey tavik.gotsurf.surface tavik.gopoint.point
         tavik.gogsurf.surface)
