// inimgr: the settings manager of a problem's module parameter tables. Each
// solver module describes its tuning settings in a ParamTable (a named value
// record plus one entry per setting: name, type, default, offset, size,
// locked) and keeps reading its current values straight from the record.
// The manager registers the 34 tables at problem creation, finds a table by
// name, gets and sets one setting, resets all to their defaults, lists tables
// and settings, and is shared by reference between problems.
// Entry points: ParamsManager_*; callers: problem creation, copy and
// destruction, problem loading, the console's ini_* commands, the modules.
// Owns: the manager, its index, its share lock, and every registered table.
#pragma once
#include <cstdint>

struct CaProblem;

struct ParamTableEntry {
    const char *name;
    int32_t type;  // 1 integer, 2 double, 3 text
    union {
        int32_t i;
        double d;
        const char *s;
    } defaultValue;
    int32_t offset;
    int32_t size;  // 4, 8, or the text buffer size with its NUL
    int32_t locked;
};

struct ParamTable {
    const char *name;
    void *values;
    int64_t valuesSize;
    int32_t entryCount;
    ParamTableEntry *entries;
};

struct ParamTypedValue {
    int32_t type;  // 0 none, 1 integer, 2 double, 3 text
    union {
        int32_t i;
        double d;
        const char *s;
    } value;
};

struct ParamsManager;

// Result codes.
constexpr int kParamsOk = 0;
constexpr int kParamsNoMemory = -1;
constexpr int kParamsBadArgument = -3;
constexpr int kParamsNotFound = -10;
constexpr int kParamsInternal = -1000;

int ParamsManager_RegisterAll(CaProblem *prob);
int ParamsManager_RegisterTable(CaProblem *prob, ParamTable *table);
int ParamsManager_GetTableValues(CaProblem *prob, const char *tableName, void **values);
int ParamsManager_FindEntry(CaProblem *prob, const char *tableName, const char *settingName, ParamTable **table,
                            int *entry);
int ParamsManager_GetParam(CaProblem *prob, const char *tableName, const char *settingName, ParamTypedValue *out);
int ParamsManager_SetParam(CaProblem *prob, const char *tableName, const char *settingName, ParamTypedValue value);
int ParamsManager_ValueToText(CaProblem *prob, ParamTypedValue *value);
int ParamsManager_ResetDefaults(CaProblem *prob);
void ParamsManager_Release(CaProblem *prob);
int ParamsManager_Share(CaProblem *prob, ParamsManager *other);
int ParamsManager_List(CaProblem *prob, const char *pattern);
int ParamsManager_ShareCount(const ParamsManager *manager);
int ParamsManager_HasLock(const ParamsManager *manager);

// Builds a table block (header, value record, entries) from its description
// and fills the defaults; null when memory is short. Used by the modules'
// registration routines.
struct ParamTableSpec {
    const char *name;
    int32_t type;
    double number;      // integer or double default
    const char *text;   // text default
    int32_t textSize;   // buffer size of a text entry
    int32_t locked;
    double (*fromProblem)(CaProblem *prob);  // default taken from the problem, or null
};
ParamTable *ParamsManager_BuildTable(CaProblem *prob, const char *tableName, const ParamTableSpec *specs, int count);
