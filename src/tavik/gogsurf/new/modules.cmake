tavik_module(tavik.gogsurf.new.trigrid
    SOURCES trigrid.cpp trigrid_main.cpp
    LOADS tavik.widgets.formkit tavik.api.dataobject tavik.gui.slotguard tavik.config.base
          tavik.core
    LIBS Qt5::Widgets)
# Gridding a tsurf or a point set into a new gsurf.
tavik_module(tavik.gogsurf.new.new
    SOURCES new.cpp
    LOADS tavik.core tavik.utils.griddata tavik.gogsurf.surface tavik.gotsurf.surface
          tavik.gopoint.point tavik.gosurvey.survey tavik.utils.convert_grid tavik.utils.envars)
