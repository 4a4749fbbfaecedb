tavik_test(test_volbin SOURCES utils/test_volbin.cpp LIBS tavik.utils.volbin)
