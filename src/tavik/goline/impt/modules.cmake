tavik_module(tavik.goline.impt.polyparse
    SOURCES polyparse.cpp
    LOADS tavik.core tavik.utils.envars)
# The import forms: each reads nothing but its preview and hands its texts to the host.
tavik_module(tavik.goline.impt.polyinput
    SOURCES polyinput.cpp
    LOADS tavik.widgets.importpreview tavik.widgets.formkit tavik.config.base
    LIBS Qt5::Widgets)
