# The style pages, the application dialogs, the process-log dock and the developer experiments.
tavik_test(test_looksheets SOURCES golabel/test_looksheets.cpp
    LIBS tavik.golabel.looksheets tavik.gopoint.point tavik.utils.logger Qt5::Test
    LABELS gui)
tavik_test(test_appdialogs SOURCES dialogs/test_appdialogs.cpp
    LIBS tavik.widgets.projects.projsetup tavik.dialogs.storeas tavik.gopoint.point
         tavik.utils.misc tavik.utils.envars Qt5::Test
    LABELS gui)
add_dependencies(test_appdialogs tavik-run tavik.dialogs.beampick)
tavik_test(test_beampick SOURCES dialogs/test_beampick.cpp
    LIBS tavik.dialogs.beampick tavik.widgets.scenepane tavik.utils.logger Qt5::Test
         ${VTK_LIBRARIES}
    LABELS gui canvas)
vtk_module_autoinit(TARGETS test_beampick MODULES ${VTK_LIBRARIES})
tavik_test(test_taskjournal SOURCES plugins/test_taskjournal.cpp
    LIBS tavik.plugins.taskjournal tavik.utils.logger Qt5::Test
    LABELS gui)
tavik_test(test_taskecho SOURCES test/test_taskecho.cpp LIBS tavik.test.taskecho Qt5::Test)
add_dependencies(test_taskecho tavik-run)
tavik_test(test_stashfile SOURCES test/test_stashfile.cpp LIBS tavik.test.stashfile)
add_dependencies(test_stashfile tavik-run)
tavik_test(test_consolefeed SOURCES test/test_consolefeed.cpp
    LIBS tavik.test.consolefeed Qt5::Test
    LABELS gui)
add_dependencies(test_consolefeed tavik-run)
tavik_test(test_mailtest SOURCES test/test_mailtest.cpp LIBS tavik.test.mailtest tavik.utils.logger)
