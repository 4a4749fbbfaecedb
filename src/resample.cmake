tavik_module(tavik.gocube.resample
    SOURCES tavik/gocube/resample_axes.cpp tavik/gocube/resample_map.cpp
            tavik/gocube/resample_rgi.cpp tavik/gocube/resample_wrap.cpp
    LOADS tavik.core tavik.utils.print_overload tavik.gosurvey.impt.geomparse
          tavik.gocube.cube tavik.gocube.cube_old
    LIBS TBB::tbb)
