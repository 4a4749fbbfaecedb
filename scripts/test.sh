#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs every test (CTest), GUI tests under Xvfb.
# Usage: scripts/test.sh [--sanitize] [ctest args...]
#   --sanitize  builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/
#               (or $TAVIK_BUILD_DIR) and runs the whole suite there; any report fails the test.
# $TAVIK_JOBS limits the parallel compile jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake_args=()
build=${TAVIK_BUILD_DIR:-build}
if [ "${1:-}" = "--sanitize" ]; then
    shift
    build=${TAVIK_BUILD_DIR:-build-asan}
    cmake_args=(-DTAVIK_SANITIZE=ON -DTAVIK_BENCH=OFF)
    # Leaks are errors; UndefinedBehaviorSanitizer stops at its first finding with a stack.
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
scripts/setup.sh
TAVIK_BUILD_DIR=$build scripts/build.sh "${cmake_args[@]}"
# An X server regenerates itself whenever its last client disconnects, and resets every
# connection that arrives meanwhile: with GUI tests starting and ending in parallel, a test
# process then dies at start-up with "could not connect to display". -noreset keeps the one
# server of the run up as it is; the screen is xvfb-run's default.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
