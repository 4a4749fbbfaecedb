tavik_test(test_ndarray SOURCES host/test_ndarray.cpp host/test_numtext.cpp LIBS tavik.core TBB::tbb)
tavik_test(test_logger SOURCES host/test_logger.cpp
    LIBS tavik.utils.logger tavik.utils.print_overload tavik.config.base)
tavik_test(test_sqlite_array SOURCES host/test_sqlite_array.cpp LIBS tavik.utils.sqlite_array)
tavik_test(test_dbapi SOURCES host/test_dbapi.cpp LIBS tavik.utils.sqlite_array tavik.utils.dbapi)
# Links only the loader, so that what a loaded module pulls in is visible.
tavik_test(test_loader SOURCES host/test_loader.cpp LIBS tavik.core)
add_dependencies(test_loader tavik-run tavik.utils.chunker tavik.utils.projvault tavik.gopoint.point
                 tavik.gosurvey.survey tavik.gocube.resample tavik.widgets.fracdial
                 tavik.dialogs.snapshot tavik.utils.logger)
tavik_test(test_chunker SOURCES utils/test_chunker.cpp LIBS tavik.utils.chunker tavik.utils.logger)
add_dependencies(test_chunker tavik-run)
