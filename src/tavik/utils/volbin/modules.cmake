# The binary cube file pair: parameter file, big-endian float32 data file, loading into a
# host cube.
tavik_module(tavik.utils.volbin
    SOURCES parm.cpp seis.cpp load.cpp
    LOADS tavik.core tavik.utils.print_overload tavik.utils.convert_parms tavik.utils.print_dict
          tavik.gocube.cube tavik.gosurvey.survey
    LIBS TBB::tbb)
