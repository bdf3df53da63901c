// basisio: basis load and read; see basisio.h. Loads stop at the first
// invalid code, keeping what was loaded before it; required arrays that arrive
// null are refused before anything changes. Every successful load sets
// KEEPBASIS and drops the factorisation's validity.
#include "prob/basisio.h"

#include <cstring>

#include "core/problem.h"
#include "core/runtime_assert.h"
#include "io/binfile.h"
#include "io/probio.h"
#include "msg/messaging.h"
#include "prob/probchg.h"
#include "prob/probmatrix.h"
#include "util/textfile.h"

namespace {
constexpr const char *kModule = "basisio";
constexpr const char *kFnLoad = "QLVOloadbasis";
constexpr int32_t kBasisBits = kKcbBasic | kKcbAtUpper | kKcbHeld;
constexpr int kIfmemFromMemory = 8;   // IFMEM: the basis is read from memory
constexpr int kIfmemNoCuts = 0x10;    // IFMEM: cut rows are left out of the row codes
constexpr int kSolutionFileOn = 1;    // SOLUTIONFILE: the basis is read from the solution file
constexpr int kCodeCorrupt = 2;       // error code of a query with nothing loaded
constexpr int kCodeNotProblem = 32;   // result for a handle that is no problem

constexpr int kPathSize = 1024;       // solution file name
constexpr int kHeaderItems = 7;       // solution file: items before the basis flag
constexpr int kFlagByte = 2;          // byte of the flag item that says a basis is held
constexpr int kGapItems = 24;         // items between the flag and the row records
constexpr int kRecordItems = 8;       // items per row or column record
constexpr int kRecordRest = 6;        // items of a record after its status item
constexpr int32_t kRowTypeG = 2;      // type word of a G row
constexpr int kPageFailed = 1, kPageEnd = -1;  // page statuses that end the reading
constexpr int kReadMode = 1;

enum class LoadKind { Plain, Presolve, WithValues };

int code_of(int32_t st) {
    if (st & kKcbBasic) return kBasisBasic;
    if (st & kKcbHeld) return kBasisSuper;
    if (st & kKcbAtUpper) return kBasisAtUpper;
    return kBasisAtLower;
}

double *held(QLVOprob p) { return p->a.orig58_v; }
int32_t *header(QLVOprob p) { return p->a.rd33_v; }

// Applies a code to a status word; false for an unknown code.
bool apply_code(QLVOprob p, int seq, int code, double value) {
    int32_t &st = p->a.mstatus_v[seq];
    switch (code) {
        case kBasisAtLower: st &= ~kBasisBits; return true;
        case kBasisBasic: st = (st & ~kBasisBits) | kKcbBasic; return true;
        case kBasisAtUpper: st = (st & ~kBasisBits) | kKcbAtUpper; return true;
        case kBasisSuper:
            st = (st & ~kBasisBits) | kKcbHeld;
            if (held(p)) held(p)[seq] = value;
            return true;
        default: return false;
    }
}

int load(QLVOprob p, const int *rowstat, const int *colstat, const double *values, LoadKind kind, int keep) {
    chg_clear_error(p);
    if (!chg_require_loaded(p, kModule)) return p->ms.err.errorCode;
    auto &ic = p->ca.icom;
    int m;
    if (kind == LoadKind::Presolve || (kind == LoadKind::WithValues && keep)) {
        m = ic.nrow;
    } else if (chg_presolved(p)) {
        if (ic.iGeneralNLP == 0) {
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_BASISREADERR);
            return p->ms.err.errorCode;
        }
        m = ic.nrow;
    } else {
        m = ic.nrow - ic.ncut;
    }
    // Both code arrays are required: a null one is refused before anything changes.
    if ((m > 0 && !rowstat) || (ic.nseq >= ic.kscol && !colstat)) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NULLOBJECT, "array", !rowstat ? "_mrowstatus" : "_mcolstatus",
                           kFnLoad);
        return p->ms.err.errorCode;
    }
    int32_t *hdr = header(p);
    const int cst = chg_cstyle(p);
    for (int i = 1; i <= m; ++i) {
        const int c = rowstat[i - 1];
        if (!apply_code(p, i, c, 0.0)) {
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDROWBASISTYPE, kFnLoad, i - cst, c);
            return p->ms.err.errorCode;
        }
        if (hdr) hdr[i] = c == kBasisBasic ? i : 0;
    }
    if (hdr)
        for (int i = m + 1; i <= ic.nrow; ++i) hdr[i] = 0;
    int d = 1;
    // Next free basis position from d, or 0 when none is left.
    auto free_position = [&]() {
        if (!hdr) return 0;
        while (d <= ic.nrow && hdr[d] != 0) ++d;
        return d <= ic.nrow ? d++ : 0;
    };
    for (int j = ic.kscol; j <= ic.nseq; ++j) {
        const int c = colstat[j - ic.kscol];
        const double v = values ? values[j - ic.kscol] : 0.0;
        if (c == kBasisBasic) {
            p->a.mstatus_v[j] &= ~kBasisBits;
            const int pos = free_position();
            if (pos) {
                hdr[pos] = j;
                p->a.mstatus_v[j] |= kKcbBasic;
            }
            continue;
        }
        if (!apply_code(p, j, c, v)) {
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDCOLBASISTYPE, kFnLoad, j - ic.kscol + 1 - cst, c);
            return p->ms.err.errorCode;
        }
    }
    // Cut rows not taken from the caller: basic while positions are free.
    for (int i = m + 1; i <= ic.nrow; ++i) {
        int32_t &st = p->a.mstatus_v[i];
        if (st & kKcbHlb)
            st &= ~(kKcbBasic | kKcbAtUpper);
        else
            st = (st & ~kKcbBasic) | kKcbAtUpper;
        const int pos = free_position();
        if (pos) {
            hdr[pos] = i;
            st |= kKcbBasic;
        }
    }
    p->ca.issv.keepbasis = 1;
    ic.probstatus &= ~kStFactorOk;
    return p->ms.err.errorCode;
}

