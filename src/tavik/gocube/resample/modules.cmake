tavik_module(tavik.gocube.resample
    SOURCES axes.cpp map.cpp rgi.cpp wrap.cpp
    LOADS tavik.core tavik.utils.print_overload tavik.gosurvey.impt.geomparse tavik.gocube.cube
          tavik.gocube.cube_old
    LIBS TBB::tbb)
