# The import forms: each reads nothing but its preview and hands its texts to the host.
tavik_module(tavik.gotsurf.impt.trisinput
    SOURCES trisinput.cpp
    LOADS tavik.widgets.importpreview tavik.widgets.formkit tavik.config.base
    LIBS Qt5::Widgets)
