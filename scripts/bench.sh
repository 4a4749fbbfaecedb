#!/usr/bin/env bash
# Builds in release mode into build-bench/ and runs every benchmark (or those named).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIK_BENCH=ON >/dev/null
cmake --build build-bench
for b in ${@:-$(cd build-bench/bin && ls bench_*)}; do
    echo "== $b"
    "build-bench/bin/$b"
done
