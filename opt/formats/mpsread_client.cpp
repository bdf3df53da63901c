// mpsread_client: the problem-building MPS reader client (see header).
//
// The scanning pass ends in Prob_SetMaxDimensions, which sizes the empty
// problem once for the dimensions the reader found; in the read pass every
// handler writes straight into the problem's arrays (rows, bounds, status
// words, objective, column-wise matrix, global entities and sets), so the
// matrix is stored once, in place. No handler allocates.
//
// Rows: the objective row never becomes a row of the problem (its
// coefficients are the objective); with KEEPNROWS below 0 every other N row is
// dropped too, otherwise the other N rows stay as free rows. A map from file
// rows to problem rows (0 for a dropped row) serves both.
#include "formats/mpsread_client.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/problem.h"
#include "core/runtime_assert.h"
#include "formats/mpsread_handlers.h"
#include "formats/mpsread_msgmap.h"
#include "formats/mpsread_reader.h"
#include "io/compressiontools.h"
#include "msg/messaging.h"
#include "params/ca_text.h"
#include "prob/loadprob.h"
#include "prob/names_manager.h"
#include "prob/names_problem.h"
#include "prob/probmatrix.h"
#include "util/format.h"

namespace {

constexpr const char *kModule = "mpsread_client";
constexpr int kNameUnit = 8;               // the reader's name width unit
constexpr int kMaxMpsNameLength = 128;     // MPSNAMELENGTH ceiling
constexpr int64_t kMaxNameUnits = 131072;  // reader name units a read starts with, at most
constexpr int kDroppedRow = 0;             // row map entry of a row that is not loaded
constexpr int64_t kQuadTermLimit = 1073741823;  // quadratic terms a problem may hold

// Message numbers of the catalogue used here.
constexpr int kMsgOutOfMemory = 14;
constexpr int kMsgUnableToOpen = 64;
constexpr int kMsgErrorOnRead = 68;
constexpr int kMsgOldSosFormat = 121;
constexpr int kMsgAlreadyEntity = 235;
constexpr int kMsgVariableFixedInfinite = 578;
constexpr int kMsgEmptySet = 579;
constexpr int kMsgFixedBinaryMoved = 585;
constexpr int kMsgLimitExceeded = 696;
constexpr int kMsgNoProblemInput = 828;
constexpr int kMsgBlankLine = 834;
constexpr int kMsgProblemName = 96;
constexpr int kProblemNameShown = 64;      // characters of the name message 96 shows
constexpr int kSectionNameShown = 59;      // characters of an unknown section's header shown
constexpr int kRefusalText = 512;          // texts of the refusals built here

// Row type words and status bits written here.
constexpr int32_t kRowE = 1, kRowG = 2, kRowL = 4, kRowN = 8;
constexpr int32_t kRowKindMask = 0xF;
constexpr int32_t kRowDelayed = 0x100, kRowModelCut = 0x40000;
constexpr int32_t kFixedMark = 0x10;
constexpr int32_t kPendingBinary = 0x10000;
constexpr int32_t kFiniteBits = kKcbHlb | kKcbHub;
constexpr int32_t kEntityStatusBits = kKcbEntity | kKcbInteger | kKcbBinary | kKcbSemi | kKcbPartial;
constexpr int32_t kSpareRowStatus = 0x12;  // spare rows: basic and fixed

// Status bits a column gets with its entity type.
constexpr int32_t kBitsBinary = 0x21680;         // binary, integer, both finite bounds, entity
constexpr int32_t kBitsMarkerInteger = 0x11280;  // pending binary, integer, finite lower bound, entity
constexpr int32_t kBitsSemi = 0x40080;
constexpr int32_t kBitsSemiInteger = 0x41080;
constexpr int32_t kBitsPartial = 0x80080;
constexpr int32_t kBitsInteger = 0x1080;

// Global-entity types.
constexpr int32_t kEntTypeMask = 0xF;
constexpr int32_t kEntInteger = 1, kEntSemi = 2, kEntBinary = 3, kEntPartial = 4;
constexpr int kPartialShift = 4;

// One read: the reader first, so that the context is also the reader.
struct MpsProblemClient {
    zq_MpsFile01 mr01;
    QLVOprob prob;
    MpsReadContext rc;
    MpsMessageMapState msgState;

    // File.
    FILE *fp;
    GzipIO *gz;
    int readError;

