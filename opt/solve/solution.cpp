// solution: the solution cursor (sp_cursor_open / _next / _close) and the
// getters built on it (QLVOgetsol, QLVOgetlpsol, QLVOgetpresolvesol,
// QLVOgetmipsol) and beside it (QLVOgetlpsolvalue, QLVOgetmipsolvalue). The
// cursor walks the rows and then the columns of one solution, the LP solution
// in memory or the solution file "<problem>.sol", takes values back to the
// problem's own units, applies the sign conventions of duals and reduced costs
// (the older convention with REL10STYLE, the ranging one on request) and fills
// each item's limits, type and two-letter status.
//
// Callers: the generated entry wrappers, the solution writers, the solution
// checkers and every area that reads a solution. A cursor owns its name buffer
// and, for a file, the open file until sp_cursor_close.
#include "solve/solution.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/problem.h"
#include "mip/mipsol.h"
#include "msg/messaging.h"
#include "prob/names_problem.h"
#include "prob/probmatrix.h"
#include "solve/lpsol.h"
#include "solve/optcon.h"
#include "solve/solfile.h"
#include "solve/solvers.h"
#include "params/ca_text.h"
#include "util/format.h"
#include "util/utils4c.h"

namespace {
constexpr const char *kModule = "solution";
constexpr int kFunctionContextBarrier = 1;

// Bounds at or beyond this magnitude are infinite; the problem's infinity.
constexpr double kInfinity = 1.0e20;
// Status word bits read by the cursor (and the exponent byte above them).
constexpr int32_t kStatGlobal = 0x80;
constexpr int kExponentShift = 24, kExponentBias = 64;
// Cursor flag bits: infeasible item, column of a solution without basis.
constexpr int kFlagInfeasible = 0x40, kFlagNoBasis = 0x100;
// Row type word bits and the letters and ranks they give.
constexpr int kRowE = 1, kRowG = 2, kRowL = 4, kRowN = 8;
// The solution file's name buffer; its source code of a MIP solution.
constexpr int kPathBuffer = 1024;
constexpr int kSourceMip = 2;
// Smallest name buffer of a cursor.
constexpr int kMinNameBuffer = 9;
constexpr int kMipStatusWithSolution = 4;

void record_checksums(QLVOprob p, const double *x, const double *slack, const double *dual, const double *dj);

// Sign factors of row duals and reduced costs for the state of the last LP,
// in the order of precedence: the dual simplex flag, then LPSTATUS.
void sign_factors(QLVOprob p, bool ranging, double *rowDual, double *reducedCost) {
    const auto &ic = p->ca.icom;
    const double s = p->ca.dcom.objsense;
    const bool older = !ranging && p->ca.issv.ifolds != 0;
    double r, d;
    if (ic.indual != 0) {
        r = ranging ? 1.0 : older ? s : -s;
        d = ranging ? -1.0 : older ? 1.0 : s;
    } else if (ic.lpstatus < 0) {
        r = d = 0.0;
    } else if (older) {
        r = s;
        d = 1.0;
    } else if (ic.lpstatus == kLpOptimal) {
        r = -s;
        d = s;
    } else {
        r = ranging ? s : -s;
        d = ranging || !(ic.lpstatus == kLpInfeasible || ic.ninf > 0) ? s : 1.0;
    }
    *rowDual = r;
    *reducedCost = d;
}

int exponent_of(int32_t status, bool row) {
    const int e = static_cast<int>(static_cast<uint32_t>(status) >> kExponentShift);
    return row && e == 0 ? kExponentBias : e;
}

bool fail_open(QLVOprob p, int *error, int id) {
    zq_Messaging_Raise(p, kModule, 0, 0, id);
    *error = 1;
    return false;
}

// Name of the current item, when names were asked for: copied into the
// cursor's buffer (grown once when a name does not fit), "???" when that fails.
void item_name(QLVOprob p, SolutionCursor *c) {
    if (!c->withNames) return;
    int needed = 0;
    c->name.resize(static_cast<size_t>(c->nameCapacity));
    int rc = prob_copy_seq_name(p, c->seq, 0, 1, 1, c->name.data(), c->nameCapacity, &needed);
    if (rc != 0 && needed >= c->nameCapacity) {
        c->nameCapacity = needed + 1;
        c->name.resize(static_cast<size_t>(c->nameCapacity));
        rc = prob_copy_seq_name(p, c->seq, 0, 1, 1, c->name.data(), c->nameCapacity, &needed);
    }
    if (rc != 0) {
        c->name.assign("???");
        return;
    }
    c->name.resize(std::strlen(c->name.c_str()));
}

// The fields of a row of the memory LP solution.
void row_item(QLVOprob p, SolutionCursor *c, const LpSol *s) {
    const int32_t i = c->seq, st = p->a.mstatus_v[i];
    const int e = exponent_of(st, true);
    const double sf = std::ldexp(1.0, e - kExponentBias), ftol = p->ca.dssv.feastol;
    c->value = s->value[i] / sf;
    c->dual = c->rowSign * s->dual[i] * sf;
    c->rowType = p->a.qrtype_v ? p->a.qrtype_v[i] : 0;
    c->flags = (st & 0xFFFF) | (e << 16);
    const double lo = p->a.dlb_v[i], up = p->a.dub_v[i];
    if (s->value[i] < lo - ftol || s->value[i] > up + ftol) c->flags |= kFlagInfeasible;
    if ((c->rowType & kRowG) && (c->flags & kStatAtUpper)) c->flags &= ~kStatAtUpper;
    c->cost = 0.0;
    const double rhs = p->a.drhs_v[i] / sf;
    if (c->rowType & kRowL) {
        c->upperLimit = rhs;
        c->lowerLimit = up != kInfinity ? rhs - up / sf : -kInfinity;
    } else if (c->rowType & kRowG) {
        c->lowerLimit = rhs;
        c->upperLimit = kInfinity;
    } else if (c->rowType & kRowE) {
        c->upperLimit = rhs;
        c->lowerLimit = up != 0.0 ? rhs - up / sf : rhs;
    } else {
        c->lowerLimit = c->upperLimit = rhs;
    }
    c->scaleExponent = e;
    const int t = c->rowType;
    c->typeRank = (t & kRowE) ? 4 : (t & kRowG) ? 3 : (t & kRowL) ? 2 : (t & kRowN) ? 1 : 0;
    if (!c->rangingSigns && c->typeRank == 2) {
        if (c->flags & kStatAtUpper) c->flags &= ~kStatAtUpper;
        else if (!(c->flags & kStatBasic)) c->flags |= kStatAtUpper;
    }
    static const char kLetters[] = {'?', 'N', 'L', 'G', 'E'};
    c->typeLetter = kLetters[c->typeRank];
    if (c->typeRank == 0) {
        c->rhs = c->activity = 0.0;
    } else {
        c->rhs = c->typeLetter == 'G' ? c->lowerLimit : c->upperLimit;
        c->activity = c->rhs - c->value;
    }
}

// The fields of a column of the memory LP solution.
void column_item(QLVOprob p, SolutionCursor *c, const LpSol *s) {
    const int32_t j = c->seq, st = p->a.mstatus_v[j];
    const int e = exponent_of(st, false);
    const double sf = mat_scale_factor(st), ftol = p->ca.dssv.feastol;
    c->value = s->value[j] * sf;
    c->dual = c->columnSign * s->dual[j] / sf;
    c->rowType = 0;
    c->flags = (st & 0xFFFF) | (e << 16);
    if (p->ca.icom.probstatus & kPstateNoBasis) c->flags |= kFlagNoBasis;
    const double lo = p->a.dlb_v[j], up = p->a.dub_v[j];
    if (s->value[j] < lo - ftol || s->value[j] > up + ftol) c->flags |= kFlagInfeasible;
    c->cost = p->a.dobj_v[j] / sf;
    c->lowerLimit = (st & kStatFree) ? -kInfinity : lo * sf;
    c->upperLimit = up < kInfinity ? up * sf : up;
    if (st & kStatGlobal) {
        if (st & kStatAtUpper) c->upperLimit = std::min(c->value, c->upperLimit);
        else if (!(st & (kStatBasic | kStatAtValue))) c->lowerLimit = std::max(c->value, c->lowerLimit);
    }
    c->typeRank = 0;
    c->scaleExponent = e;
    c->typeLetter = 'C';
    c->rhs = c->activity = 0.0;
}

void item_status(SolutionCursor *c) {
    const char *t = (c->flags & kFlagInfeasible) ? "**"
                    : c->typeLetter == 'E'         ? "EQ"
                    : (c->flags & kStatBasic)      ? "BS"
                    : (c->flags & kStatAtUpper)    ? "UL"
                    : (c->flags & kStatAtValue)    ? "SB"
                                                   : "LL";
    std::memcpy(c->status, t, 3);
}

// One record of the solution file into the cursor (rows: 'G' slacks negated;
// duals and reduced costs in the caller's convention or, internalForm, the
// problem's internal one).
bool file_item(QLVOprob p, SolutionCursor *c) {
    unsigned char rec[kSolRecordItems * kSolItem];
    if (std::fread(rec, 1, sizeof rec, c->file) != sizeof rec) return false;
    int32_t type;
    c->name.assign(reinterpret_cast<const char *>(rec), kSolItem);
    c->name.resize(std::strlen(c->name.c_str()));
    std::memcpy(&type, rec + 8, 4);
    std::memcpy(&c->value, rec + 16, 8);
    std::memcpy(&c->cost, rec + 24, 8);
    std::memcpy(&c->lowerLimit, rec + 32, 8);
    std::memcpy(&c->upperLimit, rec + 40, 8);
    std::memcpy(&c->dual, rec + 56, 8);
    const bool older = p->ca.issv.ifolds != 0;
    const double s = p->ca.dcom.objsense;
    if (!c->inColumns) {
        if (type & kRowG) c->value = -c->value;
        if (c->internalForm) {
            const int32_t st = p->a.mstatus_v[c->seq];
            const double f = std::ldexp(1.0, exponent_of(st, true) - kExponentBias);
            c->value = c->seq == p->ca.icom.iobj ? c->value / p->ca.dcom.dobjsc : c->value * f;
            c->dual /= f;
        } else {
            c->dual = older ? c->dual * s : (c->senseCode == 1 ? -c->dual : c->dual);
        }
    } else {
        if (c->internalForm) {
            const int32_t st = p->a.mstatus_v[p->ca.icom.kscol + c->seq - c->firstColumn];
            const double f = mat_scale_factor(st);
            c->value /= f;
            c->dual *= f;
        } else {
            c->dual = older ? c->dual * s : (c->senseCode == 2 ? -c->dual : c->dual);
        }
    }
    return true;
}

// The file cursor's opening: header, sizes, the file left on its first record.
bool open_file(QLVOprob p, SolutionCursor *c, int kind, int *error) {
    const auto &ic = p->ca.icom;
    char path[kPathBuffer];
    int fitted = 0;
    if (QLVOgetprobname_buffer(p, path, sizeof path - 4, &fitted) != 0 || !fitted) path[0] = '\0';
    std::strcat(path, ".sol");
    std::FILE *f = std::fopen(path, "rb");
    if (!f) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_CANNOTOPENFILE, path);
        *error = 1;
        return false;
    }
    c->file = f;
    SolutionHeader h{};
    const bool read = solfile_read_header(f, &h, nullptr, nullptr) == 0;
    const int source = h.iSolutionSource, nrowo = h.nrowo, ncolo = h.ncolo;
    c->senseCode = h.iOptimizationSense;
    SolutionHeader_Clear(&h, nullptr);
    if (!read) return fail_open(p, error, MSG_SOLCORRUPT);
    if (kind == 2 && source != kSourceMip) return fail_open(p, error, MSG_MIPSOLNOTAVAILABLE);
    c->lastRow = ic.nrow - ic.ncut;
    c->firstColumn = c->lastRow + 1;
    c->lastColumn = ic.nseq - ic.nrspar - ic.ncut;
    if (nrowo != c->lastRow || ncolo != c->lastColumn - c->firstColumn + 1) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_SOLINCOMPATWITHPROBLEMDIMENSION, path, nrowo, ncolo);
        *error = 1;
        return false;
    }
    return true;
}
}  // namespace

