// lpdualize: the LP dual in place and the basis of a solved dual mapped back
// to its primal (see lpdualize.h).
#include "simplex/lpdualize.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "core/problem.h"
#include "msg/messaging.h"
#include "prob/loadprob.h"
#include "prob/probmatrix.h"

namespace {
constexpr const char *kModule = "lpdualize";
constexpr int kMsgBuildingDual = 911;
constexpr int32_t kRowE = 1, kRowG = 2, kRowL = 4, kRowKindMask = 0xF;
constexpr int kSenseTotal = 3;          // a sense code becomes kSenseTotal minus itself
constexpr int kSenseMaximise = 1;
constexpr int kAutoRowsPerColumn = 4;   // DUALIZE -1: dualise when rows reach this multiple of the columns
constexpr int kLpOptimalStatus = 1;     // LPSTATUS of an optimal LP
constexpr int32_t kBasisBits = kKcbBasic | kKcbAtUpper | kKcbHeld;

// What a column of the dual stands for: a multiplier of a primal row or of a
// primal column bound, and the bound the primal variable sits at when the
// multiplier is basic.
struct DualColumn {
    int32_t seq;   // primal sequence (row 1..nrow, column kscol..nseq)
    bool atUpper;  // the primal variable's bound when the multiplier is basic
};

// The columns of the dual in the order lp_dualize builds them.
std::vector<DualColumn> dual_layout(QLVOprob p) {
    const auto &ic = p->ca.icom;
    const double plinf = p->ca.dcom.dplinf, mninf = p->ca.dcom.dmninf;
    std::vector<DualColumn> out;
    out.reserve(static_cast<size_t>(ic.nrow + 2 * (ic.nseq - ic.kscol + 1)));
    for (int32_t i = 1; i <= ic.nrow; ++i) {
        const int32_t t = p->a.qrtype_v[i] & kRowKindMask;
        if (t == kRowE) out.push_back({i, false});
        else if (t == kRowG) out.push_back({i, true});  // slack <= 0: at its upper bound
        else if (t == kRowL) {
            if (p->a.mstatus_v[i] & kKcbHub) out.push_back({i, true});  // the range's end
            out.push_back({i, false});
        }
    }
    for (int32_t j = ic.kscol; j <= ic.nseq; ++j) {
        const double l = p->a.dlb_v[j], u = p->a.dub_v[j];
        const bool lf = l > mninf, uf = u < plinf;
        if (lf && uf && l == u) {
            out.push_back({j, false});
            continue;
        }
        if (lf) out.push_back({j, false});
        if (uf) out.push_back({j, true});
    }
    return out;
}

// Links of dualised work copies to their primals.
std::mutex g_linkLock;
std::vector<std::pair<QLVOprob, QLVOprob>> g_links;

QLVOprob take_link(QLVOprob dual) {
    std::lock_guard<std::mutex> lock(g_linkLock);
    for (auto it = g_links.begin(); it != g_links.end(); ++it)
        if (it->first == dual) {
            QLVOprob primal = it->second;
            g_links.erase(it);
            return primal;
        }
    return nullptr;
}

// Puts a primal variable nonbasic at the given bound (held at 0 when it has none).
void set_nonbasic(QLVOprob p, int32_t k, bool atUpper) {
    int32_t &s = p->a.mstatus_v[k];
    s &= ~kBasisBits;
    if (atUpper && (s & kKcbHub)) s |= kKcbAtUpper;
    else if (!(s & kKcbHlb) && (s & kKcbHub)) s |= kKcbAtUpper;
    else if (!(s & (kKcbHlb | kKcbHub))) {
        s |= kKcbHeld;
        if (p->a.orig58_v) p->a.orig58_v[k] = 0.0;
    }
}
}  // namespace

bool lp_dualize_wanted(QLVOprob p) {
    const auto &ic = p->ca.icom;
    const int dualize = p->ca.issv.dualize;
    if (dualize == 0 || ic.istate <= 0 || ic.nglent > 0) return false;
    if (static_cast<int64_t>(ic.nqelem) + ic.nqcelem > 0) return false;
    if (dualize > 0) return true;
    const int64_t cols = std::max(1, ic.nseq - ic.kscol + 1);
    return ic.nrow >= kAutoRowsPerColumn * cols;
}

