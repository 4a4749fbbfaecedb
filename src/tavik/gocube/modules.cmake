tavik_module(tavik.gocube.slabreel
    SOURCES slabreel.cpp slabreel_main.cpp
    LOADS tavik.gocube.cube tavik.gocube.function tavik.gui.objtree tavik.gui.dialogs
          tavik.gui.slotguard tavik.utils.qthelpers tavik.utils.print_overload tavik.config.base
          tavik.core
    LIBS Qt5::Widgets)
tavik_module(tavik.gocube.factsheet
    SOURCES factsheet.cpp
    LOADS tavik.widgets.list2table tavik.config.base tavik.core)
