// treesearch: the branch-and-bound search of a problem with global entities.
// Entry: glob_TreeSearch (called by the solve driver for every problem with
// entities). One call solves the root LP, then runs the serial node loop:
// select the best active node, load its bound changes, reoptimise its LP
// with the dual simplex from the basis left by the previous node, test
// integer feasibility, store an integer solution as the incumbent, prune by
// bound, branch on a fractional entity; it stops on the node, time, gap and
// solution limits and settles MIPSTATUS, BESTBOUND and MIPOBJVAL with the
// closing messages.
// Companions: glob_ResetSearchStatus, glob_CheckStopCriteria,
// glob_SelectNode, glob_BuildNodeOrder.
// Owns: the active-node list of one call (released at its end); the column
// bounds it changes are restored before it returns.
//
// Not yet here (the call returns an error rather than a wrong answer): global
// entities other than integer and binary columns. The node store is a local
// best-bound heap until the search runs on the tree store; branching picks
// the most fractional entity until the branching framework lands; cutting
// and heuristics find nothing; a stopped search is not resumable.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <queue>
#include <vector>

#include "core/problem.h"
#include "mip/glentities.h"
#include "mip/glocom.h"
#include "mip/mipsol.h"
#include "msg/messaging.h"
#include "prob/probchg.h"
#include "prob/probmatrix.h"
#include "solve/lpsol.h"
#include "solve/optcon.h"
#include "solve/solvers.h"


namespace {
constexpr const char *kModule = "treesearch";
constexpr double kInfinity = 1e40;  // an objective value standing for infinity
// Entity types in the low bits of the type word.
constexpr int32_t kEntTypeMask = 0xF, kEntInteger = 1, kEntBinary = 3;
// Stop codes.
constexpr int kStopNone = 0, kStopNodes = 3, kStopGap = 5, kStopSolutions = 6, kStopTime = 9;

struct BoundChange {
    int32_t seq;
    double lo, up;  // internal units
};

// One active node: its bound (minimisation form) and its bound changes from
// the root (the whole path, so a node loads without its ancestors).
struct ActiveNode {
    double bound;
    int64_t number;
    int32_t depth;
    std::vector<BoundChange> changes;
};

struct NodeOrder {
    // Best bound first; the earlier node on ties, so runs repeat exactly.
    bool operator()(const ActiveNode *a, const ActiveNode *b) const {
        if (a->bound != b->bound) return a->bound > b->bound;
        return a->number > b->number;
    }
};
using ActiveList = std::priority_queue<ActiveNode *, std::vector<ActiveNode *>, NodeOrder>;

MipParCom &parcom(QLVOprob p) { return p->parcom ? *p->parcom : p->ownParcom; }
double sense(QLVOprob p) { return p->ca.dcom.objsense < 0 ? -1.0 : 1.0; }

// The call state of one search.
struct Search {
    QLVOprob p;
    std::vector<int32_t> entitySeq;  // sequence numbers of the entity columns
    std::vector<double> rootLb, rootUb;  // root bounds of the entity columns
    std::vector<BoundChange> loaded;  // changes applied to the working problem
    ActiveList active;
    int64_t nextNumber = 1;
    double cutoff = kInfinity;  // minimisation form
    int stopCode = kStopNone;
    int result = 0;
    bool lpStopped = false;  // a node LP ended unfinished: the node is kept and the search stops

