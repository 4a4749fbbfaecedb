tavik_module(tavik.widgets.formkit
    SOURCES formkit.cpp rows.cpp paths.cpp main.cpp
    LOADS tavik.core tavik.config.base tavik.gui.dialogs tavik.gui.slotguard tavik.gui.objtree
          tavik.api.dataobject tavik.gui.mainwindow tavik.utils.icon_manager tavik.utils.misc
    LIBS Qt5::Widgets)
