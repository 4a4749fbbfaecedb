"""scipy's griddata as the reference of bench_gridding, kept running between rounds.

Usage: gridding_reference.py FOLDER N NX NY
Reads points.f64 (N x 2), values.f64 (N), xi.f64 (NX), yi.f64 (NY) from FOLDER. Then, for each
line on its standard input: "<method>" grids the values once by that method (fill value 0, node
[i, j] at (xi[i], yi[j])) and prints the seconds taken by griddata alone; "save <method>" writes
the last result of that method to FOLDER/scipy_<method>.f64 (NX x NY) and prints 0.
"""
import sys
import time

import numpy as np
from scipy.interpolate import griddata

folder, n, nx, ny = sys.argv[1], *map(int, sys.argv[2:5])
points = np.fromfile(f"{folder}/points.f64").reshape(n, 2)
values = np.fromfile(f"{folder}/values.f64")
xi = np.fromfile(f"{folder}/xi.f64")
yi = np.fromfile(f"{folder}/yi.f64")
X, Y = np.meshgrid(xi, yi, indexing="ij")
last = {}
for line in sys.stdin:
    words = line.split()
    if words[0] == "save":
        np.ascontiguousarray(last[words[1]], dtype=np.float64).tofile(
            f"{folder}/scipy_{words[1]}.f64")
        print(0, flush=True)
        continue
    t = time.perf_counter()
    grid = griddata(points, values, (X, Y), method=words[0], fill_value=0.0)
    t = time.perf_counter() - t
    last[words[0]] = grid
    print(t, flush=True)
