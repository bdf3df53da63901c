// mpsread_callbacks: the callback record through which the MPS reader
// (mpsread_reader.h) hands every item of a file to its user, and the codes that
// travel with the items (section ids, bound types, column types, objective
// senses, basis codes, message kinds).
//
// The reader stores nothing of what it reads: rows, columns, coefficients,
// bounds, sets and its own messages all go through the 37 slots below, each
// called with the user's opaque context first. The reader copies the record at
// the start of a read; every slot must be filled (a slot with nothing to do
// returns 0). A non-zero result of an item slot ends the read with message 63
// "Failure in user callback : %s"; a non-zero result of Msg_Report asks the
// reader to stop. Rows and columns are numbered from 1 in the order in which
// the file defines them. Slots that take a pass flag receive 1 in the scanning
// pass and 0 in the read pass.
// Users: the problem-building client and the solution checker's reader; the
// tests' collecting client. Owns nothing.
#pragma once
#include <cstdint>

// Section ids handed to Section_Init / Section_Post (22: the whole pass).
enum MpsSectionEnum {
    MpsSection_NAME = 0,
    MpsSection_OBJSENSE = 1,
    MpsSection_OBJNAME = 2,
    MpsSection_ROWS = 3,
    MpsSection_DELAYEDROWS = 4,
    MpsSection_LAZYCONS = 5,
    MpsSection_MODELCUTS = 6,
    MpsSection_USERCUTS = 7,
    MpsSection_COLUMNS = 8,
    MpsSection_SETS = 9,
    MpsSection_SOS = 10,
    MpsSection_QUADOBJ = 11,
    MpsSection_QCMATRIX = 12,
    MpsSection_CSECTION = 13,
    MpsSection_RHS = 14,
    MpsSection_RANGES = 15,
    MpsSection_BOUNDS = 16,
    MpsSection_INDICATORS = 17,
    MpsSection_BASIS = 18,
    MpsSection_SOLUTION = 19,
    MpsSection_SLPDATA = 20,
    MpsSection_ENDATA = 21,
    MpsSection_OTHER = 22,
    MpsSection_COUNT = 23
};

// Bound types of rows and columns.
enum MpsVectorBoundsTypesEnum {
    MpsVectorBoundsTypesEnum_FR = 0,  // no finite bound
    MpsVectorBoundsTypesEnum_LO = 1,  // finite lower bound only
    MpsVectorBoundsTypesEnum_UP = 2,  // finite upper bound only
    MpsVectorBoundsTypesEnum_RG = 3,  // finite lower and upper bounds
    MpsVectorBoundsTypesEnum_FX = 4   // equal finite bounds
};

// Column types handed to Col_SetDiscreteType (0 to 5 are never handed over).
enum MpsColumnTypesEnum {
    MpsColumnTypesEnum_FI = 6,
    MpsColumnTypesEnum_LI = 7,
    MpsColumnTypesEnum_UI = 8,
    MpsColumnTypesEnum_BV = 9,
    MpsColumnTypesEnum_SC = 10,
    MpsColumnTypesEnum_SI = 11,
    MpsColumnTypesEnum_PI = 12
};

// Objective senses handed to Prob_SetObjSense.
enum MpsObjSenseEnum { MpsObjSenseEnum_MAXIMIZE = 0, MpsObjSenseEnum_MINIMIZE = 1 };

// Message kinds handed to Msg_Report.
enum MpsMessageKindEnum {
    MpsMsgKind_Info = 0,
    MpsMsgKind_Warning = 1,
    MpsMsgKind_Error = 2,
    MpsMsgKind_CallbackFailure = 3,
    MpsMsgKind_CommentEcho = 4
};

// Basis codes handed to Bas_SetBasisStatus.
enum MpsBasisCodeEnum { MpsBasis_XL = 0, MpsBasis_XU = 1, MpsBasis_LL = 2, MpsBasis_UL = 3, MpsBasis_SB = 5 };

