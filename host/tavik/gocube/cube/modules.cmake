tavik_module(tavik.gocube.cube
    SOURCES cube.cpp sections.cpp
    LOADS tavik.api.dataobject tavik.utils.projvault tavik.utils.logger
    LIBS TBB::tbb)
