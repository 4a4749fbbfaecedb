tavik_test(test_convert_grid SOURCES host/test_convert_grid.cpp LIBS tavik.utils.convert_grid)
tavik_test(test_survey SOURCES gosurvey/test_survey.cpp
    LIBS tavik.gosurvey.survey tavik.goline.line tavik.golabel.label tavik.utils.projvault
         tavik.utils.sqlite_array tavik.utils.logger)
tavik_test(test_line SOURCES goline/test_line.cpp LIBS tavik.goline.line)
tavik_test(test_line_visual SOURCES goline/test_line_visual.cpp
    LIBS tavik.goline.line tavik.goline.visual tavik.utils.logger VTK::CommonCore VTK::CommonDataModel
         VTK::RenderingCore)
tavik_test(test_line_db SOURCES goline/test_line_db.cpp
    LIBS tavik.goline.line tavik.utils.projvault tavik.utils.sqlite_array tavik.utils.logger)
tavik_test(test_dataobjects SOURCES host/test_dataobjects.cpp
    LIBS tavik.gopoint.point tavik.goline.line tavik.gotsurf.surface tavik.gogsurf.surface
         tavik.gocube.cube tavik.golabel.label tavik.utils.projvault tavik.utils.sqlite_array
         tavik.utils.logger TBB::tbb)
tavik_test(test_factories SOURCES host/test_factories.cpp
    LIBS tavik.goline.new.new tavik.golabel.new.new tavik.gogsurf.cut tavik.utils.dframe)
tavik_test(test_projectsave SOURCES host/test_projectsave.cpp
    LIBS tavik.api.projectsave tavik.gopoint.point tavik.goline.line tavik.gogsurf.surface
         tavik.gosurvey.survey tavik.utils.projvault tavik.utils.sqlite_array tavik.utils.logger)
tavik_test(test_damaged_loads SOURCES host/test_damaged_loads.cpp
    LIBS tavik.gopoint.point tavik.goline.line tavik.gogsurf.surface tavik.gocube.cube
         tavik.golabel.label tavik.gotsurf.surface tavik.utils.projvault tavik.utils.sqlite_array tavik.utils.logger)
tavik_test(test_projectsave_crash SOURCES host/test_projectsave_crash.cpp
    LIBS tavik.api.projectsave tavik.app.project tavik.gopoint.point tavik.gogsurf.surface tavik.utils.projvault
         tavik.utils.sqlite_array tavik.utils.logger
    LABELS slow)
tavik_test(test_cube_visual SOURCES plotting/test_cube_visual.cpp
    LIBS tavik.plotting.objvisuals tavik.gocube.cube tavik.utils.logger VTK::RenderingCore)
