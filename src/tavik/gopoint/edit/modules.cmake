# Small forms built on the form template alone.
tavik_module(tavik.gopoint.edit.gridindexer
    SOURCES gridindexer.cpp
    LOADS tavik.widgets.formkit tavik.config.base
    LIBS Qt5::Widgets)
tavik_module(tavik.gopoint.edit.fenceclip
    SOURCES fenceclip.cpp
    LOADS tavik.widgets.formkit tavik.config.base
    LIBS Qt5::Widgets)
