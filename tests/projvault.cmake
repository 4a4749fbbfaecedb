tavik_test(test_projvault
    SOURCES utils/test_projvault.cpp utils/test_projvault_blocks.cpp
            utils/test_projvault_records.cpp utils/test_projvault_state.cpp
            utils/test_projvault_crash.cpp
    LIBS tavik.utils.projvault)
# The database layer's streamed writes and BLOB views, which the store's chunk rows use.
tavik_test(test_dbapi_streamed SOURCES host/test_dbapi_streamed.cpp
    LIBS tavik.utils.dbapi tavik.utils.sqlite_array)
