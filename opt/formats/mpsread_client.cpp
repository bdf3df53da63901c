// mpsread_client: the problem-building MPS reader client (see header).
//
// The handlers only write into the client's arrays (1-based by the reader's row
// and column numbers), all sized once in Prob_SetMaxDimensions from the
// scanning pass; no handler allocates. After a complete read the arrays go to
// the load core in one call, so the problem is either fully loaded or, on any
// failure, unloaded.
//
// Rows: the objective row never becomes a row of the problem (its
// coefficients are the objective); with KEEPNROWS below 0 every other N row is
// dropped too, otherwise the other N rows stay as free rows.
#include "formats/mpsread_client.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/problem.h"
#include "formats/mpsread_handlers.h"
#include "formats/mpsread_msgmap.h"
#include "formats/mpsread_reader.h"
#include "io/compressiontools.h"
#include "msg/messaging.h"
#include "params/ca_text.h"
#include "prob/loadprob.h"
#include "prob/names_manager.h"
#include "prob/names_problem.h"

namespace {

constexpr const char *kModule = "mpsread_client";
constexpr int kNameUnit = 8;               // the reader's name width unit
constexpr int kMaxMpsNameLength = 128;     // MPSNAMELENGTH ceiling
constexpr double kInfinite = 1.0e20;       // values at or beyond this are infinite
constexpr int kDroppedRow = -1;            // row map entry of a row that is not loaded

// Message numbers of the catalogue used here.
constexpr int kMsgOutOfMemory = 14;
constexpr int kMsgUnableToOpen = 64;
constexpr int kMsgErrorOnRead = 68;
constexpr int kMsgOldSosFormat = 121;
constexpr int kMsgAlreadyEntity = 235;
constexpr int kMsgEmptySet = 579;
constexpr int kMsgFixedBinaryMoved = 585;
constexpr int kMsgGeneric = 845;
constexpr int kMsgNoProblemInput = 828;
constexpr int kMsgBlankLine = 834;
constexpr int kMsgProblemName = 96;
constexpr int kProblemNameShown = 64;      // characters of the name message 96 shows

// Kinds of the column entities collected (the set kinds 5 and 6 come from the
// set-start handler).
constexpr int kEntInteger = 1;
constexpr int kEntSemi = 2;
constexpr int kEntBinary = 3;
constexpr int kEntPartial = 4;
constexpr int kEntSetS1 = 5;
constexpr int kEntSemiInteger = 7;

// Column marks kept beside the bounds.
constexpr unsigned kColEntity = 1u;         // the column is a global entity
constexpr unsigned kColPendingBinary = 2u;  // integer from markers, binary unless bounded

// One read: the reader first, so that the context is also the reader.
struct MpsProblemClient {
    zq_MpsFile01 mr01;
    QLVOprob prob;
    MpsReadContext rc;
    MpsLoadTarget tgt;
    MpsMessageMapState msgState;

    // File.
    FILE *fp;
    GzipIO *gz;
    int readError;

    // Sizes from the scanning pass.
    int capRows, capCols, capEntities, capSets;
    int64_t capElems, capMembers;
    int nRows, nCols;
    int inColumns;
    int sense;
    int failed;  // a handler failed after raising its own message
    int namePrinted;  // message 96 has announced the problem name
    std::string prefNames[4];  // preset objective, RHS, bound and range vector names (padded)

    // Rows (1-based): bound type, the two bounds as handed over.
    std::vector<int> rowType;
    std::vector<double> rowLo, rowUp;
    // Columns (1-based).
    std::vector<double> colLb, colUb, obj;
    std::vector<unsigned> colMark;
    std::vector<int64_t> colStart;
    std::vector<int> colLen;
    // Matrix (0-based, file row numbers).
    std::vector<int> elemRow;
    std::vector<double> elemVal;
    // Global entities (1-based): kind, column or set, limit.
    std::vector<int> entKind, entIndex;
    std::vector<double> entLimit;
    // Sets (1-based starts into the members, 0-based members).
    std::vector<int64_t> setStart;
    std::vector<int> setType;
    std::vector<int> memberCol;
    std::vector<double> memberRef;
};

MpsProblemClient *C(void *ctx) { return static_cast<MpsProblemClient *>(ctx); }
bool infinite(double v) { return v >= kInfinite || v <= -kInfinite; }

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
    if (scanning) return 0;  // the target exists only in the read pass
    return mpsread_section_start(&c->rc, section, scanning);
}

