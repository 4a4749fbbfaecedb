"""Reference timings of scipy's griddata for bench_gridding.

Usage: gridding_reference.py FOLDER N NX NY ROUNDS
Reads points.f64 (N x 2), values.f64 (N), xi.f64 (NX), yi.f64 (NY) from FOLDER, grids the
values by nearest, linear and cubic (fill value 0, node [i, j] at (xi[i], yi[j])), writes
scipy_<method>.f64 (NX x NY) and prints one line per method: the method and the best time of
ROUNDS runs in seconds.
"""
import sys
import time

import numpy as np
from scipy.interpolate import griddata

folder, n, nx, ny, rounds = sys.argv[1], *map(int, sys.argv[2:6])
points = np.fromfile(f"{folder}/points.f64").reshape(n, 2)
values = np.fromfile(f"{folder}/values.f64")
xi = np.fromfile(f"{folder}/xi.f64")
yi = np.fromfile(f"{folder}/yi.f64")
X, Y = np.meshgrid(xi, yi, indexing="ij")
for method in ("nearest", "linear", "cubic"):
    best = float("inf")
    for _ in range(rounds):
        t = time.perf_counter()
        grid = griddata(points, values, (X, Y), method=method, fill_value=0.0)
        best = min(best, time.perf_counter() - t)
    np.ascontiguousarray(grid, dtype=np.float64).tofile(f"{folder}/scipy_{method}.f64")
    print(method, best, flush=True)
