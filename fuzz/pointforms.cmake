tavik_fuzz(fuzz_read_preview SOURCES fuzz_read_preview.cpp LIBS tavik.widgets.importpreview)
