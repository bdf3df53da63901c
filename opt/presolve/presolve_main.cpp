// presolve_main: the presolve driver. presolve_run prepares a problem for its
// LP solve: resets the solve attributes, sets the objective sense and, when
// presolve is on and the problem is a plain LP, runs presolve_main.
// presolve_main keeps the original problem aside, sets up the work state,
// runs the pass loop, turns a proof of infeasibility or unboundedness into
// its messages and PRESOLVEINDEX, builds the presolved problem and prints the
// "Presolved problem has:" report; a failed presolve is discarded and the
// original problem comes back. Also simplex_invalidate_solution.
// Callers: the LP solve driver (optcon), postsolve. Owns: the work state of
// one run; the problem owns the PresolveState it creates.
#include <algorithm>

#include "callback/events.h"
#include "core/problem.h"
#include "msg/messaging.h"
#include "presolve/presolve.h"
#include "prob/names_problem.h"
#include "prob/probmatrix.h"
#include "simplex/spxcore.h"
#include "solve/lpsol.h"
#include "solve/optcon.h"

namespace {
constexpr const char *kModule = "presolve";
constexpr int kNameBuffer = 1024;             // a row or column name in the proof messages
constexpr int32_t kSolveStateBits = 0x10000 | 0x40000;
constexpr int32_t kPresolvedBits = 0x6;
constexpr int32_t kMipSearchBit = 0x10;
constexpr int32_t kItstatPresolve = 0x1, kItstatPresolveOff = 0x40;
constexpr int kSweepsPerPass = 64;            // sweeps of the pass loop per presolve pass
constexpr int kLpStatusInfeasible = 2, kLpStatusUnbounded = 5, kLpStatusNonConvex = 8;

// The reductions here are those of a plain LP: the MIP and quadratic passes
// are not built, so problems with such parts keep today's path.
bool plain_lp(QLVOprob p) {
    const auto &ic = p->ca.icom;
    return ic.nglent == 0 && ic.nsets == 0 && ic.nqelem == 0 && ic.nqcelem == 0 && ic.ncut == 0 &&
           ic.nindicators == 0 && ic.dualprob == 0 && ic.nrow > 0 && ic.ncol > 0;
}

void count_basis(QLVOprob p, int32_t *rows, int32_t *cols) {
    const auto &ic = p->ca.icom;
    *rows = *cols = 0;
    for (int32_t i = 1; i <= ic.nrow; ++i) *rows += (p->a.mstatus_v[i] & kPsBasic) != 0;
    for (int32_t j = ic.kscol; j <= ic.nseq; ++j) *cols += (p->a.mstatus_v[j] & kPsBasic) != 0;
}

// A kept basis other than the slack basis (the last solve's, or a loaded
// one) is a warm start the presolved problem could not use: the solve starts
// from it instead of presolving.
bool holds_warm_basis(QLVOprob p) {
    int32_t br = 0, bc = 0;
    count_basis(p, &br, &bc);
    return bc > 0 && bc == p->ca.icom.nrow - br;
}

const char *seq_name(QLVOprob p, int32_t seq, char *buffer) {
    const char *t = prob_get_seq_name(p, seq, 0, 0, buffer);  // original numbering
    return t ? t : "";
}

// The proof messages, raised on the original problem (the presolve works in
// the original numbering until its finish).
void report_proof(QLVOprob p, PresolveWork *w, int *status) {
    auto &ic = p->ca.icom;
    const auto &ss = p->ca.issv;
    char name[kNameBuffer];
    if (w->infeasible_seq != 0) {
        ic.itstat = kItstatPresolve | (ss.presolve < 0 ? kItstatPresolveOff : 0);
        if (ss.presolve <= 0) return;
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_BLANKLINE);
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_BLANKLINE);
        const int32_t seq = std::abs(w->infeasible_seq);
        if (w->infeasible_seq < 1 && seq > ic.nrow) {
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_INFEASIBLE2);
        } else if (seq > ic.nrow) {
            const int32_t col = w->state->col_map[seq - ic.kscol + 1];
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_INFEASIBLEONCOLUMN, seq_name(p, seq, name));
            ic.presolveindex = col - 1 + ic.kscol;
        } else {
            // The user's row number (0-based), whichever side failed.
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_INFEASIBLEDUETOROW, seq_name(p, seq, name));
            ic.presolveindex = w->state->row_map[seq] - 1;
        }
        *status = kPresolveStatusInfeasible;
        return;
    }
    if (w->unbounded_seq != 0) {
        ic.itstat = kItstatPresolve;
        const int32_t seq = std::abs(w->unbounded_seq);
        if (seq > ic.nrow) {
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_PROBLEMUNBOUNDEDONCOL, seq_name(p, seq, name));
            ic.presolveindex = w->state->col_map[seq - ic.kscol + 1] - 1 + ic.kscol;
        } else {
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_PROBLEMUNBOUNDEDONROW, seq_name(p, seq, name));
            ic.presolveindex = w->state->row_map[seq] - 1;
        }
        *status = kPresolveStatusUnbounded;
    }
}

void print_report(QLVOprob p) {
    const auto &ic = p->ca.icom;
    presolve_main_print(p, "Presolved problem has:");
    if (ic.probstatus & kMipSearchBit)
        presolve_main_print(p, " %9i rows    %9i cols   %10I64i elements %9i globals ", ic.nrow, ic.ncol, ic.nelem,
                            ic.nglent);
    else
        presolve_main_print(p, " %9i rows    %9i cols   %10I64i elements", ic.nrow, ic.ncol, ic.nelem);
}

