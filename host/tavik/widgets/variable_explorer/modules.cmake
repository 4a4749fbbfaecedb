# The array editor that the hand-picking form shows its point table in.
tavik_module(tavik.widgets.variable_explorer.array_editor
    SOURCES array_editor.cpp
    LOADS tavik.core
    LIBS Qt5::Widgets)
