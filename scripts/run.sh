#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs the application. With no argument it opens the
# sample project tavik_sample.db of the folder it was started from, writing it there the first
# time; otherwise the arguments go to `tavik` (a project file, --help, ...).
set -euo pipefail
start=$PWD
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
build=${TAVIK_BUILD_DIR:-build}
tavik=$PWD/$build/bin/tavik
cd "$start"
if [ $# -eq 0 ]; then
    exec "$tavik" --sample "$start/tavik_sample.db"
fi
exec "$tavik" "$@"
