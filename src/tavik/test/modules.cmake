# Developer experiments: each runs only as a program, `tavik-run <dotted.path>`.
tavik_module(tavik.test.taskecho
    SOURCES taskecho.cpp taskecho_main.cpp
    LIBS Qt5::Core TBB::tbb)
tavik_module(tavik.test.stashfile
    SOURCES stashfile.cpp stashfile_main.cpp
    LOADS tavik.gopoint.point tavik.utils.dbapi tavik.utils.sqlite_array tavik.core)
tavik_module(tavik.test.consolefeed
    SOURCES consolefeed.cpp consolefeed_main.cpp
    LOADS tavik.gui.slotguard
    LIBS Qt5::Widgets spdlog::spdlog)
find_package(CURL REQUIRED)
tavik_module(tavik.test.mailtest
    SOURCES mailtest.cpp mailtest_main.cpp
    LOADS tavik.core tavik.utils.logger
    LIBS CURL::libcurl)
