#!/usr/bin/env bash
# Builds with scripts/build.sh (the same optimised build the README's commands make) and runs
# every benchmark, or those named. With --report, also writes docs/performance.md: one table of
# every verdict (kernel, ours, reference, ratio, goal, met) and the machine it ran on.
set -euo pipefail
cd "$(dirname "$0")/.."
report=0
if [[ ${1:-} == --report ]]; then
    report=1
    shift
fi
scripts/build.sh -DTAVIK_BENCH=ON >/dev/null
build=${TAVIK_BUILD_DIR:-build}
rows=$(mktemp)
ceilings=$(mktemp)
trap 'rm -f "$rows" "$ceilings"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
status=0
for b in ${@:-$(cd "$build/bin" && ls bench_*)}; do
    echo "== $b"
    # Each benchmark prints its verdicts for people and one "@row|..." line per verdict; the
    # machine's own limits come as "@ceiling|what|figure".
    # The application's benchmark draws in a window: without a display it gets a virtual one.
    run=("$build/bin/$b")
    if [[ $b == bench_app_open && -z ${DISPLAY:-} ]] && command -v xvfb-run >/dev/null; then
        run=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$build/bin/$b")
    fi
    if ! "${run[@]}" >"$rows.out"; then
        status=1
    fi
    grep -v '^@row|\|^@ceiling|' "$rows.out" || true
    grep '^@row|' "$rows.out" >>"$rows" || true
    grep '^@ceiling|' "$rows.out" >>"$ceilings" || true
done
rm -f "$rows.out"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
if [[ $report == 1 ]]; then
    cpu=$(lscpu | sed -n 's/^Model name: *//p' | sed -n 1p)
    build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")
    flags=$(grep -m1 -o -- '-O[0-3s] [^"]*' "$build/compile_commands.json" | awk '{print $1, $2, $3}')
    mem=$(awk '/MemTotal/ {printf "%.0f", $2 / 1048576}' /proc/meminfo)
    {
        echo "# Performance"
        echo
        echo "Written by \`scripts/bench.sh --report\` on $(date -u '+%Y-%m-%d %H:%M UTC'), from the"
        echo "build \`scripts/build.sh\` makes (${build_type:-RelWithDebInfo}, C++ flags: ${flags})."
        echo
        echo "Machine: ${cpu:-unknown processor}, $(nproc) cores, ${mem} GiB, $(uname -sr)."
        echo "Load average (1, 5, 15 min) before the run: ${load_before}; after: ${load_after}."
        echo "A load near the core count means other work shared the machine and the figures on"
        echo "every core are low."
        echo
        echo "Times are medians of at least five rounds that alternate between ours and the"
        echo "reference (minimum in brackets); ratio = reference median / our median where the goal"
        echo "is a least ratio (>=), our median / the reference's where it is a most (<=: ours is a"
        echo "larger whole that holds the reference, or a bound), and for memory ours / the bound."
        echo "Rows whose goal says \"information\" have no goal and no verdict. Each benchmark's head"
        echo "comment says what each side runs on."
        echo
        echo "| kernel | ours | reference | ratio | goal | met |"
        echo "|---|---|---|---|---|---|"
        awk -F'|' '{printf "| %s | %s | %s | %s | %s | %s |\n", $2, $3, $4, $5, $6, $7}' "$rows"
        if [[ -s $ceilings ]]; then
            echo
            echo "## What the machine allows"
            echo
            echo "Measured in the same run (bench_machine): the most a kernel can gain from every core"
            echo "here, what waking the threads costs, and what fresh memory costs against memory"
            echo "already present; (bench_fresh_memory) what each way of making 1 GiB present takes,"
            echo "the way large arrays are allocated marked \"chosen\"."
            echo
            echo "| measure | figure |"
            echo "|---|---|"
            awk -F'|' '{printf "| %s | %s |\n", $2, $3}' "$ceilings"
        fi
    } >docs/performance.md
    echo "wrote docs/performance.md"
fi
exit $status
