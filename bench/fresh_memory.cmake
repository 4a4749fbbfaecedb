# Each way of making a large array's memory present, measured to choose NdArray's allocation.
tavik_bench(bench_fresh_memory SOURCES bench_fresh_memory.cpp LIBS tavik.core TBB::tbb)
