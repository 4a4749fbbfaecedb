tavik_bench(bench_volbin SOURCES bench_volbin.cpp LIBS tavik.utils.volbin)
