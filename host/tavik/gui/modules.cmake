tavik_module(tavik.gui.dialogs SOURCES dialogs.cpp LIBS Qt5::Widgets)
tavik_module(tavik.gui.slotguard SOURCES slotguard.cpp LOADS tavik.core tavik.utils.logger)
tavik_module(tavik.gui.objtree
    SOURCES objtree.cpp
    LOADS tavik.core tavik.utils.logger tavik.api.dataobject tavik.gui.slotguard tavik.gui.dialogs
          tavik.config.base tavik.gotsurf.surface tavik.gopoint.point tavik.goline.line
          tavik.gogsurf.surface tavik.gocube.cube tavik.golabel.label tavik.utils.projvault
          tavik.utils.dbapi tavik.utils.sqlite_array
    LIBS Qt5::Widgets tsl::ordered_map)
tavik_module(tavik.gui.mainwindow
    SOURCES mainwindow.cpp
    LOADS tavik.gui.objtree tavik.config.base
    LIBS Qt5::Widgets)
