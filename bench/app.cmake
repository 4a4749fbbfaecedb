# Not a Google Benchmark program: the application's open against the store's own load, in
# alternating rounds on one file.
tavik_bench(bench_app_open SOURCES bench_app_open.cpp
    LIBS tavik.app.window tavik.app.project tavik.gocube.slabreel tavik.gocube.cube_old
         tavik.plotting.scene_viewer
         tavik.plotting.figure VTK::RenderingOpenGL2)
