"""Reference side of bench_propcalc: numexpr and numpy on the arrays that bench_propcalc wrote,
kept running between rounds.

Usage: bench_propcalc.py FOLDER THREADS. FOLDER holds a.f4, b.f4, c.f4, f.f4 (float32) and x.f8
(float64), raw native vectors of one length. Requests on standard input, one answer line each
(the seconds timed around the kernel alone):
  float32        F = a * b + c * 0.5 into a float32 array, numexpr on THREADS threads (the constant
                 makes numexpr compute in float64, as the calculator does, and store as float32)
  numpy EXPR     EXPR of the float32 array f (numpy's names: sqrt, abs, log, floor, ...) into a
                 new array, numpy (one thread); float32 throughout, as numpy keeps it
  numexpr EXPR   the same with numexpr on THREADS threads
  sqrt|exp|sin   y = f(x) into a float64 array, numpy (one thread)
  save NAME      writes the last result to FOLDER/NAME and prints 0
"""
import sys
import time

import numexpr as ne
import numpy as np


def main():
    folder = sys.argv[1]
    ne.set_num_threads(int(sys.argv[2]))
    a, b, c, f = (np.fromfile(f"{folder}/{n}.f4", dtype=np.float32) for n in "abcf")
    x = np.fromfile(f"{folder}/x.f8", dtype=np.float64)
    out = np.empty_like(a)
    y = np.empty_like(x)
    numpy_names = {"f": f, "sqrt": np.sqrt, "abs": np.abs, "log": np.log, "floor": np.floor,
                   "exp": np.exp, "sin": np.sin}
    last = None
    for line in sys.stdin:
        words = line.split(maxsplit=1)
        if words[0] == "save":
            last.tofile(f"{folder}/{words[1].strip()}")
            print(0, flush=True)
            continue
        if words[0] == "float32":
            t = time.perf_counter()
            ne.evaluate("a * b + c * 0.5", out=out, casting="unsafe")
            seconds = time.perf_counter() - t
            last = out
        elif words[0] == "numpy":
            t = time.perf_counter()
            last = eval(words[1], {"__builtins__": {}}, numpy_names)
            seconds = time.perf_counter() - t
        elif words[0] == "numexpr":
            t = time.perf_counter()
            last = ne.evaluate(words[1], local_dict={"f": f})
            seconds = time.perf_counter() - t
        else:
            fn = {"sqrt": np.sqrt, "exp": np.exp, "sin": np.sin}[words[0]]
            t = time.perf_counter()
            fn(x, out=y)
            seconds = time.perf_counter() - t
            last = y
        print(seconds, flush=True)


if __name__ == "__main__":
    main()