void lp_dualize_link(QLVOprob dual, QLVOprob primal) {
    std::lock_guard<std::mutex> lock(g_linkLock);
    g_links.emplace_back(dual, primal);
}

void lp_dualize(QLVOprob p, int *sense) {
    auto &ic = p->ca.icom;
    if (!lp_dualize_wanted(p)) return;
    if (!(ic.probstatus & kStColWise)) zq_colwis(p);
    const double plinf = p->ca.dcom.dplinf, mninf = p->ca.dcom.dmninf;
    const int nrow = ic.nrow, k0 = ic.kscol, ncol = ic.nseq - ic.kscol + 1;
    const bool maximise = *sense == kSenseMaximise;
    const double sgn = maximise ? -1.0 : 1.0;
    // Row-wise copy of the primal matrix by counting sort: the dual's columns.
    std::vector<int64_t> rstart(static_cast<size_t>(nrow) + 2, 0);
    for (int j = k0; j <= ic.nseq; ++j)
        for (int64_t q = p->a.mstart_v[j], e = q + p->a.mnel_v[j]; q < e; ++q) ++rstart[p->a.mrwind_v[q] + 1];
    for (int i = 1; i <= nrow; ++i) rstart[i + 1] += rstart[i];
    std::vector<int32_t> rcol(static_cast<size_t>(rstart[nrow + 1]));
    std::vector<double> rval(rcol.size());
    {
        std::vector<int64_t> at(rstart.begin(), rstart.end());
        for (int j = k0; j <= ic.nseq; ++j)
            for (int64_t q = p->a.mstart_v[j], e = q + p->a.mnel_v[j]; q < e; ++q) {
                const int64_t t = at[p->a.mrwind_v[q]]++;
                rcol[static_cast<size_t>(t)] = j - k0;
                rval[static_cast<size_t>(t)] = p->a.dmatval_v[q];
            }
    }
    const std::vector<DualColumn> layout = dual_layout(p);
    const size_t dcols = layout.size();
    std::vector<int64_t> dstart;
    std::vector<int> dind;
    std::vector<double> dval, dobj, dlb, dub;
    dstart.reserve(dcols + 1);
    dobj.reserve(dcols);
    dlb.reserve(dcols);
    dub.reserve(dcols);
    for (const DualColumn &c : layout) {
        dstart.push_back(static_cast<int64_t>(dind.size()));
        if (c.seq <= nrow) {
            // Multiplier of row i: the row of A as its column; a ranged row's
            // second multiplier carries the range's end as its cost.
            const int32_t i = c.seq;
            const int32_t t = p->a.qrtype_v[i] & kRowKindMask;
            for (int64_t q = rstart[i]; q < rstart[i + 1]; ++q) {
                dind.push_back(rcol[static_cast<size_t>(q)]);
                dval.push_back(rval[static_cast<size_t>(q)]);
            }
            const double b = p->a.drhs_v[i];
            if (t == kRowE) {
                dobj.push_back(sgn * b);
                dlb.push_back(mninf);
                dub.push_back(plinf);
            } else if (t == kRowG) {
                dobj.push_back(sgn * b);
                dlb.push_back(0.0);
                dub.push_back(plinf);
            } else if (c.atUpper) {
                dobj.push_back(sgn * (b - p->a.dub_v[i]));
                dlb.push_back(0.0);
                dub.push_back(plinf);
            } else {
                dobj.push_back(sgn * b);
                dlb.push_back(mninf);
                dub.push_back(0.0);
            }
        } else {
            // Multiplier of a column bound: a unit column.
            const int32_t j = c.seq;
            const double l = p->a.dlb_v[j], u = p->a.dub_v[j];
            dind.push_back(j - k0);
            dval.push_back(1.0);
            if (l > mninf && u < plinf && l == u) {
                dobj.push_back(sgn * l);
                dlb.push_back(mninf);
                dub.push_back(plinf);
            } else if (!c.atUpper) {
                dobj.push_back(sgn * l);
                dlb.push_back(0.0);
                dub.push_back(plinf);
            } else {
                dobj.push_back(sgn * u);
                dlb.push_back(mninf);
                dub.push_back(0.0);
            }
        }
    }
    dstart.push_back(static_cast<int64_t>(dind.size()));
    std::vector<char> types(static_cast<size_t>(ncol), 'E');
    std::vector<double> rhs(static_cast<size_t>(ncol));
    for (int j = 0; j < ncol; ++j) rhs[static_cast<size_t>(j)] = sgn * p->a.dobj_v[k0 + j];
    const double constant = p->ca.dcom.objrhs;
    const double newSense = maximise ? 1.0 : -1.0;
    const int32_t cstyle = p->ca.issv.cstyle;
    p->ca.issv.cstyle = 1;
    const double empty = 0.0;
    const int emptyI = 0;
    const int n = static_cast<int>(dcols);
    QLVOloadlp64_internal(p, "dualized", n, ncol, types.data(), rhs.data(), nullptr, n ? dobj.data() : &empty,
                          dstart.data(), nullptr, dind.empty() ? &emptyI : dind.data(),
                          dval.empty() ? &empty : dval.data(), n ? dlb.data() : &empty, n ? dub.data() : &empty);
    p->ca.issv.cstyle = cstyle;
    if (p->ms.err.errorCode != 0) return;
    p->ca.dcom.objsense = newSense;
    p->ca.dcom.objrhs = constant;
    *sense = kSenseTotal - *sense;
    ic.dualprob = 1;
    zq_Messaging_Raise(p, kModule, 0, 0, kMsgBuildingDual);
}

