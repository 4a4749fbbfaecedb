tavik_bench(bench_volbin SOURCES bench_volbin.cpp LIBS tavik.utils.volbin)
# load_cube against its own read_seis, and the colour scale of a new property against a plain
# parallel read of the same bytes.
tavik_bench(bench_cube_load SOURCES bench_cube_load.cpp
    LIBS tavik.utils.volbin tavik.gocube.cube TBB::tbb)
