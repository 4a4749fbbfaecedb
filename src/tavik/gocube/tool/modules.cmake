tavik_module(tavik.gocube.tool.layerfill
    SOURCES layerfill.cpp layerfill_main.cpp
    LOADS tavik.widgets.formkit tavik.config.base tavik.core
    LIBS Qt5::Widgets)
tavik_module(tavik.gocube.tool.layerclip
    SOURCES layerclip.cpp layerclip_main.cpp
    LOADS tavik.widgets.formkit tavik.config.base tavik.core
    LIBS Qt5::Widgets)