int sp_cursor_open(QLVOprob p, SolutionCursor *c, int onOriginal, int fromFile, int kind, int withNames,
                   int internalForm, int rangingSigns, int *error) {
    *c = SolutionCursor{};
    *error = 0;
    c->nameCapacity = std::max(prob_max_name_length(p, 0) + 1, kMinNameBuffer);
    c->name.reserve(static_cast<size_t>(c->nameCapacity));
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    auto &ic = p->ca.icom;
    if (ic.istate < 1) return fail_open(p, error, MSG_NOPROBLEMINPUT);
    c->withNames = withNames;
    c->internalForm = internalForm;
    c->rangingSigns = rangingSigns;
    c->savedPresolveState = ic.probstatus;
    c->fromFile = fromFile;
    if (fromFile) {
        if (!open_file(p, c, kind, error)) return 0;
    } else {
        c->senseCode = p->ca.dcom.objsense < 0 && (ic.indual != 0 || p->ca.ccom.qmstat != 'N') ? 2 : 1;
        // The stored MIP solution lives with the MIP search: without it a
        // MIP cursor has nothing to walk, and the best available is the LP's.
        const bool mipStored = ic.hasMipSolOrig != 0 && ic.mipstatus >= kMipStatusWithSolution;
        if (kind == 2 || (kind == 0 && mipStored)) return fail_open(p, error, MSG_MIPSOLNOTAVAILABLE);
        if (!(ic.probstatus & kPstateSolution)) return fail_open(p, error, MSG_SOLUTIONNOTAVAILABLE);
        c->firstColumn = ic.kscol;
        c->lastColumn = ic.nseq;
        c->lastRow = onOriginal ? ic.nrow - ic.ncut : ic.nrow;
        if (!(ic.probstatus & (kPstateNoBasis | kPstatePostsolved))) {
            // The solution of the current basis, taken as the primal's.
            const int32_t indual = ic.indual;
            ic.indual = 0;
            zq_getsol(p);
            ic.indual = indual;
        }
        if (!lpsol_of(p)) {
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, 0);
            *error = 1;
            return 0;
        }
        sign_factors(p, rangingSigns != 0, &c->rowSign, &c->columnSign);
    }
    return sp_cursor_next(p, c, error);
}

