#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs every test (CTest), GUI tests under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
build=${TAVIK_BUILD_DIR:-build}
# An X server regenerates itself whenever its last client disconnects, and resets every
# connection that arrives meanwhile: with GUI tests starting and ending in parallel, a test
# process then dies at start-up with "could not connect to display". -noreset keeps the one
# server of the run up as it is; the screen is xvfb-run's default.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
