tavik_module(tavik.dialogs.snapshot
    SOURCES snapshot.cpp snapshot_main.cpp
    LOADS tavik.widgets.formkit tavik.config.base
    LIBS Qt5::Widgets)
tavik_module(tavik.dialogs.beampick
    SOURCES beampick.cpp beampick_main.cpp
    LOADS tavik.widgets.formkit tavik.widgets.scenepane tavik.gui.mainwindow tavik.config.base
          tavik.core
    LIBS Qt5::Widgets)
tavik_module(tavik.dialogs.storeas
    SOURCES storeas.cpp storeas_main.cpp
    LOADS tavik.widgets.formkit tavik.config.base tavik.utils.envars
    LIBS Qt5::Widgets)