    int sized;        // the problem has been sized (read pass)
    int inColumns;
    int failed;       // a handler failed after raising its own message
    int namePrinted;  // message 96 has announced the problem name
    int fileRows;     // rows the reader defined so far
    int maxCol;       // columns the reader defined so far
    int rowCap, colCap, entCap;
    int64_t elemCap, memberCap;
    double plinf, mninf;
    std::string prefNames[4];  // preset objective, RHS, bound and range vector names (padded)
    std::vector<int32_t> rowMap;  // file row -> problem row (1-based), kDroppedRow when not loaded
    // The error a handler refused the file with: the reader's callback-failure
    // report follows it, and the read ends with it as the last error again.
    ProbErrorState refusal;
    std::string refusalText;
};

MpsProblemClient *C(void *ctx) { return static_cast<MpsProblemClient *>(ctx); }

// A handler refuses the file: an error message saying why, kept as the read's last error.
int refuse(MpsProblemClient *c, const char *text) {
    QLVOprob p = c->prob;
    zq_Messaging_RaiseRefusal(p, kModule, 0, 0, MSG_GENERICERRORMSG, text);
    c->refusal = p->ms.err;
    c->refusalText = p->ms.msg.lastErrorText;
    c->failed = 1;
    return 1;
}

// Content this client cannot load yet refuses the file.
int unsupported(void *ctx, const char *what) {
    char text[kRefusalText];
    zq_utils4c_snprintf(text, sizeof text, "%s are not read from MPS files yet: the file is not read", what);
    return refuse(C(ctx), text);
}

int fail_memory(MpsProblemClient *c) {
    zq_Messaging_Raise(c->prob, kModule, 0, 0, kMsgOutOfMemory, 0);
    c->failed = 1;
    return 1;
}

// ---- file --------------------------------------------------------------------------------
int File_Open(void *ctx, void **handle, const char *fileName, const char *mode) {
    MpsProblemClient *c = C(ctx);
    *handle = nullptr;
    if (mode && mode[1] == 'z') {
        c->gz = GzipIO_OpenRead(fileName);
        *handle = c->gz;
    } else {
        c->fp = std::fopen(fileName, "rb");
        *handle = c->fp;
    }
    return *handle ? 0 : 1;
}

int File_Read(void *ctx, void *handle, char *buffer, int size) {
    MpsProblemClient *c = C(ctx);
    if (!handle || size <= 0 || c->readError) return 0;
    int64_t total = 0;
    if (handle == c->gz) {
        while (total < size) {
            uint64_t got = 0;
            if (GzipIO_Read(c->gz, buffer + total, static_cast<uint64_t>(size - total), &got) != 0) {
                c->readError = 1;
                break;
            }
            if (got == 0) break;
            total += static_cast<int64_t>(got);
        }
    } else {
        total = static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(size), c->fp));
        if (total < size && std::ferror(c->fp)) c->readError = 1;
    }
    if (c->readError) {
        zq_Messaging_Raise(c->prob, kModule, 0, 0, kMsgErrorOnRead, c->mr01.fileName ? c->mr01.fileName : "");
        return 0;
    }
    return static_cast<int>(total);
}

int File_Close(void *ctx, void **handle) {
    MpsProblemClient *c = C(ctx);
    if (*handle && *handle == c->gz) {
        GzipIO_Close(c->gz);
        c->gz = nullptr;
    } else if (*handle && *handle == c->fp) {
        std::fclose(c->fp);
        c->fp = nullptr;
    }
    *handle = nullptr;
    return 0;
}

// ---- sections and dimensions -------------------------------------------------------------
int Section_Init(void *ctx, int section, int scanning) {
    MpsProblemClient *c = C(ctx);
    if (!scanning && section == MpsSection_COLUMNS) c->inColumns = 1;
    if (scanning && section != MpsSection_ROWS) return 0;  // the problem exists only in the read pass
    return mpsread_section_start(&c->rc, section, scanning);
}

// Binary completion at the end of the file: marker integers without bounds of
// their own and integers bounded by [0, 1] become binaries.
void complete_binaries(MpsProblemClient *c) {
    QLVOprob p = c->prob;
    const auto &ic = p->ca.icom;
    for (int e = 1; e <= ic.nglent; ++e) {
        int32_t &type = p->a.qgtype_v[e];
        if ((type & kEntTypeMask) != kEntInteger) continue;
        const int j = p->a.mgcols_v[e], s = ic.kscol + j - 1;
        int32_t &st = p->a.mstatus_v[s];
        if (st & (kKcbSemi | kKcbPartial)) continue;
        double &l = p->a.dlb_v[s], &u = p->a.dub_v[s];
        if (!(st & kPendingBinary) && !(l == 0.0 && u == 1.0)) continue;
        type = (type & ~kEntTypeMask) | kEntBinary;
        st = (st | kKcbBinary | kFiniteBits) & ~(kPendingBinary | kKcbFre);
        if (l != u) {
            l = 0.0;
            u = 1.0;
        } else if (l != 0.0 && l != 1.0) {
            l = u = l > 0.5 ? 1.0 : 0.0;
            zq_Messaging_Raise(p, kModule, 0, 0, kMsgFixedBinaryMoved, zq_MpsFile01_GetName(&c->mr01, MpsName_Cols, j),
                               l);
        }
    }
}

