# The form template and the value slider, and the export-canvas form built on the template.
tavik_module(tavik.widgets.formkit
    SOURCES tavik/widgets/formkit.cpp tavik/widgets/formkit_rows.cpp
            tavik/widgets/formkit_paths.cpp tavik/widgets/formkit_main.cpp
    LOADS tavik.core tavik.config.base tavik.gui.dialogs tavik.gui.slotguard tavik.gui.objtree
          tavik.api.dataobject tavik.gui.mainwindow tavik.utils.icon_manager tavik.utils.misc
    LIBS Qt5::Widgets)
tavik_module(tavik.dialogs.snapshot
    SOURCES tavik/dialogs/snapshot.cpp tavik/dialogs/snapshot_main.cpp
    LOADS tavik.widgets.formkit tavik.config.base
    LIBS Qt5::Widgets)
tavik_module(tavik.widgets.fracdial
    SOURCES tavik/widgets/fracdial.cpp
    LOADS tavik.core
    LIBS Qt5::Widgets)
