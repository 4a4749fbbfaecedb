tavik_bench(bench_gridding SOURCES bench_gridding.cpp LIBS tavik.utils.griddata TBB::tbb CGAL::CGAL)
target_compile_definitions(bench_gridding PRIVATE TAVIK_BENCH_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
