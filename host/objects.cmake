# The host's data objects, their factories, the grid conversions, the table type and the line
# visual.
tavik_module(tavik.utils.convert_grid
    SOURCES tavik/utils/convert_grid.cpp
    LOADS tavik.core
    LIBS Eigen3::Eigen)
tavik_module(tavik.utils.dframe SOURCES tavik/utils/dframe.cpp LOADS tavik.core)
