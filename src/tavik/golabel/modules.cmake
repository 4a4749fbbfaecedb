tavik_module(tavik.golabel.looksheets
    SOURCES looksheets.cpp
    LOADS tavik.widgets.lookpane tavik.golabel.label tavik.config.base tavik.utils.icon_manager
          tavik.gui.dialogs tavik.gui.slotguard tavik.core
    LIBS Qt5::Widgets)
