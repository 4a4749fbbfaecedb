#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs the main program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
build=${TAVIK_BUILD_DIR:-build}
# The chunk storage demonstration writes test.db into its working folder and refuses to run
# over an existing one, so it runs in a scratch folder of the build.
mkdir -p "$build/run"
rm -f "$build/run/test.db"
cd "$build/run"
exec ../bin/tavik-run tavik.utils.chunker
