tavik_module(tavik.gocube.new.volbuild
    SOURCES volbuild.cpp volbuild_main.cpp
    LOADS tavik.widgets.formkit tavik.gui.slotguard tavik.config.base tavik.core
    LIBS Qt5::Widgets)
