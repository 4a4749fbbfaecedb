tavik_test(test_projvault SOURCES utils/test_projvault.cpp LIBS tavik.utils.projvault)
