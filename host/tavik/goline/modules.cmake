# The grid of a line through a cube, for the hub.
tavik_module(tavik.goline.grid SOURCES grid.cpp LOADS tavik.core)
# The line visual; the one host module here that sees the viewer library. Loading it registers
# it as what lines draw with.
tavik_module(tavik.goline.visual
    SOURCES visual.cpp
    LOADS tavik.gopoint.point tavik.goline.line tavik.plotting.figure
    LIBS VTK::CommonCore VTK::CommonDataModel VTK::RenderingCore)