// Binary completion at the end of the file: marker integers without bounds of
// their own and integers bounded by [0, 1] become binaries.
void complete_binaries(MpsProblemClient *c) {
    for (int e = 1; e <= c->tgt.nGlobalEntities; ++e) {
        if (c->entKind[e] != kEntInteger) continue;
        const int j = c->entIndex[e];
        const bool pending = (c->colMark[j] & kColPendingBinary) != 0;
        if (!pending && !(c->colLb[j] == 0.0 && c->colUb[j] == 1.0)) continue;
        c->entKind[e] = kEntBinary;
        c->colMark[j] &= ~kColPendingBinary;
        if (c->colLb[j] == c->colUb[j]) {
            const double v = c->colLb[j];
            if (v != 0.0 && v != 1.0) {
                const double nv = v > 0.5 ? 1.0 : 0.0;
                c->colLb[j] = c->colUb[j] = nv;
                zq_Messaging_Raise(c->prob, kModule, 0, 0, kMsgFixedBinaryMoved,
                                   zq_MpsFile01_GetName(&c->mr01, MpsName_Cols, j), nv);
            }
        } else {
            c->colLb[j] = 0.0;
            c->colUb[j] = 1.0;
        }
    }
}

int Section_Post(void *ctx, int section, int scanning) {
    MpsProblemClient *c = C(ctx);
    if (section == MpsSection_NAME && !c->namePrinted && c->mr01.sProbName) {
        c->namePrinted = 1;
        zq_Messaging_Raise(c->prob, kModule, 0, 0, kMsgProblemName, kProblemNameShown, c->mr01.sProbName);
    }
    if (scanning) return 0;
    if (section == MpsSection_COLUMNS) c->inColumns = 0;
    if (section == MpsSection_ENDATA) complete_binaries(c);
    return 0;
}

// Unknown sections are left to the reader, which skips their records.
int Section_HandleUnknown(void *, int, const char *, int *) { return 0; }

int Prob_SetObjSense(void *ctx, int sense) {
    C(ctx)->sense = sense == MpsObjSenseEnum_MAXIMIZE ? -1 : 1;
    return 0;
}

int Prob_SetMaxDimensions(void *ctx, int nRows, int nCols, std::int64_t nElems, int nSets, std::int64_t nSetMembers,
                          std::int64_t, int nMIPEnts, int nMPSNameLength, int, std::int64_t) {
    MpsProblemClient *c = C(ctx);
    auto &mpsnl = c->prob->ca.issv.mpsnamelength;
    const int units = kNameUnit * (mpsnl / kNameUnit);
    mpsnl = nMPSNameLength > units ? nMPSNameLength : units;
    if (mpsnl > kMaxMpsNameLength) mpsnl = kMaxMpsNameLength;
    c->capRows = nRows;
    c->capCols = nCols;
    c->capElems = nElems;
    c->capSets = nSets;
    c->capMembers = nSetMembers;
    c->capEntities = nSets + nMIPEnts;
    try {
        const size_t r = static_cast<size_t>(nRows) + 1, n = static_cast<size_t>(nCols) + 1;
        const size_t e = static_cast<size_t>(c->capEntities) + 1, s = static_cast<size_t>(nSets) + 2;
        c->rowType.assign(r, MpsVectorBoundsTypesEnum_FR);
        c->rowLo.assign(r, 0.0);
        c->rowUp.assign(r, 0.0);
        c->colLb.assign(n, 0.0);
        c->colUb.assign(n, DBL_MAX);
        c->obj.assign(n, 0.0);
        c->colMark.assign(n, 0u);
        c->colStart.assign(n, 0);
        c->colLen.assign(n, 0);
        c->elemRow.resize(static_cast<size_t>(nElems));
        c->elemVal.resize(static_cast<size_t>(nElems));
        c->entKind.assign(e, 0);
        c->entIndex.assign(e, 0);
        c->entLimit.assign(e, 0.0);
        c->setStart.assign(s, 0);
        c->setType.assign(s, 0);
        c->memberCol.resize(static_cast<size_t>(nSetMembers));
        c->memberRef.resize(static_cast<size_t>(nSetMembers));
    } catch (const std::bad_alloc &) {
        return fail_memory(c);
    }
    c->tgt.setStart = c->setStart.data();
    c->tgt.entityKind = c->entKind.data();
    c->tgt.entityIndex = c->entIndex.data();
    c->tgt.nSetMembers = nSetMembers;  // the member limit until the set sections start
    c->rc.prob = &c->tgt;
    return 0;
}

