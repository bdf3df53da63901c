#!/bin/sh
# primal_vs_clp: the primal simplex against Debian's clp (run as an external
# program, presolve off, primal simplex) on the same models.
#
#   bench/primal_vs_clp.sh [build-dir [set-dir [PRICINGALG [model ...]]]]
# Builds bench_primal_netlib when missing, runs it over the models, runs
# `clp <model> -presolve off -primalsimplex` on each (gunzipped to a scratch
# folder) and prints per model: our status and seconds, clp's status and
# seconds, the time ratio; then the shifted geometric mean ratio (shift 10 ms)
# and the total time ratio. Wall-clock times of the clp process include its
# start-up and reading; ours exclude reading.
set -eu
BUILD=${1:-build}
SET=${2:-tests/data/models/netlib}
ALG=${3:-0}
[ $# -gt 3 ] && shift 3 || set --
CLP=${CLP:-clp}
command -v "$CLP" >/dev/null 2>&1 || { echo "clp not found" >&2; exit 1; }
[ -x "$BUILD/bench/bench_primal_netlib" ] || cmake --build "$BUILD" --target bench_primal_netlib -j 3 >/dev/null
TMP=$(mktemp -d /tmp/primal_vs_clp.XXXXXX)
trap 'rm -rf "$TMP"' EXIT INT TERM
"$BUILD/bench/bench_primal_netlib" "$SET" "$ALG" "$@" > "$TMP/ours.txt" || true
: > "$TMP/clp.txt"
for line in $(awk '$2 ~ /^[A-Z]$/ {print $1}' "$TMP/ours.txt"); do
    m=$line
    gzip -dc "$SET/$m.mps.gz" > "$TMP/$m.mps"
    t0=$(date +%s.%N)
    out=$("$CLP" "$TMP/$m.mps" -presolve off -primalsimplex 2>&1 | tail -3 || true)
    t1=$(date +%s.%N)
    st=$(printf '%s\n' "$out" | awk '/^Optimal objective/ {s="O"} /nfeasible/ {s="N"} /nbounded/ {s="U"} END {print (s=="" ? "?" : s)}')
    obj=$(printf '%s\n' "$out" | awk '/^Optimal objective/ {print $3}')
    echo "$m $st ${obj:-none} $t0 $t1" >> "$TMP/clp.txt"
    rm -f "$TMP/$m.mps"
done
python3 - "$TMP/ours.txt" "$TMP/clp.txt" <<'PY'
import math, sys
shift = 0.01
ours = {}
for line in open(sys.argv[1]):
    f = line.split()
    if len(f) >= 8 and len(f[1]) == 1:
        ours[f[0]] = (f[1], float(f[6]))
rows = []
for line in open(sys.argv[2]):
    m, st, obj, t0, t1 = line.split()
    rows.append((m, st, obj, float(t1) - float(t0)))
print("%-12s %3s %9s %3s %9s %8s" % ("model", "us", "sec", "clp", "sec", "ratio"))
lo = lc = to = tc = 0.0
n = 0
for m, st, obj, tc_m in rows:
    if m not in ours:
        continue
    so, to_m = ours[m]
    print("%-12s %3s %9.3f %3s %9.3f %8.2f" % (m, so, to_m, st, tc_m, (to_m + shift) / (tc_m + shift)))
    lo += math.log(to_m + shift)
    lc += math.log(tc_m + shift)
    to += to_m
    tc += tc_m
    n += 1
if n:
    g = (math.exp(lo / n) - shift) / (math.exp(lc / n) - shift) if math.exp(lc / n) - shift > 0 else float("nan")
    gs = math.exp((lo - lc) / n)
    print("summary: models %d  shifted-geomean ratio (ours/clp, shift 10 ms) %.3f  total ratio %.3f  (ours %.2f s, clp %.2f s)"
          % (n, gs, to / tc if tc > 0 else float("nan"), to, tc))
PY
