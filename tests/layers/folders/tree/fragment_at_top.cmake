# A module declared in a fragment at the top of the tree, away from its code.
tavik_module(tavik.t.stray SOURCES tavik/t/single.cpp)
