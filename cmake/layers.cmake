# The layer of every module. A module loads only modules of its own layer or below, and only
# the visuals layer and above link VTK or Qt Widgets; tavik_module() refuses anything else at
# configure time, and a module that is missing here.
#
# Layers, bottom to top (the names used below):
#   core        errors, arrays, logger, SQL layer, codecs, small numeric and host helpers
#   storage     chunk storage and the project store
#   dataobjects points, lines, surveys, tsurfs, gsurfs, cubes, labels and their factories
#   algorithms  readers and writers of files, resampling, gridding, cuts, normals
#   visuals     what draws a data object in a viewer (VTK)
#   widgets     the form template, canvases, every form and dialog, the host's tree and window
#   hub         the operations hub
#   application the host application
#
# To register a module: add its dotted path to the tavik_layer() call of its layer, one module
# a line, in name order. Host modules (host/) are registered the same way.

tavik_layer(core
    tavik.config.base
    tavik.core
    tavik.gui.slotguard
    tavik.utils.convert_grid
    tavik.utils.convert_parms
    tavik.utils.dbapi
    tavik.utils.delaunay2d
    tavik.utils.dframe
    tavik.utils.envars
    tavik.utils.functions
    tavik.utils.logger
    tavik.utils.meshdata
    tavik.utils.misc
    tavik.utils.plotting
    tavik.utils.print_dict
    tavik.utils.print_overload
    tavik.utils.sqlite_array
    tavik.utils.vector
    tavik.utils.worker_thread
)

tavik_layer(storage
    tavik.utils.chunker
    tavik.utils.projvault
)

tavik_layer(dataobjects
    tavik.api.dataobject
    tavik.api.projectsave
    tavik.gocube.cube
    tavik.gocube.function
    tavik.gocube.new.new
    tavik.gogsurf.cut
    tavik.gogsurf.surface
    tavik.golabel.label
    tavik.golabel.new.new
    tavik.goline.line
    tavik.goline.new.new
    tavik.gopoint.new.new
    tavik.gopoint.point
    tavik.gosurvey.survey
    tavik.gotsurf.new.new
    tavik.gotsurf.surface
)

tavik_layer(algorithms
    tavik.gocube.cube_export
    tavik.gocube.cube_old
    tavik.gocube.resample
    tavik.gogsurf.new.new
    tavik.goline.grid
    tavik.goline.impt.polyparse
    tavik.gosurvey.impt.geomingest
    tavik.gosurvey.impt.geomparse
    tavik.gotsurf.cut
    tavik.importers.gocad
    tavik.importers.loaders
    tavik.importers.table
    tavik.utils.facetangles
    tavik.utils.griddata
    tavik.utils.nearfault
    tavik.utils.objedit
    tavik.utils.propcalc
    tavik.utils.volbin
)

tavik_layer(visuals
    tavik.goline.visual
    tavik.plotting.figure
    tavik.plotting.objvisuals
    tavik.plotting.surface_visual
)

tavik_layer(widgets
    tavik.api.plugins
    tavik.dialogs.aspect_ratio
    tavik.dialogs.beampick
    tavik.dialogs.config_dialog
    tavik.dialogs.hostforms
    tavik.dialogs.snapshot
    tavik.dialogs.storeas
    tavik.gocube.expt.javaseis
    tavik.gocube.expt.segy
    tavik.gocube.factsheet
    tavik.gocube.impt.voxet
    tavik.gocube.new.volbuild
    tavik.gocube.slabreel
    tavik.gocube.tool.layerclip
    tavik.gocube.tool.layerfill
    tavik.gogsurf.new.trigrid
    tavik.gogsurf.tool.gridslope
    tavik.golabel.looksheets
    tavik.goline.impt.polyinput
    tavik.goline.new.pick
    tavik.gopoint.edit.fenceclip
    tavik.gopoint.edit.gridindexer
    tavik.gopoint.impt.arraytext
    tavik.gopoint.impt.commasep
    tavik.gopoint.impt.ptsinput
    tavik.gopoint.new.ptsderive
    tavik.gopoint.new.ptsunion
    tavik.gosurvey.impt.layoutload
    tavik.gosurvey.impt.rosterload
    tavik.gosurvey.new.twoframe
    tavik.gotsurf.impt.trisinput
    tavik.gui.dialogs
    tavik.gui.mainwindow
    tavik.gui.objtree
    tavik.plotting.scene_viewer
    tavik.plotting.viewer
    tavik.plugins.taskjournal
    tavik.utils.copy_to_clipboard
    tavik.utils.icon_manager
    tavik.utils.qthelpers
    tavik.widgets.findreplace
    tavik.widgets.formkit
    tavik.widgets.fracdial
    tavik.widgets.importpreview
    tavik.widgets.list2table
    tavik.widgets.logbox
    tavik.widgets.lookpane
    tavik.widgets.projects.projsetup
    tavik.widgets.property_table
    tavik.widgets.scenepane
    tavik.widgets.variable_explorer.array_editor
)

tavik_layer(hub
    tavik.utils.sprigs
)

tavik_layer(application
    tavik.app.project
    tavik.app.sample
    tavik.app.window
    tavik.test.consolefeed
    tavik.test.mailtest
    tavik.test.stashfile
    tavik.test.taskecho
)
