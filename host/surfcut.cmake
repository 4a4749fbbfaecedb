# Vector geometry and the mesh data of surface visuals, read by the vertex normals.
# The angles take their arc tangents from glibc's vector maths library where it exists.
find_library(TAVIK_MVEC_LIBRARY mvec)
set(_tavik_mvec "")
if(TAVIK_MVEC_LIBRARY)
    set(_tavik_mvec ${TAVIK_MVEC_LIBRARY})
endif()
tavik_module(tavik.utils.vector SOURCES tavik/utils/vector.cpp LIBS Eigen3::Eigen ${_tavik_mvec})
if(TAVIK_MVEC_LIBRARY)
    target_compile_definitions(tavik.utils.vector PRIVATE TAVIK_HAVE_MVEC)
endif()
tavik_module(tavik.utils.meshdata
    SOURCES tavik/utils/meshdata.cpp
    LOADS tavik.core
    LIBS Eigen3::Eigen TBB::tbb)
