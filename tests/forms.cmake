# The forms' host services, the form template, the value slider and the export-canvas form.
tavik_test(test_gui_host SOURCES widgets/test_gui_host.cpp widgets/lsan_qt.cpp
    LIBS tavik.gui.dialogs tavik.gui.mainwindow tavik.gui.objtree tavik.gui.slotguard
         tavik.utils.copy_to_clipboard tavik.utils.icon_manager tavik.utils.misc
         tavik.gopoint.point tavik.gocube.cube tavik.utils.logger Qt5::Test
    LABELS gui)
tavik_test(test_formkit
    SOURCES widgets/test_formkit.cpp widgets/test_formkit_rows.cpp widgets/lsan_qt.cpp
    LIBS tavik.widgets.formkit tavik.gopoint.point tavik.utils.logger Qt5::Test
    LABELS gui)
add_dependencies(test_formkit tavik-run)
tavik_test(test_snapshot SOURCES dialogs/test_snapshot.cpp widgets/lsan_qt.cpp
    LIBS tavik.dialogs.snapshot tavik.utils.misc Qt5::Test
    LABELS gui)
add_dependencies(test_snapshot tavik-run)
tavik_test(test_fracdial SOURCES widgets/test_fracdial.cpp widgets/lsan_qt.cpp
    LIBS tavik.widgets.fracdial Qt5::Test
    LABELS gui)
