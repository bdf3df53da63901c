#!/bin/sh
# presolve_vs_clp: netlib solved with our default (presolve on) against
# Debian's clp -dualsimplex with its presolve, then against clp with
# "-presolve off", then our solve with PRESOLVE 0 against clp with presolve:
# one line per model and a summary line (shifted geometric mean and total
# time ratios) per run.
# Usage: bench/presolve_vs_clp.sh [build folder] [more options for bench_solve_set]
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
[ $# -gt 0 ] && shift
if ! command -v clp >/dev/null 2>&1; then
    echo "clp not found: install the coinor-clp package" >&2
    exit 1
fi
[ -f "$build/build.ninja" ] || cmake -S "$here" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j 3 --target bench_solve_set >/dev/null
run="$build/bench/bench_solve_set --set netlib --max-elems 100000000"
echo "== presolve on, clp with presolve"
$run --clp "$@" || true
echo "== presolve on, clp -presolve off"
$run --clp-presolve-off "$@" || true
echo "== PRESOLVE 0, clp with presolve"
$run --clp --presolve 0 "$@" || true
