# The host services of the style pages, the application dialogs and the process-log dock: the
# style dialog, the property table, the dock plug-in base, the log box and the find bar.
tavik_module(tavik.dialogs.config_dialog
    SOURCES tavik/dialogs/config_dialog.cpp
    LOADS tavik.core tavik.config.base tavik.gui.objtree tavik.gui.slotguard
    LIBS Qt5::Widgets)
tavik_module(tavik.widgets.property_table
    SOURCES tavik/widgets/property_table.cpp
    LOADS tavik.core tavik.config.base
    LIBS Qt5::Widgets tsl::ordered_map)
tavik_module(tavik.api.plugins
    SOURCES tavik/api/plugins.cpp
    LOADS tavik.core tavik.gui.mainwindow tavik.utils.icon_manager
    LIBS Qt5::Widgets)
tavik_module(tavik.widgets.logbox
    SOURCES tavik/widgets/logbox.cpp
    LOADS tavik.utils.logger tavik.config.base
    LIBS Qt5::Widgets)
tavik_module(tavik.widgets.findreplace
    SOURCES tavik/widgets/findreplace.cpp
    LOADS tavik.config.base
    LIBS Qt5::Widgets)
