tavik_module(tavik.gotsurf.new.new
    SOURCES new.cpp
    LOADS tavik.core tavik.gotsurf.surface tavik.gopoint.point)