int Section_Post(void *ctx, int section, int scanning) {
    MpsProblemClient *c = C(ctx);
    QLVOprob p = c->prob;
    if (section == MpsSection_NAME && !c->namePrinted && c->mr01.sProbName) {
        c->namePrinted = 1;
        zq_Messaging_Raise(p, kModule, 0, 0, kMsgProblemName, kProblemNameShown, c->mr01.sProbName);
    }
    if (scanning || !c->sized) return 0;
    auto &ic = p->ca.icom;
    switch (section) {
        case MpsSection_ROWS:
        case MpsSection_DELAYEDROWS:
        case MpsSection_LAZYCONS:
        case MpsSection_MODELCUTS:
        case MpsSection_USERCUTS:
            ic.nrow = c->rc.keptRows;
            ic.nrspar = c->rowCap - ic.nrow;
            for (int i = ic.nrow + 1; i < ic.kscol; ++i) p->a.mstatus_v[i] = kSpareRowStatus;
            break;
        case MpsSection_COLUMNS: {
            c->inColumns = 0;
            ic.ncol = c->maxCol;
            ic.ncspar = c->colCap - ic.ncol;
            ic.nseq = ic.kscol + ic.ncol - 1;
            ic.nmspar = c->elemCap - ic.nelem;
            // Columns that received no coefficients start where the previous one ends.
            int64_t *start = p->a.mstart_v;
            const int32_t *cnt = p->a.mnel_v;
            int64_t at = p->ca.issv.matrixbase;
            for (int s = ic.kscol; s <= ic.nseq; ++s) {
                if (cnt[s] == 0) start[s] = at;
                at = start[s] + cnt[s];
            }
            start[ic.nseq + 1] = at;
            break;
        }
        case MpsSection_SETS:
        case MpsSection_SOS:
            ic.nsmspar = c->memberCap - ic.nsosm;  // the free member space
            if (ic.nsets > 0) setsrt_sort_set_members(p);
            break;
        case MpsSection_ENDATA:
            complete_binaries(c);
            break;
        default:
            break;
    }
    return 0;
}

// An unknown section: its records (the lines that begin with a blank or a
// tab) are passed over with message 577, and the file is refused, since the
// model it holds would be read without them.
int Section_HandleUnknown(void *ctx, int scanning, const char *header, int *handled) {
    MpsProblemClient *c = C(ctx);
    zq_MpsFile01 *r = &c->mr01;
    char name[kSectionNameShown + 1];
    zq_utils4c_snprintf(name, sizeof name, "%s", header ? header : "");
    const int first = r->lineNumber;
    int end = 0;
    do {
        if (zq_MpsFile01_NextRecordLine(r, &end, 1) != 0) break;
    } while (!end && r->rec && (r->rec[0] == ' ' || r->rec[0] == '\t'));
    *handled = 1;
    if (scanning) zq_Messaging_Raise(c->prob, kModule, 0, 0, MSG_MPSREADER_SECTIONIGNORED, name, first, r->lineNumber);
    char text[kRefusalText];
    zq_utils4c_snprintf(text, sizeof text, "Unrecognized section `%s' at line %d of %s: the file is not read", name,
                        first, r->fileName ? r->fileName : "");
    return refuse(c, text);
}

int Prob_SetObjSense(void *ctx, int sense) {
    double &s = C(ctx)->prob->ca.dcom.objsense;
    s = sense == MpsObjSenseEnum_MAXIMIZE ? -std::fabs(s) : std::fabs(s);
    return 0;
}

int Prob_SetMaxDimensions(void *ctx, int nRows, int nCols, std::int64_t nElems, int nSets, std::int64_t nSetMembers,
                          std::int64_t nQtr, int nMIPEnts, int nMPSNameLength, int, std::int64_t nQCtotalterms) {
    MpsProblemClient *c = C(ctx);
    QLVOprob p = c->prob;
    // Formula entries would add columns for their identifiers: nothing of the
    // file is loaded while nonlinear content cannot be.
    if (c->mr01.nSlpItems != 0) return unsupported(ctx, "Nonlinear formulas");
    for (auto [count, what] : {std::pair<int64_t, const char *>{nQtr, "quadratic objective elements"},
                               std::pair<int64_t, const char *>{nQCtotalterms, "quadratic row elements"}})
        if (count > kQuadTermLimit) {
            zq_Messaging_Raise(p, kModule, 0, 0, kMsgLimitExceeded, what, static_cast<long long>(count),
                               static_cast<long long>(kQuadTermLimit), "Optimizer");
            c->failed = 1;
            return 1;
        }
    auto &mpsnl = p->ca.issv.mpsnamelength;
    const int units = kNameUnit * (mpsnl / kNameUnit);
    mpsnl = nMPSNameLength > units ? nMPSNameLength : units;
    if (mpsnl > kMaxMpsNameLength) mpsnl = kMaxMpsNameLength;
    // The objective row is no row of the problem.
    const int rows = nRows - (c->mr01.iObj > 0 ? 1 : 0);
    const double sense = p->ca.dcom.objsense;
    if (newprob_init_dimensions(p, rows > 0 ? rows : 0, nCols, nElems) != 0 ||
        newprob_alloc_rowcol_arrays(p, 0, 1) != 0) {
        c->failed = 1;
        return 1;
    }
    p->ca.dcom.objsense = sense;
    auto &ic = p->ca.icom;
    c->rowCap = ic.nrow + ic.nrspar;
    c->colCap = ic.ncol + ic.ncspar;
    c->elemCap = ic.nelem + ic.nmspar;
    ic.ngspar = p->ca.issv.ngxtra > 0 ? p->ca.issv.ngxtra : 0;
    ic.nglent = nSets + nMIPEnts;
    ic.nsets = nSets;
    ic.nsosm = nSetMembers;
    ic.nsspar = 0;
    ic.nsmspar = 0;
    c->entCap = ic.nglent + ic.ngspar;
    c->memberCap = nSetMembers;
    if (newprob_size_globals(p) != 0) {
        c->failed = 1;
        return 1;
    }
    ic.nglent = 0;
    ic.nsets = 0;
    ic.nsosm = 0;
    ic.nelem = 0;
    ic.nrow = 0;
    try {
        c->rowMap.assign(static_cast<size_t>(nRows) + 1, kDroppedRow);
    } catch (const std::bad_alloc &) {
        runtime_assert_set_location(kModule, __LINE__);
        runtime_assert_warning(p, "Memory allocation failure.");
        return fail_memory(c);
    }
    c->rc.keptRows = 0;
    c->plinf = p->ca.dcom.dplinf;
    c->mninf = p->ca.dcom.dmninf;
    c->sized = 1;
    return 0;
}

