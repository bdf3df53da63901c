#!/bin/sh
# mps_read_vs_clp.sh: MPS read speed of QLVOreadprob beside clp's import on the
# same plain files. Usage: bench/mps_read_vs_clp.sh [build-dir] [model.mps.gz ...]
# With no models: the five largest of tests/data/models. Each model is
# decompressed once into a scratch folder; both programs read that plain file
# (best of 3 runs each; clp's time is the whole process "clp file -quit",
# including its start-up). Prints per model: MB, our seconds and MB/s, clp's
# seconds and the ratio ours / clp, then the totals.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
[ $# -gt 0 ] && shift
cmake --build "$build" --target bench_mps_read -j 3 >/dev/null
bench=$build/bench/bench_mps_read
clp=${CLP:-/usr/bin/clp}
if [ $# -eq 0 ]; then
    set -- $(ls -S "$here"/tests/data/models/netlib/*.mps.gz "$here"/tests/data/models/miplib3/*.mps.gz \
             "$here"/tests/data/models/infeas/*.mps.gz | head -5)
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
now() { date +%s.%N; }
printf '%-12s %8s %9s %8s %9s %7s\n' model MB ours MB/s clp ratio
tq=0; tc=0; tmb=0
for gz in "$@"; do
    name=$(basename "$gz" .mps.gz)
    plain=$tmp/$name.mps
    gzip -dc "$gz" > "$plain"
    line=$("$bench" -r 3 "$plain" | awk -v n="$name" '$1 == n')
    mb=$(echo "$line" | awk '{print $2}')
    ours=$(echo "$line" | awk '{print $3}')
    best=""
    if [ -x "$clp" ]; then
        for r in 1 2 3; do
            t0=$(now); "$clp" "$plain" -quit >/dev/null 2>&1 || true; t1=$(now)
            t=$(echo "$t1 - $t0" | bc -l)
            if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
        done
    fi
    if [ -n "$best" ]; then
        printf '%-12s %8s %9s %8.1f %9.4f %7.2f\n' "$name" "$mb" "$ours" "$(echo "$mb / $ours" | bc -l)" "$best" \
            "$(echo "$ours / $best" | bc -l)"
        tc=$(echo "$tc + $best" | bc -l)
    else
        printf '%-12s %8s %9s %8.1f %9s\n' "$name" "$mb" "$ours" "$(echo "$mb / $ours" | bc -l)" "-"
    fi
    tq=$(echo "$tq + $ours" | bc -l); tmb=$(echo "$tmb + $mb" | bc -l)
done
if [ "$(echo "$tc > 0" | bc -l)" = 1 ]; then
    printf '%-12s %8.2f %9.4f %8.1f %9.4f %7.2f\n' total "$tmb" "$tq" "$(echo "$tmb / $tq" | bc -l)" "$tc" \
        "$(echo "$tq / $tc" | bc -l)"
fi
