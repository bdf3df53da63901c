// fixint: fixing global entities (see fixint.h).
#include "mip/fixint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/probmem.h"
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "mip/mipsol.h"
#include "msg/messaging.h"
#include "msg/wrtty.h"
#include "prob/coltypes.h"
#include "prob/probmatrix.h"
#include "solve/solfile.h"
#include "solve/solvers.h"

namespace {
constexpr const char *kModule = "fixint";
constexpr int kSolutionFileOn = 1;
constexpr int kFlushLog = -1;                     // wrtty_line mode of a flush request
constexpr int kPathBuffer = 1024;
constexpr int kErrorFile = 32;                    // error code of an unreadable solution file
constexpr int kValueItem = 2;                     // the value is item 3 of a column record
constexpr double kHalf = 0.5;                     // rounding and indicator thresholds
constexpr int32_t kStatNoBound = 0x1, kHasLower = 0x200, kHasUpper = 0x400;
constexpr int32_t kEntityMarks = 0x80 | 0x1000 | 0x8000 | 0x20000 | 0x40000 | 0x80000;
constexpr int32_t kRowE = 1, kRowG = 2, kRowL = 4, kRowN = 8, kIndicatorRow = 0x4000000;
constexpr int32_t kFreeRowCleared = 0x10 | 0x200 | 0x400 | 0x4 | 0x8 | 0x100;
constexpr int32_t kFreeRowSet = 0x1 | 0x2;
constexpr int32_t kMipStatusLp = 1;
constexpr double kInfinity = 1e20;
constexpr int kSlotIndicators = 158;             // the indicator pairs

struct Fixer {
    QLVOprob p;
    const double *x;  // user units, by column number
    bool round;

    int seq(int col) const { return p->ca.icom.kscol + col - 1; }
    double f(int s) const { return mat_scale_factor(p->a.mstatus_v[s]); }
    double lb(int col) const { return p->a.dlb_v[seq(col)] * f(seq(col)); }
    double ub(int col) const { return p->a.dub_v[seq(col)] * f(seq(col)); }
    double clamped(int col) const { return std::min(std::max(x[col], lb(col)), ub(col)); }

