tavik_module(tavik.gopoint.point
    SOURCES point.cpp
    LOADS tavik.api.dataobject tavik.utils.projvault tavik.utils.logger tavik.utils.plotting
    LIBS Qt5::Gui)
