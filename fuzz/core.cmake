tavik_fuzz(fuzz_convert_array SOURCES fuzz_convert_array.cpp LIBS tavik.utils.sqlite_array)