int lp_undualize(QLVOprob d, int *sense) {
    QLVOprob p = take_link(d);
    if (!p || !d->ca.icom.dualprob) return -1;
    d->ca.icom.dualprob = 0;
    *sense = kSenseTotal - *sense;
    if (d->ca.icom.lpstatus != kLpOptimalStatus) return -1;
    const auto &ic = p->ca.icom;
    const auto &dc = d->ca.icom;
    const std::vector<DualColumn> layout = dual_layout(p);
    const int32_t ncol = ic.nseq - ic.kscol + 1;
    if (dc.nrow != ncol || dc.nseq - dc.kscol + 1 != static_cast<int32_t>(layout.size())) return -1;
    const int32_t *dst = d->a.mstatus_v;
    // Every variable basic unless a multiplier of it is basic in the dual.
    for (int32_t k = 1; k <= ic.nseq; ++k)
        if (k <= ic.nrow || k >= ic.kscol) p->a.mstatus_v[k] = (p->a.mstatus_v[k] & ~kBasisBits) | kKcbBasic;
    for (size_t c = 0; c < layout.size(); ++c)
        if (dst[dc.kscol + static_cast<int32_t>(c)] & kKcbBasic) set_nonbasic(p, layout[c].seq, layout[c].atUpper);
    // A basic slack of a dual row: its column has no tight bound in the dual
    // and leaves the basis (a free column held at 0).
    for (int32_t r = 1; r <= dc.nrow; ++r) {
        const int32_t j = ic.kscol + r - 1;
        if ((dst[r] & kKcbBasic) && (p->a.mstatus_v[j] & kKcbBasic)) set_nonbasic(p, j, false);
    }
    // The basis must have one variable per row: surplus columns leave from the
    // end, missing positions take row slacks from the start.
    int32_t basics = 0;
    for (int32_t k = 1; k <= ic.nseq; ++k)
        if ((k <= ic.nrow || k >= ic.kscol) && (p->a.mstatus_v[k] & kKcbBasic)) ++basics;
    for (int32_t j = ic.nseq; j >= ic.kscol && basics > ic.nrow; --j)
        if (p->a.mstatus_v[j] & kKcbBasic) {
            set_nonbasic(p, j, false);
            --basics;
        }
    for (int32_t i = 1; i <= ic.nrow && basics < ic.nrow; ++i)
        if (!(p->a.mstatus_v[i] & kKcbBasic)) {
            p->a.mstatus_v[i] = (p->a.mstatus_v[i] & ~kBasisBits) | kKcbBasic;
            ++basics;
        }
    if (p->a.rd33_v) {
        int32_t pos = 1;
        for (int32_t k = 1; k <= ic.nseq && pos <= ic.nrow; ++k)
            if ((k <= ic.nrow || k >= ic.kscol) && (p->a.mstatus_v[k] & kKcbBasic)) p->a.rd33_v[pos++] = k;
    }
    p->ca.icom.probstatus &= ~kStFactorOk;
    return 0;
}
