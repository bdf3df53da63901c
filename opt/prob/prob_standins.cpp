// prob_standins: the smallest forms of routines the problem-modification
// modules call whose owners have not landed yet. Each is weak so the real
// routine replaces it at link time: NodeChangeBound (node management).
// Owns nothing.
#include "core/problem.h"
#include "prob/probchg.h"
#include "prob/probmatrix.h"

// Without node data the working bound is the column's bound itself.
__attribute__((weak)) int NodeChangeBound(QLVOprob p, int seq, double value, int side, int, void *) {
    (side == 0 ? p->a.dlb_v : p->a.dub_v)[seq] = value;
    return 0;
}
