# What shown canvases and the application's viewer put on screen (the picture a Qt paint
# composes), in a real OpenGL context.
tavik_test(test_scenepane_screen SOURCES widgets/test_scenepane_screen.cpp
    LIBS tavik.widgets.scenepane tavik.utils.logger Qt5::Test ${VTK_LIBRARIES}
    LABELS gui canvas)
vtk_module_autoinit(TARGETS test_scenepane_screen MODULES ${VTK_LIBRARIES})
tavik_test(test_app_view SOURCES app/test_app_view.cpp
    LIBS tavik.app.window tavik.app.sample tavik.dialogs.snapshot Qt5::Test ${VTK_LIBRARIES}
    LABELS gui canvas)
vtk_module_autoinit(TARGETS test_app_view MODULES ${VTK_LIBRARIES})
