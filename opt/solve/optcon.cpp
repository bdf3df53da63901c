// optcon: the front ends and the main solve driver. A front end limits the
// spare space of the matrix arrays and runs optimize_main, on the calling
// thread or on the callback queue's worker. optimize_main is the top of every
// solve: it resets the stop state, sets the objective sense, reads the flag
// letters, decides between the MIP path and the LP path, sets the thread
// counts, opens the deterministic timer's solve, prints the problem statistics
// and runs the MIP search or presolve and LPSolve; at the end it puts back what
// it changed for the span of the solve.
//
// Entry points: optimize_front_end_min/_max, optimize_main,
// optimize_main_queued, optcon_printf. Callers: optimc and every area that
// solves a working copy. Owns nothing beyond the span of one solve.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "callback/cbcore.h"
#include "callback/cbkinds.h"
#include "callback/cbqueue.h"
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "msg/messaging.h"
#include "solve/detimer.h"
#include "solve/lpsol.h"
#include "solve/optcon.h"
#include "solve/solscale.h"
#include "solve/solvers.h"
#include "sync/threadsync.h"
#include "util/format.h"
#include "util/generics_utils.h"

namespace {
constexpr const char *kModule = "optcon";
constexpr int kLineBuffer = 512;        // one printed line: at most 511 characters
constexpr double kSpareGrowth = 1.4;    // spare-space target: 1.4 x the count + 100
constexpr int64_t kSpareExtra = 100;
constexpr double kIntMax = 2147483647.0;
constexpr int kCodeError = 32;
constexpr int kIfmemSolving = 8;        // IFMEM bit set for the span of a solve
constexpr int kIfmemMipNoFile = 4;      // IFMEM bit of a MIP solve started with "g"
constexpr int kConcPrimal = 0x40, kConcDual = 0x80, kConcBarrier = 0x100, kConcNetwork = 0x200;
constexpr int kRequestPrimal = 3, kRequestDual = 4, kRequestBarrier = 5, kNetworkBit = 8;
constexpr int kTimerKindLp = 1, kTimerKindMip = 2;
constexpr int kStopUnfinished = 4;

bool letter(QLVOprob p, char c) { return p->flagLetters[c - 'a'] != 0; }

// An "estimate" or "optnode" callback registered on the problem: set, added or
// as the generic named callback of that kind.
bool has_node_callbacks(QLVOprob p) {
    for (int kind : {static_cast<int>(CBK_estimate), static_cast<int>(CBK_optnode)}) {
        void *fn = nullptr, *data = nullptr;
        int count = 0;
        if (cbcore_get(p, kind, &fn, &data) == 0 && fn) return true;
        if (cbcore_getarray(p, kind, nullptr, nullptr, &count, 0, nullptr, nullptr, nullptr) == 0 && count > 0)
            return true;
    }
    for (const char *name : {"estimate", "optnode"}) {
        CbGenericFn fn = nullptr;
        void *data = nullptr;
        if (cbcore_get_generic(p, name, &fn, &data) == 0 && fn) return true;
    }
    return false;
}
void clear_letter(QLVOprob p, char c) { p->flagLetters[c - 'a'] = 0; }

void front_end(QLVOprob p, int sense) {
    auto &ic = p->ca.icom;
    const double target = p->ca.dssv.autocompresstarget;
    if (ic.istate > 0 && target != 0.0 &&
        !(ic.probstatus & (kPstateLpPresolved | kPstateMipPresolved | kPstateLpRunning | kPstateMipSearch))) {
        int64_t r = static_cast<int64_t>(kSpareGrowth * ic.nrow) + kSpareExtra;
        int64_t c = static_cast<int64_t>(kSpareGrowth * ic.ncol) + kSpareExtra;
        int64_t e = static_cast<int64_t>(kSpareGrowth * static_cast<double>(ic.nelem)) + kSpareExtra;
        if (target > 0) {
            const double inv = 1.0 / target;
            r = std::min(r, static_cast<int64_t>(std::min(ic.nrow * inv, kIntMax)));
            c = std::min(c, static_cast<int64_t>(std::min(ic.ncol * inv, kIntMax)));
            e = std::min(e, static_cast<int64_t>(std::min(static_cast<double>(ic.nelem) * inv, kIntMax)));
        }
        if (prob_limit_spare_space(p, static_cast<int>(r), static_cast<int>(c), static_cast<int>(std::min<int64_t>(e, INT32_MAX))) != 0)
            p->ms.err.errorCode = kCodeError;
    }
    const auto &ss = p->ca.issv;
    if (ss.cb_from_master_thread == 0) {
        optimize_main(p, sense);
        return;
    }
    // The most threads the solve may work with: the callback queue runs it on
    // its worker when that is more than one (and no queue serves the problem yet).
    const int threads = std::max({kern_limit_mip_threads_by_memory(p, 0), kern_mip_thread_count(p),
                                  static_cast<int>(ss.concurrentthreads), static_cast<int>(ss.heurthreads), 1});
    OptimizeRecord rec{p, sense};
    cbq_RunSolve(p, threads, optimize_main_queued, &rec);
}

// A line composed item by item, starting with one blank.
struct LineText {
    char buf[kLineBuffer] = " ";
    size_t used = 1;
    template <class... V>
    void add(const char *fmt, V... v) {
        if (used >= sizeof buf - 1) return;
        const int n = zq_utils4c_snprintf(buf + used, sizeof buf - used, fmt, v...);
        if (n > 0) used = std::min(sizeof buf - 1, used + static_cast<size_t>(n));
    }
};

// The statistics banner of the main driver.
void print_statistics(QLVOprob p, bool mip) {
    const auto &ic = p->ca.icom;
    int status = 0;
    rclass_detect_cones(p, &status);
    const char *type = ic.nqcelem != 0 ? (ic.nCones == ic.nqcrows ? "SOCP" : "QCQP") : ic.nqelem != 0 ? "QP" : "LP";
    optcon_printf(p, "%s %s%s %s", p->ca.dcom.objsense > 0 ? "Minimizing" : "Maximizing",
                  (ic.probstatus & kPstateMipSearch) ? "MI" : "", type, p->ca.ccom.smatnm.text ? p->ca.ccom.smatnm.text : "");
    optcon_printf(p, "Original problem has:");
    char line[kLineBuffer];
    int n = zq_utils4c_snprintf(line, sizeof line, " %9i rows    %9i cols   %10I64i elements", ic.nrow, ic.ncol,
                                static_cast<long long>(ic.nelem));
    if (mip && n >= 0 && n < kLineBuffer) zq_utils4c_snprintf(line + n, sizeof line - n, " %9i globals ", ic.nglent);
    optcon_printf(p, "%s", line);
    if (ic.nqelem != 0 || ic.nqcelem != 0) {
        LineText text;
        int count = 0;
        if (ic.nqelem != 0) {
            text.add("%9i qobjelem", ic.nqelem);
            count += 1;
        }
        if (ic.nqcelem != 0 && ic.nqcrows != ic.nCones) {
            text.add("%9i qrows   %9i qrowelem", ic.nqcrows - ic.nCones, ic.nqcelem);
            count += 2;
        }
        if (ic.nqcelem != 0 && ic.nCones != 0) {
            if (count >= 3) {
                optcon_printf(p, "%s", text.buf);
                text = LineText();
                count = 0;
            }
            text.add("%9i cones   %9i celems  ", ic.nCones, ic.nConeElements);
            count += 2;
        }
        if (count > 0) optcon_printf(p, "%s", text.buf);
    }
    if (mip && (ic.nsets != 0 || ic.nindicators != 0)) {
        LineText text;
        if (ic.nsets != 0) text.add("%9i sets    %9I64i setelem ", ic.nsets, static_cast<long long>(ic.nsosm));
        if (ic.nindicators != 0) text.add("%9i inds    ", ic.nindicators);
        optcon_printf(p, "%s", text.buf);
    }
}
}  // namespace