// ---- rows --------------------------------------------------------------------------------
// Problem row of file row i, 0 when it is not loaded.
int prow(MpsProblemClient *c, int i) {
    return c->sized && i >= 1 && i <= c->fileRows ? c->rowMap[static_cast<size_t>(i)] : kDroppedRow;
}

int Row_GetBoundType(void *ctx, int i, int *iType) {
    MpsProblemClient *c = C(ctx);
    const int r = prow(c, i);
    *iType = MpsVectorBoundsTypesEnum_FR;
    if (r == kDroppedRow) return 0;
    const int32_t st = c->prob->a.mstatus_v[r];
    const bool lo = st & kKcbHlb, up = st & kKcbHub;
    if (lo && up)
        *iType = (c->prob->a.qrtype_v[r] & kRowKindMask) == kRowE ? MpsVectorBoundsTypesEnum_FX
                                                                 : MpsVectorBoundsTypesEnum_RG;
    else if (up)
        *iType = MpsVectorBoundsTypesEnum_LO;
    else if (lo)
        *iType = MpsVectorBoundsTypesEnum_UP;
    return 0;
}

int Row_SetBounds(void *ctx, int defining, int i, int type, double b1, double b2) {
    MpsProblemClient *c = C(ctx);
    if (!c->sized) return 1;
    if (defining) {
        if (i != c->fileRows + 1 || i >= static_cast<int>(c->rowMap.size())) return 1;
        c->fileRows = i;
        const bool drop = i == c->mr01.iObj || (c->rc.keepNRows < 0 && type == MpsVectorBoundsTypesEnum_FR);
        if (drop) return 0;
        if (c->rc.keptRows >= c->rowCap) return 1;
        c->rowMap[static_cast<size_t>(i)] = ++c->rc.keptRows;
    }
    const int r = prow(c, i);
    if (r == kDroppedRow) return 0;
    QLVOprob p = c->prob;
    const double plinf = c->plinf, mninf = c->mninf;
    auto finite = [&](double v) { return v > mninf && v < plinf; };
    int32_t kind, bits;
    double rhs, lo, up;
    switch (type) {
        case MpsVectorBoundsTypesEnum_FR: kind = kRowN, rhs = b1, bits = kKcbFre, lo = mninf, up = plinf; break;
        case MpsVectorBoundsTypesEnum_LO: kind = kRowG, rhs = b1, bits = kKcbHub, lo = mninf, up = 0; break;
        case MpsVectorBoundsTypesEnum_UP: kind = kRowL, rhs = b2, bits = kKcbHlb, lo = 0, up = plinf; break;
        case MpsVectorBoundsTypesEnum_RG:
            if (finite(b1) && finite(b2)) {
                kind = kRowL, rhs = b2, bits = kFiniteBits, lo = 0, up = b2 - b1;
            } else if (b1 <= mninf) {
                kind = kRowL, rhs = b2, bits = kKcbHlb, lo = 0, up = plinf;
            } else {
                kind = kRowG, rhs = b1, bits = kKcbHub, lo = mninf, up = 0;
            }
            break;
        case MpsVectorBoundsTypesEnum_FX: kind = kRowE, rhs = b1, bits = kFiniteBits | kFixedMark, lo = 0, up = 0; break;
        default: return 1;
    }
    int32_t &t = p->a.qrtype_v[r];
    t = (t & ~kRowKindMask) | kind;
    p->a.drhs_v[r] = rhs;
    int32_t &st = p->a.mstatus_v[r];
    st = (st & ~(kKcbFre | kFiniteBits | kFixedMark)) | bits | kKcbBasic;
    p->a.dlb_v[r] = lo;
    p->a.dub_v[r] = up;
    return 0;
}

int mark_row(MpsProblemClient *c, int i, int32_t bit) {
    const int r = prow(c, i);
    if (r == kDroppedRow) return 0;
    int32_t &t = c->prob->a.qrtype_v[r];
    if ((t & kRowKindMask) != kRowN) t |= bit;
    return 0;
}
int Row_SetDelayed(void *ctx, int i) { return mark_row(C(ctx), i, kRowDelayed); }
int Row_SetModelCut(void *ctx, int i) { return mark_row(C(ctx), i, kRowModelCut); }

int Row_SetIndicator(void *ctx, int, int, int, int) { return unsupported(ctx, "Indicator constraints"); }

// Both report the row's right-hand side.
int Row_GetLb(void *ctx, int i, double *b) {
    MpsProblemClient *c = C(ctx);
    const int r = prow(c, i);
    *b = r == kDroppedRow ? 0.0 : c->prob->a.drhs_v[r];
    return 0;
}
int Row_GetUb(void *ctx, int i, double *b) { return Row_GetLb(ctx, i, b); }

