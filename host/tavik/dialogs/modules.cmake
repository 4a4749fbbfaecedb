tavik_module(tavik.dialogs.aspect_ratio
    SOURCES aspect_ratio.cpp
    LOADS tavik.config.base tavik.gui.slotguard
    LIBS Qt5::Widgets)
tavik_module(tavik.dialogs.config_dialog
    SOURCES config_dialog.cpp
    LOADS tavik.core tavik.config.base tavik.gui.objtree tavik.gui.slotguard
    LIBS Qt5::Widgets)