int sp_cursor_next(QLVOprob p, SolutionCursor *c, int *error) {
    *error = 0;
    c->seq += 1;
    c->position += 1;
    if (c->seq > c->lastRow && c->seq <= c->firstColumn && !c->inColumns) {
        c->inColumns = 1;
        c->position = 1;
        c->seq = c->firstColumn;
    }
    if (c->seq > c->lastColumn) return 0;
    if (c->fromFile) {
        if (!file_item(p, c)) {
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_SOLCORRUPT);
            *error = 1;
            return 0;
        }
        return 1;
    }
    const LpSol *s = lpsol_of(p);
    item_name(p, c);
    if (c->inColumns) column_item(p, c, s);
    else row_item(p, c, s);
    item_status(c);
    return 1;
}

void sp_cursor_close(QLVOprob, SolutionCursor *c) {
    if (c->file) std::fclose(c->file);
    c->file = nullptr;
    c->name.clear();
    c->name.shrink_to_fit();
}

void solution_copy_to_arrays(QLVOprob p, double *x, double *slack, double *dual, double *dj, int onOriginal,
                             int fromFile, int kind, int internalForm) {
    SolutionCursor c;
    int error = 0;
    bool walked = false;
    for (int more = sp_cursor_open(p, &c, onOriginal, fromFile, kind, 0, internalForm, 0, &error); more;
         more = sp_cursor_next(p, &c, &error)) {
        const int k = c.position - 1;
        if (c.inColumns) {
            if (x) x[k] = c.value;
            if (dj) dj[k] = c.dual;
        } else {
            if (slack) slack[k] = c.value;
            if (dual) dual[k] = c.dual;
        }
        walked = true;
    }
    // Checksums describe a walk of the LP solution in memory that reached its end.
    if (walked && !error && onOriginal && !fromFile && !internalForm && !c.isMip)
        record_checksums(p, x, slack, dual, dj);
    sp_cursor_close(p, &c);
}

