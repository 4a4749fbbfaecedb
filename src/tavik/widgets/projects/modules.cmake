tavik_module(tavik.widgets.projects.projsetup
    SOURCES projsetup.cpp projsetup_main.cpp
    LOADS tavik.widgets.formkit tavik.config.base tavik.gui.dialogs
    LIBS Qt5::Widgets)
