// inimgr: the settings manager of the module parameter tables (see inimgr.h).
// Reports are information message 845 on the problem.
#include "params/inimgr.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "params/ca_manager.h"
#include "params/ca_messages.h"
#include "util/format.h"

namespace {
constexpr int kReportBuffer = 512;      // report texts are cut to 511 characters
constexpr int kValueText = 64;          // room of a number formatted as text
constexpr uint32_t kFlagShared = 0x01;  // the lock exists

struct TableIndex {
    std::vector<ParamTable *> order;                   // registration order
    std::unordered_multimap<int32_t, ParamTable *> byHash;
};
}  // namespace

struct ParamsManager {
    uint32_t flags;
    TableIndex *index;
    int32_t shareCount;
    std::mutex *lock;  // guards shareCount once the manager is shared
};

namespace {
int32_t hash_name(const char *s) {
    // four bytes at a time, as the toolkit's string hash
    uint32_t h = 0;
    size_t n = std::strlen(s), i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t w;
        std::memcpy(&w, s + i, 4);
        h = (h ^ w) * 0x01000193u + (h >> 7);
    }
    for (; i < n; ++i) h = (h ^ static_cast<unsigned char>(s[i])) * 0x01000193u;
    return static_cast<int32_t>(h);
}

bool equal_nocase(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

void report(CaProblem *prob, const char *format, ...) {
    char text[kReportBuffer];
    va_list ap;
    va_start(ap, format);
    zq_utils4c_vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    ca_raise(prob, MSG_DISPLAYCSTRING, text);
}

int share_count(ParamsManager *m) {
    if (m->lock) {
        std::lock_guard<std::mutex> g(*m->lock);
        return m->shareCount;
    }
    return m->shareCount;
}

void free_manager(ParamsManager *m) {
    if (m->index) {
        for (ParamTable *t : m->index->order) std::free(t);
        delete m->index;
    }
    delete m->lock;
    delete m;
}

ParamTable *find_table(ParamsManager *m, const char *name, bool exact) {
    auto range = m->index->byHash.equal_range(hash_name(name));
    ParamTable *best = nullptr;
    // the first registered among those stored under the hash
    for (ParamTable *t : m->index->order) {
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == t && (exact ? std::strcmp(t->name, name) == 0 : equal_nocase(t->name, name))) {
                best = t;
                break;
            }
        if (best) break;
    }
    return best;
}
}  // namespace

int ParamsManager_ShareCount(const ParamsManager *m) { return m ? m->shareCount : 0; }
int ParamsManager_HasLock(const ParamsManager *m) { return m && m->lock ? 1 : 0; }

ParamTable *ParamsManager_BuildTable(CaProblem *prob, const char *tableName, const ParamTableSpec *specs, int count) {
    int64_t off = 0;
    std::vector<int32_t> offsets(count), sizes(count);
    for (int i = 0; i < count; ++i) {
        int32_t size = specs[i].type == 1 ? 4 : specs[i].type == 2 ? 8 : specs[i].textSize;
        int32_t al = specs[i].type == 2 ? 8 : specs[i].type == 1 ? 4 : 1;
        off = (off + al - 1) / al * al;
        offsets[i] = static_cast<int32_t>(off);
        sizes[i] = size;
        off += size;
    }
    const int64_t valuesSize = (off + 7) / 8 * 8;
    const size_t head = (sizeof(ParamTable) + 7) / 8 * 8;
    char *block = static_cast<char *>(std::calloc(1, head + valuesSize + sizeof(ParamTableEntry) * count));
    if (block == nullptr) return nullptr;
    ParamTable *t = reinterpret_cast<ParamTable *>(block);
    t->name = tableName;
    t->values = block + head;
    t->valuesSize = valuesSize;
    t->entryCount = count;
    t->entries = reinterpret_cast<ParamTableEntry *>(block + head + valuesSize);
    for (int i = 0; i < count; ++i) {
        ParamTableEntry &e = t->entries[i];
        const ParamTableSpec &s = specs[i];
        e.name = s.name;
        e.type = s.type;
        e.offset = offsets[i];
        e.size = sizes[i];
        e.locked = s.locked;
        double number = s.fromProblem && prob ? s.fromProblem(prob) : s.number;
        if (s.type == 1)
            e.defaultValue.i = static_cast<int32_t>(number);
        else if (s.type == 2)
            e.defaultValue.d = number;
        else
            e.defaultValue.s = s.text ? s.text : "";
        char *p = static_cast<char *>(t->values) + e.offset;
        if (e.type == 1)
            std::memcpy(p, &e.defaultValue.i, 4);
        else if (e.type == 2)
            std::memcpy(p, &e.defaultValue.d, 8);
        else
            std::strncpy(p, e.defaultValue.s, static_cast<size_t>(e.size) - 1);
    }
    return t;
}

