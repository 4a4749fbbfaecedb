#!/usr/bin/python3
"""Reference side of bench_resample, kept running between rounds: scipy on the cube and grid
that bench_resample uses.

usage: resample_vs_scipy.py map|rgi CUBE NI NJ NK OLD(12 numbers) NEW(12 numbers)
CUBE is a raw native float32 file; OLD and NEW are volume indexes (first, last, increment,
count per axis: inline, crossline, depth). Requests on standard input, one answer line each:
"run" resamples once and prints the seconds of the scipy call alone; "compare OURS" compares the
last result with the raw float32 file OURS and prints "0 max_abs_diff max_ulps mismatches".
"""
import sys
import time

import numpy as np
from scipy import interpolate, ndimage


def axis(first, last, count):
    return np.linspace(first, last, int(count))


def prepare_map(a, old, new):
    pos = []
    for d in range(3):
        f0, inc = old[4 * d], old[4 * d + 2]
        f1, l1, n1 = new[4 * d], new[4 * d + 1], new[4 * d + 3]
        pos.append(axis((f1 - f0) / inc, (l1 - f0) / inc, n1).astype(np.float32))
    xg, yg, zg = np.meshgrid(pos[0], pos[1], pos[2])
    coords = np.array([xg.transpose(1, 0, 2).ravel(), yg.transpose(1, 0, 2).ravel(),
                       zg.transpose(1, 0, 2).ravel()])
    del xg, yg, zg
    return lambda: ndimage.map_coordinates(a, coords, order=1, mode="nearest")


def prepare_rgi(a, old, new):
    grid = [axis(old[4 * d], old[4 * d + 1], old[4 * d + 3]).astype(np.int32) for d in range(3)]
    f = interpolate.RegularGridInterpolator(grid, a)
    nodes = [axis(new[4 * d], new[4 * d + 1], new[4 * d + 3]).astype(np.int32) for d in range(3)]
    xg, yg, zg = np.meshgrid(*nodes, indexing="ij")
    pts = np.zeros((xg.size, 3), dtype=np.int32)
    pts[:, 0], pts[:, 1], pts[:, 2] = xg.ravel(), yg.ravel(), zg.ravel()
    del xg, yg, zg
    return lambda: f(pts)


def main():
    kind, cube_fn = sys.argv[1:3]
    ni, nj, nk = (int(v) for v in sys.argv[3:6])
    old = [float(v) for v in sys.argv[6:18]]
    new = [float(v) for v in sys.argv[18:30]]
    a = np.fromfile(cube_fn, dtype=np.float32).reshape(ni, nj, nk)
    run = (prepare_map if kind == "map" else prepare_rgi)(a, old, new)
    ref = None
    for line in sys.stdin:
        words = line.split()
        if words[0] == "run":
            ref = None
            t = time.perf_counter()
            out = run()
            t = time.perf_counter() - t
            ref = out.astype(np.float32)
            del out
            print(t, flush=True)
        elif words[0] == "compare":
            ours = np.fromfile(words[1], dtype=np.float32)
            if ref is None or ours.shape != ref.shape:
                print("0 nan nan", ours.size, flush=True)
                continue
            diff = np.abs(ours.astype(np.float64) - ref.astype(np.float64))
            ulp = np.spacing(np.abs(ref)).astype(np.float64)
            print(0, diff.max(), (diff / ulp).max(), int(np.count_nonzero(ours != ref)),
                  flush=True)


main()