void write_codes(QLVOprob p, int *rowstat, int *colstat, int m) {
    const auto &ic = p->ca.icom;
    if (rowstat)
        for (int i = 1; i <= m; ++i) rowstat[i - 1] = code_of(p->a.mstatus_v[i]);
    if (colstat)
        for (int j = ic.kscol; j <= ic.nseq; ++j) colstat[j - ic.kscol] = code_of(p->a.mstatus_v[j]);
}

bool query_start(QLVOprob p) {
    chg_clear_error(p);
    if (p->ca.icom.istate > 0) return true;
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOPROBLEMINPUT);
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_SOLCORRUPT);
    p->ms.err.errorCode = kCodeCorrupt;
    return false;
}
}  // namespace

int QLVOloadbasis_internal(QLVOprob p, const int *rowstat, const int *colstat) {
    return load(p, rowstat, colstat, nullptr, LoadKind::Plain, 0);
}

int QLVOloadpresolvebasis_internal(QLVOprob p, const int *rowstat, const int *colstat) {
    return load(p, rowstat, colstat, nullptr, LoadKind::Presolve, 0);
}

int loadbasis_with_values(QLVOprob p, const int *rowstat, const int *colstat, const double *values, int keep) {
    return load(p, rowstat, colstat, values, LoadKind::WithValues, keep);
}

