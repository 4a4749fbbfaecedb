tavik_module(tavik.t.single SOURCES single.cpp single_main.cpp)