namespace {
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

}  // namespace

uint32_t solution_full_checksum(const double *a, int n) { return full_checksum_of(a, n); }
uint32_t solution_trunc_checksum(const double *a, int n) { return trunc_checksum_of(a, n); }

int QLVOgetsol_internal(QLVOprob p, double *x, double *slack, double *dual, double *dj) {
    // SOLUTIONFILE 1 outside a MIP search reads the solution file; -1 the
    // best available in memory; otherwise the LP solution in memory.
    const int32_t sf = p->ca.issv.ifsolf;
    const bool file = sf == 1 && p->search.phase == 0;
    if (!file && sf == -1 && mipsol_BestIsMip(p)) return mipsol_GetStored(p, x, slack, dual, dj);
    solution_copy_to_arrays(p, x, slack, dual, dj, 1, file ? 1 : 0, file || sf == -1 ? 0 : 1, 0);
    return p->ms.err.errorCode;
}

int QLVOgetlpsol_internal(QLVOprob p, double *x, double *slack, double *dual, double *dj) {
    // While the barrier runs: its current iterate.
    if (p->ca.icom.function_context & kFunctionContextBarrier) return barrier_getlpsol_iterate(p, x, slack, dual, dj);
    solution_copy_to_arrays(p, x, slack, dual, dj, 1, 0, 1, 0);
    return p->ms.err.errorCode;
}

