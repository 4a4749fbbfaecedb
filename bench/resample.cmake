tavik_bench(bench_resample SOURCES bench_resample.cpp LIBS tavik.gocube.resample TBB::tbb)
target_compile_definitions(bench_resample PRIVATE TAVIK_BENCH_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
