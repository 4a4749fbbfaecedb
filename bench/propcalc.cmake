tavik_bench(bench_propcalc SOURCES bench_propcalc.cpp LIBS tavik.utils.propcalc tavik.utils.logger)
target_compile_definitions(bench_propcalc PRIVATE TAVIK_BENCH_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
