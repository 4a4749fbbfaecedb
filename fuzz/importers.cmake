tavik_fuzz(fuzz_read_gocad SOURCES fuzz_read_gocad.cpp LIBS tavik.importers.gocad)
tavik_fuzz(fuzz_read_table SOURCES fuzz_read_table.cpp LIBS tavik.importers.table)
