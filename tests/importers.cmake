tavik_test(test_importers_gocad SOURCES importers/test_gocad.cpp LIBS tavik.importers.gocad)
tavik_test(test_importers SOURCES importers/test_loaders.cpp LIBS tavik.importers.loaders)
