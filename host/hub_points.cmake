# The host's factories of new point sets.
tavik_module(tavik.gopoint.new.new
    SOURCES tavik/gopoint/new/new.cpp
    LOADS tavik.gopoint.point tavik.utils.envars tavik.utils.convert_grid)