int64_t optcon_spare_target(int64_t count, double target) {
    int64_t r = static_cast<int64_t>(kSpareGrowth * static_cast<double>(count)) + kSpareExtra;
    if (target > 0) r = std::min(r, static_cast<int64_t>(std::min(static_cast<double>(count) * (1.0 / target), kIntMax)));
    return r;
}

void optcon_printf(QLVOprob p, const char *format, ...) {
    char line[kLineBuffer];
    va_list ap;
    va_start(ap, format);
    zq_utils4c_vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_DISPLAYCSTRING, line);
}

void optimize_front_end_min(QLVOprob p) { front_end(p, 1); }
void optimize_front_end_max(QLVOprob p) { front_end(p, -1); }

int optimize_main_queued(void *record) {
    const OptimizeRecord *rec = static_cast<const OptimizeRecord *>(record);
    QLVOprob p = rec->prob;
    const uint64_t saved = optimc_optimizing_thread(p);
    uint64_t me = 0;
    zq_ThreadSync01_Sglt_Thread_CurrentId(&me);
    if (saved != 0 && saved != me) optimc_set_optimizing_thread(p, me);
    optimize_main(p, rec->sense);
    optimc_set_optimizing_thread(p, saved);
    return 0;
}

void optimize_main(QLVOprob p, int sense) {
    auto &ic = p->ca.icom;
    auto &ss = p->ca.issv;
    auto &dc = p->ca.dcom;
    const int convert = ss.convert_objective_to_constraint;
    kern_clear_stop_state(p);
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    if (ic.istate <= 0) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOPROBLEMINPUT);
        return;
    }
    // Objective sense: a problem presolved for the other sense is postsolved first.
    if ((sense > 0 && dc.objsense < 0) || (sense < 0 && dc.objsense > 0)) {
        int status = 0;
        postsolve_problem(p, &status);
        ic.probstatus &= ~(kPstateLpRunning | kPstateMipSearch);
    }
    if (sense != 0) dc.objsense = sense > 0 ? 1.0 : -1.0;
    const int ifmem = ss.ifmem;
    ss.ifmem |= kIfmemSolving;
    const bool b = letter(p, 'b'), g = letter(p, 'g'), d = letter(p, 'd'), pr = letter(p, 'p'), nw = letter(p, 'n'),
               l = letter(p, 'l');
    for (char c : {'b', 'c', 'd', 'g', 'l', 'n', 'p'}) clear_letter(p, c);
    ic.ifcpu = (ss.icputm == 1 || ss.icputm == 2) ? 1 : 0;
    const bool mip = !l && (g || has_node_callbacks(p) || ic.nglnto != 0);
    kern_clock_start(p);
    DetimerGroup *group = detimer_group_of(p->timer);
    detimer_group_choose_system(group, mip ? kTimerKindMip : kTimerKindLp);
    detimer_group_open_solve(group);
    detimer_open_profile(&p->timerProfile, group);
    DetimerProfile *profile = p->timerProfile;
    detimer_profile_addref(profile);
    if (mip) {
        if (ic.probstatus & kPstateLpPresolved) {
            int status = 0;
            postsolve_problem(p, &status);
        } else if (g) {
            ss.ifmem |= kIfmemMipNoFile;
        }
        ic.probstatus = (ic.probstatus & ~kPstateLpRunning) | kPstateMipSearch;
    } else {
        if (ic.probstatus & kPstateMipPresolved || p->search.phase != 0) {
            int status = 0;
            postsolve_problem(p, &status);
            p->search.phase = 0;
        }
        ic.probstatus = (ic.probstatus & ~kPstateMipSearch) | kPstateLpRunning;
    }
    int request = ic.indual;
    if (b) {
        ic.forcedalgorithmselection = 1;
        request = kRequestBarrier;
    } else if (d) {
        ic.forcedalgorithmselection = 1;
        request = kRequestDual;
    } else if (pr) {
        ic.forcedalgorithmselection = 1;
        request = kRequestPrimal;
    }
    if (nw) request |= kNetworkBit;
    if (p->search.phase != 0) {
        if (p->search.phase < 2 || g) {
            glob_TreeSearch(p, g ? 0 : 1);
        } else if (ic.topnode != 0) {
            ic.itcnt = 0;
            dc.last_log_detime = 0.0;
            ic.indual = request;
            int mode = kLpModeNode;
            LPSolve(p, &mode);
        }
    } else {
        ic.nConcurrentThreads = 1;
        ic.iConcurrentFlags = 0;
        const int k = b + d + pr + nw;
        auto concurrent_bits = [&] {
            ic.iConcurrentFlags |= (d ? kConcDual : 0) | (pr ? kConcPrimal : 0) | (b ? kConcBarrier : 0) |
                                   (nw ? kConcNetwork : 0);
        };
        if (ss.concurrentthreads > 1 || k > 1) {
            ic.nConcurrentThreads =
                ss.concurrentthreads < 0 ? std::max(k, kern_mip_thread_count(p)) : std::max(ss.concurrentthreads, 1);
            if (ic.nConcurrentThreads > 1) {
                concurrent_bits();
                if (b && (d || pr) && !(ic.probstatus & kPstateNoBasis)) request = 1;
            }
        } else {
            concurrent_bits();
        }
        ic.nBarrierThreads = ss.nbprocs >= 0 ? ss.nbprocs : kern_mip_thread_count(p);
        if (ic.mxbpro > 0) ic.nBarrierThreads = std::min(ic.nBarrierThreads, ic.mxbpro);
        ic.nBarrierThreads = std::max(ic.nBarrierThreads, 1);
        ic.nDualThreadsSolve = std::max(ss.dualthreads >= 0 ? ss.dualthreads : kern_mip_thread_count(p), 1);
        ic.nDualThreadsReoptimize = 1;
        rand_seed(&p->rand, ss.randomseed);
        int mode = dc.objsense > 0 ? kLpModeMin : kLpModeMax;
        if (ss.legacyqp != 0 && d && (ic.nqcelem != 0 || (ic.nqelem != 0 && ss.presolve != 0)))
            ss.convert_objective_to_constraint = 1;
        if (!(ic.probstatus & (kPstateLpPresolved | kPstateMipPresolved))) print_statistics(p, mip);
        ic.indual = request;
        if (mip) {
            glob_TreeSearch(p, g ? 0 : 1);
        } else {
            int status = 0;
            // The scaling is taken off before presolve and put on again
            // before the LP solve, so that changes since the last solve count.
            if (!(ic.probstatus & (kPstateLpPresolved | kPstateMipPresolved)) && solve_unscale_for_solve(p) != 0)
                status = -1;
            if (status == 0) presolve_run(p, sense < 0 ? 1 : 0, &status);
            if (status == 0 && solve_scale_for_solve(p) != 0) status = -1;
            if (status == 0) {
                LPSolve(p, &mode);
                if (p->ms.err.errorCode == 0 && ic.lpstatus == kLpUnfinished) {
                    MipParCom *pc = p->parcom ? p->parcom : &p->ownParcom;
                    const bool locked = pc->hSection_IfStop != nullptr;
                    if (locked) zq_ThreadSync01_Sglt_Mutex_Lock01(pc->hSection_IfStop, kModule, __LINE__);
                    if (pc->stopState == 0) pc->stopState = kStopUnfinished;
                    if (locked) zq_ThreadSync01_Sglt_Mutex_Unlock(pc->hSection_IfStop, kModule, __LINE__);
                }
            }
        }
    }
    ss.convert_objective_to_constraint = convert;
    ic.probstatus &= ~kPstateLpRunning;
    detimer_profile_release(profile);
    detimer_group_close_solve(group);
    if (ss.outputlog > 0) kern_flush_output(p);
    ss.ifmem = ifmem;
}
