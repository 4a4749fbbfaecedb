# The section cut of a tsurf along a cube's current inline or crossline.
tavik_module(tavik.gotsurf.cut
    SOURCES cut.cpp
    LOADS tavik.core tavik.gotsurf.surface tavik.gocube.cube tavik.gosurvey.survey
          tavik.utils.convert_grid tavik.utils.delaunay2d tavik.gogsurf.cut tavik.goline.line)
