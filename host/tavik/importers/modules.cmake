tavik_module(tavik.importers.table SOURCES table.cpp LOADS tavik.core)
tavik_module(tavik.importers.loaders
    SOURCES loaders.cpp
    LOADS tavik.importers.gocad tavik.importers.table tavik.goline.impt.polyparse
          tavik.gopoint.point tavik.gotsurf.surface tavik.gocube.cube tavik.goline.line
          tavik.utils.logger tavik.utils.envars)
