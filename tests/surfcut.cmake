tavik_test(test_facetangles SOURCES utils/test_facetangles.cpp
    LIBS tavik.utils.facetangles tavik.utils.meshdata tavik.utils.vector TBB::tbb)
tavik_test(test_tsurf_cut SOURCES gotsurf/test_cut.cpp
    LIBS tavik.gotsurf.cut tavik.gotsurf.surface tavik.gocube.cube tavik.gosurvey.survey
         tavik.goline.line)
