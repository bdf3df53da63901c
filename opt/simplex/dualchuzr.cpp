// dualchuzr: leaving-row choice of the dual simplex over the infeasibility
// heap (see dualchuzr.h).
#include "simplex/dualchuzr.h"

#include <cmath>

#include "core/problem.h"
#include "simplex/dualinit.h"
#include "simplex/simplex_work.h"
#include "simplex/spxcore.h"

namespace {

struct Heap {
    int32_t *row;   // heap position -> basis position
    double *key;    // heap position -> merit
    int32_t *pos;   // basis position -> heap position (0: absent)
    int32_t &size;  // nheapd
};

Heap heap_of(QLVOprob p) {
    DualCommon *d = simplex_work(p)->dual;
    return {d->infeas_heap.data(), d->infeas_heap_key.data(), d->infeas_heap_pos.data(), p->ca.icom.nheapd};
}

// Moves the entry (k, r) up from position at while its key is strictly larger.
uint64_t sift_up(Heap &h, int32_t at, double k, int32_t r) {
    uint64_t moves = 0;
    while (at > 1) {
        const int32_t parent = at >> 1;
        if (!(k > h.key[parent])) break;
        h.row[at] = h.row[parent];
        h.key[at] = h.key[parent];
        h.pos[h.row[at]] = at;
        at = parent;
        ++moves;
    }
    h.row[at] = r;
    h.key[at] = k;
    h.pos[r] = at;
    return moves;
}

// Moves the entry (k, r) down from position at: the larger child moves up
// while its key is at least k.
uint64_t sift_down(Heap &h, int32_t at, double k, int32_t r) {
    uint64_t moves = 0;
    for (;;) {
        int32_t child = at << 1;
        if (child > h.size) break;
        if (child < h.size && h.key[child + 1] > h.key[child]) ++child;
        if (!(h.key[child] >= k)) break;
        h.row[at] = h.row[child];
        h.key[at] = h.key[child];
        h.pos[h.row[at]] = at;
        at = child;
        ++moves;
    }
    h.row[at] = r;
    h.key[at] = k;
    h.pos[r] = at;
    return moves;
}

// Infeasibility of basis position i (0 when feasible) and its direction.
double infeasibility(const SimplexWork *w, int32_t i, double tol, int32_t *atUpper) {
    const int32_t k = w->basis_header[i];
    const int32_t s = w->mckey[k];
    if (s & (kVsFreeBit | kVsRejected)) return 0.0;
    const double x = w->basic_values[i];
    if ((s & kVsHub) && x > w->dbdme[k] + tol) {
        *atUpper = 1;
        return x - w->dbdme[k];
    }
    if ((s & kVsHlb) && x < w->dlbme[k] - tol) {
        *atUpper = 0;
        return w->dlbme[k] - x;
    }
    return 0.0;
}

// The merit: infeasibility (squared under exact steepest edge) over the
// row's weight, favouring short basic columns, over the row's factor touch
// count while those are kept (ifsse).
double merit(const SimplexWork *w, const QLVOprob p, int32_t i, double inf) {
    const int32_t k = w->basis_header[i];
    const double n = k > w->nrow ? static_cast<double>(w->col_count[k]) : 1.0;
    const double e = p->ca.icom.ifste ? inf * inf : inf;
    double m = e / w->dual_weights[i] * (1.0 + kDualMeritColumnWeight * n);
    if (p->ca.icom.ifsse) {
        const int32_t fc = w->factor_counts[i];
        if (fc > 1) m /= fc;
    }
    return m;
}

}  // namespace

void infeas_heap_set(QLVOprob p, int32_t pos, double key, int32_t row, uint64_t *work) {
    Heap h = heap_of(p);
    uint64_t moves;
    if (pos > 1 && key > h.key[pos >> 1]) moves = sift_up(h, pos, key, row);
    else moves = sift_down(h, pos, key, row);
    if (work) *work += moves + 1;
}

void infeas_heap_remove(QLVOprob p, int32_t pos, uint64_t *work) {
    Heap h = heap_of(p);
    const int32_t last = h.size;
    const int32_t lastRow = h.row[last];
    const double lastKey = h.key[last];
    h.pos[h.row[pos]] = 0;
    h.size -= 1;
    if (pos == last) {
        if (work) *work += 1;
        return;
    }
    uint64_t moves;
    if (pos > 1 && lastKey > h.key[pos >> 1]) moves = sift_up(h, pos, lastKey, lastRow);
    else moves = sift_down(h, pos, lastKey, lastRow);
    if (work) *work += moves + 2;
}

