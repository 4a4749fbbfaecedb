# The host pieces of the cube inspection windows: the table builder and the help tool button.
tavik_module(tavik.widgets.list2table
    SOURCES tavik/widgets/list2table.cpp
    LOADS tavik.core
    LIBS Qt5::Widgets)
tavik_module(tavik.utils.qthelpers
    SOURCES tavik/utils/qthelpers.cpp
    LOADS tavik.gui.slotguard tavik.config.base
    LIBS Qt5::Widgets)
