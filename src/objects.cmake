# The line and survey data objects.
tavik_module(tavik.gosurvey.survey
    SOURCES tavik/gosurvey/survey.cpp
    LOADS tavik.core tavik.utils.logger tavik.utils.convert_grid)
