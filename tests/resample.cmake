tavik_test(test_resample
    SOURCES gocube/test_resample_map.cpp gocube/test_resample_rgi.cpp gocube/test_resample_wrap.cpp
    LIBS tavik.gocube.resample tavik.gocube.function tavik.utils.volbin)