    ~Search() {
        while (!active.empty()) {
            delete active.top();
            active.pop();
        }
    }
};

// Sets a column's working bounds. A nonbasic column moves onto the nearer
// new bound, so that a warm start never sees it held at a value outside them.
void set_bounds(QLVOprob p, int32_t seq, double lo, double up) {
    NodeChangeBound(p, seq, lo, 0, 0, nullptr);
    NodeChangeBound(p, seq, up, 1, 0, nullptr);
    prob_set_bound_bits(p, seq);
    int32_t &st = p->a.mstatus_v[seq];
    LpSol *sol = lpsol_of(p);
    if ((st & kStatBasic) || !sol) return;
    const double old = sol->value[seq];
    st &= ~(kStatAtValue | kStatAtUpper);
    if (std::fabs(old - up) < std::fabs(old - lo)) st |= kStatAtUpper;
    sol->value[seq] = lpsol_nonbasic_value(p, seq);
    p->ca.icom.probstatus &= ~kPstateSolutionCurrent;
}

// Entity index e -> root bounds of its column.
void restore_loaded(Search &s) {
    for (const BoundChange &c : s.loaded) {
        const auto it = std::lower_bound(s.entitySeq.begin(), s.entitySeq.end(), c.seq);
        const size_t e = static_cast<size_t>(it - s.entitySeq.begin());
        set_bounds(s.p, c.seq, s.rootLb[e], s.rootUb[e]);
    }
    s.loaded.clear();
}

// Loads a node: the working bounds become the root bounds with the node's
// changes applied; only the columns touched by either node are written.
void glob_LoadNode(Search &s, const ActiveNode &n) {
    restore_loaded(s);
    for (const BoundChange &c : n.changes) set_bounds(s.p, c.seq, c.lo, c.up);
    s.loaded = n.changes;
}

double column_value(QLVOprob p, const LpSol *sol, int32_t seq) {
    return sol->value[seq] * mat_scale_factor(p->a.mstatus_v[seq]);
}

// The most fractional entity of the current LP solution, -1 when all are
// integral within MIPTOL.
int most_fractional(const Search &s, const LpSol *sol, double *value) {
    const double tol = s.p->ca.dssv.miptol;
    int best = -1;
    double bestFrac = tol;
    for (size_t e = 0; e < s.entitySeq.size(); ++e) {
        const double x = column_value(s.p, sol, s.entitySeq[e]);
        const double f = std::min(x - std::floor(x), std::ceil(x) - x);
        if (f > bestFrac) {
            bestFrac = f;
            best = static_cast<int>(e);
            *value = x;
        }
    }
    return best;
}

// Stores an integer solution of the node LP as the incumbent through the
// MIP-solution store (user units by column number); the search's cutoff
// follows the store's.
void store_incumbent(Search &s, const LpSol *sol, double objective) {
    QLVOprob p = s.p;
    const auto &ic = p->ca.icom;
    const int32_t cols = ic.nseq - ic.kscol + 1;
    std::vector<double> x(static_cast<size_t>(cols) + 1, 0.0);
    for (int32_t j = 0; j < cols; ++j) x[static_cast<size_t>(j) + 1] = column_value(p, sol, ic.kscol + j);
    const int rc = mipsol_Store(p, x.data(), objective);
    if (rc < 0) s.result = -1;
    s.cutoff = std::min(s.cutoff, parcom(p).sharedCutoff * sense(p));
}

// The caller's solutions (QLVOloadmipsol, QLVOaddmipsol) once the root LP is
// solved: checked, completed and stored by mip/mipsol; the search's cutoff
// follows the store's.
void take_callers_solutions(Search &s) {
    QLVOprob p = s.p;
    if (p->search.bPendingMipSol) {
        p->search.bPendingMipSol = 0;
        mipsol_SubmitStartSolution(p);
    }
    mipsol_ProcessUserSolutions(p);
    if (parcom(p).nMipSols > 0) s.cutoff = std::min(s.cutoff, parcom(p).sharedCutoff * sense(p));
}
}  // namespace

void glob_ResetSearchStatus(QLVOprob p) {
    auto &ic = p->ca.icom;
    auto &dc = p->ca.dcom;
    MipParCom &pc = parcom(p);
    const double inf = sense(p) * kInfinity;
    ic.mipstatus = 1;
    ic.lpstatus = kLpUnfinished;
    ic.nmipsol = pc.nMipSols = 0;
    ic.nnode = pc.nNodes = 0;
    ic.nactive = pc.nActiveNodes = 0;
    dc.bestbound = pc.dBestBound = -inf;
    dc.mipobjval = pc.dMipObj = inf;
    dc.mipbestobjval = pc.dBestObj = inf;
    pc.sharedCutoff = p->search.currentCutoff = inf;
    p->search.pCurrentNode = nullptr;
    p->search.dMaxSolObj = kInfinity;
}

// Stop criteria of the node loop: node, time, gap and solution limits.
int glob_CheckStopCriteria(QLVOprob p) {
    const auto &ss = p->ca.issv;
    const auto &ds = p->ca.dssv;
    const MipParCom &pc = parcom(p);
    if (pc.nNodes >= ss.maxnode) return kStopNodes;
    if (ss.maxmipsol > 0 && pc.nMipSols >= ss.maxmipsol) return kStopSolutions;
    if (pc.nMipSols > 0) {
        const double gap = std::fabs(pc.dBestObj - pc.dBestBound);
        if (gap <= ds.mipabsstop || gap <= ds.miprelstop * std::fabs(pc.dBestObj)) return kStopGap;
    }
    if (ss.maxtim != 0 && (ss.maxtim > 0 || pc.nMipSols > 0)) {
        int seconds = 0;
        zq_timget(p, &seconds);
        if (seconds >= std::abs(ss.maxtim)) return kStopTime;
    }
    return kStopNone;
}

