# Cube inspection (the section player and the cube information tables) and the cube and surface
# forms built on the form template.
tavik_module(tavik.gocube.slabreel
    SOURCES tavik/gocube/slabreel.cpp tavik/gocube/slabreel_main.cpp
    LOADS tavik.gocube.cube tavik.gocube.function tavik.gui.objtree tavik.gui.dialogs
          tavik.gui.slotguard tavik.utils.qthelpers tavik.utils.print_overload tavik.config.base
          tavik.core
    LIBS Qt5::Widgets)
tavik_module(tavik.gocube.factsheet
    SOURCES tavik/gocube/factsheet.cpp
    LOADS tavik.widgets.list2table tavik.config.base tavik.core)
tavik_module(tavik.gogsurf.new.trigrid
    SOURCES tavik/gogsurf/new/trigrid.cpp tavik/gogsurf/new/trigrid_main.cpp
    LOADS tavik.widgets.formkit tavik.api.dataobject tavik.gui.slotguard tavik.config.base tavik.core
    LIBS Qt5::Widgets)
tavik_module(tavik.gogsurf.tool.gridslope
    SOURCES tavik/gogsurf/tool/gridslope.cpp tavik/gogsurf/tool/gridslope_main.cpp
    LOADS tavik.widgets.formkit tavik.config.base
    LIBS Qt5::Widgets)
tavik_module(tavik.gocube.new.volbuild
    SOURCES tavik/gocube/new/volbuild.cpp tavik/gocube/new/volbuild_main.cpp
    LOADS tavik.widgets.formkit tavik.gui.slotguard tavik.config.base tavik.core
    LIBS Qt5::Widgets)
tavik_module(tavik.gocube.expt.javaseis
    SOURCES tavik/gocube/expt/javaseis.cpp tavik/gocube/expt/javaseis_main.cpp
    LOADS tavik.widgets.formkit tavik.api.dataobject tavik.config.base tavik.core
    LIBS Qt5::Widgets)
tavik_module(tavik.gocube.expt.segy
    SOURCES tavik/gocube/expt/segy.cpp tavik/gocube/expt/segy_main.cpp
    LOADS tavik.widgets.formkit tavik.api.dataobject tavik.config.base tavik.core
    LIBS Qt5::Widgets)
tavik_module(tavik.gocube.tool.layerfill
    SOURCES tavik/gocube/tool/layerfill.cpp tavik/gocube/tool/layerfill_main.cpp
    LOADS tavik.widgets.formkit tavik.config.base tavik.core
    LIBS Qt5::Widgets)
tavik_module(tavik.gocube.tool.layerclip
    SOURCES tavik/gocube/tool/layerclip.cpp tavik/gocube/tool/layerclip_main.cpp
    LOADS tavik.widgets.formkit tavik.config.base tavik.core
    LIBS Qt5::Widgets)