// ---- columns -----------------------------------------------------------------------------
// Sequence index of column j, 0 when there is none.
int pcol(MpsProblemClient *c, int j) {
    return c->sized && j >= 1 && j <= c->maxCol ? c->prob->ca.icom.kscol + j - 1 : 0;
}

int Col_GetBoundType(void *ctx, int j, int *t) {
    MpsProblemClient *c = C(ctx);
    const int s = pcol(c, j);
    if (!s) return 1;
    const int32_t st = c->prob->a.mstatus_v[s];
    const bool lo = st & kKcbHlb, up = st & kKcbHub;
    *t = lo ? (up ? MpsVectorBoundsTypesEnum_RG : MpsVectorBoundsTypesEnum_LO)
            : (up ? MpsVectorBoundsTypesEnum_UP : MpsVectorBoundsTypesEnum_FR);
    return 0;
}

int Col_SetBounds(void *ctx, int defining, int j, int type, double lb, double ub) {
    MpsProblemClient *c = C(ctx);
    if (!c->sized) return 1;
    QLVOprob p = c->prob;
    if (defining) {
        if (j != c->maxCol + 1 || j > c->colCap) return 1;
        c->maxCol = j;
    }
    const int s = pcol(c, j);
    if (!s) return 1;
    if (defining) {
        p->a.dobj_v[s] = 0.0;
        p->a.mnel_v[s] = 0;
        p->a.mstatus_v[s] = kScaleUnit;
    }
    int32_t &st = p->a.mstatus_v[s];
    st &= ~kPendingBinary;
    double &l = p->a.dlb_v[s], &u = p->a.dub_v[s];
    const double plinf = c->plinf, mninf = c->mninf;
    switch (type) {
        case MpsVectorBoundsTypesEnum_FR:
            st = (st | kKcbFre) & ~kFiniteBits;
            l = mninf;
            u = plinf;
            break;
        case MpsVectorBoundsTypesEnum_LO:
            u = plinf;
            st &= ~kKcbHub;
            if (lb <= mninf) {
                l = mninf;
                st = (st | kKcbFre) & ~kKcbHlb;
            } else {
                l = lb;
                st = (st | kKcbHlb) & ~kKcbFre;
            }
            break;
        case MpsVectorBoundsTypesEnum_UP:
            l = mninf;
            st &= ~kKcbHlb;
            if (ub >= plinf) {
                u = plinf;
                st = (st | kKcbFre) & ~kKcbHub;
            } else {
                u = ub;
                st = (st | kKcbHub) & ~kKcbFre;
            }
            break;
        case MpsVectorBoundsTypesEnum_RG:
            st = (st | kFiniteBits) & ~kKcbFre;
            l = lb;
            u = ub;
            if (lb <= mninf) {
                l = mninf;
                st &= ~kKcbHlb;
            }
            if (ub >= plinf) {
                u = plinf;
                st &= ~kKcbHub;
            }
            if (!(st & kFiniteBits)) st |= kKcbFre;
            break;
        case MpsVectorBoundsTypesEnum_FX:
            if (lb <= mninf || ub >= plinf) {
                zq_Messaging_Raise(p, kModule, 0, 0, kMsgVariableFixedInfinite, plinf, "");
                break;
            }
            l = u = lb;
            st = (st | kFiniteBits) & ~kKcbFre;
            break;
        default: return 1;
    }
    return 0;
}

int Col_GetLb(void *ctx, int j, double *v) {
    MpsProblemClient *c = C(ctx);
    const int s = pcol(c, j);
    if (!s) return 1;
    *v = c->prob->a.dlb_v[s];
    return 0;
}
int Col_GetUb(void *ctx, int j, double *v) {
    MpsProblemClient *c = C(ctx);
    const int s = pcol(c, j);
    if (!s) return 1;
    *v = c->prob->a.dub_v[s];
    return 0;
}

int add_entity(MpsProblemClient *c, int j, int32_t type, int32_t bits, double limit) {
    QLVOprob p = c->prob;
    auto &ic = p->ca.icom;
    if (ic.nglent >= c->entCap) return fail_memory(c);
    const int e = ++ic.nglent;
    p->a.qgtype_v[e] = type;
    p->a.mgcols_v[e] = j;
    p->a.dlim_v[e] = limit;
    p->a.mstatus_v[ic.kscol + j - 1] |= bits;
    return 0;
}