namespace {
// Best bound of the search: the best active node, or the cutoff when none.
void recompute_best_bound(Search &s) {
    MipParCom &pc = parcom(s.p);
    const double b = s.active.empty() ? std::min(s.cutoff, kInfinity) : s.active.top()->bound;
    pc.dBestBound = s.p->ca.dcom.bestbound = b * sense(s.p);
    pc.nActiveNodes = s.p->ca.icom.nactive = static_cast<int32_t>(s.active.size());
}

// Solves the LP of the loaded node; 1 when it is optimal, with its objective.
int solve_node_lp(Search &s, int mode, double *objective) {
    QLVOprob p = s.p;
    auto &ic = p->ca.icom;
    ic.probstatus |= kPstateLpRunning;
    LPSolve(p, &mode);
    if (p->ms.err.errorCode != 0) {
        s.result = p->ms.err.errorCode;
        return 0;
    }
    if (ic.lpstatus != kLpOptimal) return 0;
    if (!(ic.probstatus & kPstateSolutionCurrent)) zq_getsol(p);
    *objective = p->ca.dcom.lpobjval;
    return 1;
}

// Processes the loaded node: LP, pruning, incumbent, branching. Children go
// to the active list.
void glob_SolveNode(Search &s, const ActiveNode &node, int mode) {
    QLVOprob p = s.p;
    MipParCom &pc = parcom(p);
    pc.nNodes += 1;
    p->ca.icom.nnode = pc.nNodes;
    double objective = 0.0;
    if (!solve_node_lp(s, mode, &objective)) {
        const int status = p->ca.icom.lpstatus;
        if (status == kLpUnbounded && pc.nNodes == 1) {
            p->ca.icom.mipstatus = 7;
        } else if (pc.nNodes > 1 && s.result == 0 && status != kLpInfeasible && status != kLpCutoff &&
                   status != kLpCutoffInDual) {
            // Only an infeasible or cut-off LP prunes a node. An LP stopped by
            // a limit proves nothing: the node goes back to the active list
            // and the search ends unfinished.
            s.active.push(new ActiveNode(node));
            s.lpStopped = true;
        }
        return;
    }
    const double v = objective * sense(p);
    if (pc.nNodes == 1) {
        p->ca.icom.mipstatus = 3;
        pc.dRootBound = objective;
    }
    const double margin = 1e-9 * std::max(1.0, std::fabs(s.cutoff));
    if (v >= s.cutoff - margin) return;
    const LpSol *sol = lpsol_of(p);
    if (!sol) {
        s.result = -1;
        return;
    }
    double x = 0.0;
    const int e = most_fractional(s, sol, &x);
    if (e < 0) {
        store_incumbent(s, sol, objective);
        return;
    }
    const int32_t seq = s.entitySeq[static_cast<size_t>(e)];
    const double sf = mat_scale_factor(p->a.mstatus_v[seq]);
    double lo = p->a.dlb_v[seq], up = p->a.dub_v[seq];
    for (int side = 0; side < 2; ++side) {
        auto *child = new ActiveNode{v, s.nextNumber++, node.depth + 1, node.changes};
        double cl = lo, cu = up;
        if (side == 0)
            cu = std::floor(x) / sf;
        else
            cl = std::ceil(x) / sf;
        bool found = false;
        for (BoundChange &c : child->changes)
            if (c.seq == seq) c.lo = cl, c.up = cu, found = true;
        if (!found) child->changes.push_back({seq, cl, cu});
        s.active.push(child);
    }
}

void print_end(QLVOprob p, bool complete) {
    const MipParCom &pc = parcom(p);
    if (p->ca.issv.miplog == 0) return;
    int seconds = 0;
    zq_timget(p, &seconds);
    if (complete) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_GLOBALCOMPLETE, seconds, pc.nNodes);
        if (p->ca.icom.mipstatus == 5) zq_Messaging_Raise(p, kModule, 0, 0, MSG_GLOBALINFEASIBLE);
        if (p->ca.icom.mipstatus == 7) zq_Messaging_Raise(p, kModule, 0, 0, MSG_GLOBALUNBOUNDED);
    } else {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_GLOBALUNFINISHED, seconds, pc.nNodes);
    }
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_GLOBALSOLS, pc.nMipSols);
    if (pc.nMipSols > 0) zq_Messaging_Raise(p, kModule, 0, 0, MSG_GLOBALBESTSOL, pc.dBestObj);
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_GLOBALBESTBOUND, pc.dBestBound);
}

