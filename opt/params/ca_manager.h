// ca_manager: the parameter manager of a problem's controls and attributes.
// Lookup by name or public id (hash indexes over the constant name and id
// tables), the access core every typed read and write passes through (block
// location, set-by-user flags, change receivers, bit-member redirect, width
// conversion), the typed get/set family, text conversions and the control
// parser, bit-field printouts and enumeration, lists and checks, the defaults
// of a new problem, resets, and the copy of parameters between problems.
// Entry points: zq_CaManager_Init/_Free (library start-up and release), the
// functions below. Callers: the exported entry wrappers, the problem object
// (creation, copy, destruction), the console, solver modules.
// Owns: the process-wide name and id indexes and the filled descriptor table;
// per problem nothing beyond the CaProblem record its owner embeds.
#pragma once
#include <cstdint>
#include <cstdio>

#include "params/ca_tables.h"

struct CaProblem;
struct ParamsManager;

// Change receiver: called around every access of a parameter (see ProbAccess).
typedef int (*CaBroadcastFn)(CaProblem *prob, const ParamDescriptor *param, int set, int apiMode, void *storage,
                             int defaultMode, CaProblem *source, void *value, uint64_t valueSize,
                             uint64_t *sizeOut, int *skipCopy, int64_t bufferLength);

struct CaBroadcastReceiver {
    CaBroadcastFn callback;
    int32_t depth;
};

// Receivers by group, in their order of call.
enum CaReceiverGroup {
    kRecvAll,
    kRecvAttributes,
    kRecvIntAttributes,
    kRecvDblAttributes,
    kRecvStrAttributes,
    kRecvControls,
    kRecvIntControls,
    kRecvDblControls,
    kRecvStrControls,
    kRecvGroupCount
};

// The parameter state of one problem: set-by-user flags and change receivers.
struct CaProbState {
    int32_t setByUser[kParamCount];
    CaBroadcastReceiver groups[kRecvGroupCount];
    CaBroadcastReceiver perParam[kParamCount];
    CaBroadcastReceiver perBlock[kParamBlockCount];
};

// The parameters of one problem: the 17 blocks, the parameter state, the last
// error record and the settings manager. The problem object embeds one.
struct CaProblem {
    ParamBlock_issv issv;
    ParamBlock_icom icom;
    ParamBlock_dssv dssv;
    ParamBlock_dcom dcom;
    ParamBlock_hssvcm hssvcm;
    ParamBlock_ccom ccom;
    ParamBlock_dbar dbar;
    ParamBlock_ibar ibar;
    AutoBitFieldBlocks autobitfields;  // blocks 8 to 11
    ParamBlock_icom_status icom_status;
    ParamBlock_bar_issv bar_issv;
    ParamBlock_bar_dssv bar_dssv;
    ParamBlock_time_com time_com;
    ParamBlock_test_issv test_issv;
    CaProbState castate;
    int32_t lastErrorCode;      // 32 after an error message, else 0
    int32_t lastMessageNumber;  // number of the last error message raised
    ParamsManager *paramsManager;  // module parameter tables, null until registered
    void *owner;  // the problem object embedding this record (set by the core); null for a bare record
};

// Type codes of the kind and type check.
enum CaCheckType { kCheckNone = -1, kCheckInt = 0, kCheckDouble = 1, kCheckString = 2, kCheckInt64 = 3 };

constexpr int kCaNameLimit = 2056;  // names of this length or more are never found
constexpr int kCaRevision = 34941;  // source revision: default of icom_revision

int zq_GetRevision();

// ---- life cycle (process and problem)
int zq_CaManager_Init();
void zq_CaManager_Free();
int zq_CaManager_InitParamTable();
int zq_CaManager_AutoBitField_AddMember(int blockId, int member, int valueClass, int control);
int zq_CaManager_BuildIndexes();
int zq_CaManager_ClearProbState(CaProblem *prob);
void zq_CaManager_FreeProbTexts(CaProblem *prob);
int zq_CaManager_CheckAccessAllowed(CaProblem *prob, int index, const char *routine);

// ---- lookup
int zq_CaManager_FindParam(CaProblem *prob, const char *name, int publicId, int *hint, int *rowOut,
                           const char *routine);
int QLVOgetparamid_internal(CaProblem *prob, const char *name);
int QLVOgetparamflags_internal(CaProblem *prob, const char *name, int id, int *flags);
int zq_CaManager_GetParamInfo_ByHeaderId(CaProblem *prob, int id, const char **name, int *type, int controlsOnly,
                                         int attributesOnly);
int zq_CaManager_GetParamInfo_ByCaName(CaProblem *prob, const char *name, int *id, int *type, int controlsOnly,
                                       int attributesOnly);
int QLVOgetcontrolinfo(CaProblem *prob, const char *name, int *id, int *type);
int QLVOgetattribinfo(CaProblem *prob, const char *name, int *id, int *type);
int QLVOgetcontrolinfo2(CaProblem *prob, int id, int *type);
int QLVOgetcontrolinfo3(CaProblem *prob, int id, const char **name);
int QLVOgetattribinfo2(CaProblem *prob, int id, int *type);
int QLVOgetattribinfo3(CaProblem *prob, int id, const char **name);

