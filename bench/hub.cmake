# The hub's cube property from gridded surfaces and cube mask against numpy (bench_layerfill.py,
# run by the program), with pool scaling and memory.
tavik_bench(bench_layerfill SOURCES bench_layerfill.cpp LIBS tavik.utils.sprigs tavik.utils.logger
    TBB::tbb)
target_compile_definitions(bench_layerfill PRIVATE TAVIK_BENCH_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
# The hub's layer-fill and mask steps against the fill and the mask alone.
tavik_bench(bench_hub_cube SOURCES bench_hub_cube.cpp
    LIBS tavik.utils.sprigs tavik.gocube.cube tavik.gocube.cube_old tavik.gosurvey.survey
         tavik.gogsurf.surface tavik.gui.mainwindow
         tavik.utils.logger TBB::tbb)
