# The host services of the forms and canvases: modal dialogs through a replaceable provider, the
# guard of Qt handlers, icons, small helpers, the clipboard, the object tree and the main window.
tavik_module(tavik.gui.dialogs SOURCES tavik/gui/dialogs.cpp LIBS Qt5::Widgets)
tavik_module(tavik.gui.slotguard SOURCES tavik/gui/slotguard.cpp LOADS tavik.core tavik.utils.logger)
tavik_module(tavik.utils.icon_manager SOURCES tavik/utils/icon_manager.cpp LIBS Qt5::Widgets)
tavik_module(tavik.utils.misc SOURCES tavik/utils/misc.cpp LIBS Qt5::Core)
tavik_module(tavik.utils.copy_to_clipboard
    SOURCES tavik/utils/copy_to_clipboard.cpp
    LOADS tavik.core
    LIBS Qt5::Gui)
tavik_module(tavik.gui.objtree
    SOURCES tavik/gui/objtree.cpp
    LOADS tavik.core tavik.utils.logger tavik.api.dataobject tavik.gui.slotguard tavik.gui.dialogs
          tavik.config.base tavik.gotsurf.surface tavik.gopoint.point tavik.goline.line
          tavik.gogsurf.surface tavik.gocube.cube tavik.golabel.label tavik.utils.projvault
          tavik.utils.dbapi tavik.utils.sqlite_array
    LIBS Qt5::Widgets tsl::ordered_map)
tavik_module(tavik.gui.mainwindow
    SOURCES tavik/gui/mainwindow.cpp
    LOADS tavik.gui.objtree tavik.config.base
    LIBS Qt5::Widgets)
