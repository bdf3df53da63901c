#!/bin/sh
# mip_vs_cbc: builds bench_mip_set and runs the MIPLIB 3 set as MIPs through the
# library and through Debian's cbc side by side, each incumbent checked
# independently (one line per model, then a summary).
# Usage: bench/mip_vs_cbc.sh [build folder] [--seconds N] [model ...]
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
[ $# -gt 0 ] && shift
if ! command -v cbc >/dev/null 2>&1; then
    echo "cbc not found: install the coinor-cbc package" >&2
    exit 1
fi
[ -f "$build/build.ninja" ] || cmake -S "$here" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j 3 --target bench_mip_set >/dev/null
exec "$build/bench/bench_mip_set" --cbc "$@"
