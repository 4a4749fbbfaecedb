# The host's importers: the GOCAD ASCII reader, the text-table readers, and the receivers of the
# import forms that turn a file into a new data object.
tavik_module(tavik.importers.gocad
    SOURCES tavik/importers/gocad.cpp tavik/importers/gocad_voxet.cpp
    LOADS tavik.core
    LIBS TBB::tbb)
tavik_module(tavik.importers.table SOURCES tavik/importers/table.cpp LOADS tavik.core)
tavik_module(tavik.importers.loaders
    SOURCES tavik/importers/loaders.cpp
    LOADS tavik.importers.gocad tavik.importers.table tavik.goline.impt.polyparse
          tavik.gopoint.point tavik.gotsurf.surface tavik.gocube.cube tavik.goline.line
          tavik.utils.logger tavik.utils.envars)