// Reads the codes from the problem's binary solution file.
void read_solution_file(QLVOprob p, int *rowstat, int *colstat) {
    const auto &ic = p->ca.icom;
    char path[kPathSize];
    // The problem name, "." and the solution-file extension (a name that does not fit is cut).
    int fitted = 0;
    QLVOgetprobname_buffer(p, path, kPathSize, &fitted);
    path_add_ext_case(path, kPathSize, probio_solution_ext(p), 0);
    int mode = kReadMode, status = 0, ps = 0;
    binfile_open(p, path, &mode, &status);
    if (status != 0) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_SOLCORRUPT);
        p->ms.err.errorCode = kCodeCorrupt;
        return;
    }
    uint64_t item = 0;
    int n = kHeaderItems;
    binfile_skip(p, &n);
    binfile_get8(p, &item, &ps);
    unsigned char bytes[sizeof item];
    std::memcpy(bytes, &item, sizeof item);
    if (bytes[kFlagByte] == 0) {
        binfile_close(p);
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOBASISAVAILABLE);
        return;
    }
    n = kGapItems;
    binfile_skip(p, &n);
    const bool pre = chg_presolved(p);
    const int rows = pre ? ic.nrowo : ic.nrow - ic.ncut;
    const int cols = pre ? ic.nseqo - ic.kscolo + 1 : ic.nseq - ic.kscol + 1;
    auto status_item = [&](int32_t *type, int32_t *word) {
        uint64_t unused = 0, v = 0;
        binfile_get8(p, &unused, &ps);
        binfile_get8(p, &v, &ps);
        int rest = kRecordRest;
        binfile_skip(p, &rest);
        *type = static_cast<int32_t>(v & 0xFFFFFFFFu);
        *word = static_cast<int32_t>(v >> 32);
    };
    for (int i = 0; i < rows; ++i) {
        if (!rowstat) {
            n = kRecordItems;
            binfile_skip(p, &n);
            continue;
        }
        int32_t type, st;
        status_item(&type, &st);
        if (type & kRowTypeG) {
            if (st & kKcbAtUpper)
                st &= ~kKcbAtUpper;
            else if (!(st & kKcbBasic))
                st |= kKcbAtUpper;
        }
        rowstat[i] = (st & kKcbBasic) ? kBasisBasic : (st & kKcbAtUpper) ? kBasisAtUpper : kBasisAtLower;
    }
    for (int j = 0; colstat && j < cols; ++j) {
        int32_t type, st;
        status_item(&type, &st);
        if (ps == kPageFailed || ps == kPageEnd) break;
        colstat[j] = code_of(st);
    }
    binfile_close(p);
}

int basis_get_statuses(QLVOprob p, int *rowstat, int *colstat, int keep) {
    if (!query_start(p)) return p->ms.err.errorCode;
    const auto &ic = p->ca.icom;
    if (!keep && !(p->ca.issv.ifmem & kIfmemFromMemory)) {
        read_solution_file(p, rowstat, colstat);
        return p->ms.err.errorCode;
    }
    // A presolved problem answers in its current form: postsolving the basis
    // belongs to the presolve module.
    if (ic.probstatus & kStNoBasis) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOBASISAVAILABLE);
        return p->ms.err.errorCode;
    }
    int m = ic.nrow;
    if (!keep && (p->ca.issv.ifmem & kIfmemNoCuts)) m = ic.nrow - ic.ncut;
    write_codes(p, rowstat, colstat, m);
    return p->ms.err.errorCode;
}

int QLVOgetbasis_internal(QLVOprob p, int *rowstat, int *colstat) {
    auto &ifmem = p->ca.issv.ifmem;
    const int32_t saved = ifmem;
    if (p->ca.issv.ifsolf == kSolutionFileOn && p->search.phase == 0)
        ifmem &= ~kIfmemFromMemory;
    else
        ifmem |= kIfmemFromMemory | kIfmemNoCuts;
    const int rc = basis_get_statuses(p, rowstat, colstat, 0);
    ifmem = saved;
    return rc;
}

int QLVOgetpresolvebasis_internal(QLVOprob p, int *rowstat, int *colstat) {
    auto &ifmem = p->ca.issv.ifmem;
    const int32_t saved = ifmem;
    ifmem = (ifmem & ~kIfmemNoCuts) | kIfmemFromMemory;
    if (query_start(p)) {
        if (p->ca.icom.probstatus & kStNoBasis)
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOBASISAVAILABLE);
        else
            write_codes(p, rowstat, colstat, p->ca.icom.nrow);
    }
    ifmem = saved;
    return p->ms.err.errorCode;
}

// Exported directly (no entry frame): the load with the columns' held values.
extern "C" QLVO_API int QLVOloadsuperbasis(QLVOprob prob, const int *rowstat, const int *colstat,
                                           const double *values) {
    if (int g = kern_api_guard(prob)) return g;
    if (!prob || prob->header.msg.kind != kObjProblem) return kCodeNotProblem;
    return load(prob, rowstat, colstat, values, LoadKind::WithValues, 0);
}
