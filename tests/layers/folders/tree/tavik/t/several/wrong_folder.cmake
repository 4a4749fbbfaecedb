# A module declared in the folder of another.
tavik_module(tavik.t.other SOURCES part.cpp)
