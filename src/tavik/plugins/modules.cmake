tavik_module(tavik.plugins.taskjournal
    SOURCES taskjournal.cpp
    LOADS tavik.api.plugins tavik.widgets.logbox tavik.widgets.findreplace tavik.gui.mainwindow
          tavik.config.base tavik.core
    LIBS Qt5::Widgets)
