# The file readers and writers: binary cube file pair, survey geometry files, PLine files.
tavik_module(tavik.utils.volbin
    SOURCES tavik/utils/volbin_parm.cpp tavik/utils/volbin_seis.cpp tavik/utils/volbin_load.cpp
    LOADS tavik.core tavik.utils.print_overload tavik.utils.convert_parms tavik.utils.print_dict
          tavik.gocube.cube tavik.gosurvey.survey
    LIBS TBB::tbb)
tavik_module(tavik.gosurvey.impt.geomparse
    SOURCES tavik/gosurvey/impt/geomparse.cpp
    LOADS tavik.core tavik.utils.print_overload
    LIBS TBB::tbb)
tavik_module(tavik.goline.impt.polyparse
    SOURCES tavik/goline/impt/polyparse.cpp
    LOADS tavik.core tavik.utils.envars)
tavik_module(tavik.gosurvey.impt.geomingest
    SOURCES tavik/gosurvey/impt/geomingest.cpp
    LOADS tavik.gosurvey.survey tavik.gosurvey.impt.geomparse)
