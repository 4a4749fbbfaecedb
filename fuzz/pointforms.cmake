tavik_fuzz(fuzz_read_preview SOURCES fuzz_read_preview.cpp LIBS tavik.widgets.importpreview)
# The preview's expected text comes from the tests' line-end oracle.
target_include_directories(fuzz_read_preview PRIVATE ${PROJECT_SOURCE_DIR}/tests)
