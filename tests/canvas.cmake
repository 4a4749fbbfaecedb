# The viewer canvas base, in a real OpenGL context.
tavik_test(test_scenepane SOURCES widgets/test_scenepane.cpp widgets/test_scenepane_snapshot.cpp
    LIBS tavik.widgets.scenepane tavik.dialogs.snapshot tavik.gopoint.point tavik.utils.logger Qt5::Test
         ${VTK_LIBRARIES}
    LABELS gui canvas)
vtk_module_autoinit(TARGETS test_scenepane MODULES ${VTK_LIBRARIES})
# The clipboard belongs to the display, which every test running at the same time shares: the
# tests that watch it run alone.
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
    ${CMAKE_CURRENT_SOURCE_DIR}/widgets/scenepane_serial.cmake)
