# Vertex normals against the same rule vectorised in numpy (bench_normals.py, run by the program).
tavik_bench(bench_normals SOURCES bench_normals.cpp
    LIBS tavik.utils.facetangles tavik.utils.meshdata tavik.utils.delaunay2d TBB::tbb)
target_compile_definitions(bench_normals PRIVATE TAVIK_BENCH_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
