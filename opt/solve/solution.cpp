// solution: the array getters of a problem's solution (QLVOgetsol,
// QLVOgetlpsol, QLVOgetpresolvesol, QLVOgetmipsol). An LP walk visits the rows
// and then the columns of the current LP solution, takes values back to the
// problem's own units and applies the sign conventions of duals and reduced
// costs (the older convention with REL10STYLE), and copies each item into the
// caller's arrays that are not null.
//
// Callers: the generated entry wrappers, the solution checkers and every area
// that reads a solution. Owns nothing.
#include "solve/solution.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/problem.h"
#include "mip/mipsol.h"
#include "msg/messaging.h"
#include "prob/probmatrix.h"
#include "solve/lpsol.h"
#include "solve/optcon.h"
#include "solve/solfile.h"
#include "params/ca_text.h"
#include "util/format.h"
#include "util/utils4c.h"

namespace {
constexpr const char *kModule = "solution";
constexpr int kFunctionContextBarrier = 1;

struct SignFactors {
    double rowDual;
    double reducedCost;
};

// Sign factors of duals and reduced costs for the state of the last LP.
SignFactors sign_factors(QLVOprob p) {
    const auto &ic = p->ca.icom;
    const double s = p->ca.dcom.objsense;
    const bool older = p->ca.issv.ifolds != 0;
    if (ic.lpstatus < 0) return {0.0, 0.0};
    const double row = older ? s : -s;
    if (older) return {row, 1.0};
    if (ic.indual != 0 || ic.lpstatus == kLpOptimal) return {row, s};
    if (ic.lpstatus == kLpInfeasible) return {row, 1.0};
    return {row, ic.ninf > 0 ? 1.0 : s};
}

// ---- checksums of what a getter returned ------------------------------------------------
constexpr uint32_t kChecksumNone = 4294967295u;  // a null array, or a checksum of 0
constexpr double kTruncSmall = 1e-6;             // magnitudes up to this count as zero
constexpr int32_t kTruncZeroExponent = -2147483647;
constexpr double kLn10 = 2.302585092994045;
constexpr uint32_t kCrcPolynomial = 0x04C11DB7u;
constexpr int kChecksumText = 256;

uint32_t full_checksum_of(const double *a, int n) {
    if (!a) return kChecksumNone;
    const uint32_t c = zq_utils4c_Crc32(a, static_cast<size_t>(n > 0 ? n : 0), sizeof(double), nullptr, 1);
    return c == 0 ? kChecksumNone : c;
}

uint32_t crc_update(uint32_t reg, unsigned char byte) {
    static const struct Table {
        uint32_t t[256];
        Table() {
            for (uint32_t i = 0; i < 256; ++i) {
                uint32_t c = i << 24;
                for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ kCrcPolynomial : c << 1;
                t[i] = c;
            }
        }
    } table;
    return (reg << 8) ^ table.t[((reg >> 24) ^ byte) & 0xffu];
}

uint32_t trunc_checksum_of(const double *a, int n) {
    if (!a || n <= 0) return kChecksumNone;
    uint32_t reg = 0;
    for (int i = 0; i < n; ++i) {
        const double v = a[i];
        int32_t mantissa = 0, exponent = kTruncZeroExponent;
        if (std::fabs(v) > kTruncSmall) {
            const double lg = std::log(std::fabs(v)) / kLn10;
            const int k = static_cast<int>(std::floor(lg));
            double f = std::pow(10.0, lg - k);
            if (v < 0) f = -f;
            const int d = std::min(9, std::max(0, k + 6));
            mantissa = static_cast<int32_t>(f * std::pow(10.0, d));
            exponent = std::max(k, -6);
        }
        unsigned char bytes[8];
        for (int b = 0; b < 4; ++b) {
            bytes[b] = static_cast<unsigned char>(static_cast<uint32_t>(mantissa) >> (8 * b));
            bytes[4 + b] = static_cast<unsigned char>(static_cast<uint32_t>(exponent) >> (8 * b));
        }
        for (unsigned char b : bytes) reg = crc_update(reg, b);
    }
    return reg == 0 ? kChecksumNone : reg;
}

// The two checksum strings of the arrays a getter has just filled.
void record_checksums(QLVOprob p, const double *x, const double *slack, const double *dual, const double *dj) {
    const auto &ss = p->ca.issv;
    if (!ss.CalcLastGetLpCheckSum && !ss.CalcLastGetLpCheckSum_Trunc) return;
    const auto &ic = p->ca.icom;
    const int n = ic.nrow - ic.ncut, m = ic.nseq - ic.kscol + 1;
    char full[kChecksumText], trunc[kChecksumText];
    size_t uf = 0, ut = 0;
    auto add = [](char *buf, size_t &used, const char *fmt, uint32_t a, uint32_t b, bool two) {
        if (used >= kChecksumText - 1) return;
        const int k = two ? zq_utils4c_snprintf(buf + used, kChecksumText - used, fmt, a, b)
                          : zq_utils4c_snprintf(buf + used, kChecksumText - used, fmt, a);
        if (k > 0) used = std::min<size_t>(kChecksumText - 1, used + static_cast<size_t>(k));
    };
    add(full, uf, "nRows:%010u:nCols:%010u:", n, m, true);
    add(trunc, ut, "nRows:%010u:nCols:%010u:", n, m, true);
    const struct {
        const char *fmt;
        const double *a;
        int count;
    } parts[] = {{"x:%010u:", x, m}, {"slack:%010u:", slack, n}, {"dual:%010u:", dual, n}, {"redcst:%010u:", dj, m}};
    for (const auto &part : parts) {
        add(full, uf, part.fmt, full_checksum_of(part.a, part.count), 0, false);
        add(trunc, ut, part.fmt, trunc_checksum_of(part.a, part.count), 0, false);
    }
    if (ss.CalcLastGetLpCheckSum) catext_set(&p->ca.ccom.sLastGetLpCheckSum, full);
    if (ss.CalcLastGetLpCheckSum_Trunc) catext_set(&p->ca.ccom.sLastGetLpCheckSum_Trunc, trunc);
}

// The LP walk. onOriginal: the rows of the original problem (cut rows left out).
int copy_lp(QLVOprob p, bool onOriginal, double *x, double *slack, double *dual, double *dj) {
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    const auto &ic = p->ca.icom;
    if (ic.istate < 1) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOPROBLEMINPUT);
        return p->ms.err.errorCode;
    }
    if (!(ic.probstatus & kPstateSolution)) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_SOLUTIONNOTAVAILABLE);
        return p->ms.err.errorCode;
    }
    if (!(ic.probstatus & kPstateNoBasis)) zq_getsol(p);
    LpSol *s = lpsol_of(p);
    if (!s) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, 0);
        return p->ms.err.errorCode;
    }
    const SignFactors f = sign_factors(p);
    const int32_t rows = onOriginal ? ic.nrow - ic.ncut : ic.nrow;
    const int32_t *st = p->a.mstatus_v;
    for (int32_t i = 1; i <= rows; ++i) {
        const double sf = mat_scale_factor(st[i]);
        if (slack) slack[i - 1] = s->value[i] / sf;
        if (dual) dual[i - 1] = f.rowDual * s->dual[i] * sf;
    }
    for (int32_t j = ic.kscol; j <= ic.nseq; ++j) {
        const double sf = mat_scale_factor(st[j]);
        const int32_t k = j - ic.kscol;
        if (x) x[k] = s->value[j] * sf;
        if (dj) dj[k] = f.reducedCost * s->dual[j] / sf;
    }
    return p->ms.err.errorCode;
}
}  // namespace

