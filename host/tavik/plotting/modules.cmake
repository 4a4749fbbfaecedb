tavik_module(tavik.plotting.figure
    SOURCES figure.cpp
    LOADS tavik.api.dataobject tavik.core tavik.gui.slotguard
    LIBS Qt5::Widgets ${VTK_LIBRARIES})
# VTK picks its OpenGL back end and interaction styles through module factories that only
# register when the consuming target is initialised for them.
vtk_module_autoinit(TARGETS tavik.plotting.figure MODULES ${VTK_LIBRARIES})
tavik_module(tavik.plotting.viewer
    SOURCES viewer.cpp
    LOADS tavik.core tavik.config.base tavik.gui.slotguard
    LIBS Qt5::Widgets)
# The 3-D visual of tsurfs and gsurfs: a triangle mesh whose mesh data the vertex normals read.
tavik_module(tavik.plotting.surface_visual
    SOURCES surface_visual.cpp
    LOADS tavik.api.dataobject tavik.utils.meshdata tavik.gotsurf.surface tavik.gogsurf.surface
          tavik.plotting.figure tavik.gosurvey.survey
    LIBS VTK::CommonCore VTK::CommonDataModel VTK::RenderingCore)
# A 3-D viewer window: the host chain, the viewer widget with its pick button and a canvas that
# shows the objects' 3-D visuals.
tavik_module(tavik.plotting.scene_viewer
    SOURCES scene_viewer.cpp
    LOADS tavik.widgets.scenepane tavik.gui.mainwindow tavik.goline.line tavik.goline.visual
          tavik.plotting.viewer tavik.utils.logger tavik.utils.projvault
    LIBS Qt5::Widgets VTK::RenderingCore VTK::RenderingAnnotation VTK::CommonTransforms)
# The 3-D visuals of point sets, labels and cube sections, drawn by the application's viewer.
tavik_module(tavik.plotting.objvisuals
    SOURCES objvisuals.cpp
    LOADS tavik.gopoint.point tavik.golabel.label tavik.gocube.cube tavik.plotting.figure
          tavik.utils.logger
    LIBS VTK::CommonCore VTK::CommonDataModel VTK::RenderingCore VTK::FiltersGeneral TBB::tbb)
