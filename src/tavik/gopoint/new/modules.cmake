tavik_module(tavik.gopoint.new.ptsderive
    SOURCES ptsderive.cpp
    LOADS tavik.widgets.formkit tavik.config.base tavik.api.dataobject tavik.core
    LIBS Qt5::Widgets)
# Small forms built on the form template alone.
tavik_module(tavik.gopoint.new.ptsunion
    SOURCES ptsunion.cpp
    LOADS tavik.widgets.formkit tavik.config.base
    LIBS Qt5::Widgets)
