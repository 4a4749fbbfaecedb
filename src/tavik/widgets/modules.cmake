# The viewer canvas base.
tavik_module(tavik.widgets.scenepane
    SOURCES scenepane.cpp
    LOADS tavik.dialogs.snapshot tavik.plotting.figure tavik.plotting.viewer
          tavik.dialogs.aspect_ratio tavik.utils.functions tavik.utils.copy_to_clipboard
          tavik.utils.convert_grid tavik.gosurvey.survey tavik.gui.dialogs tavik.gui.mainwindow
          tavik.gui.objtree tavik.config.base tavik.utils.logger tavik.core
    LIBS Qt5::Widgets)
tavik_module(tavik.widgets.fracdial
    SOURCES fracdial.cpp
    LOADS tavik.core
    LIBS Qt5::Widgets)
tavik_module(tavik.widgets.lookpane
    SOURCES lookpane.cpp
    LOADS tavik.dialogs.config_dialog tavik.widgets.property_table tavik.api.dataobject
          tavik.gui.objtree tavik.core
    LIBS Qt5::Widgets)
tavik_module(tavik.widgets.importpreview
    SOURCES importpreview.cpp
    LOADS tavik.widgets.formkit tavik.config.base tavik.gui.slotguard tavik.utils.envars tavik.core
    LIBS Qt5::Widgets)
