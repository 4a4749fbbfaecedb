# The plotting figure the viewer canvases stand on, the aspect-ratio dialog and the display-state
# helper.
tavik_module(tavik.plotting.figure
    SOURCES tavik/plotting/figure.cpp
    LOADS tavik.api.dataobject tavik.core tavik.gui.slotguard
    LIBS Qt5::Widgets ${VTK_LIBRARIES})
# VTK picks its OpenGL back end and interaction styles through module factories that only
# register when the consuming target is initialised for them.
vtk_module_autoinit(TARGETS tavik.plotting.figure MODULES ${VTK_LIBRARIES})
tavik_module(tavik.dialogs.aspect_ratio
    SOURCES tavik/dialogs/aspect_ratio.cpp
    LOADS tavik.config.base tavik.gui.slotguard
    LIBS Qt5::Widgets)
tavik_module(tavik.utils.functions SOURCES tavik/utils/functions.cpp LIBS tsl::ordered_map)
tavik_module(tavik.plotting.viewer
    SOURCES tavik/plotting/viewer.cpp
    LOADS tavik.core tavik.config.base tavik.gui.slotguard
    LIBS Qt5::Widgets)
