# The host's factories of new point sets.
tavik_module(tavik.gopoint.new.new
    SOURCES tavik/gopoint/new/new.cpp
    LOADS tavik.gopoint.point tavik.utils.envars tavik.utils.convert_grid)
# A 3-D viewer window: the host chain, the viewer widget with its pick button and a canvas that
# shows the objects' 3-D visuals.
tavik_module(tavik.plotting.scene_viewer
    SOURCES tavik/plotting/scene_viewer.cpp
    LOADS tavik.widgets.scenepane tavik.gui.mainwindow tavik.goline.line tavik.goline.visual
          tavik.plotting.viewer
          tavik.utils.logger tavik.utils.projvault
    LIBS Qt5::Widgets VTK::RenderingCore VTK::RenderingAnnotation VTK::CommonTransforms)
