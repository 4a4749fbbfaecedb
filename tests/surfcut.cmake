tavik_test(test_facetangles SOURCES utils/test_facetangles.cpp
    LIBS tavik.utils.facetangles tavik.utils.meshdata tavik.utils.vector)
