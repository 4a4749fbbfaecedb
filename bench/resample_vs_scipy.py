#!/usr/bin/python3
"""Reference side of bench_resample: runs scipy on the cube and grid that bench_resample used,
compares with the values it wrote, and prints one line "seconds max_abs_diff max_ulps
mismatches" for bench_resample to read.

usage: resample_vs_scipy.py map|rgi CUBE OURS NI NJ NK OLD(12 numbers) NEW(12 numbers)
CUBE and OURS are raw native float32 files; OLD and NEW are volume indexes (first, last,
increment, count per axis, inline, crossline, depth).
"""
import sys
import time

import numpy as np
from scipy import interpolate, ndimage


def axis(first, last, count):
    return np.linspace(first, last, int(count))


def run_map(a, old, new):
    pos = []
    for d in range(3):
        f0, inc = old[4 * d], old[4 * d + 2]
        f1, l1, n1 = new[4 * d], new[4 * d + 1], new[4 * d + 3]
        pos.append(axis((f1 - f0) / inc, (l1 - f0) / inc, n1).astype(np.float32))
    xg, yg, zg = np.meshgrid(pos[0], pos[1], pos[2])
    xv = xg.transpose(1, 0, 2).ravel()
    yv = yg.transpose(1, 0, 2).ravel()
    zv = zg.transpose(1, 0, 2).ravel()
    del xg, yg, zg
    t = time.perf_counter()
    out = ndimage.map_coordinates(a, np.array([xv, yv, zv]), order=1, mode="nearest")
    return time.perf_counter() - t, out.astype(np.float32)


def run_rgi(a, old, new):
    grid = [axis(old[4 * d], old[4 * d + 1], old[4 * d + 3]).astype(np.int32) for d in range(3)]
    f = interpolate.RegularGridInterpolator(grid, a)
    nodes = [axis(new[4 * d], new[4 * d + 1], new[4 * d + 3]).astype(np.int32) for d in range(3)]
    xg, yg, zg = np.meshgrid(*nodes, indexing="ij")
    pts = np.zeros((xg.size, 3), dtype=np.int32)
    pts[:, 0], pts[:, 1], pts[:, 2] = xg.ravel(), yg.ravel(), zg.ravel()
    del xg, yg, zg
    t = time.perf_counter()
    out = f(pts).astype(np.float32)
    return time.perf_counter() - t, out


def main():
    kind, cube_fn, ours_fn = sys.argv[1:4]
    ni, nj, nk = (int(v) for v in sys.argv[4:7])
    old = [float(v) for v in sys.argv[7:19]]
    new = [float(v) for v in sys.argv[19:31]]
    a = np.fromfile(cube_fn, dtype=np.float32).reshape(ni, nj, nk)
    seconds, ref = (run_map if kind == "map" else run_rgi)(a, old, new)
    ours = np.fromfile(ours_fn, dtype=np.float32)
    if ours.shape != ref.shape:
        print("-1 nan nan", ours.size)
        return
    diff = np.abs(ours.astype(np.float64) - ref.astype(np.float64))
    ulp = np.spacing(np.abs(ref)).astype(np.float64)
    print(seconds, diff.max(), (diff / ulp).max(), int(np.count_nonzero(ours != ref)))


main()
