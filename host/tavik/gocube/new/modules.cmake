tavik_module(tavik.gocube.new.new
    SOURCES new.cpp
    LOADS tavik.core tavik.gocube.cube tavik.gosurvey.survey tavik.utils.convert_grid)
