tavik_test(test_convert_grid SOURCES host/test_convert_grid.cpp LIBS tavik.utils.convert_grid)
tavik_test(test_survey SOURCES gosurvey/test_survey.cpp
    LIBS tavik.gosurvey.survey tavik.utils.logger)