int ParamsManager_RegisterTable(CaProblem *prob, ParamTable *t) {
    if (t == nullptr || t->name == nullptr || t->values == nullptr || t->entries == nullptr || t->entryCount == 0)
        return kParamsBadArgument;
    ParamsManager *m = prob->paramsManager;
    if (m == nullptr) {
        m = new (std::nothrow) ParamsManager{0, nullptr, 1, nullptr};
        if (m == nullptr || (m->index = new (std::nothrow) TableIndex) == nullptr) {
            delete m;
            if (prob->lastErrorCode == 0) ca_raise(prob, MSG_INSUFFICIENTMEMORY, 0);
            return kParamsNoMemory;
        }
        prob->paramsManager = m;
    }
    for (ParamTable *x : m->index->order)
        if (std::strcmp(x->name, t->name) == 0) return kParamsBadArgument;
    try {
        m->index->order.push_back(t);
        m->index->byHash.emplace(hash_name(t->name), t);
    } catch (...) {
        if (prob->lastErrorCode == 0) ca_raise(prob, MSG_INSUFFICIENTMEMORY, 0);
        return kParamsNoMemory;
    }
    return kParamsOk;
}

int ParamsManager_GetTableValues(CaProblem *prob, const char *tableName, void **values) {
    ParamsManager *m = prob->paramsManager;
    if (m == nullptr) return kParamsNotFound;
    ParamTable *t = find_table(m, tableName, true);
    if (t == nullptr) return kParamsNotFound;
    *values = t->values;
    return kParamsOk;
}

int ParamsManager_FindEntry(CaProblem *prob, const char *tableName, const char *settingName, ParamTable **table,
                            int *entry) {
    ParamsManager *m = prob->paramsManager;
    if (m == nullptr) {
        report(prob, "There are no parameters available.");
        return kParamsNotFound;
    }
    ParamTable *t = find_table(m, tableName, false);
    if (t == nullptr) {
        report(prob, "No parameter table named '%s'.", tableName);
        return kParamsNotFound;
    }
    for (int i = 0; i < t->entryCount; ++i)
        if (equal_nocase(t->entries[i].name, settingName)) {
            *table = t;
            *entry = i;
            return kParamsOk;
        }
    report(prob, "No parameter named '%s' in table '%s'.", settingName, tableName);
    return kParamsNotFound;
}

int ParamsManager_GetParam(CaProblem *prob, const char *tableName, const char *settingName, ParamTypedValue *out) {
    out->type = 0;
    ParamTable *t;
    int i;
    int rc = ParamsManager_FindEntry(prob, tableName, settingName, &t, &i);
    if (rc != 0) return rc;
    const ParamTableEntry &e = t->entries[i];
    const char *p = static_cast<const char *>(t->values) + e.offset;
    if (e.type == 1) {
        std::memcpy(&out->value.i, p, 4);
    } else if (e.type == 2) {
        std::memcpy(&out->value.d, p, 8);
    } else if (e.type == 3) {
        char *copy = strdup(p);
        if (copy == nullptr) {
            ca_raise(prob, MSG_INSUFFICIENTMEMORY, 0);
            return kParamsNoMemory;
        }
        out->value.s = copy;
    }
    out->type = e.type;
    return kParamsOk;
}

int ParamsManager_SetParam(CaProblem *prob, const char *tableName, const char *settingName, ParamTypedValue v) {
    if (v.type == 0) {
        report(prob, "Invalid value provided.");
        return kParamsBadArgument;
    }
    ParamTable *t;
    int i;
    int rc = ParamsManager_FindEntry(prob, tableName, settingName, &t, &i);
    if (rc != 0) return rc;
    const ParamTableEntry &e = t->entries[i];
    if (e.locked) {
        report(prob, "Parameter '%s' is locked.", e.name);
        return kParamsBadArgument;
    }
    char *p = static_cast<char *>(t->values) + e.offset;
    if (e.type == 1) {
        int32_t x;
        if (v.type == 1) {
            x = v.value.i;
        } else if (v.type == 2) {
            // a double beyond the integer range is refused, not wrapped
            double d = std::trunc(v.value.d);
            if (!(d >= INT32_MIN && d <= INT32_MAX)) {
                report(prob, "Value out of range for parameter '%s'.", e.name);
                return kParamsBadArgument;
            }
            x = static_cast<int32_t>(d);
        } else {
            x = v.value.s ? std::atoi(v.value.s) : 0;
        }
        std::memcpy(p, &x, 4);
    } else if (e.type == 2) {
        double x = v.type == 1 ? v.value.i : v.type == 2 ? v.value.d : (v.value.s ? std::atof(v.value.s) : 0.0);
        std::memcpy(p, &x, 8);
    } else if (e.type == 3) {
        char text[kValueText];
        const char *s = v.value.s;
        if (v.type == 1) {
            std::snprintf(text, sizeof text, "%i", v.value.i);
            s = text;
        } else if (v.type == 2) {
            std::snprintf(text, sizeof text, "%.15g", v.value.d);
            s = text;
        }
        if (s == nullptr) s = "";
        int need = static_cast<int>(std::strlen(s)) + 1;
        if (need > e.size) {
            report(prob, "Source string too long (%i) for parameter buffer (%i).", need, e.size);
            return kParamsBadArgument;
        }
        std::memcpy(p, s, static_cast<size_t>(need));
    }
    return kParamsOk;
}

