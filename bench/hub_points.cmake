tavik_bench(bench_hub_points SOURCES bench_hub_points.cpp
    LIBS tavik.utils.nearfault tavik.utils.propcalc tavik.utils.logger)
target_compile_definitions(bench_hub_points PRIVATE TAVIK_BENCH_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