// ---- access core
void *zq_CaManager_BlockOf(CaProblem *prob, int blockId);
int zq_CaManager_LocateParam(CaProblem *prob, int index, void **storage, int32_t **flag, const char *routine);
const char *zq_CaManager_TypeName(int flags);
int zq_CaManager_CheckKindAndType(CaProblem *prob, int attributeRoutine, int wantedType, int flags,
                                  const char *name, int publicId, const char *routine);
int zq_CaManager_Access(CaProblem *prob, int index, void *value, uint64_t valueSize, int64_t bufferLength,
                        uint64_t *sizeOut, int apiMode, int noBroadcast, int defaultMode, CaProblem *source,
                        const int32_t *sourceFlag, int set, int noBitRedirect, const char *routine);
int zq_CaManager_ProbAccess(CaProblem *prob, int index, int apiMode, int noBroadcast, int defaultMode,
                            CaProblem *source, const int32_t *sourceFlag, const void *value, uint64_t valueSize,
                            int noBitRedirect);
int zq_CaManager_ProbGetCaBroadcastReceiver(CaProblem *prob, const char *name, CaBroadcastReceiver **receiver);
int zq_CaManager_ProbLocateParam(CaProblem *prob, int index, void **storage, int32_t **flag, const char *routine);

// ---- typed family (by name: the "2" forms; by id: the _internal forms)
int QLVOgetintattrib2(CaProblem *prob, const char *name, int *value);
int QLVOgetintcontrol2(CaProblem *prob, const char *name, int *value);
int QLVOgetint64attrib2(CaProblem *prob, const char *name, int64_t *value);
int QLVOgetint64control2(CaProblem *prob, const char *name, int64_t *value);
int QLVOgetdblattrib2(CaProblem *prob, const char *name, double *value);
int QLVOgetdblcontrol2(CaProblem *prob, const char *name, double *value);
int QLVOgetstrattrib2(CaProblem *prob, const char *name, char *value);
int QLVOgetstrcontrol2(CaProblem *prob, const char *name, char *value);
int QLVOsetintattrib2(CaProblem *prob, const char *name, int value);
int QLVOsetintcontrol2(CaProblem *prob, const char *name, int value);
int QLVOsetint64attrib2(CaProblem *prob, const char *name, int64_t value);
int QLVOsetint64control2(CaProblem *prob, const char *name, int64_t value);
int QLVOsetdblattrib2(CaProblem *prob, const char *name, double value);
int QLVOsetdblcontrol2(CaProblem *prob, const char *name, double value);
int QLVOsetstrattrib2(CaProblem *prob, const char *name, const char *value);
int QLVOsetstrcontrol2(CaProblem *prob, const char *name, const char *value);
int QLVOgetintattrib_internal(CaProblem *prob, int id, int *value);
int QLVOgetintcontrol_internal(CaProblem *prob, int id, int *value);
int QLVOgetint64attrib(CaProblem *prob, int id, int64_t *value);
int QLVOgetint64control(CaProblem *prob, int id, int64_t *value);
int QLVOgetdblattrib_internal(CaProblem *prob, int id, double *value);
int QLVOgetdblcontrol_internal(CaProblem *prob, int id, double *value);
int QLVOgetstrattrib_internal(CaProblem *prob, int id, char *value);
int QLVOgetstrcontrol_internal(CaProblem *prob, int id, char *value);
int QLVOgetstrnattrib_(CaProblem *prob, int id, char *value, int length, int *needed);
int QLVOgetstrncontrol_(CaProblem *prob, int id, char *value, int length, int *needed);
int QLVOsetintattrib_internal(CaProblem *prob, int id, int value);
int QLVOsetintcontrol_internal(CaProblem *prob, int id, int value);
int QLVOsetint64attrib(CaProblem *prob, int id, int64_t value);
int QLVOsetint64control(CaProblem *prob, int id, int64_t value);
int QLVOsetdblattrib_internal(CaProblem *prob, int id, double value);
int QLVOsetdblcontrol_internal(CaProblem *prob, int id, double value);
int QLVOsetstrattrib(CaProblem *prob, int id, const char *value);
int QLVOsetstrcontrol_internal(CaProblem *prob, int id, const char *value);
// pass-throughs of the exported 64-bit and strn wrappers
int QLVOgetintattrib64_internal(CaProblem *prob, int id, int64_t *value);
int QLVOgetintcontrol64_internal(CaProblem *prob, int id, int64_t *value);
int QLVOsetintattrib64_internal(CaProblem *prob, int id, int64_t value);
int QLVOsetintcontrol64_internal(CaProblem *prob, int id, int64_t value);
int QLVOgetstrnattrib_internal(CaProblem *prob, int id, char *value, int length, int *needed);
int QLVOgetstrncontrol_internal(CaProblem *prob, int id, char *value, int length, int *needed);
// value-returning forms (0 on failure)
int zq_CaManager_IntAttrib(CaProblem *prob, int id);
double zq_CaManager_DblAttrib(CaProblem *prob, int id);
int zq_CaManager_IntControl(CaProblem *prob, int id);
double zq_CaManager_DblControl(CaProblem *prob, int id);

