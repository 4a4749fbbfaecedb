# Point, line and survey forms, the hand-picking form, and the import forms with their text
# preview.
tavik_module(tavik.widgets.importpreview
    SOURCES tavik/widgets/importpreview.cpp
    LOADS tavik.widgets.formkit tavik.config.base tavik.gui.slotguard tavik.utils.envars tavik.core
    LIBS Qt5::Widgets)
tavik_module(tavik.goline.new.pick
    SOURCES tavik/goline/new/pick.cpp
    LOADS tavik.goline.line tavik.widgets.variable_explorer.array_editor tavik.plotting.figure
          tavik.gui.objtree tavik.config.base tavik.gui.dialogs tavik.gui.slotguard tavik.utils.logger tavik.core
    LIBS Qt5::Widgets)
tavik_module(tavik.gopoint.new.ptsderive
    SOURCES tavik/gopoint/new/ptsderive.cpp
    LOADS tavik.widgets.formkit tavik.config.base tavik.api.dataobject tavik.core
    LIBS Qt5::Widgets)
tavik_module(tavik.gosurvey.new.twoframe
    SOURCES tavik/gosurvey/new/twoframe.cpp
    LOADS tavik.widgets.formkit tavik.config.base tavik.core
    LIBS Qt5::Widgets)
tavik_module(tavik.gopoint.edit.gridindexer
    SOURCES tavik/gopoint/edit/gridindexer.cpp
    LOADS tavik.widgets.formkit tavik.config.base
    LIBS Qt5::Widgets)
tavik_module(tavik.gopoint.new.ptsunion
    SOURCES tavik/gopoint/new/ptsunion.cpp
    LOADS tavik.widgets.formkit tavik.config.base
    LIBS Qt5::Widgets)
tavik_module(tavik.gopoint.edit.fenceclip
    SOURCES tavik/gopoint/edit/fenceclip.cpp
    LOADS tavik.widgets.formkit tavik.config.base
    LIBS Qt5::Widgets)
# The import forms: each reads nothing but its preview and hands its texts to the host.
tavik_module(tavik.gopoint.impt.ptsinput
    SOURCES tavik/gopoint/impt/ptsinput.cpp
    LOADS tavik.widgets.importpreview tavik.widgets.formkit tavik.config.base
    LIBS Qt5::Widgets)
tavik_module(tavik.gotsurf.impt.trisinput
    SOURCES tavik/gotsurf/impt/trisinput.cpp
    LOADS tavik.widgets.importpreview tavik.widgets.formkit tavik.config.base
    LIBS Qt5::Widgets)
tavik_module(tavik.gocube.impt.voxet
    SOURCES tavik/gocube/impt/voxet.cpp
    LOADS tavik.widgets.importpreview tavik.widgets.formkit tavik.config.base
    LIBS Qt5::Widgets)
tavik_module(tavik.goline.impt.polyinput
    SOURCES tavik/goline/impt/polyinput.cpp
    LOADS tavik.widgets.importpreview tavik.widgets.formkit tavik.config.base
    LIBS Qt5::Widgets)
tavik_module(tavik.gopoint.impt.arraytext
    SOURCES tavik/gopoint/impt/arraytext.cpp
    LOADS tavik.widgets.importpreview tavik.widgets.formkit tavik.config.base
    LIBS Qt5::Widgets)
tavik_module(tavik.gopoint.impt.commasep
    SOURCES tavik/gopoint/impt/commasep.cpp
    LOADS tavik.widgets.importpreview tavik.widgets.formkit tavik.config.base
    LIBS Qt5::Widgets)
tavik_module(tavik.gosurvey.impt.rosterload
    SOURCES tavik/gosurvey/impt/rosterload.cpp
    LOADS tavik.widgets.importpreview tavik.widgets.formkit tavik.config.base
    LIBS Qt5::Widgets)
tavik_module(tavik.gosurvey.impt.layoutload
    SOURCES tavik/gosurvey/impt/layoutload.cpp
    LOADS tavik.widgets.importpreview tavik.widgets.formkit tavik.config.base
    LIBS Qt5::Widgets)