// ---- rows --------------------------------------------------------------------------------
bool row_ok(MpsProblemClient *c, int i) { return i >= 1 && i <= c->nRows; }

int Row_GetBoundType(void *ctx, int i, int *iType) {
    MpsProblemClient *c = C(ctx);
    *iType = row_ok(c, i) ? c->rowType[i] : MpsVectorBoundsTypesEnum_FR;
    return 0;
}

int Row_SetBounds(void *ctx, int defining, int i, int type, double b1, double b2) {
    MpsProblemClient *c = C(ctx);
    if (defining && i == c->nRows + 1 && i <= c->capRows) c->nRows = i;
    if (!row_ok(c, i)) return 1;
    // A range with an infinite side is a one-sided row.
    if (type == MpsVectorBoundsTypesEnum_RG) {
        if (b1 <= -kInfinite) type = MpsVectorBoundsTypesEnum_UP;
        else if (b2 >= kInfinite) type = MpsVectorBoundsTypesEnum_LO;
    }
    c->rowType[i] = type;
    c->rowLo[i] = b1;
    c->rowUp[i] = b2;
    return 0;
}

int Row_SetDelayed(void *, int) { return 0; }
int Row_SetModelCut(void *, int) { return 0; }

int Row_SetIndicator(void *ctx, int, int, int, int) {
    MpsProblemClient *c = C(ctx);
    zq_Messaging_Raise(c->prob, kModule, 0, 0, kMsgGeneric, "Indicator constraints are not read from MPS files yet");
    c->failed = 1;
    return 1;
}

// Both report the row's right-hand side.
int Row_GetLb(void *ctx, int i, double *b) {
    MpsProblemClient *c = C(ctx);
    if (!row_ok(c, i)) return 1;
    const int t = c->rowType[i];
    *b = (t == MpsVectorBoundsTypesEnum_UP || t == MpsVectorBoundsTypesEnum_RG) ? c->rowUp[i] : c->rowLo[i];
    return 0;
}
int Row_GetUb(void *ctx, int i, double *b) { return Row_GetLb(ctx, i, b); }

// ---- columns -----------------------------------------------------------------------------
bool col_ok(MpsProblemClient *c, int j) { return j >= 1 && j <= c->nCols; }

int Col_GetBoundType(void *ctx, int j, int *t) {
    MpsProblemClient *c = C(ctx);
    if (!col_ok(c, j)) return 1;
    const bool lo = c->colLb[j] > -kInfinite, up = c->colUb[j] < kInfinite;
    *t = lo ? (up ? MpsVectorBoundsTypesEnum_RG : MpsVectorBoundsTypesEnum_LO)
            : (up ? MpsVectorBoundsTypesEnum_UP : MpsVectorBoundsTypesEnum_FR);
    return 0;
}

int Col_SetBounds(void *ctx, int defining, int j, int type, double lb, double ub) {
    MpsProblemClient *c = C(ctx);
    if (defining && j == c->nCols + 1 && j <= c->capCols) c->nCols = j;
    if (!col_ok(c, j)) return 1;
    if (defining) c->obj[j] = 0.0;
    else c->colMark[j] &= ~kColPendingBinary;
    double &l = c->colLb[j], &u = c->colUb[j];
    switch (type) {
        case MpsVectorBoundsTypesEnum_FR: l = -DBL_MAX; u = DBL_MAX; break;
        case MpsVectorBoundsTypesEnum_LO: l = lb <= -kInfinite ? -DBL_MAX : lb; u = DBL_MAX; break;
        case MpsVectorBoundsTypesEnum_UP: l = -DBL_MAX; u = ub >= kInfinite ? DBL_MAX : ub; break;
        case MpsVectorBoundsTypesEnum_RG:
            l = lb <= -kInfinite ? -DBL_MAX : lb;
            u = ub >= kInfinite ? DBL_MAX : ub;
            break;
        case MpsVectorBoundsTypesEnum_FX:
            if (infinite(lb)) break;  // an infinite fixing value leaves the bounds alone
            l = u = lb;
            break;
        default: return 1;
    }
    return 0;
}

