tavik_fuzz(fuzz_read_gocad SOURCES fuzz_read_gocad.cpp LIBS tavik.importers.gocad)
