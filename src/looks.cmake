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
# Developer experiments: each runs only as a program, `tavik-run <dotted.path>`.
tavik_module(tavik.test.taskecho
    SOURCES tavik/test/taskecho.cpp tavik/test/taskecho_main.cpp
    LIBS Qt5::Core TBB::tbb)
tavik_module(tavik.test.stashfile
    SOURCES tavik/test/stashfile.cpp tavik/test/stashfile_main.cpp
    LOADS tavik.gopoint.point tavik.utils.dbapi tavik.utils.sqlite_array tavik.core)
tavik_module(tavik.test.consolefeed
    SOURCES tavik/test/consolefeed.cpp tavik/test/consolefeed_main.cpp
    LOADS tavik.gui.slotguard
    LIBS Qt5::Widgets spdlog::spdlog)
find_package(CURL REQUIRED)
tavik_module(tavik.test.mailtest
    SOURCES tavik/test/mailtest.cpp tavik/test/mailtest_main.cpp
    LOADS tavik.core tavik.utils.logger
    LIBS CURL::libcurl)
