tavik_bench(bench_gocad SOURCES bench_gocad.cpp
    LIBS tavik.importers.gocad tavik.importers.loaders tavik.gocube.cube tavik.gocube.cube_export
         tavik.gopoint.point)
