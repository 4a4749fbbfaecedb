tavik_module(tavik.golabel.label
    SOURCES label.cpp
    LOADS tavik.api.dataobject tavik.utils.projvault tavik.utils.logger tavik.utils.plotting
    LIBS Qt5::Gui)
