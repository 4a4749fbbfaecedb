tavik_module(tavik.config.base SOURCES base.cpp LIBS Qt5::Core)