int Col_GetLb(void *ctx, int j, double *v) {
    MpsProblemClient *c = C(ctx);
    if (!col_ok(c, j)) return 1;
    *v = c->colLb[j];
    return 0;
}
int Col_GetUb(void *ctx, int j, double *v) {
    MpsProblemClient *c = C(ctx);
    if (!col_ok(c, j)) return 1;
    *v = c->colUb[j];
    return 0;
}

int add_entity(MpsProblemClient *c, int kind, int j, double limit) {
    if (c->tgt.nGlobalEntities >= c->capEntities) return 1;
    const int e = ++c->tgt.nGlobalEntities;
    c->entKind[e] = kind;
    c->entIndex[e] = j;
    c->entLimit[e] = limit;
    c->colMark[j] |= kColEntity;
    return 0;
}

int Col_SetDiscreteType(void *ctx, int j, int t, double dTemp) {
    MpsProblemClient *c = C(ctx);
    if (!col_ok(c, j)) return 1;
    if (c->colMark[j] & kColEntity) {
        if (t == MpsColumnTypesEnum_FI || t == MpsColumnTypesEnum_LI || t == MpsColumnTypesEnum_UI ||
            t == MpsColumnTypesEnum_BV)
            return 0;
        zq_Messaging_Raise(c->prob, kModule, 0, 0, kMsgAlreadyEntity, zq_MpsFile01_GetName(&c->mr01, MpsName_Cols, j));
        c->failed = 1;
        return 1;
    }
    double &l = c->colLb[j], &u = c->colUb[j];
    switch (t) {
        case MpsColumnTypesEnum_BV:
            if (c->inColumns) {
                l = 0.0;
                c->colMark[j] |= kColPendingBinary;
                return add_entity(c, kEntInteger, j, 0.0);
            }
            if (l != u) {
                l = 0.0;
                u = 1.0;
            } else if (l != 0.0 && l != 1.0) {
                l = u = l > 0.5 ? 1.0 : 0.0;
                zq_Messaging_Raise(c->prob, kModule, 0, 0, kMsgFixedBinaryMoved,
                                   zq_MpsFile01_GetName(&c->mr01, MpsName_Cols, j), l);
            }
            return add_entity(c, kEntBinary, j, 0.0);
        case MpsColumnTypesEnum_SC:
        case MpsColumnTypesEnum_SI: {
            if (dTemp < kInfinite) u = dTemp;
            double limit = l > 0.0 ? l : 1.0;
            if (t == MpsColumnTypesEnum_SI) limit = std::ceil(limit - c->prob->ca.dssv.miptol);
            return add_entity(c, t == MpsColumnTypesEnum_SC ? kEntSemi : kEntSemiInteger, j, limit);
        }
        case MpsColumnTypesEnum_PI:
            return add_entity(c, kEntPartial, j, std::floor(dTemp + c->prob->ca.dssv.miptol));
        default:
            return add_entity(c, kEntInteger, j, 0.0);
    }
}

int Col_SetObj(void *ctx, int j, double v) {
    MpsProblemClient *c = C(ctx);
    if (!col_ok(c, j)) return 1;
    c->obj[j] += v;
    return 0;
}

int Col_SetCoeffs(void *ctx, int j, int len, const int *rows, const double *values) {
    MpsProblemClient *c = C(ctx);
    if (!col_ok(c, j) || len < 0) return 1;
    int64_t at = c->tgt.nElems;
    // A column handed over again must continue where it ended.
    if (c->colLen[j] > 0 && c->colStart[j] + c->colLen[j] != at) return 1;
    if (c->colLen[j] == 0) c->colStart[j] = at;
    if (at + len > c->capElems) return 1;
    int *r = c->elemRow.data();
    double *v = c->elemVal.data();
    for (int k = 1; k <= len; ++k, ++at) {
        r[at] = rows[k];
        v[at] = values[k];
    }
    c->colLen[j] += len;
    c->tgt.nElems = at;
    return 0;
}

