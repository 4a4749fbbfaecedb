# Surface algorithms: angle-weighted vertex normals.
tavik_module(tavik.utils.facetangles
    SOURCES tavik/utils/facetangles.cpp
    LOADS tavik.core tavik.utils.meshdata tavik.utils.vector
    LIBS Eigen3::Eigen TBB::tbb)
