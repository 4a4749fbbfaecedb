tavik_bench(bench_chunker SOURCES bench_chunker.cpp
    LIBS tavik.utils.chunker tavik.utils.sqlite_array tavik.utils.logger tavik.utils.envars)