int Col_SetDiscreteType(void *ctx, int j, int t, double dTemp) {
    MpsProblemClient *c = C(ctx);
    const int s = pcol(c, j);
    if (!s) return 1;
    QLVOprob p = c->prob;
    int32_t &st = p->a.mstatus_v[s];
    if (st & kEntityStatusBits) {
        if (t == MpsColumnTypesEnum_FI || t == MpsColumnTypesEnum_LI || t == MpsColumnTypesEnum_UI ||
            t == MpsColumnTypesEnum_BV)
            return 0;
        zq_Messaging_Raise(p, kModule, 0, 0, kMsgAlreadyEntity, zq_MpsFile01_GetName(&c->mr01, MpsName_Cols, j));
        c->failed = 1;
        return 1;
    }
    double &l = p->a.dlb_v[s], &u = p->a.dub_v[s];
    switch (t) {
        case MpsColumnTypesEnum_BV:
            if (c->inColumns) {
                l = 0.0;
                st &= ~kKcbFre;
                return add_entity(c, j, kEntInteger, kBitsMarkerInteger, 0.0);
            }
            if (l != u) {
                l = 0.0;
                u = 1.0;
            } else if (l != 0.0 && l != 1.0) {
                l = u = l > 0.5 ? 1.0 : 0.0;
                zq_Messaging_Raise(p, kModule, 0, 0, kMsgFixedBinaryMoved, zq_MpsFile01_GetName(&c->mr01, MpsName_Cols, j),
                                   l);
            }
            st &= ~kKcbFre;
            return add_entity(c, j, kEntBinary, kBitsBinary, 0.0);
        case MpsColumnTypesEnum_SC:
        case MpsColumnTypesEnum_SI: {
            if (dTemp < c->plinf) {
                u = dTemp;
                st = (st | kKcbHub) & ~kKcbFre;
            }
            double limit = l > 0.0 ? l : 1.0;
            if (t == MpsColumnTypesEnum_SI) limit = std::ceil(limit - p->ca.dssv.miptol);
            return add_entity(c, j, t == MpsColumnTypesEnum_SC ? kEntSemi : kEntInteger,
                              t == MpsColumnTypesEnum_SC ? kBitsSemi : kBitsSemiInteger, limit);
        }
        case MpsColumnTypesEnum_PI: {
            const int32_t limit = static_cast<int32_t>(std::floor(dTemp + p->ca.dssv.miptol));
            return add_entity(c, j, kEntPartial + (limit << kPartialShift), kBitsPartial, 0.0);
        }
        default:
            return add_entity(c, j, kEntInteger, kBitsInteger, 0.0);
    }
}

// A coefficient the file gives as a number too large for a double (1e400).
int refuse_infinite(MpsProblemClient *c, int j, int i) {
    char text[kRefusalText];
    zq_utils4c_snprintf(text, sizeof text, "The coefficient of column %s in row %s is not a finite number",
                        zq_MpsFile01_GetName(&c->mr01, MpsName_Cols, j),
                        i > 0 ? zq_MpsFile01_GetName(&c->mr01, MpsName_Rows, i) : "(objective)");
    return refuse(c, text);
}

int Col_SetObj(void *ctx, int j, double v) {
    MpsProblemClient *c = C(ctx);
    const int s = pcol(c, j);
    if (!s) return 1;
    if (!std::isfinite(v)) return refuse_infinite(c, j, c->mr01.iObj);
    c->prob->a.dobj_v[s] += v;
    return 0;
}

int Col_SetCoeffs(void *ctx, int j, int len, const int *rows, const double *values) {
    MpsProblemClient *c = C(ctx);
    const int s = pcol(c, j);
    if (!s || len < 0) return 1;
    QLVOprob p = c->prob;
    auto &ic = p->ca.icom;
    const int64_t base = p->ca.issv.matrixbase;
    int64_t at = base + ic.nelem;
    // A column handed over again must continue where it ended.
    if (p->a.mnel_v[s] > 0 && p->a.mstart_v[s] + p->a.mnel_v[s] != at) return 1;
    if (p->a.mnel_v[s] == 0) p->a.mstart_v[s] = at;
    if (ic.nelem + len > c->elemCap) return 1;
    int32_t *ri = p->a.mrwind_v;
    double *rv = p->a.dmatval_v;
    const int32_t *map = c->rowMap.data();
    const int limit = c->fileRows;
    const double tol = p->ca.dssv.matrixtol;
    for (int k = 1; k <= len; ++k) {
        const int i = rows[k];
        if (i < 1 || i > limit) return 1;
        const int r = map[i];
        const double v = values[k];
        if (!std::isfinite(v)) return refuse_infinite(c, j, i);
        if (r == kDroppedRow || !(v > tol || v < -tol)) continue;
        ri[at] = r;
        rv[at] = v;
        ++at;
    }
    p->a.mnel_v[s] = static_cast<int32_t>(at - p->a.mstart_v[s]);
    ic.nelem = at - base;
    return 0;
}

// ---- sets --------------------------------------------------------------------------------
int Set_Init(void *ctx, int s, int type) {
    MpsProblemClient *c = C(ctx);
    const auto &ic = c->prob->ca.icom;
    if (!c->sized || ic.nglent >= c->entCap) return 1;
    return mpsread_set_init(&c->rc, s, type);
}

int add_member(MpsProblemClient *c, int j, double w) {
    QLVOprob p = c->prob;
    auto &ic = p->ca.icom;
    if (!pcol(c, j)) return 1;
    if (ic.nsosm >= c->memberCap) return fail_memory(c);
    const int64_t m = ++ic.nsosm;
    p->a.mscols_v[m] = j;
    p->a.dref_v[m] = w;
    c->rc.setHasMembers = 1;
    return 0;
}

int Set_AddCols(void *ctx, int, int j, double w) { return add_member(C(ctx), j, w); }

int Set_AddRefRow(void *ctx, int, int) {
    MpsProblemClient *c = C(ctx);
    if (c->rc.keepNRows <= 0) zq_Messaging_Raise(c->prob, kModule, 0, 0, kMsgOldSosFormat, c->rc.keepNRows);
    return 0;
}

