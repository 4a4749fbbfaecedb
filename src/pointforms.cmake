# Point, line and survey forms, the hand-picking form, and the import forms with their text
# preview.
tavik_module(tavik.widgets.importpreview
    SOURCES tavik/widgets/importpreview.cpp
    LOADS tavik.widgets.formkit tavik.config.base tavik.gui.slotguard tavik.utils.envars tavik.core
    LIBS Qt5::Widgets)
tavik_module(tavik.goline.new.pick
    SOURCES tavik/goline/new/pick.cpp
    LOADS tavik.goline.line tavik.widgets.variable_explorer.array_editor tavik.plotting.figure
          tavik.widgets.formkit tavik.gui.objtree tavik.config.base tavik.gui.dialogs tavik.gui.slotguard tavik.utils.logger tavik.core
    LIBS Qt5::Widgets)
tavik_module(tavik.gopoint.new.ptsderive
    SOURCES tavik/gopoint/new/ptsderive.cpp
    LOADS tavik.widgets.formkit tavik.config.base tavik.api.dataobject tavik.core
    LIBS Qt5::Widgets)
tavik_module(tavik.gosurvey.new.twoframe
    SOURCES tavik/gosurvey/new/twoframe.cpp
    LOADS tavik.widgets.formkit tavik.config.base tavik.core
    LIBS Qt5::Widgets)
# Small forms built on the form template alone.
foreach(form IN ITEMS gopoint/edit/gridindexer gopoint/new/ptsunion gopoint/edit/fenceclip)
    string(REPLACE "/" "." form_module "tavik/${form}")
    tavik_module(${form_module}
        SOURCES tavik/${form}.cpp
        LOADS tavik.widgets.formkit tavik.config.base
        LIBS Qt5::Widgets)
endforeach()
# The import forms: each reads nothing but its preview and hands its texts to the host.
foreach(form IN ITEMS gopoint/impt/ptsinput gotsurf/impt/trisinput gocube/impt/voxet
                      goline/impt/polyinput gopoint/impt/arraytext gopoint/impt/commasep
                      gosurvey/impt/rosterload gosurvey/impt/layoutload)
    string(REPLACE "/" "." form_module "tavik/${form}")
    tavik_module(${form_module}
        SOURCES tavik/${form}.cpp
        LOADS tavik.widgets.importpreview tavik.widgets.formkit tavik.config.base
        LIBS Qt5::Widgets)
endforeach()
unset(form_module)
