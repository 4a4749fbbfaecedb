tavik_module(tavik.t.several SOURCES several.cpp part.cpp LOADS tavik.t.single)
