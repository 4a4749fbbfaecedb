# A module of one source file whose source lies in another module's folder.
tavik_module(tavik.t.reach SOURCES several/part.cpp)
