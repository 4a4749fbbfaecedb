# Not a Google Benchmark program: each half runs in a child process so that its peak memory
# can be read.
tavik_bench(bench_projvault SOURCES bench_projvault.cpp
    LIBS tavik.utils.projvault SQLite::SQLite3)
