# The host's operation forms and style pages the hub opens: one form class and one page class,
# each driven by a table; the pages edit the style records of points, lines, surfaces and cubes.
tavik_module(tavik.dialogs.hostforms
    SOURCES hostforms.cpp table.cpp tools.cpp pages.cpp
    LOADS tavik.core tavik.widgets.formkit tavik.config.base tavik.api.dataobject
          tavik.widgets.scenepane tavik.gui.mainwindow tavik.utils.logger tavik.widgets.lookpane
          tavik.utils.icon_manager tavik.gopoint.point tavik.goline.line tavik.gotsurf.surface
          tavik.gogsurf.surface tavik.gocube.cube tavik.gosurvey.survey
    LIBS Qt5::Widgets VTK::RenderingCore)