// ---- sets --------------------------------------------------------------------------------
int Set_Init(void *ctx, int s, int type) {
    MpsProblemClient *c = C(ctx);
    if (c->tgt.nSets >= c->capSets || c->tgt.nGlobalEntities >= c->capEntities) return 1;
    mpsread_set_init(&c->rc, s, type);
    c->setType[c->tgt.nSets] = type;
    return 0;
}

int add_member(MpsProblemClient *c, int j, double w) {
    if (!col_ok(c, j) || c->tgt.nSetMembers >= c->capMembers) return 1;
    const int64_t m = c->tgt.nSetMembers++;
    c->memberCol[static_cast<size_t>(m)] = j;
    c->memberRef[static_cast<size_t>(m)] = w;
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
    if (!col_ok(c, j)) return 1;
    double w = 0.0;
    for (int64_t k = c->colStart[j]; k < c->colStart[j] + c->colLen[j]; ++k)
        if (c->elemRow[static_cast<size_t>(k)] == iRefRow) w = c->elemVal[static_cast<size_t>(k)];
    return add_member(c, j, w);
}

int Set_Post(void *ctx, int s) {
    MpsProblemClient *c = C(ctx);
    if (!c->rc.setHasMembers)
        zq_Messaging_Raise(c->prob, kModule, 0, 0, kMsgEmptySet, zq_MpsFile01_GetName(&c->mr01, MpsName_Sets, s), "");
    c->setStart[c->tgt.nSets + 1] = c->tgt.nSetMembers;
    return 0;
}

// ---- content this client does not load yet ------------------------------------------------
int unsupported(void *ctx, const char *what) {
    MpsProblemClient *c = C(ctx);
    char text[128];
    std::snprintf(text, sizeof text, "%s are not read from MPS files yet", what);
    zq_Messaging_Raise(c->prob, kModule, 0, 0, kMsgGeneric, text);
    c->failed = 1;
    return 1;
}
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

// ---- the load --------------------------------------------------------------------------------

// Arrays in the load core's form (0-based), built from the collected data.
struct LoadArrays {
    std::vector<char> rowTypes;
    std::vector<double> rhs, range;
    std::vector<int> rowMap;  // file row -> loaded row (0-based) or kDroppedRow
    std::vector<int64_t> start;
    std::vector<int> len, rowInd;
    std::vector<double> val;
    std::vector<char> entTypes, setTypes;
    std::vector<int> entCols, setCols;
    std::vector<double> limits, setRefs;
    std::vector<int64_t> setStart;
    std::vector<const char *> rowNames;
    int nRows = 0, nEnts = 0, nSets = 0;
};

void build_rows(MpsProblemClient *c, LoadArrays &a) {
    const int iObj = c->mr01.iObj;
    const int n = c->nRows;
    a.rowMap.assign(static_cast<size_t>(n) + 1, kDroppedRow);
    a.rowTypes.reserve(static_cast<size_t>(n));
    a.rhs.reserve(static_cast<size_t>(n));
    a.range.reserve(static_cast<size_t>(n));
    a.rowNames.reserve(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) {
        const int t = c->rowType[i];
        if (i == iObj || (t == MpsVectorBoundsTypesEnum_FR && c->rc.keepNRows < 0)) continue;
        const double lo = c->rowLo[i], up = c->rowUp[i];
        char code = 'N';
        double rhs = lo, range = 0.0;
        switch (t) {
            case MpsVectorBoundsTypesEnum_LO: code = 'G'; break;
            case MpsVectorBoundsTypesEnum_UP: code = 'L'; rhs = up; break;
            case MpsVectorBoundsTypesEnum_FX: code = 'E'; break;
            case MpsVectorBoundsTypesEnum_RG: code = 'R'; rhs = up; range = up - lo; break;
            default: break;
        }
        a.rowMap[static_cast<size_t>(i)] = a.nRows++;
        a.rowTypes.push_back(code);
        a.rhs.push_back(rhs);
        a.range.push_back(range);
        a.rowNames.push_back(zq_MpsFile01_GetName(&c->mr01, MpsName_Rows, i));
    }
}

