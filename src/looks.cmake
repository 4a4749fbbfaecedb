# The style pages, the application dialogs, the process-log dock and the developer experiments.
tavik_module(tavik.widgets.lookpane
    SOURCES tavik/widgets/lookpane.cpp
    LOADS tavik.dialogs.config_dialog tavik.widgets.property_table tavik.api.dataobject
          tavik.gui.objtree tavik.core
    LIBS Qt5::Widgets)
tavik_module(tavik.golabel.looksheets
    SOURCES tavik/golabel/looksheets.cpp
    LOADS tavik.widgets.lookpane tavik.golabel.label tavik.config.base tavik.utils.icon_manager
          tavik.gui.dialogs tavik.gui.slotguard tavik.core
    LIBS Qt5::Widgets)
tavik_module(tavik.widgets.projects.projsetup
    SOURCES tavik/widgets/projects/projsetup.cpp tavik/widgets/projects/projsetup_main.cpp
    LOADS tavik.widgets.formkit tavik.config.base tavik.gui.dialogs
    LIBS Qt5::Widgets)
tavik_module(tavik.dialogs.beampick
    SOURCES tavik/dialogs/beampick.cpp tavik/dialogs/beampick_main.cpp
    LOADS tavik.widgets.formkit tavik.widgets.scenepane tavik.gui.mainwindow tavik.config.base
          tavik.core
    LIBS Qt5::Widgets)
tavik_module(tavik.dialogs.storeas
    SOURCES tavik/dialogs/storeas.cpp tavik/dialogs/storeas_main.cpp
    LOADS tavik.widgets.formkit tavik.config.base tavik.utils.envars
    LIBS Qt5::Widgets)
tavik_module(tavik.plugins.taskjournal
    SOURCES tavik/plugins/taskjournal.cpp
    LOADS tavik.api.plugins tavik.widgets.logbox tavik.widgets.findreplace tavik.gui.mainwindow
          tavik.config.base tavik.core
    LIBS Qt5::Widgets)
