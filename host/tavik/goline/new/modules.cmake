# Factories of new objects.
tavik_module(tavik.goline.new.new
    SOURCES new.cpp
    LOADS tavik.goline.line tavik.utils.dframe tavik.utils.envars)