// The 37 slots, in this fixed order. Every slot returns 0 on success.
struct MpsReaderCallbacks {
    // 0: opens the file; mode "rz" (input may be gzip-compressed) or "rb".
    int (*File_Open)(void *ctx, void **handle, const char *fileName, const char *mode);
    // 1: fills up to size bytes; returns the count placed, fewer only at the end, 0 when nothing is left.
    int (*File_Read)(void *ctx, void *handle, char *buffer, int size);
    // 2: closes and empties the handle; must accept an empty handle (called twice is fine).
    int (*File_Close)(void *ctx, void **handle);
    // 3, 4: section brackets; id 22 brackets the whole pass.
    int (*Section_Init)(void *ctx, int section, int scanning);
    int (*Section_Post)(void *ctx, int section, int scanning);
    // 5: a header that names no known section; set *handled to 1 after consuming its records.
    int (*Section_HandleUnknown)(void *ctx, int scanning, const char *line, int *handled);
    // 6: MpsObjSenseEnum (both passes).
    int (*Prob_SetObjSense)(void *ctx, int sense);
    // 7: once between the passes: upper limits of what the read pass hands over.
    int (*Prob_SetMaxDimensions)(void *ctx, int nRows, int nCols, std::int64_t nElems, int nSets,
                                 std::int64_t nSetMembers, std::int64_t nQtr, int nMIPEnts, int nMPSNameLength,
                                 int nQconstraints, std::int64_t nQCtotalterms);
    // 8-14: rows.
    int (*Row_GetBoundType)(void *ctx, int i, int *iType);
    int (*Row_SetBounds)(void *ctx, int defining, int i, int type, double b1, double b2);
    int (*Row_SetDelayed)(void *ctx, int i);
    int (*Row_SetModelCut)(void *ctx, int i);
    int (*Row_SetIndicator)(void *ctx, int i, int iRowIndicatorType, int j, int comp);
    int (*Row_GetLb)(void *ctx, int i, double *b);
    int (*Row_GetUb)(void *ctx, int i, double *b);
    // 15-21: columns. Col_SetCoeffs: rows[1..len], values[1..len] (position 0 unused).
    int (*Col_GetBoundType)(void *ctx, int j, int *iColumnBoundsType);
    int (*Col_SetBounds)(void *ctx, int defining, int j, int type, double lb, double ub);
    int (*Col_GetLb)(void *ctx, int j, double *lb);
    int (*Col_GetUb)(void *ctx, int j, double *ub);
    int (*Col_SetDiscreteType)(void *ctx, int j, int eColumnType, double dTemp);
    int (*Col_SetObj)(void *ctx, int j, double dTemp);
    int (*Col_SetCoeffs)(void *ctx, int j, int len, const int *rows, const double *values);
    // 22-26: special ordered sets.
    int (*Set_Init)(void *ctx, int s, int iSetType);
    int (*Set_AddCols)(void *ctx, int s, int j, double dTemp);
    int (*Set_AddRefRow)(void *ctx, int s, int iRefRow);
    int (*Set_AddRefRowColumn)(void *ctx, int s, int iRefRow, int j);
    int (*Set_Post)(void *ctx, int s);
    // 27, 28: quadratic terms (j1 <= j2, values as in the file).
    int (*QObj_AddCoeffs)(void *ctx, int j1, int j2, double dTemp);
    int (*QConstraint_AddCoeffs)(void *ctx, int row, int j1, int j2, double dTemp);
    // 29: every message of the reader; non-zero asks the reader to stop.
    int (*Msg_Report)(void *ctx, const char *fileName, int line, const char *module, int location, int kind,
                      int repeats, const char *text);
    // 30-33: basis and solution files.
    int (*Bas_SetBasisStatus)(void *ctx, int code, const char *name1, const char *name2, double v1, double v2);
    int (*Sol_AddNewSolution)(void *ctx, const char *rest);
    int (*Sol_SetSolutionValue)(void *ctx, const char *name, double value);
    int (*Sol_PostSolution)(void *ctx);
    // 34: out 1 when the row has quadratic terms.
    int (*Row_IsQuadratic)(void *ctx, int i, int *bQCQP);
    // 35, 36: nonlinear data.
    int (*SLP_Formula)(void *ctx, int jCol, int iRow, const char *text);
    int (*SLP_HandleSLPData)(void *ctx, const char *code, const char *setName, int jCol, int iRow,
                             const char *text);
};

// Number of slots of MpsReaderCallbacks.
constexpr int kMpsReaderCallbackSlots = 37;
static_assert(sizeof(MpsReaderCallbacks) == kMpsReaderCallbackSlots * sizeof(void (*)()),
              "MpsReaderCallbacks holds exactly its slots");
