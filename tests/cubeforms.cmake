# The section player, the cube information tables, the cube and surface forms, and the cube's
# section moves.
tavik_test(test_cube_sections SOURCES host/test_cube_sections.cpp LIBS tavik.gocube.cube)
tavik_test(test_slabreel SOURCES gocube/test_slabreel.cpp
    LIBS tavik.gocube.slabreel tavik.gopoint.point tavik.utils.logger Qt5::Test
    LABELS gui)
add_dependencies(test_slabreel tavik-run)
tavik_test(test_factsheet SOURCES gocube/test_factsheet.cpp
    LIBS tavik.gocube.factsheet Qt5::Widgets
    LABELS gui)
tavik_test(test_surface_forms SOURCES gogsurf/test_surface_forms.cpp
    LIBS tavik.gogsurf.new.trigrid tavik.gogsurf.tool.gridslope tavik.gotsurf.surface Qt5::Test
    LABELS gui)
tavik_test(test_cube_forms SOURCES gocube/test_cube_forms.cpp
    LIBS tavik.gocube.new.volbuild tavik.gocube.expt.javaseis tavik.gocube.expt.segy
         tavik.gocube.tool.layerfill tavik.gocube.tool.layerclip tavik.gocube.cube Qt5::Test
    LABELS gui)
add_dependencies(test_cube_forms tavik-run tavik.gogsurf.new.trigrid tavik.gogsurf.tool.gridslope
    tavik.gocube.slabreel)
# The cube's writers and the other writers that replace a user's file.
tavik_test(test_cube_export SOURCES gocube/test_cube_export.cpp
    LIBS tavik.gocube.cube_export tavik.importers.loaders tavik.gopoint.point tavik.utils.volbin)
