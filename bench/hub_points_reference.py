#!/usr/bin/python3
"""Reference side of bench_hub_points: numpy and scipy on the data that bench_hub_points wrote.
Each call runs one round and prints "seconds" (and writes its result where the C++ side reads it).

usage:
  hub_points_reference.py nearfault-numpy H F DISTANCE OUT   blocked brute force of the rule
  hub_points_reference.py nearfault-kdtree H F DISTANCE OUT  cKDTree ball query, radius just
                                                             below DISTANCE
  hub_points_reference.py calc A B C OUT                     D = A * B + C * 0.5
H and F are raw native float64 (N, 3) files; A, B, C raw float64 vectors; OUT receives the
selected rows as int64 (nearfault) or D as float64 (calc).
"""
import sys
import time

import numpy as np


def load_xyz(fn):
    return np.fromfile(fn, dtype=np.float64).reshape(-1, 3)


def nearfault_numpy(h, f, distance):
    # The rule as written, |z| for depths, strictly below the distance, processed in blocks of
    # vertexes so that the pair matrix fits in memory.
    hz = np.abs(h[:, 2])
    fz = np.abs(f[:, 2])
    out = []
    block = 256
    for b in range(0, len(h), block):
        dx = h[b:b + block, 0, None] - f[None, :, 0]
        dy = h[b:b + block, 1, None] - f[None, :, 1]
        dz = hz[b:b + block, None] - fz[None, :]
        d = np.sqrt(dx * dx + dy * dy + dz * dz)
        out.append(b + np.nonzero((d < distance).any(axis=1))[0])
    return np.concatenate(out).astype(np.int64)


def nearfault_kdtree(h, f, distance):
    from scipy.spatial import cKDTree
    hh = np.column_stack([h[:, 0], h[:, 1], np.abs(h[:, 2])])
    ff = np.column_stack([f[:, 0], f[:, 1], np.abs(f[:, 2])])
    tree = cKDTree(ff)
    r = np.nextafter(distance, 0)
    counts = tree.query_ball_point(hh, r, return_length=True, workers=-1)
    return np.nonzero(counts > 0)[0].astype(np.int64)


def main():
    kind = sys.argv[1]
    if kind.startswith("nearfault"):
        h, f = load_xyz(sys.argv[2]), load_xyz(sys.argv[3])
        distance = float(sys.argv[4])
        fn = nearfault_numpy if kind == "nearfault-numpy" else nearfault_kdtree
        t = time.perf_counter()
        rows = fn(h, f, distance)
        seconds = time.perf_counter() - t
        rows.tofile(sys.argv[5])
    else:
        a, b, c = (np.fromfile(fn, dtype=np.float64) for fn in sys.argv[2:5])
        d = np.empty_like(a)
        t = time.perf_counter()
        d[:] = a * b + c * 0.5
        seconds = time.perf_counter() - t
        d.tofile(sys.argv[5])
    print(f"{seconds:.6f}")


if __name__ == "__main__":
    main()
