#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs each for $1 seconds (default 60).
# Usage: scripts/fuzz.sh [seconds] [target...]; $TAVIK_JOBS limits the parallel compile jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTAVIK_FUZZ=ON -DTAVIK_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    mapfile -t targets < <(cmake --build build-fuzz --target help | sed -n 's/^\(fuzz_[a-z0-9_]*\): phony/\1/p' | grep -v _autogen)
fi
# Only the fuzz targets and what they link are built.
cmake --build build-fuzz ${TAVIK_JOBS:+--parallel "$TAVIK_JOBS"} --target "${targets[@]}"
for t in "${targets[@]}"; do
    mkdir -p "build-fuzz/corpus/$t"
    echo "== $t ($seconds s)"
    "build-fuzz/bin/$t" -max_total_time="$seconds" -rss_limit_mb=4096 "build-fuzz/corpus/$t"
done
