tavik_module(tavik.goline.line
    SOURCES line.cpp visual.cpp
    LOADS tavik.gopoint.point tavik.utils.projvault tavik.utils.logger tavik.utils.plotting)
