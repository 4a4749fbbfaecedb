tavik_fuzz(fuzz_projvault_rows SOURCES fuzz_projvault_rows.cpp LIBS tavik.utils.projvault)
