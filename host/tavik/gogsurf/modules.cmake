tavik_module(tavik.gogsurf.surface
    SOURCES surface.cpp
    LOADS tavik.api.dataobject tavik.utils.projvault tavik.utils.logger tavik.utils.plotting
    LIBS Qt5::Gui)
tavik_module(tavik.gogsurf.cut
    SOURCES cut.cpp
    LOADS tavik.goline.line tavik.utils.envars)
