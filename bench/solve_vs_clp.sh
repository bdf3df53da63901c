#!/bin/sh
# solve_vs_clp: builds bench_solve_set and runs a model set through the library
# and through Debian's clp side by side (one line per model, then a summary).
# Usage: bench/solve_vs_clp.sh [build folder] [--set netlib|miplib3|infeas|all] [more options]
# Options after the build folder go to bench_solve_set (see bench/solve_set.cpp).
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
exec "$build/bench/bench_solve_set" --clp "$@"