// ---- control queries
int QLVOgetcontroldomain2(CaProblem *prob, const char *name, const char **domain);
int QLVOgetcontroldomain(CaProblem *prob, int id, const char **domain);
int QLVOsetdefaultcontrol2(CaProblem *prob, const char *name);
int QLVOsetdefaultcontrol_internal(CaProblem *prob, int id);
int QLVOcontrolsetbyuser2(CaProblem *prob, const char *name, int *set);
int QLVOcontrolsetbyuser(CaProblem *prob, int id, int *set);
int QLVOgetchangedcontrols_internal(CaProblem *prob, int capacity, int *ids, int *count);

// ---- text conversions and the control parser
int QLVOparsecontrols(CaProblem *prob, const char *text);
int zq_CaManager_IsControlName(const char *name, int *isControl);
int zq_CaManager_SetParamFromText(CaProblem *prob, const char *name, const char *value, int controlsOnly);
int zq_CaManager_SetControlFromText(CaProblem *prob, const char *name, const char *value);
int zq_CaManager_ParamValueToText(CaProblem *prob, const char *name, char *buffer);
int zq_CaManager_BitMemberDefault(int index, int32_t *value, int64_t *size);

// ---- bit-field controls
int zq_CaManager_BlockIdFromName(const char *name, int *blockId);
int zq_CaManager_AutoBitField_ControlOfBlock(int blockId, int *index);
int zq_CaManager_AutoBitField_PrintState(CaProblem *prob, const char *blockName);

struct BitControlNode {
    const char *name;
    int32_t defaultValue;
    int32_t status;
    int32_t value;
    int32_t orderPosition;  // -1: not in the order list
    BitControlNode *next;
    BitControlNode *previous;
    int32_t bitNumber;
};
struct BitControlEnumOptions {
    const char *blockName;
    const char *include;
    const char *exclude;
    const char *order;
    const char *fixTo0;
    const char *fixTo1;
    int32_t reverse;
    int32_t toggle;
    int32_t maxChanged;
};
constexpr int kBitControlMaxNodes = 32;
int zq_CaManager_BitControlList(const BitControlEnumOptions *options, BitControlNode nodes[kBitControlMaxNodes],
                                int *freeCount, BitControlNode **freeRows, int *fixedCount,
                                BitControlNode **fixedRows);
// Writes the lines of combination `index` (from 1) to `out`.
int zq_CaManager_enum_bitcontrols(CaProblem *prob, int index, const BitControlEnumOptions *options, FILE *out);

// ---- lists and checks
// Exported directly (no problem argument, no entry wrapper).
extern "C" {
int QLVOgetcalist(int **ids, const char ***names, int **flags);
int QLVOgetcalist_c(int **ids, const char ***names, int **flags);
int QLVOgetcalist_o(int **ids, const char ***names, int **flags);
int QLVOgetcalist_d(int **ids, const char ***names, int **flags);
int QLVOgetcalist_n(int **ids, const char ***names, int **flags);
int QLVOgetcaexceptionslist(const char ***names);
}
int QLVOcheckintattrib_internal(CaProblem *prob, int id, int expected);
int QLVOcheckintattrib64_internal(CaProblem *prob, int id, int64_t expected);
int QLVOcheckdblattrib_internal(CaProblem *prob, int id, double expected, double tolerance);
int zq_CaManager_TestIntervalDomain(CaProblem *prob, const char *domain, double x, int *inside, int *atMinusInf,
                                    int *atPlusInf, double *distance);
int zq_CaManager_ParseInfinityWord(const char *text, int *sign);
void zq_CaManager_WarnOldParamNumber(CaProblem *prob, int number, const char *routine);
void zq_CaManager_PrintNoDebug(const char *text);

// ---- defaults, resets, copy
int zq_CaManager_DefaultValueToBuffer(uint32_t index, void *buffer, uint64_t *size);
int zq_CaManager_BitMemberDefaultToBuffer(int index, void *buffer, uint64_t *size);
int zq_CaManager_ProbSetAllDefaults(CaProblem *prob);
int zq_CaManager_ProbResetParam(CaProblem *prob, int index, int apiMode, int noBroadcast);
int zq_CaManager_ResetParam(CaProblem *prob, int index, int apiMode, int noBroadcast);
int zq_CaManager_ProbResetAll(CaProblem *prob, int controls, int noBroadcast);
void *zq_CaManager_ValuePointer(int index, void *value);
int zq_CaManager_ProbCopy(CaProblem *dest, CaProblem *source, int controls);
int QLVOsetdefaults_internal(CaProblem *prob);
int QLVOcopycontrols_internal(CaProblem *dest, CaProblem *source);

// ---- interface table: fills slots 59 to 115 of the 216-slot table
int zq_CaManager_FillInterfaces01(void **table);
