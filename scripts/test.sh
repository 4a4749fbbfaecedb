#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs every test (CTest), GUI tests under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
build=${TAVIK_BUILD_DIR:-build}
xvfb-run -a ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
