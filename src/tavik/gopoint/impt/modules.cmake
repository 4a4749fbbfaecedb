# The import forms: each reads nothing but its preview and hands its texts to the host.
tavik_module(tavik.gopoint.impt.ptsinput
    SOURCES ptsinput.cpp
    LOADS tavik.widgets.importpreview tavik.widgets.formkit tavik.config.base
    LIBS Qt5::Widgets)
tavik_module(tavik.gopoint.impt.arraytext
    SOURCES arraytext.cpp
    LOADS tavik.widgets.importpreview tavik.widgets.formkit tavik.config.base
    LIBS Qt5::Widgets)
tavik_module(tavik.gopoint.impt.commasep
    SOURCES commasep.cpp
    LOADS tavik.widgets.importpreview tavik.widgets.formkit tavik.config.base
    LIBS Qt5::Widgets)
