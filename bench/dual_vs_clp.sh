#!/bin/sh
# dual_vs_clp: our dual simplex against `clp <model> -presolve off -dualsimplex`
# on a model set, model by model: both solve times (clp's own reported time;
# ours without reading the file), then the shifted geometric mean ratio
# (shift 10 ms) and the total time ratio, ours over clp.
# Usage: bench/dual_vs_clp.sh [build dir] [model dir] [models...]
# Build first: cmake --build build --target bench_dual_netlib
BUILD=${1:-build}
DIR=${2:-tests/data/models/netlib}
[ $# -ge 2 ] && shift 2 || shift $#
MODELS="$*"
[ -z "$MODELS" ] && MODELS=$(ls "$DIR" | sed -n 's/\.mps\.gz$//p')
BENCH="$BUILD/bench/bench_dual_netlib"
[ -x "$BENCH" ] || { echo "missing $BENCH" >&2; exit 2; }
printf '%-12s %3s %10s %3s %10s %8s\n' model us seconds clp seconds ratio
for m in $MODELS; do
  line=$("$BENCH" "$DIR" "$m" | head -1)
  ours=$(echo "$line" | awk '{print $6}')
  ost=$(echo "$line" | awk '{print $7}')
  cl=$(clp "$DIR/$m.mps.gz" -presolve off -dualsimplex 2>&1)
  ctime=$(echo "$cl" | sed -n 's/.* time \([0-9.eE+-]*\).*/\1/p' | tail -1)
  cst=$(echo "$cl" | grep -q '^Optimal objective' && echo ok || echo '-')
  [ -z "$ctime" ] && ctime=0
  echo "$m $ost $ours $cst $ctime"
done | awk -v shift=0.01 '
  { n++; a=$3+0; b=$5+0; la+=log(a+shift); lb+=log(b+shift); ta+=a; tb+=b;
    printf "%-12s %3s %10.4f %3s %10.4f %8.2f\n", $1, $2, a, $4, b, (a+shift)/(b+shift) }
  END { if (n) printf "models %d  shifted geometric mean ratio %.3f  total ratio %.3f (%.3f s / %.3f s)\n",
        n, exp((la-lb)/n), (tb>0? ta/tb : 0), ta, tb }'
