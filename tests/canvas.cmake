# The viewer canvas base, in a real OpenGL context.
tavik_test(test_scenepane SOURCES widgets/test_scenepane.cpp
    LIBS tavik.widgets.scenepane tavik.gopoint.point tavik.utils.logger Qt5::Test
         ${VTK_LIBRARIES}
    LABELS gui canvas)
vtk_module_autoinit(TARGETS test_scenepane MODULES ${VTK_LIBRARIES})
