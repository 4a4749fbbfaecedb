tavik_module(tavik.gogsurf.tool.gridslope
    SOURCES gridslope.cpp gridslope_main.cpp
    LOADS tavik.widgets.formkit tavik.config.base
    LIBS Qt5::Widgets)
