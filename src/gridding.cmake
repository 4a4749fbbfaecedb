# Gridding a tsurf or a point set into a new gsurf.
tavik_module(tavik.gogsurf.new.new
    SOURCES tavik/gogsurf/new/new.cpp
    LOADS tavik.core tavik.utils.griddata tavik.gogsurf.surface tavik.gotsurf.surface
          tavik.gopoint.point tavik.gosurvey.survey tavik.utils.convert_grid tavik.utils.envars)
