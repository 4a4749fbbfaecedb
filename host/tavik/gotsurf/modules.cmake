# The tsurf's map triangulation stands on the Delaunay unit.
tavik_module(tavik.gotsurf.surface
    SOURCES surface.cpp
    LOADS tavik.api.dataobject tavik.utils.projvault tavik.utils.logger tavik.utils.plotting
          tavik.utils.delaunay2d
    LIBS Qt5::Gui)