// Search end: stop code, completeness, final status and bound, messages.
void glob_EndSearch(Search &s, bool treeRan) {
    QLVOprob p = s.p;
    auto &ic = p->ca.icom;
    MipParCom &pc = parcom(p);
    restore_loaded(s);
    if (s.result != 0) {
        print_end(p, false);
        return;
    }
    if (!treeRan) {
        // The root LP ended the search: infeasible or unbounded is proven.
        const bool complete = ic.lpstatus == kLpInfeasible || ic.lpstatus == kLpUnbounded;
        if (ic.lpstatus == kLpInfeasible) ic.mipstatus = 5;
        if (ic.lpstatus == kLpUnbounded) ic.mipstatus = 7;
        print_end(p, complete);
        return;
    }
    recompute_best_bound(s);
    const int stop = s.stopCode;
    if (stop == kStopSolutions && ic.mipstatus >= 0)
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_MAXSOLNS, 0, pc.nNodes);
    if (stop == kStopNodes) zq_Messaging_Raise(p, kModule, 0, 0, MSG_MAXNODES);
    if (stop == kStopGap) zq_Messaging_Raise(p, kModule, 0, 0, MSG_MIPGAP);
    bool complete = stop == kStopGap || s.active.empty();
    // Nodes left that cannot beat the cutoff prove the result as well.
    if (!complete && s.active.top()->bound >= s.cutoff) complete = true;
    if (complete) {
        if (s.active.empty() || s.active.top()->bound >= s.cutoff) {
            pc.dBestBound = p->ca.dcom.bestbound = pc.dBestObj;
        }
        if (ic.mipstatus < 4) ic.mipstatus = 5;
        else if (ic.mipstatus == 4) ic.mipstatus = 6;
    }
    print_end(p, complete);
}
}  // namespace

int glob_TreeSearch(QLVOprob p, int lpRelaxationOnly) {
    auto &ic = p->ca.icom;
    auto &ds = p->ca.dssv;
    if (ds.miptol < ds.feastol) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_TOLERANCEINCONSISTENT_FEASMIPTOL_CHG, ds.miptol, ds.feastol,
                           "QLVOprob");
        ds.miptol = ds.feastol;
    }
    // Entity bounds in the form the search relies on; a bound conflict makes
    // the problem infeasible (mip/glentities).
    int setWarnings = 0;
    glob_PrepareEntities(p, 0, &setWarnings);
    if (ic.lpstatus == kLpInfeasible) {
        ic.mipstatus = 5;
        return p->ms.err.errorCode;
    }
    Search s;
    s.p = p;
    for (int e = 1; e <= ic.nglent; ++e) {
        const int32_t type = p->a.qgtype_v[e] & kEntTypeMask;
        if (type != kEntInteger && type != kEntBinary) {
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_DISPLAYCSTRING,
                               "The search handles integer and binary columns only: other global entities are not supported yet");
            return p->ms.err.errorCode ? p->ms.err.errorCode : 32;
        }
        s.entitySeq.push_back(ic.kscol + p->a.mgcols_v[e] - 1);
    }
    std::sort(s.entitySeq.begin(), s.entitySeq.end());
    glob_ResetSearchStatus(p);
    ActiveNode root{-kInfinity, 0, 0, {}};
    const int rootMode = sense(p) > 0 ? kLpModeMin : kLpModeMax;
    if (lpRelaxationOnly) {
        double objective = 0.0;
        if (solve_node_lp(s, rootMode, &objective)) {
            ic.mipstatus = 3;
            parcom(p).dBestBound = p->ca.dcom.bestbound = objective;
            take_callers_solutions(s);
        } else if (ic.lpstatus == kLpInfeasible) {
            ic.mipstatus = 5;
        }
        return s.result;
    }
    glob_SolveNode(s, root, rootMode);
    // The root bounds as the solved root left them (the root solve may
    // rescale the problem).
    for (int32_t seq : s.entitySeq) {
        s.rootLb.push_back(p->a.dlb_v[seq]);
        s.rootUb.push_back(p->a.dub_v[seq]);
    }
    if (s.result == 0 && ic.lpstatus == kLpOptimal) take_callers_solutions(s);
    const bool treeRan = s.result == 0 && ic.lpstatus == kLpOptimal;
    if (treeRan) {
        if (p->ca.issv.miplog != 0) zq_Messaging_Raise(p, kModule, 0, 0, MSG_STARTING_SERIAL_TREE);
        const int nodeMode = kLpModeNode;
        const int savedIndual = ic.indual;
        ic.indual = 4;  // dual simplex from the current basis
        for (;;) {
            recompute_best_bound(s);
            s.stopCode = glob_CheckStopCriteria(p);
            if (s.stopCode != kStopNone || s.active.empty() || s.result != 0) break;
            ActiveNode *n = s.active.top();
            s.active.pop();
            if (n->bound >= s.cutoff - 1e-9 * std::max(1.0, std::fabs(s.cutoff))) {
                delete n;
                continue;
            }
            glob_LoadNode(s, *n);
            glob_SolveNode(s, *n, nodeMode);
            delete n;
            if (s.lpStopped) {
                const int stop = glob_CheckStopCriteria(p);
                s.stopCode = stop != kStopNone ? stop : kStopTime;
                break;
            }
        }
        ic.indual = savedIndual;
    }
    glob_EndSearch(s, treeRan);
    return s.result;
}
