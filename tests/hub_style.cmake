# The hub's style editor on the host's style dialog and pages, and its ray-casting opener.
tavik_test(test_hub_style SOURCES hub/test_hub_style.cpp
    LIBS tavik.utils.sprigs tavik.dialogs.hostforms tavik.dialogs.config_dialog
         tavik.golabel.looksheets tavik.golabel.label tavik.goline.line tavik.gotsurf.surface
         tavik.utils.logger Qt5::Test
    LABELS gui)
tavik_test(test_hub_beampick SOURCES hub/test_hub_beampick.cpp
    LIBS tavik.utils.sprigs tavik.dialogs.beampick tavik.widgets.scenepane tavik.utils.logger
         Qt5::Test ${VTK_LIBRARIES}
    LABELS gui canvas)
vtk_module_autoinit(TARGETS test_hub_beampick MODULES ${VTK_LIBRARIES})