namespace {
// The heap of the dual's common record, sized for n rows and emptied.
Heap empty_heap(QLVOprob p, DualCommon *d, int32_t n) {
    if (static_cast<int32_t>(d->infeas_heap.size()) < n + 2) {
        d->infeas_heap.assign(static_cast<size_t>(n) + 2, 0);
        d->infeas_heap_key.assign(static_cast<size_t>(n) + 2, 0.0);
        d->infeas_heap_pos.assign(static_cast<size_t>(n) + 2, 0);
    }
    Heap h = heap_of(p);
    h.size = 0;
    for (int32_t i = 1; i <= n; ++i) h.pos[i] = 0;
    return h;
}
}  // namespace

void infeas_heap_build(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    auto &ic = p->ca.icom;
    const int32_t n = w->nrow;
    Heap h = empty_heap(p, d, n);
    const double tol = p->ca.dssv.feastol * kDualFeasShare;
    double sum = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
        int32_t up = 0;
        const double inf = infeasibility(w, i, tol, &up);
        if (inf <= 0.0) continue;
        sum += inf;
        h.size += 1;
        sift_up(h, h.size, merit(w, p, i, inf), i);
    }
    ic.ninf = h.size;
    p->ca.dcom.sumprimalinf = sum;
    spx_charge(p, 4ull * n, 3ull * h.size);
}

void dual_rekey_row(QLVOprob p, int32_t i) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    const int32_t at = d->infeas_heap_pos[i];
    int32_t up = 0;
    const double inf = infeasibility(w, i, p->ca.dssv.feastol * kDualFeasShare, &up);
    if (inf > 0.0) {
        if (at) {
            infeas_heap_set(p, at, merit(w, p, i, inf), i, nullptr);
        } else {
            p->ca.icom.nheapd += 1;
            infeas_heap_set(p, p->ca.icom.nheapd, merit(w, p, i, inf), i, nullptr);
        }
    } else if (at) {
        infeas_heap_remove(p, at, nullptr);
    }
}

namespace {
// Heap positions the tie-break looks at, and the fewest heap entries for it.
constexpr int32_t kTieBreakPositions = 127;
constexpr int32_t kTieBreakMinHeap = 4;

// The dual tie-break: among the heap's top entries whose keys are within
// DUALTIEBREAKTHRESHOLD of the root's, draw one, nearer the root more
// likely (structural basic variables weighted by DUALTIEBREAKSTRUCTBIAS).
// Returns the drawn basis position, 0 when no draw is made.
int32_t tie_break_draw(QLVOprob p, SimplexWork *w, DualCommon *d) {
    const int32_t n = p->ca.icom.nheapd;
    if (n < kTieBreakMinHeap) return 0;
    const double *key = d->infeas_heap_key.data();
    const double c = key[1] * p->ca.dssv.dualtiebreakthreshold;
    if (!(key[2] >= c || key[3] >= c)) return 0;
    const int32_t last = n < kTieBreakPositions ? n : kTieBreakPositions;
    int32_t pos[kTieBreakPositions], depth[kTieBreakPositions], stack[kTieBreakPositions + 1];
    int32_t sdepth[kTieBreakPositions + 1];
    int32_t count = 0, top = 0, deepest = 0;
    stack[++top] = 1;
    sdepth[top] = 1;
    while (top > 0) {
        const int32_t at = stack[top], dep = sdepth[top];
        --top;
        pos[count] = at;
        depth[count++] = dep;
        if (dep > deepest) deepest = dep;
        // Right child pushed first so that the left one is visited first.
        for (int32_t child = 2 * at + 1; child >= 2 * at; --child)
            if (child <= last && key[child] >= c) {
                stack[++top] = child;
                sdepth[top] = dep + 1;
            }
    }
    const double bias = p->ca.dssv.dualtiebreakstructbias;
    double weight[kTieBreakPositions], total = 0.0;
    for (int32_t k = 0; k < count; ++k) {
        double wk = deepest + 1 - depth[k];
        if (wk < 1.0) wk = 1.0;
        if (w->basis_header[d->infeas_heap[pos[k]]] >= w->kscol) wk *= bias;
        weight[k] = wk;
        total += wk;
    }
    const double u = rand_uniform(&d->tieRand) * total;
    int32_t chosen = pos[0];
    double run = 0.0;
    for (int32_t k = 0; k < count; ++k) {
        run += weight[k];
        if (run >= u) {
            chosen = pos[k];
            break;
        }
    }
    spx_charge(p, static_cast<uint64_t>(2 * count), static_cast<uint64_t>(count));
    return d->infeas_heap[chosen];
}
}  // namespace

