# The cube's writers: SEG-Y through segyio, GOCAD Voxet, the binary cube file pair.
tavik_module(tavik.gocube.cube_export
    SOURCES cube_export.cpp
    LOADS tavik.core tavik.gocube.cube tavik.utils.volbin
    LIBS tavik_segyio TBB::tbb)
# The host cube's older interface that builds cubes from an index and values or from a binary
# cube file pair.
tavik_module(tavik.gocube.cube_old
    SOURCES cube_old.cpp
    LOADS tavik.gocube.cube tavik.utils.convert_grid tavik.utils.volbin
          tavik.gosurvey.impt.geomparse tavik.gosurvey.survey)
tavik_module(tavik.gocube.function SOURCES function.cpp LOADS tavik.core)
