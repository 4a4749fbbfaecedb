tavik_module(tavik.golabel.new.new
    SOURCES new.cpp
    LOADS tavik.golabel.label tavik.utils.dframe tavik.utils.envars)
