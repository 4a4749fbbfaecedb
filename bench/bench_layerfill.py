"""The cube property from gridded surfaces and the cube mask, vectorised in numpy, as the
reference of bench_layerfill. Reads the layer stack (depth<s>.f8, prop<s>.f8: raw native float64
grids) from the folder, computes the cube over an increasing depth axis 0, 1, ... and prints the
compute time and the fingerprint of the float64 values (see bench_layerfill.cpp).

Layer fill: a sample lies in the first layer whose bottom is at or below it; on an increasing axis
that is the count of leading boundaries the sample lies below. Mask: 1 below the first surface.
The cube is computed in slabs of inlines so that memory stays bounded; each slab is vectorised.
"""
import sys
import time

import numpy as np

K = np.uint64(0x9E3779B97F4A7C15)
SLAB = 16


def fingerprint_part(values, offset):
    bits = np.ascontiguousarray(values, dtype=np.float64).reshape(-1).view(np.uint64)
    idx = np.arange(offset, offset + bits.size, dtype=np.uint64)
    with np.errstate(over="ignore"):
        return np.sum(bits ^ (idx * K), dtype=np.uint64)


def fill_slab(depth, prop, dp):
    # depth, prop: (S, ni, nx); dp: (nz,). Returns (ni, nx, nz) float64.
    below = dp[None, None, None, :] > depth[1:, :, :, None]        # (S-1, ni, nx, nz)
    isurf = np.cumprod(below, axis=0, dtype=np.int8).sum(axis=0)   # (ni, nx, nz)
    if np.any(isurf + 1 >= depth.shape[0]):
        raise IndexError("Bottom layer depth is too small.")
    d = np.moveaxis(depth, 0, -1)                                   # (ni, nx, S)
    p = np.moveaxis(prop, 0, -1)
    top = np.take_along_axis(d, isurf, axis=2)
    bottom = np.take_along_axis(d, isurf + 1, axis=2)
    vtop = np.take_along_axis(p, isurf, axis=2)
    vbottom = np.take_along_axis(p, isurf + 1, axis=2)
    thickness = bottom - top
    with np.errstate(divide="ignore", invalid="ignore"):
        weight = np.where(thickness > 1.0, (dp[None, None, :] - top) / thickness, 0.0)
    return vtop + (vbottom - vtop) * weight


def main():
    folder, which, nil, nxl, ndp = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:6])
    stack = 7
    depth = np.stack([np.fromfile(f"{folder}/depth{s}.f8").reshape(nil, nxl) for s in range(stack)])
    prop = np.stack([np.fromfile(f"{folder}/prop{s}.f8").reshape(nil, nxl) for s in range(stack)])
    dp = np.linspace(0.0, float(ndp - 1), ndp)
    dp[-1] = float(ndp - 1)
    total = np.uint64(0)
    elapsed = 0.0
    for i0 in range(0, nil, SLAB):
        i1 = min(nil, i0 + SLAB)
        t0 = time.perf_counter()
        if which == "fill":
            out = fill_slab(depth[:, i0:i1], prop[:, i0:i1], dp)
        else:
            out = (dp[None, None, :] > depth[1, i0:i1, :, None]).astype(np.float64)
        elapsed += time.perf_counter() - t0
        with np.errstate(over="ignore"):
            total = total + fingerprint_part(out, i0 * nxl * ndp)
    print(f"{elapsed:.6f} {int(total)}")


if __name__ == "__main__":
    main()
