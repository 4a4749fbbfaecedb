# The application: projects, the sample project, the main window's menus and imports, and the
# `tavik` program's start-up.
tavik_test(test_app SOURCES app/test_app.cpp
    LIBS tavik.app.window tavik.app.sample Qt5::Test
    LABELS gui)
add_dependencies(test_app tavik)
tavik_test(test_app_e2e SOURCES app/test_app_e2e.cpp
    LIBS tavik.app.window tavik.app.sample Qt5::Test
    LABELS gui canvas)
tavik_test(test_app_feedback SOURCES app/test_app_feedback.cpp
    LIBS tavik.app.window tavik.app.sample tavik.utils.sprigs tavik.gocube.cube
         tavik.gogsurf.surface tavik.gocube.tool.layerfill tavik.gocube.new.volbuild
         tavik.gocube.expt.segy tavik.dialogs.hostforms tavik.widgets.list2table
         tavik.gotsurf.impt.trisinput Qt5::Test
    LABELS gui)