int ParamsManager_ValueToText(CaProblem *prob, ParamTypedValue *v) {
    if (v->type == 0) return kParamsBadArgument;
    if (v->type == 3) return kParamsOk;
    char text[kValueText];
    if (v->type == 1)
        std::snprintf(text, sizeof text, "%i", v->value.i);
    else
        std::snprintf(text, sizeof text, "%.15g", v->value.d);
    char *copy = strdup(text);
    if (copy == nullptr) {
        ca_raise(prob, MSG_INSUFFICIENTMEMORY, 0);
        return kParamsNoMemory;
    }
    v->type = 3;
    v->value.s = copy;
    return kParamsOk;
}

int ParamsManager_ResetDefaults(CaProblem *prob) {
    ParamsManager *m = prob->paramsManager;
    if (m == nullptr) return kParamsOk;
    if (share_count(m) > 1) return kParamsBadArgument;
    if (m->lock) {
        delete m->lock;
        m->lock = nullptr;
        m->flags &= ~kFlagShared;
    }
    for (ParamTable *t : m->index->order) {
        if (t->values == nullptr || t->valuesSize == 0) return kParamsBadArgument;
        for (int i = 0; i < t->entryCount; ++i) {
            const ParamTableEntry &e = t->entries[i];
            char *p = static_cast<char *>(t->values) + e.offset;
            if (e.type == 1)
                std::memcpy(p, &e.defaultValue.i, 4);
            else if (e.type == 2)
                std::memcpy(p, &e.defaultValue.d, 8);
            else if (e.type == 3)
                std::strncpy(p, e.defaultValue.s, static_cast<size_t>(e.size) - 1);
            else
                return kParamsInternal;
        }
    }
    return kParamsOk;
}

void ParamsManager_Release(CaProblem *prob) {
    ParamsManager *m = prob->paramsManager;
    if (m == nullptr) return;
    int left;
    if (m->lock) {
        std::lock_guard<std::mutex> g(*m->lock);
        if (m->shareCount > 0) --m->shareCount;
        left = m->shareCount;
    } else {
        if (m->shareCount > 0) --m->shareCount;
        left = m->shareCount;
    }
    prob->paramsManager = nullptr;
    if (left <= 0) free_manager(m);
}

int ParamsManager_Share(CaProblem *prob, ParamsManager *other) {
    ParamsManager_Release(prob);
    if (other == nullptr) return kParamsOk;
    if (other->lock) {
        std::lock_guard<std::mutex> g(*other->lock);
        ++other->shareCount;
    } else {
        other->lock = new (std::nothrow) std::mutex;
        if (other->lock == nullptr) return kParamsInternal;
        other->flags |= kFlagShared;
        ++other->shareCount;
    }
    prob->paramsManager = other;
    return kParamsOk;
}

int ParamsManager_List(CaProblem *prob, const char *pattern) {
    ParamsManager *m = prob->paramsManager;
    if (m == nullptr) {
        report(prob, "There are no parameters available.");
        return kParamsNotFound;
    }
    std::vector<ParamTable *> match;
    size_t plen = pattern ? std::strlen(pattern) : 0;
    for (ParamTable *t : m->index->order) {
        bool ok = true;
        for (size_t k = 0; k < plen && ok; ++k)
            ok = t->name[k] &&
                 std::tolower(static_cast<unsigned char>(t->name[k])) == std::tolower(static_cast<unsigned char>(pattern[k]));
        if (ok) match.push_back(t);
    }
    if (match.empty()) {
        report(prob, "No matching parameter sets.");
        return kParamsNotFound;
    }
    ParamTable *chosen = nullptr;
    if (match.size() == 1)
        chosen = match[0];
    else if (plen)
        for (ParamTable *t : match)
            if (std::strlen(t->name) == plen) {
                chosen = t;
                break;
            }
    std::vector<const char *> names;
    if (chosen == nullptr) {
        report(prob, "Matching parameter sets:");
        for (ParamTable *t : match) names.push_back(t->name);
    } else {
        report(prob, "Possible parameters for set '%s':", chosen->name);
        for (int i = 0; i < chosen->entryCount; ++i) names.push_back(chosen->entries[i].name);
    }
    std::sort(names.begin(), names.end(), [](const char *a, const char *b) { return std::strcmp(a, b) < 0; });
    for (const char *n : names) report(prob, "   %s", n);
    return kParamsOk;
}
