tavik_test(test_projvault
    SOURCES utils/test_projvault.cpp utils/test_projvault_state.cpp
            utils/test_projvault_crash.cpp
    LIBS tavik.utils.projvault)
