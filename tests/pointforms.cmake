# The point, line and survey forms, the hand-picking form with its array editor, and the import
# forms with their text preview.
tavik_test(test_importforms SOURCES widgets/test_importforms.cpp
    LIBS tavik.gopoint.impt.ptsinput tavik.gotsurf.impt.trisinput tavik.gocube.impt.voxet
         tavik.goline.impt.polyinput tavik.gopoint.impt.arraytext tavik.gopoint.impt.commasep
         tavik.gosurvey.impt.rosterload tavik.gosurvey.impt.layoutload tavik.utils.logger
         Qt5::Test
    LABELS gui)
add_dependencies(test_importforms tavik-run)
tavik_test(test_pick SOURCES goline/test_pick.cpp
    LIBS tavik.goline.new.pick tavik.widgets.variable_explorer.array_editor tavik.goline.line
         tavik.utils.logger Qt5::Test
    LABELS gui)
add_dependencies(test_pick tavik-run)
tavik_test(test_pointforms SOURCES gopoint/test_pointforms.cpp
    LIBS tavik.gopoint.new.ptsderive tavik.gosurvey.new.twoframe tavik.gopoint.edit.gridindexer
         tavik.gopoint.new.ptsunion tavik.gopoint.edit.fenceclip tavik.gopoint.point
         tavik.utils.logger Qt5::Test
    LABELS gui)
add_dependencies(test_pointforms tavik-run)