int Set_AddRefRowColumn(void *ctx, int, int iRefRow, int j) {
    MpsProblemClient *c = C(ctx);
    if (c->rc.keepNRows <= 0) return 0;
    const int s = pcol(c, j);
    if (!s) return 1;
    QLVOprob p = c->prob;
    const int r = prow(c, iRefRow);
    double w = 0.0;
    for (int64_t k = p->a.mstart_v[s], e = k + p->a.mnel_v[s]; k < e && r != kDroppedRow; ++k)
        if (p->a.mrwind_v[k] == r) w = p->a.dmatval_v[k];
    return add_member(c, j, w);
}

int Set_Post(void *ctx, int s) {
    MpsProblemClient *c = C(ctx);
    QLVOprob p = c->prob;
    const auto &ic = p->ca.icom;
    if (!c->rc.setHasMembers)
        zq_Messaging_Raise(p, kModule, 0, 0, kMsgEmptySet, zq_MpsFile01_GetName(&c->mr01, MpsName_Sets, s), "");
    p->a.msstart_v[ic.nsets + 1] = ic.nsosm;
    return 0;
}

// ---- content this client does not load yet ------------------------------------------------

int QObj_AddCoeffs(void *ctx, int, int, double v) {
    return std::fabs(v) <= C(ctx)->prob->ca.dssv.matrixtol ? 0 : unsupported(ctx, "Quadratic objectives");
}
int QConstraint_AddCoeffs(void *ctx, int, int, int, double v) {
    return std::fabs(v) <= C(ctx)->prob->ca.dssv.matrixtol ? 0 : unsupported(ctx, "Quadratic constraints");
}
int SLP_Formula(void *ctx, int, int, const char *) { return unsupported(ctx, "Nonlinear formulas"); }
int SLP_HandleSLPData(void *ctx, const char *, const char *, int, int, const char *) {
    return unsupported(ctx, "Nonlinear data");
}

int Msg_Report(void *ctx, const char *, int line, const char *, int, int kind, int, const char *text) {
    MpsProblemClient *c = C(ctx);
    QLVOprob p = c->prob;
    return mpsread_report_message(p, 1, p->ca.issv.ifmsg, p->ca.issv.mpsecho, &c->msgState, c->mr01.lastMsgNumber,
                                  kind, line, text);
}

int Bas_SetBasisStatus(void *, int, const char *, const char *, double, double) { return 0; }
int Sol_AddNewSolution(void *, const char *) { return 0; }
int Sol_SetSolutionValue(void *, const char *, double) { return 0; }
int Sol_PostSolution(void *) { return 0; }
int Row_IsQuadratic(void *, int, int *b) {
    *b = 0;
    return 0;
}

const MpsReaderCallbacks kHandlers = {
    File_Open,          File_Read,         File_Close,           Section_Init,        Section_Post,
    Section_HandleUnknown, Prob_SetObjSense, Prob_SetMaxDimensions, Row_GetBoundType,  Row_SetBounds,
    Row_SetDelayed,     Row_SetModelCut,   Row_SetIndicator,     Row_GetLb,           Row_GetUb,
    Col_GetBoundType,   Col_SetBounds,     Col_GetLb,            Col_GetUb,           Col_SetDiscreteType,
    Col_SetObj,         Col_SetCoeffs,     Set_Init,             Set_AddCols,         Set_AddRefRow,
    Set_AddRefRowColumn, Set_Post,         QObj_AddCoeffs,       QConstraint_AddCoeffs, Msg_Report,
    Bas_SetBasisStatus, Sol_AddNewSolution, Sol_SetSolutionValue, Sol_PostSolution,   Row_IsQuadratic,
    SLP_Formula,        SLP_HandleSLPData};

// ---- after the read ------------------------------------------------------------------------

int add_names(QLVOprob p, NamesManager *m, int kind, const char *const *texts, int count) {
    if (count <= 0 || !m) return 0;
    const int rc = NamesManager_AddName(m, 0, count - 1, 0, texts);
    if (rc != 0) names_report_error(p, rc, kind);
    return rc;
}

