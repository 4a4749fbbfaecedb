# The 3-D visuals of point sets, labels and cube sections, drawn by the application's viewer.
tavik_module(tavik.plotting.objvisuals
    SOURCES tavik/plotting/objvisuals.cpp
    LOADS tavik.gopoint.point tavik.golabel.label tavik.gocube.cube tavik.plotting.figure
          tavik.utils.logger
    LIBS VTK::CommonCore VTK::CommonDataModel VTK::RenderingCore VTK::FiltersGeneral TBB::tbb)
