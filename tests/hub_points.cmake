# Tests of the hub's point, line and object operations and their cores.
tavik_test(test_propcalc SOURCES utils/test_propcalc.cpp LIBS tavik.utils.propcalc)
tavik_test(test_nearfault SOURCES utils/test_nearfault.cpp LIBS tavik.utils.nearfault
    tavik.utils.logger)
tavik_test(test_point_edits SOURCES host/test_point_edits.cpp
    LIBS tavik.utils.objedit tavik.gopoint.new.new tavik.goline.new.new tavik.gosurvey.survey
         tavik.utils.logger)
tavik_test(test_sprigs_points SOURCES hub/test_sprigs_points.cpp
    LIBS tavik.utils.sprigs tavik.goline.new.new tavik.golabel.label tavik.utils.logger Qt5::Test
    LABELS gui)
tavik_test(test_hand_picking SOURCES hub/test_hand_picking.cpp
    LIBS tavik.plotting.scene_viewer tavik.utils.sprigs tavik.dialogs.hostforms tavik.goline.new.new
         tavik.goline.new.pick tavik.utils.logger
         Qt5::Test ${VTK_LIBRARIES}
    LABELS gui canvas)
vtk_module_autoinit(TARGETS test_hand_picking MODULES ${VTK_LIBRARIES})
tavik_test(test_sprigs_open_points SOURCES hub/test_sprigs_open_points.cpp
    LIBS tavik.utils.sprigs tavik.dialogs.hostforms tavik.goline.line tavik.utils.logger
         tavik.gui.dialogs Qt5::Test
    LABELS gui)
tavik_test(test_hub_workflow SOURCES hub/test_hub_workflow.cpp
    LIBS tavik.plotting.scene_viewer tavik.utils.sprigs tavik.dialogs.hostforms
         tavik.goline.new.new tavik.goline.new.pick tavik.utils.projvault tavik.utils.sqlite_array
         tavik.utils.logger tavik.api.projectsave
         Qt5::Test ${VTK_LIBRARIES}
    LABELS gui canvas)
vtk_module_autoinit(TARGETS test_hub_workflow MODULES ${VTK_LIBRARIES})
tavik_test(test_style_editor SOURCES hub/test_style_editor.cpp
    LIBS tavik.utils.logger Qt5::Widgets Qt5::Test LABELS gui)
