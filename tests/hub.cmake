# The operations hub: its cube and surface workers, managers, openers and host pieces.
tavik_test(test_sprigs_cube SOURCES hub/test_sprigs_cube.cpp
    LIBS tavik.utils.sprigs tavik.gocube.cube tavik.gogsurf.surface tavik.utils.logger Qt5::Test
    LABELS gui)
tavik_test(test_sprigs_ops SOURCES hub/test_sprigs_ops.cpp
    LIBS tavik.utils.sprigs tavik.gocube.cube tavik.gocube.cube_export tavik.gocube.new.new
         tavik.gogsurf.surface tavik.gotsurf.new.new tavik.goline.line tavik.utils.volbin
         tavik.plotting.surface_visual tavik.utils.worker_thread tavik.utils.logger Qt5::Test
    LABELS gui)
tavik_test(test_sprigs_open SOURCES hub/test_sprigs_open.cpp
    LIBS tavik.utils.sprigs tavik.dialogs.hostforms tavik.gocube.cube tavik.gotsurf.surface
         tavik.utils.logger Qt5::Test
    LABELS gui)
tavik_test(test_hub_e2e SOURCES hub/test_hub_e2e.cpp
    LIBS tavik.utils.sprigs tavik.dialogs.hostforms tavik.plotting.surface_visual
         tavik.utils.sqlite_array tavik.utils.projvault tavik.api.projectsave tavik.goline.line
         tavik.gocube.slabreel tavik.gocube.tool.layerfill tavik.gocube.tool.layerclip
         tavik.gocube.new.volbuild tavik.gocube.expt.segy tavik.gocube.expt.javaseis
         tavik.gogsurf.new.trigrid tavik.gogsurf.tool.gridslope Qt5::Test
    LABELS gui)
