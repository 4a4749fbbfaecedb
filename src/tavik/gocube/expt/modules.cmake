tavik_module(tavik.gocube.expt.javaseis
    SOURCES javaseis.cpp javaseis_main.cpp
    LOADS tavik.widgets.formkit tavik.api.dataobject tavik.config.base tavik.core
    LIBS Qt5::Widgets)
tavik_module(tavik.gocube.expt.segy
    SOURCES segy.cpp segy_main.cpp
    LOADS tavik.widgets.formkit tavik.api.dataobject tavik.config.base tavik.core
    LIBS Qt5::Widgets)