void build_matrix(MpsProblemClient *c, LoadArrays &a) {
    const int n = c->nCols;
    a.start.resize(static_cast<size_t>(n) + 1);
    a.len.resize(static_cast<size_t>(n) + 1);
    a.rowInd.resize(static_cast<size_t>(c->tgt.nElems) + 1);
    a.val.resize(static_cast<size_t>(c->tgt.nElems) + 1);
    const int *map = a.rowMap.data();
    const int *er = c->elemRow.data();
    const double *ev = c->elemVal.data();
    int64_t pos = 0;
    for (int j = 1; j <= n; ++j) {
        a.start[static_cast<size_t>(j - 1)] = pos;
        const int64_t b = c->colStart[j], e = b + c->colLen[j];
        for (int64_t k = b; k < e; ++k) {
            const int r = map[er[k]];
            if (r == kDroppedRow) continue;
            a.rowInd[static_cast<size_t>(pos)] = r;
            a.val[static_cast<size_t>(pos)] = ev[k];
            ++pos;
        }
        a.len[static_cast<size_t>(j - 1)] = static_cast<int>(pos - a.start[static_cast<size_t>(j - 1)]);
    }
    a.start[static_cast<size_t>(n)] = pos;
}

void build_globals(MpsProblemClient *c, LoadArrays &a) {
    for (int e = 1; e <= c->tgt.nGlobalEntities; ++e) {
        const int k = c->entKind[e];
        if (k >= kEntSetS1 && k <= kEntSetS1 + 1) continue;
        char t = 'I';
        switch (k) {
            case kEntSemi: t = 'S'; break;
            case kEntBinary: t = 'B'; break;
            case kEntPartial: t = 'P'; break;
            case kEntSemiInteger: t = 'R'; break;
            default: break;
        }
        a.entTypes.push_back(t);
        a.entCols.push_back(c->entIndex[e] - 1);
        a.limits.push_back(c->entLimit[e]);
        ++a.nEnts;
    }
    a.nSets = c->tgt.nSets;
    for (int s = 1; s <= a.nSets; ++s) {
        a.setTypes.push_back(c->setType[s] == 1 ? '1' : '2');
        a.setStart.push_back(c->setStart[s]);
    }
    a.setStart.push_back(c->tgt.nSetMembers);
    for (int64_t m = 0; m < c->tgt.nSetMembers; ++m) {
        a.setCols.push_back(c->memberCol[static_cast<size_t>(m)] - 1);
        a.setRefs.push_back(c->memberRef[static_cast<size_t>(m)]);
    }
}

int add_names(QLVOprob p, NamesManager *m, int kind, const char *const *texts, int count) {
    if (count <= 0 || !m) return 0;
    const int rc = NamesManager_AddName(m, 0, count - 1, 0, texts);
    if (rc != 0) names_report_error(p, rc, kind);
    return rc;
}

