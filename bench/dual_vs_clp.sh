#!/bin/sh
# dual_vs_clp: our dual simplex against `clp <model> -presolve off -dualsimplex`
# model by model, on the netlib set and on the miplib3 LP relaxations in one run
# (or on one folder): both solve times (clp's own reported time; ours without
# reading the file), both iteration counts, then per set the shifted geometric
# mean time ratio (shift 10 ms), the total time ratio and the total iterations,
# ours over clp. Ours is the default dual as a caller runs it (QLVOlpoptimize
# "d", no presolve); set DUAL_BENCH_DIRECT=1 to run the dual straight from a
# slack basis instead.
# Usage: bench/dual_vs_clp.sh [build dir] [model dir] [models...]
# Build first: cmake --build build --target bench_dual_netlib
BUILD=${1:-build}
[ $# -ge 1 ] && shift
if [ $# -ge 1 ]; then
  DIRS=$1
  shift
else
  DIRS="tests/data/models/netlib tests/data/models/miplib3"
fi
MODELS="$*"
BENCH="$BUILD/bench/bench_dual_netlib"
[ -x "$BENCH" ] || { echo "missing $BENCH" >&2; exit 2; }
MODE=-l
[ -n "$DUAL_BENCH_DIRECT" ] && MODE=
for DIR in $DIRS; do
  echo "== $DIR"
  printf '%-12s %3s %10s %8s %3s %10s %8s %8s\n' model us seconds iters clp seconds iters ratio
  LIST="$MODELS"
  [ -z "$LIST" ] && LIST=$(ls "$DIR" | sed -n 's/\.mps\.gz$//p')
  for m in $LIST; do
    line=$("$BENCH" $MODE "$DIR" "$m" | head -1)
    ours=$(echo "$line" | awk '{print $6}')
    oit=$(echo "$line" | awk '{print $5}')
    ost=$(echo "$line" | awk '{print $7}')
    cl=$(clp "$DIR/$m.mps.gz" -presolve off -dualsimplex 2>&1)
    ctime=$(echo "$cl" | sed -n 's/.* time \([0-9.eE+-]*\).*/\1/p' | tail -1)
    cit=$(echo "$cl" | sed -n 's/.* - \([0-9]*\) iterations.*/\1/p' | tail -1)
    cst=$(echo "$cl" | grep -q '^Optimal objective' && echo ok || echo '-')
    [ -z "$ctime" ] && ctime=0
    [ -z "$cit" ] && cit=0
    echo "$m $ost $ours $oit $cst $ctime $cit"
  done | awk -v shift=0.01 '
    { n++; a=$3+0; b=$6+0; la+=log(a+shift); lb+=log(b+shift); ta+=a; tb+=b; ia+=$4; ib+=$7;
      printf "%-12s %3s %10.4f %8d %3s %10.4f %8d %8.2f\n", $1, $2, a, $4, $5, b, $7, (a+shift)/(b+shift) }
    END { if (n) printf "models %d  shifted geometric mean ratio %.3f  total ratio %.3f (%.3f s / %.3f s)  iterations %d / %d\n",
          n, exp((la-lb)/n), (tb>0? ta/tb : 0), ta, tb, ia, ib }'
done