    void fix(int col, double y) const {
        const int s = seq(col);
        p->a.dlb_v[s] = p->a.dub_v[s] = y / f(s);
        p->a.mstatus_v[s] = (p->a.mstatus_v[s] & ~kStatNoBound) | kHasLower | kHasUpper;
    }
    void raise(int col, double y) const {
        const int s = seq(col);
        p->a.dlb_v[s] = y / f(s);
        p->a.mstatus_v[s] = (p->a.mstatus_v[s] & ~kStatNoBound) | kHasLower;
    }
    // Members of a set outside the kept range [keep, keepEnd] are fixed.
    void fix_members(int64_t b, int64_t e, int64_t keep, int64_t keepEnd) const {
        for (int64_t m = b; m <= e; ++m) {
            if (m >= keep && m <= keepEnd) continue;
            const int col = p->a.mscols_v[m];
            fix(col, round ? std::min(std::max(0.0, lb(col)), ub(col)) : clamped(col));
        }
    }
    void set(int setNo, bool sos2) const {
        const int64_t b = p->a.msstart_v[setNo] + 1, e = p->a.msstart_v[setNo + 1];
        if (sos2 && e - b + 1 < 3) return;
        int64_t keep = -1;
        double best = 0;
        for (int64_t m = b; m <= e - (sos2 ? 1 : 0); ++m) {
            double w = std::fabs(x[p->a.mscols_v[m]]);
            if (sos2) w += std::fabs(x[p->a.mscols_v[m + 1]]);
            if (w > best) {
                best = w;
                keep = m;
            }
        }
        fix_members(b, e, keep, keep < 0 ? -1 : keep + (sos2 ? 1 : 0));
    }
    void entity(int e) const {
        const int32_t type = p->a.qgtype_v[e];
        const int code = type & kEntCodeMask;
        const int col = p->a.mgcols_v[e];
        switch (code) {
            case kEntCodeInteger:
            case kEntCodeBinary: {
                const double v = clamped(col);
                if (!round) {
                    fix(col, v);
                    break;
                }
                double r = std::floor(v + kHalf);
                if (p->a.mstatus_v[seq(col)] & kKcbSemi) {
                    const double s = p->a.dlim_v[e];
                    r = r < kHalf * s ? 0.0 : std::max(s, r);
                }
                fix(col, r);
                break;
            }
            case kEntCodeSemi: {
                const double v = clamped(col), s = p->a.dlim_v[e];
                if (v < kHalf * s)
                    fix(col, round ? 0.0 : v);
                else if (lb(col) < s)
                    raise(col, round ? s : v);
                break;
            }
            case kEntCodePartial: {
                const double v = clamped(col), limit = static_cast<double>(type >> kEntLimitShift);
                if (v < limit)
                    fix(col, round ? std::floor(v + kHalf) : v);
                else if (lb(col) < limit)
                    raise(col, limit);
                break;
            }
            case kEntCodeSet1:
            case kEntCodeSet2: set(col, code == kEntCodeSet2); break;
            default: break;
        }
    }
};

// Indicator rows whose column now switches them off become free rows.
void release_indicators(QLVOprob p) {
    auto &ic = p->ca.icom;
    if (ic.nindicators == 0 || !p->a.dindicator_v) return;
    for (int i = 1; i <= ic.nrow; ++i) {
        if (!(p->a.qrtype_v[i] & kIndicatorRow)) continue;
        const int32_t *pair = reinterpret_cast<const int32_t *>(&p->a.dindicator_v[i]);
        const int s = ic.kscol + pair[0] - 1;
        const double ub = p->a.dub_v[s] * mat_scale_factor(p->a.mstatus_v[s]);
        const bool atOne = pair[1] > 0;
        if ((ub < kHalf && atOne) || (ub >= kHalf && !atOne)) {
            p->a.qrtype_v[i] = (p->a.qrtype_v[i] & ~(kRowE | kRowG | kRowL)) | kRowN;
            p->a.dlb_v[i] = -kInfinity;
            p->a.dub_v[i] = kInfinity;
            p->a.mstatus_v[i] = (p->a.mstatus_v[i] & ~kFreeRowCleared) | kFreeRowSet;
        }
        p->a.qrtype_v[i] &= ~kIndicatorRow;
    }
    ic.nindicators = 0;
    void *pairs = probmem_block(p, kSlotIndicators);
    probmem_free(p, kSlotIndicators, &pairs);
}

// Column values of the solution file "<problem>.sol", by column number; false
// after a message (the file unreadable or short: nothing is fixed).
bool read_solution_file(QLVOprob p, std::vector<double> &x) {
    const auto &ic = p->ca.icom;
    char path[kPathBuffer];
    int fitted = 0;
    if (QLVOgetprobname_buffer(p, path, sizeof path - 4, &fitted) != 0 || !fitted) path[0] = '\0';
    std::strcat(path, ".sol");
    FILE *f = std::fopen(path, "rb");
    if (!f) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_FILENOTFOUND, path);
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_SOLCORRUPT);
        p->ms.err.errorCode = kErrorFile;
        return false;
    }
    const int32_t rows = ic.nrow - ic.ncut, cols = ic.nseq - ic.kscol + 1;
    x.assign(static_cast<size_t>(cols) + 1, 0.0);
    bool ok = std::fseek(f, static_cast<long>(kSolHeaderItems + static_cast<int64_t>(rows) * kSolRecordItems) *
                                kSolItem, SEEK_SET) == 0;
    unsigned char rec[kSolRecordItems * kSolItem];
    for (int32_t j = 1; ok && j <= cols; ++j) {
        ok = std::fread(rec, 1, sizeof rec, f) == sizeof rec;
        if (ok) std::memcpy(&x[static_cast<size_t>(j)], rec + kValueItem * kSolItem, sizeof(double));
    }
    std::fclose(f);
    if (!ok) {
        // A short or unreadable file fixes nothing: the values not read would
        // otherwise fix their columns at zero.
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_SOLCORRUPT);
        p->ms.err.errorCode = kErrorFile;
    }
    return ok;
}
}  // namespace

void fixint_FixAt(QLVOprob p, const double *x, int ifround) {
    auto &ic = p->ca.icom;
    const Fixer fx{p, x, ifround != 0};
    for (int e = 1; e <= ic.nglent; ++e) fx.entity(e);
    release_indicators(p);
    for (int j = ic.kscol; j <= ic.nseq; ++j) p->a.mstatus_v[j] &= ~kEntityMarks;
    if (p->a.orig137_v)
        for (int c = 1; c <= ic.nseq - ic.kscol + 1; ++c) p->a.orig137_v[c] = 0;
    ic.nsets = 0;
    ic.nsosm = 0;
    ic.ngspar += ic.nglent;
    ic.ngsparo += ic.nglent;
    ic.nglent = 0;
    ic.nglnto = 0;
    ic.mipstatus = kMipStatusLp;
    p->ca.issv.keepbasis = 0;
    ic.probstatus &= ~kStSolOk;
}

void fixint_FixGlobals(QLVOprob p, int ifround) {
    auto &ic = p->ca.icom;
    if (ic.istate < 1) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOPROBLEMINPUT);
        return;
    }
    if (ic.probstatus & (kStMpr | kStPre)) {
        int status = 0;
        postsolve_problem(p, &status);
        if (status != 0) return;
    }
    std::vector<double> x;
    if (p->ca.issv.ifsolf == kSolutionFileOn) {
        if (!read_solution_file(p, x)) return;
    } else if (!mipsol_CopyStored(p, x)) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_FIXGLOBALMISSINGINTEGERSOLUTION);
        return;
    }
    fixint_FixAt(p, x.data(), ifround);
    if (p->ca.issv.outputlog > 0) wrtty_line(&p->ms, "", 0, kFlushLog, 0);
}

int QLVOfixglobals_internal(QLVOprob p, int ifround) {
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    fixint_FixGlobals(p, ifround);
    return p->ms.err.errorCode;
}

int QLVOfixglobal_internal(QLVOprob p) { return QLVOfixglobals_internal(p, 0); }
