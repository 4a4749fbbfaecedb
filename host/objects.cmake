# The host's data objects, their factories, the grid conversions, the table type and the line
# visual.
tavik_module(tavik.utils.convert_grid
    SOURCES tavik/utils/convert_grid.cpp
    LOADS tavik.core
    LIBS Eigen3::Eigen)
tavik_module(tavik.utils.dframe SOURCES tavik/utils/dframe.cpp LOADS tavik.core)
tavik_module(tavik.api.dataobject
    SOURCES tavik/api/dataobject.cpp
    LOADS tavik.core tavik.utils.projvault tavik.utils.logger
    LIBS tsl::ordered_map TBB::tbb)
tavik_module(tavik.gopoint.point
    SOURCES tavik/gopoint/point.cpp
    LOADS tavik.api.dataobject tavik.utils.projvault tavik.utils.logger tavik.utils.plotting
    LIBS Qt5::Gui)
# The tsurf's map triangulation stands on the Delaunay unit.
tavik_module(tavik.gotsurf.surface
    SOURCES tavik/gotsurf/surface.cpp
    LOADS tavik.api.dataobject tavik.utils.projvault tavik.utils.logger tavik.utils.plotting
          tavik.utils.delaunay2d
    LIBS Qt5::Gui)
tavik_module(tavik.gogsurf.surface
    SOURCES tavik/gogsurf/surface.cpp
    LOADS tavik.api.dataobject tavik.utils.projvault tavik.utils.logger tavik.utils.plotting
    LIBS Qt5::Gui)
tavik_module(tavik.gocube.cube
    SOURCES tavik/gocube/cube.cpp tavik/gocube/cube_sections.cpp
    LOADS tavik.api.dataobject tavik.utils.projvault tavik.utils.logger
    LIBS TBB::tbb)
tavik_module(tavik.golabel.label
    SOURCES tavik/golabel/label.cpp
    LOADS tavik.api.dataobject tavik.utils.projvault tavik.utils.logger tavik.utils.plotting
    LIBS Qt5::Gui)
# The line visual; the one host module here that sees the viewer library. Loading it registers
# it as what lines draw with.
tavik_module(tavik.goline.visual
    SOURCES tavik/goline/visual.cpp
    LOADS tavik.gopoint.point tavik.goline.line tavik.plotting.figure
    LIBS VTK::CommonCore VTK::CommonDataModel VTK::RenderingCore)
# Factories of new objects.
tavik_module(tavik.goline.new.new
    SOURCES tavik/goline/new/new.cpp
    LOADS tavik.goline.line tavik.utils.dframe tavik.utils.envars)
tavik_module(tavik.golabel.new.new
    SOURCES tavik/golabel/new/new.cpp
    LOADS tavik.golabel.label tavik.utils.dframe tavik.utils.envars)
tavik_module(tavik.gogsurf.cut
    SOURCES tavik/gogsurf/cut.cpp
    LOADS tavik.goline.line tavik.utils.envars)
# The host's whole-project save: every object and the survey in one transaction.
tavik_module(tavik.api.projectsave
    SOURCES tavik/api/projectsave.cpp
    LOADS tavik.api.dataobject tavik.gosurvey.survey tavik.utils.projvault tavik.utils.logger
    LIBS tsl::ordered_map)
