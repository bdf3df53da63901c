// formats_standins: weak stand-ins for routines of other modules that the
// file writers call before their owners provide them: the coefficient-buffer
// flush and the LP dualisation. Each does the smallest thing the writers need.
// Owns: nothing beyond the local arrays of one dualisation.
#include <cstdint>
#include <vector>

#include "core/problem.h"
#include "formats/writeprob.h"
#include "msg/messaging.h"
#include "prob/loadprob.h"
#include "prob/probmatrix.h"

namespace {
constexpr const char *kModule = "formats_standins";
constexpr int kMsgBuildingDual = 911;
constexpr int32_t kRowE = 1, kRowG = 2, kRowL = 4, kRowKindMask = 0xF;
constexpr int kSenseTotal = 3;  // a sense code becomes kSenseTotal minus itself
}  // namespace

__attribute__((weak)) void zq_aems_flush(QLVOprob prob, int *error) {
    prob->ca.icom.probstatus &= ~kStBuf;
    *error = 0;
}

// The dual of min c'x + k, rows a_i x (=, >=, <=, ranged) b_i, l <= x <= u:
// max b'y + l'w + u'v subject to A'y + w + v = c, with y free / >= 0 / <= 0
// by row kind (a ranged row gives one >= 0 and one <= 0 multiplier), w >= 0
// for a finite lower bound, v <= 0 for a finite upper bound, and one free
// multiplier for a fixed column. A maximisation is dualised as the
// minimisation of the negated dual. Problems with global entities decline.
__attribute__((weak)) void lp_dualize(QLVOprob p, int *sense) {
    auto &ic = p->ca.icom;
    if (p->ca.issv.dualize <= 0 || ic.nglent > 0 || ic.istate <= 0) return;
    if (!(ic.probstatus & kStColWise)) zq_colwis(p);
    const double plinf = p->ca.dcom.dplinf, mninf = p->ca.dcom.dmninf;
    const int nrow = ic.nrow, k0 = ic.kscol, ncol = ic.nseq - ic.kscol + 1;
    const bool maximise = *sense == 1;
    const double sgn = maximise ? -1.0 : 1.0;
    // Row-wise copy of the primal matrix by counting sort.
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
    std::vector<int64_t> dstart;
    std::vector<int> dind;
    std::vector<double> dval, dobj, dlb, dub;
    auto add_row_column = [&](int i, double obj, double lo, double up) {
        dstart.push_back(static_cast<int64_t>(dind.size()));
        for (int64_t q = rstart[i]; q < rstart[i + 1]; ++q) {
            dind.push_back(rcol[static_cast<size_t>(q)]);
            dval.push_back(rval[static_cast<size_t>(q)]);
        }
        dobj.push_back(sgn * obj);
        dlb.push_back(lo);
        dub.push_back(up);
    };
    for (int i = 1; i <= nrow; ++i) {
        const int32_t t = p->a.qrtype_v[i] & kRowKindMask;
        const double b = p->a.drhs_v[i];
        if (t == kRowE) add_row_column(i, b, mninf, plinf);
        else if (t == kRowG) add_row_column(i, b, 0.0, plinf);
        else if (t == kRowL) {
            if (p->a.mstatus_v[i] & kKcbHub) add_row_column(i, b - p->a.dub_v[i], 0.0, plinf);
            add_row_column(i, b, mninf, 0.0);
        }
    }
    for (int j = 0; j < ncol; ++j) {
        const double l = p->a.dlb_v[k0 + j], u = p->a.dub_v[k0 + j];
        const bool lf = l > mninf, uf = u < plinf;
        auto unit = [&](double obj, double lo, double up) {
            dstart.push_back(static_cast<int64_t>(dind.size()));
            dind.push_back(j);
            dval.push_back(1.0);
            dobj.push_back(sgn * obj);
            dlb.push_back(lo);
            dub.push_back(up);
        };
        if (lf && uf && l == u) {
            unit(l, mninf, plinf);
            continue;
        }
        if (lf) unit(l, 0.0, plinf);
        if (uf) unit(u, mninf, 0.0);
    }
    const int dcols = static_cast<int>(dobj.size());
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
    QLVOloadlp64_internal(p, "dualized", dcols, ncol, types.data(), rhs.data(), nullptr,
                          dcols ? dobj.data() : &empty, dstart.data(), nullptr, dind.empty() ? &emptyI : dind.data(),
                          dval.empty() ? &empty : dval.data(), dcols ? dlb.data() : &empty,
                          dcols ? dub.data() : &empty);
    p->ca.issv.cstyle = cstyle;
    if (p->ms.err.errorCode != 0) return;
    p->ca.dcom.objsense = newSense;
    p->ca.dcom.objrhs = constant;
    *sense = kSenseTotal - *sense;
    ic.dualprob = 1;
    zq_Messaging_Raise(p, kModule, 0, 0, kMsgBuildingDual);
}
