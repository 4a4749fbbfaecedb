tavik_test(test_volbin SOURCES utils/test_volbin.cpp utils/test_volbin_load.cpp
    LIBS tavik.utils.volbin)
tavik_test(test_geomparse SOURCES gosurvey/test_geomparse.cpp LIBS tavik.gosurvey.impt.geomparse)
tavik_test(test_polyparse SOURCES goline/test_polyparse.cpp LIBS tavik.goline.impt.polyparse)
tavik_test(test_geomingest SOURCES gosurvey/test_geomingest.cpp
    LIBS tavik.gosurvey.impt.geomingest tavik.utils.logger)
tavik_test(test_text_readers SOURCES utils/test_text_readers.cpp
    LIBS tavik.utils.volbin tavik.gosurvey.impt.geomparse tavik.goline.impt.polyparse)
target_sources(test_volbin PRIVATE utils/test_volbin_seis.cpp)
