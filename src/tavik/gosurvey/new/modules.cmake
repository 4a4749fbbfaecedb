tavik_module(tavik.gosurvey.new.twoframe
    SOURCES twoframe.cpp
    LOADS tavik.widgets.formkit tavik.config.base tavik.core
    LIBS Qt5::Widgets)
