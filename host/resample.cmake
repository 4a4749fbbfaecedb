# The host cube's older interface that builds cubes from an index and values or from a binary
# cube file pair, and the volume-index helpers.
tavik_module(tavik.gocube.cube_old
    SOURCES tavik/gocube/cube_old.cpp
    LOADS tavik.gocube.cube tavik.utils.convert_grid tavik.utils.volbin
          tavik.gosurvey.impt.geomparse tavik.gosurvey.survey)
tavik_module(tavik.gocube.function SOURCES tavik/gocube/function.cpp LOADS tavik.core)