void drop_state(QLVOprob p) {
    auto *s = static_cast<PresolveState *>(p->presolveState);
    if (p->presolveOwned) presolve_state_free(p, &s);
    p->presolveState = nullptr;
    p->presolveOwned = 1;
}
}  // namespace

void simplex_invalidate_solution(QLVOprob p) { p->ca.icom.probstatus &= ~0x40000; }

void presolve_main(QLVOprob p, int *out) {
    auto &ic = p->ca.icom;
    const auto &ss = p->ca.issv;
    int status = 0;
    const int passes = std::max(1, ss.nppass);
    PresolveWork w{};
    auto *state = static_cast<PresolveState *>(p->presolveState);
    int saveStatus = 0;
    presolve_save_original(p, 0, &saveStatus);
    if (saveStatus != 0) status = kPresolveStatusMemory;
    if (status == 0) {
        presolve_state_create(p, &state, &w, 0, &status);
        p->presolveState = state;
        p->presolveOwned = 1;
    }
    if (status == 0) {
        w.presolve_on = ss.presolve >= 1;
        w.nrows = ic.nrow;
        w.ncols = ic.ncol;
        w.nelems = ic.nelem;
        // Status bit 0x10 of a column means removed while presolve runs: a
        // column fixed by its bounds is found and recorded by the passes.
        for (int32_t j = ic.kscol; j <= ic.nseq; ++j) p->a.mstatus_v[j] &= ~kPsRemovedCol;
        presolve_build_rowwise(&w);
        presolve_pass_loop(&w, passes * kSweepsPerPass, &status);
        if (status == kPresolveStatusInfeasible || status == kPresolveStatusUnbounded) {
            status = 0;
            report_proof(p, &w, &status);
        }
    }
    if (status == 0 && w.verbose)
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_PRESOLVELOG2, -1, w.nrows, w.ncols, w.nelems, kern_elapsed(p, 1));
    if (status == 0) presolve_lp_core(&w, &status);
    if (status == 0) print_report(p);
    if (status == 0 && w.ntightened != 0) zq_Messaging_Raise(p, kModule, 0, 0, MSG_RELAXTIGHTENED);
    switch (status) {
        case kPresolveStatusOk: break;
        case kPresolveStatusInfeasible:
            p->ca.ccom.qmstat = 'N';
            ic.lpstatus = kLpStatusInfeasible;
            break;
        case kPresolveStatusUnbounded:
            p->ca.ccom.qmstat = 'U';
            ic.lpstatus = kLpStatusUnbounded;
            break;
        default:
            p->ca.ccom.qmstat = 'Z';
            if (status == kPresolveStatusMemory) zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOPRESOLVEMEMORY);
            break;
    }
    presolve_work_free(&w);
    if (status != 0) {
        drop_state(p);
        if (ic.probstatus & kPresolvedBits) {
            int s = 0;
            presolve_discard_presolved(p);
            presolve_switch_problem(p, 1, 1, 0, &s);
            ic.probstatus &= ~kPresolvedBits;
        }
        ic.probstatus &= ~(0x8 | kMipSearchBit);
    }
    *out = status;
}

int presolve_run(QLVOprob p, int maximise, int *out) {
    auto &ic = p->ca.icom;
    auto &ss = p->ca.issv;
    auto &dc = p->ca.dcom;
    *out = 0;
    if (ic.istate <= 0) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOPROBLEMINPUT);
        *out = 1;
        return 0;
    }
    p->ms.err.errorCode = 0;
    ic.presolveindex = -1;
    dc.objsense = maximise ? -std::abs(dc.objsense) : std::abs(dc.objsense);
    const bool presolved = ic.probstatus & kPresolvedBits;
    const bool noBasis = ic.probstatus & 0x10000;
    if (presolved || ss.presolve == 0 || ss.presolvestrategy == 0 || !plain_lp(p)) return 0;
    if (ss.keepbasis != 0 && !noBasis && holds_warm_basis(p)) return 0;
    ic.probstatus &= ~kSolveStateBits;
    fire_internal_event(p, EVT_PRESOLVE_START);
    // The presolved problem has other rows and columns: a kept basis must
    // still be a basis afterwards, otherwise the solve starts from slacks.
    const bool keep = ss.keepbasis != 0;
    if (!keep) mat_reset_slack_basis(p);
    const int ops = ss.presolveops;
    if (!(ic.probstatus & kMipSearchBit)) ss.presolveops |= static_cast<int>(kOpsNoIpReductions);
    int status = 0;
    presolve_main(p, &status);
    ss.presolveops = ops;
    // An unboundedness proof does not tell an unbounded problem from an
    // infeasible one: the simplex decides on the original problem, which
    // the failed presolve has put back, and leaves its point and ray.
    if (status == kPresolveStatusUnbounded) {
        fire_internal_event(p, EVT_PRESOLVE_END);
        return 0;
    }
    if (status != 0 && status != kPresolveStatusInterrupted) {
        fire_internal_event(p, EVT_PRESOLVE_END);
        if (status == kPresolveStatusInfeasible) ic.lpstatus = kLpStatusInfeasible;
        if (status == kPresolveStatusUnbounded) ic.lpstatus = kLpStatusUnbounded;
        if (status == kPresolveStatusNonConvex) ic.lpstatus = kLpStatusNonConvex;
        *out = 1;
        return 0;
    }
    int32_t br = 0, bc = 0;
    count_basis(p, &br, &bc);
    if (!keep || bc != ic.nrow - br) mat_reset_slack_basis(p);
    fire_internal_event(p, EVT_PRESOLVE_END);
    return 0;
}
