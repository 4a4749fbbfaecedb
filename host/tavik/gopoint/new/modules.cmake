tavik_module(tavik.gopoint.new.new
    SOURCES new.cpp
    LOADS tavik.gopoint.point tavik.utils.envars tavik.utils.convert_grid)