uint32_t solution_full_checksum(const double *a, int n) { return full_checksum_of(a, n); }
uint32_t solution_trunc_checksum(const double *a, int n) { return trunc_checksum_of(a, n); }

namespace {
constexpr int kPathBuffer = 1024;        // the solution file's name
constexpr int kRowTypeG = 2;             // row type word bit of a 'G' row
constexpr int kSenseMinimise = 1, kSenseMaximise = 2;

// The solution as the solution file "<problem>.sol" holds it: rows then
// columns, values in the problem's own units, duals and reduced costs in the
// caller's sign convention (as the memory walk gives them).
int copy_from_file(QLVOprob p, double *x, double *slack, double *dual, double *dj) {
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    const auto &ic = p->ca.icom;
    if (ic.istate < 1) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOPROBLEMINPUT);
        return p->ms.err.errorCode;
    }
    char path[kPathBuffer];
    int fitted = 0;
    if (QLVOgetprobname_buffer(p, path, sizeof path - 4, &fitted) != 0 || !fitted) path[0] = '\0';
    std::strcat(path, ".sol");
    FILE *f = std::fopen(path, "rb");
    if (!f) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_CANNOTOPENFILE, path);
        return p->ms.err.errorCode;
    }
    SolutionHeader h{};
    if (solfile_read_header(f, &h, nullptr, nullptr) != 0) {
        std::fclose(f);
        SolutionHeader_Clear(&h, nullptr);
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_SOLCORRUPT);
        return p->ms.err.errorCode;
    }
    const int32_t lastRow = ic.nrow - ic.ncut, cols = ic.nseq - ic.kscol + 1;
    const int sense = h.iOptimizationSense;
    const int nrowo = h.nrowo, ncolo = h.ncolo;
    SolutionHeader_Clear(&h, nullptr);
    if (nrowo != lastRow || ncolo != cols) {
        std::fclose(f);
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_SOLINCOMPATWITHPROBLEMDIMENSION, path, nrowo, ncolo);
        return p->ms.err.errorCode;
    }
    const bool older = p->ca.issv.ifolds != 0;
    const double s = p->ca.dcom.objsense;
    unsigned char rec[kSolRecordItems * kSolItem];
    for (int32_t k = 0; k < lastRow + cols; ++k) {
        if (std::fread(rec, 1, sizeof rec, f) != sizeof rec) {
            std::fclose(f);
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_SOLCORRUPT);
            return p->ms.err.errorCode;
        }
        int32_t type;
        double value, d;
        std::memcpy(&type, rec + 8, 4);
        std::memcpy(&value, rec + 16, 8);
        std::memcpy(&d, rec + 56, 8);
        if (k < lastRow) {
            if (type & kRowTypeG) value = -value;
            d = older ? d * s : (sense == kSenseMinimise ? -d : d);
            if (slack) slack[k] = value;
            if (dual) dual[k] = d;
        } else {
            d = older ? d * s : (sense == kSenseMaximise ? -d : d);
            if (x) x[k - lastRow] = value;
            if (dj) dj[k - lastRow] = d;
        }
    }
    std::fclose(f);
    return 0;
}
}  // namespace

int QLVOgetsol_internal(QLVOprob p, double *x, double *slack, double *dual, double *dj) {
    // SOLUTIONFILE 1 outside a MIP search reads the solution file; otherwise
    // memory: the stored MIP solution when the MIP search found one.
    if (p->ca.issv.ifsolf == 1 && p->search.phase == 0) return copy_from_file(p, x, slack, dual, dj);
    if (mipsol_BestIsMip(p)) {
        p->ms.err.errorCode = 0;
        return mipsol_CopyOut(p, x, slack, dual, dj);
    }
    const int rc = copy_lp(p, true, x, slack, dual, dj);
    if (rc == 0) record_checksums(p, x, slack, dual, dj);
    return rc;
}

int QLVOgetlpsol_internal(QLVOprob p, double *x, double *slack, double *dual, double *dj) {
    if (p->ca.icom.function_context & kFunctionContextBarrier) return p->ms.err.errorCode;
    const int rc = copy_lp(p, true, x, slack, dual, dj);
    if (rc == 0) record_checksums(p, x, slack, dual, dj);
    return rc;
}

int QLVOgetpresolvesol_internal(QLVOprob p, double *x, double *slack, double *dual, double *dj) {
    return copy_lp(p, false, x, slack, dual, dj);
}
