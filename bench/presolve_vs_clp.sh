#!/bin/sh
# presolve_vs_clp: netlib solved with our default (presolve on) against
# Debian's clp -dualsimplex with its presolve, then against clp with
# "-presolve off", then our solve with PRESOLVE 0 against clp with presolve:
# one line per model and a summary line (shifted geometric mean and total
# time ratios) per run, through solve_vs_clp.sh.
# Usage: bench/presolve_vs_clp.sh [build folder] [more options for bench_solve_set]
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
[ $# -gt 0 ] && shift
set -- --set netlib --max-elems 100000000 "$@"
echo "== presolve on, clp with presolve"
"$here/solve_vs_clp.sh" "$build" "$@"
echo "== presolve on, clp -presolve off"
"$here/solve_vs_clp.sh" "$build" --clp-presolve-off "$@"
echo "== PRESOLVE 0, clp with presolve"
"$here/solve_vs_clp.sh" "$build" --presolve 0 "$@"
exit 0