// Names, name attributes and the objective constant; then the common end of
// every load. 0 on success.
int finish_load(MpsProblemClient *c, const char *fileName) {
    QLVOprob p = c->prob;
    auto &ic = p->ca.icom;
    zq_MpsFile01 &r = c->mr01;
    p->ca.issv.using_quelvo_mp_file_extensions = r.usingExtensions;
    std::vector<const char *> texts;
    try {
        texts.reserve(static_cast<size_t>(std::max(ic.ncol, std::max(ic.nrow, ic.nsets))));
    } catch (const std::bad_alloc &) {
        return fail_memory(c);
    }
    for (int j = 1; j <= ic.ncol; ++j) texts.push_back(zq_MpsFile01_GetName(&r, MpsName_Cols, j));
    if (add_names(p, p->colNames, kNamesCols, texts.data(), ic.ncol) != 0) return 1;
    texts.clear();
    for (int s = 1; s <= ic.nsets; ++s) texts.push_back(zq_MpsFile01_GetName(&r, MpsName_Sets, s));
    if (add_names(p, p->setNames, kNamesSets, texts.data(), ic.nsets) != 0) return 1;
    texts.clear();
    for (int i = 1; i <= c->fileRows; ++i)
        if (c->rowMap[static_cast<size_t>(i)] != kDroppedRow) texts.push_back(zq_MpsFile01_GetName(&r, MpsName_Rows, i));
    if (add_names(p, p->rowNames, kNamesRows, texts.data(), static_cast<int>(texts.size())) != 0) return 1;
    if (c->rc.keepNRows < 0) ic.iobj = -1;
    auto &cc = p->ca.ccom;
    // With the N rows dropped the problem names no objective row: OBJNAME stays.
    const char *objName = r.iObj > 0 ? zq_MpsFile01_GetName(&r, MpsName_Rows, r.iObj) : nullptr;
    if ((c->rc.keepNRows >= 0 && catext_set(&cc.scstnm, objName ? objName : "       ")) ||
        catext_set(&cc.srhsnm, r.sRhsName ? r.sRhsName : "RHS1    ") ||
        catext_set(&cc.srngnm, r.sRangeName ? r.sRangeName : "RANGE1  ") ||
        catext_set(&cc.sbndnm, r.sBoundName ? r.sBoundName : "BOUND1  ") ||
        catext_set(&cc.smatnm, r.sProbName ? r.sProbName : "        ")) {
        return fail_memory(c);
    }
    prob_set_name(p, fileName);
    if (r.bObjRowRhs) p->ca.dcom.objrhs = -r.dObjRowRhs;
    ic.probstatus = (ic.probstatus | kStColWise) & ~kStRowWiseBits;
    p->ca.issv.ifmem = 1;
    if (c->msgState.messageCount > 0) zq_Messaging_Raise(p, kModule, 0, 0, kMsgBlankLine);
    load_fix_infinite_rhs(p);
    if (p->ms.err.errorCode != 0) return 1;
    load_finish(p, 1);
    return p->ms.err.errorCode != 0 ? 1 : 0;
}

}  // namespace

int mps_read_problem(QLVOprob prob, const char *fileName, int compressed) {
    // The file must open before anything else is made.
    {
        void *h = nullptr;
        MpsProblemClient probe{};
        probe.prob = prob;
        if (File_Open(&probe, &h, fileName, compressed ? "rz" : "rb") != 0) {
            zq_Messaging_Raise(prob, kModule, 0, 0, kMsgUnableToOpen, fileName);
            return 1;
        }
        File_Close(&probe, &h);
    }
    MpsProblemClient *c = new (std::nothrow) MpsProblemClient();
    if (!c) {
        zq_Messaging_Raise(prob, kModule, 0, 0, kMsgOutOfMemory, 0);
        return 1;
    }
    c->prob = prob;
    c->rc.keepNRows = prob->ca.issv.keepnrows;
    c->rc.prob = prob;
    int64_t units = (static_cast<int64_t>(prob->ca.issv.mpsnamelength) + kNameUnit - 1) / kNameUnit;
    units = std::clamp<int64_t>(units, 1, kMaxNameUnits);
    int result = 1;
    if (zq_MpsFile01_Init(&c->mr01, units) != 0) {
        zq_Messaging_Raise(prob, kModule, 0, 0, kMsgOutOfMemory, 0);
    } else {
        c->mr01.compressed = compressed;
        zq_MpsFile01_SetOptions(&c->mr01, prob->ca.issv.frefmt, c->rc.keepNRows);
        // Preset vector names: a name that is not blank, padded to 8 characters.
        const CaText *presets[4] = {&prob->ca.hssvcm.shobjnm, &prob->ca.hssvcm.shrhsnm, &prob->ca.hssvcm.shbndnm,
                                    &prob->ca.hssvcm.shrngnm};
        const char **targets[4] = {&c->mr01.prefObjName, &c->mr01.prefRhsName, &c->mr01.prefBoundName,
                                   &c->mr01.prefRangeName};
        for (int k = 0; k < 4; ++k) {
            const char *t = catext_str(presets[k]);
            if (zq_MpsFile01_TextIsBlank(t)) continue;
            c->prefNames[k] = t;
            if (c->prefNames[k].size() < kNameUnit) c->prefNames[k].resize(kNameUnit, ' ');
            *targets[k] = c->prefNames[k].c_str();
        }
        // A read starts as a minimisation; OBJSENSE in the file may turn it.
        prob->ca.dcom.objsense = std::fabs(prob->ca.dcom.objsense);
        const int32_t cstyle = prob->ca.issv.cstyle;
        prob->ca.issv.cstyle = 1;
        const int rc = zq_MpsFile01_Read(&c->mr01, fileName, c, &kHandlers, nullptr);
        if (rc == 0 && !c->readError && !c->failed && c->sized) result = finish_load(c, fileName);
        prob->ca.issv.cstyle = cstyle;
        if (result != 0) {
            zq_Messaging_Raise(prob, kModule, 0, 0, kMsgNoProblemInput);
            if (!c->refusalText.empty()) {  // the handler's refusal says why, not the reader's report of it
                prob->ms.err = c->refusal;
                zq_utils4c_snprintf(prob->ms.msg.lastErrorText, sizeof prob->ms.msg.lastErrorText, "%s",
                                    c->refusalText.c_str());
            }
            if (prob->ms.err.errorCode == 0)
                zq_Messaging_RaiseRefusal(prob, kModule, 0, 0, MSG_GENERICERRORMSG, "The file holds no problem");
            newprob_unload_keeping_error(prob);
        }
    }
    if (c->fp) std::fclose(c->fp);
    if (c->gz) GzipIO_Close(c->gz);
    zq_MpsFile01_Free(&c->mr01, 0);
    delete c;
    return result;
}
