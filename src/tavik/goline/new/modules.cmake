tavik_module(tavik.goline.new.pick
    SOURCES pick.cpp
    LOADS tavik.goline.line tavik.widgets.variable_explorer.array_editor tavik.plotting.figure
          tavik.widgets.formkit tavik.gui.objtree tavik.config.base tavik.gui.dialogs
          tavik.gui.slotguard tavik.utils.logger tavik.core
    LIBS Qt5::Widgets)