// Loads the collected problem; 0 on success.
int load_collected(MpsProblemClient *c, const char *fileName) {
    QLVOprob p = c->prob;
    LoadArrays a;
    build_rows(c, a);
    build_matrix(c, a);
    build_globals(c, a);
    const double *lb = c->colLb.data() + 1, *ub = c->colUb.data() + 1, *obj = c->obj.data() + 1;
    const char *emptyC = "";
    const int emptyI = 0;
    const double emptyD = 0.0;
    int rc = QLVOloadglobal64_internal(
        p, fileName, c->nCols, a.nRows, a.nRows ? a.rowTypes.data() : emptyC, a.nRows ? a.rhs.data() : &emptyD,
        a.nRows ? a.range.data() : &emptyD, obj, a.start.data(), a.len.data(), a.rowInd.data(), a.val.data(), lb,
        ub, a.nEnts, a.nSets, a.nEnts ? a.entTypes.data() : emptyC, a.nEnts ? a.entCols.data() : &emptyI,
        a.nEnts ? a.limits.data() : &emptyD, a.nSets ? a.setTypes.data() : emptyC, a.setStart.data(),
        a.nSets ? a.setCols.data() : &emptyI, a.nSets ? a.setRefs.data() : &emptyD);
    if (rc != 0 || p->ms.err.errorCode != 0) return 1;
    // Names.
    std::vector<const char *> texts;
    texts.reserve(static_cast<size_t>(c->nCols));
    for (int j = 1; j <= c->nCols; ++j) texts.push_back(zq_MpsFile01_GetName(&c->mr01, MpsName_Cols, j));
    if (add_names(p, p->colNames, kNamesCols, texts.data(), c->nCols) != 0) return 1;
    texts.clear();
    for (int s = 1; s <= a.nSets; ++s) texts.push_back(zq_MpsFile01_GetName(&c->mr01, MpsName_Sets, s));
    if (add_names(p, p->setNames, kNamesSets, texts.data(), a.nSets) != 0) return 1;
    if (add_names(p, p->rowNames, kNamesRows, a.rowNames.data(), a.nRows) != 0) return 1;
    // Name attributes.
    auto &cc = p->ca.ccom;
    const zq_MpsFile01 &r = c->mr01;
    const char *objName = r.iObj > 0 ? zq_MpsFile01_GetName(&c->mr01, MpsName_Rows, r.iObj) : nullptr;
    if (catext_set(&cc.scstnm, objName ? objName : "       ") || catext_set(&cc.srhsnm, r.sRhsName ? r.sRhsName : "RHS1    ") ||
        catext_set(&cc.srngnm, r.sRangeName ? r.sRangeName : "RANGE1  ") ||
        catext_set(&cc.sbndnm, r.sBoundName ? r.sBoundName : "BOUND1  ") ||
        catext_set(&cc.smatnm, r.sProbName ? r.sProbName : "        ")) {
        zq_Messaging_Raise(p, kModule, 0, 0, kMsgOutOfMemory, 0);
        return 1;
    }
    // Objective sense and constant.
    auto &dc = p->ca.dcom;
    dc.objsense = c->sense < 0 ? -std::fabs(dc.objsense) : std::fabs(dc.objsense);
    if (c->mr01.bObjRowRhs) {
        dc.objrhs = -c->mr01.dObjRowRhs;
        dc.dobjfo = dc.objrhs;
    }
    return 0;
}

}  // namespace

void mps_unload_keeping_error(QLVOprob p) {
    const int32_t code = p->ms.err.errorCode, number = p->ms.err.errorNumber;
    char text[sizeof p->ms.msg.lastErrorText];
    std::memcpy(text, p->ms.msg.lastErrorText, sizeof text);
    newprob_unload(p);
    p->ms.err.errorCode = code;
    p->ms.err.errorNumber = number;
    std::memcpy(p->ms.msg.lastErrorText, text, sizeof text);
}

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
    c->sense = 1;
    c->rc.keepNRows = prob->ca.issv.keepnrows;
    c->rc.prob = &c->tgt;
    int units = (prob->ca.issv.mpsnamelength + kNameUnit - 1) / kNameUnit;
    if (units < 1) units = 1;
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
        const int32_t cstyle = prob->ca.issv.cstyle;
        prob->ca.issv.cstyle = 1;  // the arrays below number from 0
        const int rc = zq_MpsFile01_Read(&c->mr01, fileName, c, &kHandlers, nullptr);
        if (rc == 0 && !c->readError && !c->failed) {
            if (c->msgState.messageCount > 0) zq_Messaging_Raise(prob, kModule, 0, 0, kMsgBlankLine);
            result = load_collected(c, fileName);
        }
        prob->ca.issv.cstyle = cstyle;
        if (result != 0) {
            zq_Messaging_Raise(prob, kModule, 0, 0, kMsgNoProblemInput);
            mps_unload_keeping_error(prob);
        }
    }
    if (c->fp) std::fclose(c->fp);
    if (c->gz) GzipIO_Close(c->gz);
    zq_MpsFile01_Free(&c->mr01, 0);
    delete c;
    return result;
}
