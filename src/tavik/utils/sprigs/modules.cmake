# The operations hub of the object tree: the class Dava with its openers, workers and managers.
# Its sources are grouped by the kind of object they work on.
tavik_module(tavik.utils.sprigs
    SOURCES sprigs.cpp cube.cpp surface.cpp open.cpp open_cube.cpp point.cpp line.cpp
            open_points.cpp open_forms.cpp object.cpp style.cpp
    LOADS tavik.core tavik.utils.logger tavik.gui.objtree tavik.gui.mainwindow tavik.gui.slotguard
          tavik.utils.worker_thread tavik.gocube.cube tavik.gogsurf.surface tavik.gotsurf.surface
          tavik.gopoint.point tavik.goline.line tavik.gosurvey.survey tavik.gogsurf.new.new
          tavik.utils.facetangles tavik.utils.meshdata tavik.gocube.cube_export tavik.gocube.new.new
          tavik.gotsurf.new.new tavik.goline.grid tavik.widgets.formkit tavik.dialogs.hostforms
          tavik.gocube.slabreel tavik.gogsurf.new.trigrid tavik.gogsurf.tool.gridslope
          tavik.gocube.new.volbuild tavik.gocube.expt.segy tavik.gocube.expt.javaseis
          tavik.gocube.tool.layerfill tavik.gocube.tool.layerclip tavik.utils.propcalc
          tavik.utils.nearfault tavik.utils.objedit tavik.gopoint.new.new tavik.goline.new.new
          tavik.golabel.label tavik.goline.new.pick tavik.gopoint.new.ptsunion
          tavik.gopoint.new.ptsderive tavik.gopoint.edit.fenceclip tavik.gopoint.edit.gridindexer
          tavik.widgets.scenepane tavik.dialogs.config_dialog tavik.widgets.lookpane
          tavik.golabel.looksheets tavik.dialogs.beampick
    LIBS Qt5::Widgets TBB::tbb)