void dual_choose_row(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    auto &ic = p->ca.icom;
    const double tol = p->ca.dssv.feastol * kDualFeasShare;
    ic.irowp = 0;
    ic.jout = 0;
    ic.ifouub = 0;
    ic.ninf = ic.nheapd;
    // A leaving variable deferred by the last pass is tried first.
    if (d->deferredLeave) {
        const int32_t j = d->deferredLeave;
        d->deferredLeave = 0;
        for (int32_t i = 1; i <= w->nrow; ++i) {
            if (w->basis_header[i] != j) continue;
            int32_t up = 0;
            if (!d->rejectedRows[i] && infeasibility(w, i, tol, &up) > 0.0) {
                ic.irowp = i;
                ic.jout = j;
                ic.ifouub = up;
                return;
            }
            break;
        }
    }
    if (ic.usedualtiebreak > 0) {
        const int32_t i = tie_break_draw(p, w, d);
        int32_t up = 0;
        if (i > 0 && !d->rejectedRows[i] && infeasibility(w, i, tol, &up) > 0.0) {
            ic.irowp = i;
            ic.jout = w->basis_header[i];
            ic.ifouub = up;
            return;
        }
    }
    uint64_t work = 0;
    while (ic.nheapd > 0) {
        const int32_t i = d->infeas_heap[1];
        int32_t up = 0;
        if (!d->rejectedRows[i] && infeasibility(w, i, tol, &up) > 0.0) {
            ic.irowp = i;
            ic.jout = w->basis_header[i];
            ic.ifouub = up;
            break;
        }
        infeas_heap_remove(p, 1, &work);
    }
    ic.ninf = ic.nheapd;
    spx_charge(p, work, work);
}

namespace {
// The auxiliary heap keys rows by |v| for this many iterations, then by the merit.
constexpr int32_t kAuxPlainKeyIterations = 2000;

// Direction of basis position i in the auxiliary phase: 1 leaves at its
// upper bound, 0 at its lower one, -1 not a candidate.
int32_t aux_direction(const SimplexWork *w, int32_t i, double tol) {
    const int32_t s = w->mckey[w->basis_header[i]];
    if (s & (kVsFreeBit | kVsRejected)) return -1;
    const double v = w->aux_row_vector[i];
    if ((s & kVsHub) && v < -tol) return 1;
    if ((s & kVsHlb) && v > tol) return 0;
    return -1;
}
}  // namespace

void infeas_heap_build_aux(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    auto &ic = p->ca.icom;
    const int32_t n = w->nrow;
    Heap h = empty_heap(p, d, n);
    const double tol = p->ca.dssv.pivottol;
    const bool plain = ic.itcnt <= kAuxPlainKeyIterations;
    for (int32_t i = 1; i <= n; ++i) {
        if (aux_direction(w, i, tol) < 0) continue;
        const double v = std::fabs(w->aux_row_vector[i]);
        h.size += 1;
        sift_up(h, h.size, plain ? v : merit(w, p, i, v), i);
    }
    ic.ninf = h.size;
    spx_charge(p, 4ull * n, 3ull * h.size);
}

void dual_choose_row_aux(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    auto &ic = p->ca.icom;
    const double tol = p->ca.dssv.pivottol;
    ic.irowp = 0;
    ic.jout = 0;
    ic.ifouub = 0;
    uint64_t work = 0;
    while (ic.nheapd > 0) {
        const int32_t i = d->infeas_heap[1];
        const int32_t up = aux_direction(w, i, tol);
        if (up >= 0) {
            ic.irowp = i;
            ic.jout = w->basis_header[i];
            ic.ifouub = up;
            break;
        }
        infeas_heap_remove(p, 1, &work);
    }
    d->deferredLeave = 0;
    spx_charge(p, work, work);
}
