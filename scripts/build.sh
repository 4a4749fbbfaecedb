#!/usr/bin/env bash
# Configures and builds into build/ (or $TAVIK_BUILD_DIR). Extra arguments go to CMake;
# $TAVIK_JOBS limits the parallel compile jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TAVIK_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja "$@"
cmake --build "$build" ${TAVIK_JOBS:+--parallel "$TAVIK_JOBS"}