int QLVOgetpresolvesol_internal(QLVOprob p, double *x, double *slack, double *dual, double *dj) {
    SolutionCursor c;
    int error = 0;
    for (int more = sp_cursor_open(p, &c, 0, 0, 1, 0, 0, 0, &error); more; more = sp_cursor_next(p, &c, &error)) {
        const int k = c.position - 1;
        if (c.inColumns) {
            if (x) x[k] = c.value;
            if (dj) dj[k] = c.dual;
        } else {
            if (slack) slack[k] = c.value;
            if (dual) dual[k] = c.dual;
        }
    }
    sp_cursor_close(p, &c);
    return p->ms.err.errorCode;
}

int QLVOgetmipsol_internal(QLVOprob p, double *x, double *slack) {
    // The stored MIP solution is the MIP search's (mip/mipsol).
    return mipsol_GetStored(p, x, slack, nullptr, nullptr);
}

namespace {
// The checks of the single-value getters: not presolved, the index in range.
bool value_index_ok(QLVOprob p, const char *function, int type, int index) {
    const auto &ic = p->ca.icom;
    if (ic.probstatus & kPstateLpPresolved) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_FUNCTIONUNAVAILABLEWHENPRESOLVED, function);
        return false;
    }
    const int n = type == 1 ? ic.nrow : ic.nseq - ic.kscol + 1;
    if (index < 0 || index >= n) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_INDEXOUTOFBOUNDS, type == 1 ? "Row" : "Column", function, index,
                           index < 0 ? '<' : '>', index < 0 ? 0 : n - 1);
        return false;
    }
    return true;
}
}  // namespace

int QLVOgetlpsolvalue_internal(QLVOprob p, int type, int index, double *value, double *dual) {
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    const auto &ic = p->ca.icom;
    if (ic.istate < 1) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOPROBLEMINPUT);
        return p->ms.err.errorCode;
    }
    if (!value_index_ok(p, "QLVOgetlpsolvalue", type, index)) return p->ms.err.errorCode;
    if (!(ic.probstatus & kPstateSolution)) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_SOLUTIONNOTAVAILABLE);
        return p->ms.err.errorCode;
    }
    if (!(ic.probstatus & (kPstateNoBasis | kPstateSolutionCurrent))) zq_getsol(p);
    const LpSol *s = lpsol_of(p);
    if (!s) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, 0);
        return p->ms.err.errorCode;
    }
    double rowSign, columnSign;
    sign_factors(p, false, &rowSign, &columnSign);
    const int32_t seq = type == 1 ? index + 1 : ic.kscol + index;
    const double sf = mat_scale_factor(p->a.mstatus_v[seq]);
    if (type == 1) {
        if (value) *value = s->value[seq] / sf;
        if (dual) *dual = rowSign * s->dual[seq] * sf;
    } else {
        if (value) *value = s->value[seq] * sf;
        if (dual) *dual = columnSign * s->dual[seq] / sf;
    }
    return 0;
}

int QLVOgetmipsolvalue_internal(QLVOprob p, int type, int index, double *value) {
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    if (p->ca.icom.istate < 1) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOPROBLEMINPUT);
        return p->ms.err.errorCode;
    }
    if (!value_index_ok(p, "QLVOgetmipsolvalue", type, index)) return p->ms.err.errorCode;
    // The stored MIP solution is the MIP search's (mip/mipsol).
    return mipsol_ValueOf(p, type, index, value);
}
