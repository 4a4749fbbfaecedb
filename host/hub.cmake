# The host pieces of the operations hub: the worker thread.
tavik_module(tavik.utils.worker_thread
    SOURCES tavik/utils/worker_thread.cpp
    LOADS tavik.core tavik.gui.slotguard
    LIBS Threads::Threads)
# The cube's writers: SEG-Y through segyio, GOCAD Voxet, the binary cube file pair.
tavik_module(tavik.gocube.cube_export
    SOURCES tavik/gocube/cube_export.cpp
    LOADS tavik.core tavik.gocube.cube tavik.utils.volbin
    LIBS tavik_segyio TBB::tbb)
# Factories of the hub's new objects: the grid of a line through a cube, a new cube over a volume
# index, a tsurf through a point set.
tavik_module(tavik.goline.grid SOURCES tavik/goline/grid.cpp LOADS tavik.core)
tavik_module(tavik.gocube.new.new
    SOURCES tavik/gocube/new/new.cpp
    LOADS tavik.core tavik.gocube.cube tavik.gosurvey.survey tavik.utils.convert_grid)
tavik_module(tavik.gotsurf.new.new
    SOURCES tavik/gotsurf/new/new.cpp
    LOADS tavik.core tavik.gotsurf.surface tavik.gopoint.point)
# The 3-D visual of tsurfs and gsurfs: a triangle mesh whose mesh data the vertex normals read.
tavik_module(tavik.plotting.surface_visual
    SOURCES tavik/plotting/surface_visual.cpp
    LOADS tavik.api.dataobject tavik.utils.meshdata tavik.gotsurf.surface tavik.gogsurf.surface
          tavik.plotting.figure
          tavik.gosurvey.survey
    LIBS VTK::CommonCore VTK::CommonDataModel VTK::RenderingCore)
# The host's operation forms and style pages the hub opens: one form class and one page class,
# each driven by a table; the pages edit the style records of points, lines, surfaces and cubes.
tavik_module(tavik.dialogs.hostforms
    SOURCES tavik/dialogs/hostforms.cpp tavik/dialogs/hostforms_table.cpp
            tavik/dialogs/hostforms_tools.cpp tavik/dialogs/hostforms_pages.cpp
    LOADS tavik.core tavik.widgets.formkit tavik.config.base tavik.api.dataobject
          tavik.widgets.scenepane tavik.gui.mainwindow tavik.utils.logger tavik.widgets.lookpane
          tavik.utils.icon_manager tavik.gopoint.point tavik.goline.line tavik.gotsurf.surface
          tavik.gogsurf.surface tavik.gocube.cube tavik.gosurvey.survey
    LIBS Qt5::Widgets VTK::RenderingCore)
