#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs each for $1 seconds (default 60).
# Usage: scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTAVIK_FUZZ=ON -DTAVIK_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    mapfile -t targets < <(cd build-fuzz/bin && ls fuzz_*)
fi
for t in "${targets[@]}"; do
    mkdir -p "build-fuzz/corpus/$t"
    echo "== $t ($seconds s)"
    "build-fuzz/bin/$t" -max_total_time="$seconds" -rss_limit_mb=4096 "build-fuzz/corpus/$t"
done
