tavik_bench(bench_machine SOURCES bench_machine.cpp LIBS tavik.core TBB::tbb)
