tavik_test(test_importers_gocad SOURCES importers/test_gocad.cpp LIBS tavik.importers.gocad)
tavik_test(test_importers SOURCES importers/test_loaders.cpp LIBS tavik.importers.loaders)
tavik_test(test_field_formats SOURCES importers/test_field_formats.cpp
    LIBS tavik.importers.loaders tavik.importers.gocad tavik.goline.line tavik.utils.projvault
         tavik.utils.sqlite_array tavik.utils.logger)
