tavik_fuzz(fuzz_projvault_rows SOURCES fuzz_projvault_rows.cpp LIBS tavik.utils.projvault)
tavik_fuzz(fuzz_dataobject_load SOURCES fuzz_dataobject_load.cpp
    LIBS tavik.gopoint.point tavik.goline.line tavik.golabel.label tavik.gogsurf.surface
         tavik.gocube.cube tavik.utils.projvault tavik.utils.sqlite_array tavik.utils.logger)
