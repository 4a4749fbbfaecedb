# The host functions the binary cube loading calls.
tavik_module(tavik.utils.convert_parms
    SOURCES tavik/utils/convert_parms.cpp
    LOADS tavik.core tavik.utils.convert_grid)
tavik_module(tavik.utils.print_dict
    SOURCES tavik/utils/print_dict.cpp
    LOADS tavik.utils.print_overload)
