tavik_module(tavik.importers.gocad
    SOURCES gocad.cpp voxet.cpp
    LOADS tavik.core
    LIBS TBB::tbb)
