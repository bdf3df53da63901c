// ca_manager: life cycle, descriptor table, lookup and the access core of the
// problem parameters (see ca_manager.h for the module's place).
// Owns: the process-wide name and id indexes, the initialised mark and the
// filled descriptor table `paramDescriptors`.
#include "params/ca_manager.h"

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "params/ca_domain.h"
#include "util/format.h"
#include "params/ca_index.h"
#include "params/ca_messages.h"

ParamDescriptor paramDescriptors[kParamCount];

namespace {
constexpr double kIndexGrowth = 1.33;   // index minimum size per entry
constexpr double kIndexMinimum = 10.0;  // smallest index minimum size
constexpr char kPrefix[] = "QLVO_";     // optional name prefix, any case
constexpr int kParamMessageText = 256;  // texts built for the generic parameter message
constexpr size_t kPrefixLength = 5;

int g_initialised = 0;
CaStrIndex *g_name_index = nullptr;
CaIntIndex *g_id_index = nullptr;
CaStrIndex *g_fold_index = nullptr;  // upper-case names -> first row of that name in any case
char *g_fold_keys = nullptr;         // the upper-case copies the fold index points into

int equal_nocase(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return 0;
    return *a == *b;
}

int names_equal(const char *row, const char *name, int nocase) {
    return nocase ? equal_nocase(row, name) : std::strcmp(row, name) == 0;
}

// Block record offsets inside CaProblem, by block id.
const size_t kBlockOffsets[kParamBlockCount] = {
    offsetof(CaProblem, issv),
    offsetof(CaProblem, icom),
    offsetof(CaProblem, dssv),
    offsetof(CaProblem, dcom),
    offsetof(CaProblem, hssvcm),
    offsetof(CaProblem, ccom),
    offsetof(CaProblem, dbar),
    offsetof(CaProblem, ibar),
    offsetof(CaProblem, autobitfields) + offsetof(AutoBitFieldBlocks, heurselect),
    offsetof(CaProblem, autobitfields) + offsetof(AutoBitFieldBlocks, treecutselect_),
    offsetof(CaProblem, autobitfields) + offsetof(AutoBitFieldBlocks, cutselect_),
    offsetof(CaProblem, autobitfields) + offsetof(AutoBitFieldBlocks, presolveops),
    offsetof(CaProblem, icom_status),
    offsetof(CaProblem, bar_issv),
    offsetof(CaProblem, bar_dssv),
    offsetof(CaProblem, time_com),
    offsetof(CaProblem, test_issv),
};

// Offers the access to one receiver (see zq_CaManager_Access).
int broadcast(CaBroadcastReceiver *r, CaProblem *prob, const ParamDescriptor *d, int set, int apiMode,
              void *storage, int defaultMode, CaProblem *source, void *value, uint64_t valueSize,
              uint64_t *sizeOut, int *skipCopy, int64_t bufferLength, const char *routine) {
    if (r->depth < 0) r->depth = 0;
    if (r->callback == nullptr) return 0;
    ++r->depth;
    int local = *skipCopy;
    int refused = r->callback(prob, d, set, apiMode, storage, defaultMode, source, value, valueSize, sizeOut, &local,
                              bufferLength);
    if (r->depth > 0) --r->depth;
    if (refused) {
        if (r->depth > 0) return 1;
        ca_raise(prob, MSG_CAACCESSDENIEDBROADCAST, d->publicName, routine);
        r->depth = 0;
        return 1;
    }
    if (local) *skipCopy = 1;
    return 0;
}

int type_receiver(const ParamDescriptor *d) {
    int base = d->kind == 0 ? kRecvIntControls : kRecvIntAttributes;
    return base + d->type;
}
}  // namespace

int zq_GetRevision() { return kCaRevision; }

// ---------------------------------------------------------------- life cycle

namespace {
// Names in any letter case: every name row under its upper-case form (names
// that differ in case only belong to one parameter), so that a name written
// in unusual case is found by one more probe instead of a scan.
int build_fold_index() {
    size_t total = 0;
    for (int i = 0; i < kParamNameRowCount; ++i) total += std::strlen(paramNameTable[i].name) + 1;
    std::free(g_fold_keys);
    g_fold_keys = static_cast<char *>(std::malloc(total));
    if (g_fold_keys == nullptr || g_fold_index == nullptr ||
        ca_strindex_reset(g_fold_index, kParamNameRowCount) != 0)
        return 1;
    char *k = g_fold_keys;
    for (int i = 0; i < kParamNameRowCount; ++i) {
        const char *n = paramNameTable[i].name;
        char *key = k;
        while (*n) *k++ = static_cast<char>(std::toupper(static_cast<unsigned char>(*n++)));
        *k++ = '\0';
        int first;
        if (!ca_strindex_find(g_fold_index, key, &first) && ca_strindex_add(g_fold_index, key, i) != 0) return 1;
    }
    return 0;
}
}  // namespace

int zq_CaManager_AutoBitField_AddMember(int /*blockId*/, int member, int valueClass, int control) {
    ParamDescriptor *m = &paramDescriptors[member];
    m->inBitField = 0;
    m->bitLink = kParamNoLink;
    m->bitNumber = -1;
    m->bitFieldDefault = 0;
    if (valueClass < 5 || valueClass > 36) return 1;
    ParamDescriptor *c = &paramDescriptors[control];
    int32_t value;
    if (c->inBitField == 1) {
        if (member < c->bitLink) c->bitLink = member;
        value = c->bitFieldDefault;
    } else {
        uint64_t size = 0;
        if (zq_CaManager_DefaultValueToBuffer(static_cast<uint32_t>(control), nullptr, &size) != 0 || size > 4)
            return 1;
        value = 0;
        uint64_t have = sizeof value;
        if (zq_CaManager_DefaultValueToBuffer(static_cast<uint32_t>(control), &value, &have) != 0) return 1;
        c->inBitField = 1;
        c->bitLink = member;
        c->bitNumber = -1;
        c->bitFieldDefault = value;
    }
    m->inBitField = 1;
    m->bitLink = control;
    m->bitNumber = valueClass - 5;
    m->bitFieldDefault = value;
    return 0;
}

int zq_CaManager_InitParamTable() {
    std::memcpy(paramDescriptors, kParamDescriptorConstants, sizeof paramDescriptors);
    for (const ParamBitMember &b : kParamBitMembers)
        if (zq_CaManager_AutoBitField_AddMember(b.blockId, b.member, b.valueClass, b.control) != 0) return 1;
    return 0;
}

int zq_CaManager_BuildIndexes() {
    if (ca_strindex_reset(g_name_index, static_cast<int>(kParamNameRowCount * kIndexGrowth > kIndexMinimum
                                                             ? kParamNameRowCount * kIndexGrowth
                                                             : kIndexMinimum)) != 0)
        return 1;
    for (int i = 0; i < kParamNameRowCount; ++i)
        if (ca_strindex_add(g_name_index, paramNameTable[i].name, i) != 0) return 1;
    if (ca_intindex_reset(g_id_index, static_cast<int>(kParamCount * kIndexGrowth > kIndexMinimum
                                                           ? kParamCount * kIndexGrowth
                                                           : kIndexMinimum)) != 0)
        return 1;
    for (int i = 0; i < kParamCount; ++i)
        if (ca_intindex_add(g_id_index, paramIdTable[i].publicId, i) != 0) return 1;
    return build_fold_index();
}

int zq_CaManager_Init() {
    if (g_initialised) return 0;
    g_initialised = 1;
    g_name_index = ca_strindex_create();
    g_id_index = ca_intindex_create();
    g_fold_index = ca_strindex_create();
    if (g_name_index == nullptr || g_id_index == nullptr || zq_CaManager_BuildIndexes() != 0 ||
        zq_CaManager_InitParamTable() != 0) {
        zq_CaManager_Free();
        return 1;
    }
    return 0;
}

void zq_CaManager_Free() {
    if (!g_initialised) return;
    ca_strindex_destroy(&g_name_index);
    ca_intindex_destroy(&g_id_index);
    ca_strindex_destroy(&g_fold_index);
    std::free(g_fold_keys);
    g_fold_keys = nullptr;
    g_initialised = 0;
}

int zq_CaManager_ClearProbState(CaProblem *prob) {
    std::memset(&prob->castate, 0, sizeof prob->castate);
    return 0;
}

void zq_CaManager_FreeProbTexts(CaProblem *prob) {
    for (int i = 0; i < kParamCount; ++i) {
        const ParamDescriptor &d = kParamDescriptorConstants[i];
        if (d.storage != 6) continue;
        catext_free(reinterpret_cast<CaText *>(static_cast<char *>(zq_CaManager_BlockOf(prob, d.blockId)) + d.offset));
    }
}

int zq_CaManager_CheckAccessAllowed(CaProblem *, int, const char *) { return 0; }

// -------------------------------------------------------------------- lookup

int zq_CaManager_FindParam(CaProblem *prob, const char *name, int publicId, int *hint, int *rowOut,
                           const char *routine) {
    int row = -1;
    if (name != nullptr) {
        size_t len = std::strlen(name);
        const char *compared = name;
        int nocase = 0;
        if (len > kPrefixLength) {
            int prefixed = 1;
            for (size_t k = 0; k < kPrefixLength; ++k)
                if (std::toupper(static_cast<unsigned char>(name[k])) != kPrefix[k]) prefixed = 0;
            if (prefixed) {
                compared = name + kPrefixLength;
                nocase = 1;
            }
        }
        if (len < static_cast<size_t>(kCaNameLimit)) {
            if (hint && *hint >= 0 && *hint < kParamNameRowCount &&
                names_equal(paramNameTable[*hint].name, compared, nocase))
                row = *hint;
            char key[kCaNameLimit];
            const char *keyp = compared;
            if (row < 0 && nocase) {
                size_t n = std::strlen(compared);
                for (size_t k = 0; k <= n; ++k) key[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(compared[k])));
                keyp = key;
            }
            for (int pass = 0; row < 0 && pass < 2; ++pass) {
                int v;
                if (g_name_index && ca_strindex_find(g_name_index, keyp, &v)) {
                    row = v;
                    break;
                }
                if (g_name_index && g_fold_index) {
                    // the indexes answer for every row: no scan needed
                    if (!nocase) {
                        size_t n = std::strlen(name);
                        for (size_t k = 0; k <= n; ++k)
                            key[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[k])));
                        keyp = key;
                        nocase = 1;
                        continue;
                    }
                    if (ca_strindex_find(g_fold_index, keyp, &v)) row = v;
                    break;
                }
                int start = (hint && *hint >= 0 && *hint < kParamNameRowCount) ? *hint : 0;
                for (int k = 0; k < kParamNameRowCount; ++k) {
                    int r = (start + k) % kParamNameRowCount;
                    if (names_equal(paramNameTable[r].name, compared, nocase)) {
                        row = r;
                        break;
                    }
                }
                if (row >= 0 || nocase) break;
                size_t n = std::strlen(name);
                for (size_t k = 0; k <= n; ++k) key[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[k])));
                keyp = key;
                nocase = 1;
            }
        }
        if (row < 0) {
            if (prob) ca_raise(prob, MSG_INVALIDPARAMETERNAME, routine, name);
            return 0;
        }
    } else {
        if (hint && *hint >= 0 && *hint < kParamCount && paramIdTable[*hint].publicId == publicId) row = *hint;
        int v;
        if (row < 0 && g_id_index && ca_intindex_find(g_id_index, publicId, &v)) row = v;
        if (row < 0 && !g_id_index) {
            int start = (hint && *hint >= 0 && *hint < kParamCount) ? *hint : 0;
            for (int k = 0; k < kParamCount; ++k) {
                int r = (start + k) % kParamCount;
                if (paramIdTable[r].publicId == publicId) {
                    row = r;
                    break;
                }
            }
        }
        if (row < 0) {
            if (prob) {
                char text[kParamMessageText];
                zq_utils4c_snprintf(text, sizeof text, "no control or attribute has the id %d", publicId);
                ca_raise(prob, MSG_GENERIC_INVALIDPARAMETER, text, routine);
            }
            return 0;
        }
    }
    if (rowOut) *rowOut = row;
    if (hint) *hint = row;
    return 1;
}

int QLVOgetparamid_internal(CaProblem *prob, const char *name) {
    int row;
    if (!zq_CaManager_FindParam(prob, name, 0, nullptr, &row, "QLVOgetparamid")) return 0;
    return paramDescriptors[paramNameTable[row].descriptor].publicId;
}

int QLVOgetparamflags_internal(CaProblem *prob, const char *name, int id, int *flags) {
    int row;
    if (!zq_CaManager_FindParam(prob, name, id, nullptr, &row, "QLVOgetparamflags")) return 1;
    *flags = name ? paramNameTable[row].flags : paramIdTable[row].flags;
    return 0;
}

namespace {
int type_code(int flags, int controlsOnly, int attributesOnly) {
    if ((controlsOnly && !(flags & kParamFlagControl)) || (attributesOnly && (flags & kParamFlagControl))) return -1;
    switch (flags & 7) {
        case 1:
            return (flags & kParamFlagInt64) ? 2 : 1;
        case 2:
            return 3;
        case 4:
            return 4;
        default:
            return 0;
    }
}
}  // namespace

int zq_CaManager_GetParamInfo_ByHeaderId(CaProblem *, int id, const char **name, int *type, int controlsOnly,
                                         int attributesOnly) {
    if (name) *name = nullptr;
    if (type) *type = 0;
    int row;
    if (!zq_CaManager_FindParam(nullptr, nullptr, id, nullptr, &row, "zq_CaManager_GetParamInfo_ByHeaderId"))
        return 0;
    int t = type_code(paramIdTable[row].flags, controlsOnly, attributesOnly);
    if (t < 0) return 0;
    if (type) *type = t;
    if (name) *name = paramDescriptors[paramIdTable[row].descriptor].publicName;
    return 0;
}

int zq_CaManager_GetParamInfo_ByCaName(CaProblem *, const char *name, int *id, int *type, int controlsOnly,
                                       int attributesOnly) {
    if (id) *id = 0;
    if (type) *type = 0;
    int row;
    if (name == nullptr ||
        !zq_CaManager_FindParam(nullptr, name, 0, nullptr, &row, "zq_CaManager_GetParamInfo_ByCaName"))
        return 0;
    int t = type_code(paramNameTable[row].flags, controlsOnly, attributesOnly);
    if (t < 0) return 0;
    if (type) *type = t;
    if (id) *id = paramDescriptors[paramNameTable[row].descriptor].publicId;
    return 0;
}

int QLVOgetcontrolinfo(CaProblem *p, const char *name, int *id, int *type) {
    return zq_CaManager_GetParamInfo_ByCaName(p, name, id, type, 1, 0);
}
int QLVOgetattribinfo(CaProblem *p, const char *name, int *id, int *type) {
    return zq_CaManager_GetParamInfo_ByCaName(p, name, id, type, 0, 1);
}
int QLVOgetcontrolinfo2(CaProblem *p, int id, int *type) {
    return zq_CaManager_GetParamInfo_ByHeaderId(p, id, nullptr, type, 1, 0);
}
int QLVOgetcontrolinfo3(CaProblem *p, int id, const char **name) {
    return zq_CaManager_GetParamInfo_ByHeaderId(p, id, name, nullptr, 1, 0);
}
int QLVOgetattribinfo2(CaProblem *p, int id, int *type) {
    return zq_CaManager_GetParamInfo_ByHeaderId(p, id, nullptr, type, 0, 1);
}
int QLVOgetattribinfo3(CaProblem *p, int id, const char **name) {
    return zq_CaManager_GetParamInfo_ByHeaderId(p, id, name, nullptr, 0, 1);
}

// --------------------------------------------------------------- access core

void *zq_CaManager_BlockOf(CaProblem *prob, int blockId) {
    return reinterpret_cast<char *>(prob) + kBlockOffsets[blockId];
}

int zq_CaManager_LocateParam(CaProblem *prob, int index, void **storage, int32_t **flag, const char *routine) {
    const ParamDescriptor &d = paramDescriptors[index];
    if (d.blockId < 0 || d.blockId >= kParamBlockCount) {
        ca_raise(prob, MSG_BADINTERNALSTATECASTRUCT, d.blockId, routine);
        return 1;
    }
    if (storage) *storage = static_cast<char *>(zq_CaManager_BlockOf(prob, d.blockId)) + d.offset;
    if (flag) *flag = &prob->castate.setByUser[index];
    return 0;
}

int zq_CaManager_ProbLocateParam(CaProblem *prob, int index, void **storage, int32_t **flag, const char *routine) {
    return zq_CaManager_LocateParam(prob, index, storage, flag, routine);
}

const char *zq_CaManager_TypeName(int flags) {
    if (flags & kParamFlagInt) return "integer";
    if (flags & kParamFlagDouble) return "double";
    if (flags & kParamFlagString) return "char *";
    return "unknown";
}

int zq_CaManager_CheckKindAndType(CaProblem *prob, int attributeRoutine, int wantedType, int flags, const char *name,
                                  int publicId, const char *routine) {
    int isControl = (flags & kParamFlagControl) != 0;
    if (isControl && attributeRoutine) {
        if (name)
            ca_raise(prob, MSG_ACCESSTOCONTROLVIAATTRIBUTEROUTINE2, name, routine);
        else
            ca_raise(prob, MSG_ACCESSTOCONTROLVIAATTRIBUTEROUTINE, publicId, routine);
        return 1;
    }
    if (!isControl && !attributeRoutine) {
        if (name)
            ca_raise(prob, MSG_ACCESSTOATTRIBUTEVIACONTROLROUTINE2, name, routine);
        else
            ca_raise(prob, MSG_ACCESSTOATTRIBUTEVIACONTROLROUTINE, publicId, routine);
        return 1;
    }
    if (wantedType == kCheckNone) return 0;
    static const int kNeeds[] = {kParamFlagInt, kParamFlagDouble, kParamFlagString, kParamFlagInt};
    if (wantedType >= 0 && wantedType <= 3 && (flags & kNeeds[wantedType])) return 0;
    if (name)
        ca_raise(prob, MSG_WRONGTYPEFORACCESSROUTINE2, zq_CaManager_TypeName(flags), name, routine);
    else
        ca_raise(prob, MSG_WRONGTYPEFORACCESSROUTINE, zq_CaManager_TypeName(flags), publicId, routine);
    return 1;
}

namespace {
// Whether v is the parameter's default value.
bool is_default_value(int index, double v) {
    const ParamDefault &f = kParamDefaults[index];
    switch (f.form) {
        case kDefaultZero: return v == 0.0;
        case kDefaultInt32:
        case kDefaultInt64: return v == static_cast<double>(f.ivalue);
        case kDefaultDouble: return v == f.dvalue;
        default: return false;
    }
}

int access_core(CaProblem *prob, int index, void *value, uint64_t valueSize, int64_t bufferLength,
                        uint64_t *sizeOut, int apiMode, int noBroadcast, int defaultMode, CaProblem *source,
                        const int32_t *sourceFlag, int set, int noBitRedirect, const char *routine,
                        int32_t **flagOut, int32_t *oldFlag) {
    void *storage;
    int32_t *flag;
    if (zq_CaManager_LocateParam(prob, index, &storage, &flag, routine) != 0) return 1;
    *flagOut = flag;
    *oldFlag = *flag;
    const ParamDescriptor *d = &paramDescriptors[index];
    // a numeric write never takes more bytes than the parameter holds
    if (set && value != nullptr &&
        ((d->type == 0 && valueSize != 4 && valueSize != 8) ||
         (d->type == 1 && valueSize > static_cast<uint64_t>(d->size)))) {
        ca_raise(prob, MSG_INVALIDPARAMETER, routine, static_cast<int>(valueSize));
        return 1;
    }
    // A control set by a caller keeps to its domain; a refused value leaves
    // the setting as it was.
    // A bit member is a switch of its word (any non-zero value sets it), and a
    // control's default is always accepted.
    if (set && apiMode && value != nullptr && d->kind == 0 && d->type != 2 && d->inBitField != 1 && !defaultMode &&
        !source && !sourceFlag) {
        double v = 0;
        if (d->type == 1) {
            v = *static_cast<const double *>(value);
        } else {
            // The value as it will be stored (a 32-bit control keeps the low word).
            const int64_t w = valueSize == 4 ? *static_cast<const int32_t *>(value) : *static_cast<const int64_t *>(value);
            v = static_cast<double>(d->size == 4 ? static_cast<int32_t>(w) : w);
        }
        if (!zq_CaManager_ValueInDomain(d->domain, d->type == 1, v) && !is_default_value(index, v)) {
            char text[kParamMessageText];
            zq_utils4c_snprintf(text, sizeof text, "%s = %.17g is outside the domain %s of the control",
                                d->publicName, v, d->domain);
            ca_raise(prob, MSG_GENERIC_INVALIDPARAMETER, text, routine);
            return 1;
        }
    }
    if (!set && sizeOut) {
        if (d->type != 2)
            *sizeOut = static_cast<uint64_t>(d->size);
        else if (d->valueClass == 4)
            *sizeOut = static_cast<const CaText *>(storage)->length + 1;
        else
            *sizeOut = 2;
    }
    int markUser = apiMode && set && d->kind == 0;
    if (defaultMode) {
        markUser = 0;
        *flag = 0;
    } else if (sourceFlag) {
        markUser = 0;
        *flag = *sourceFlag;
    }
    int skip = 0;
    if (!noBroadcast) {
        CaProbState &st = prob->castate;
        CaBroadcastReceiver *chain[5] = {&st.groups[kRecvAll], &st.groups[d->kind == 0 ? kRecvControls : kRecvAttributes],
                                         &st.groups[type_receiver(d)], &st.perParam[index], &st.perBlock[d->blockId]};
        for (CaBroadcastReceiver *r : chain)
            if (broadcast(r, prob, d, set, apiMode, storage, defaultMode, source, value, valueSize, sizeOut, &skip,
                          bufferLength, routine))
                return 1;
    }
    if (!noBitRedirect && d->inBitField == 1 && source == nullptr && d->bitNumber >= 0) {
        void *parentStorage;
        if (zq_CaManager_LocateParam(prob, d->bitLink, &parentStorage, nullptr, routine) != 0) return 1;
        int32_t parent = *static_cast<int32_t *>(parentStorage);
        uint32_t bit = 1u << d->bitNumber;
        if (set) {
            int64_t v = 0;
            if (value) v = valueSize == 4 ? *static_cast<const int32_t *>(value) : *static_cast<const int64_t *>(value);
            int32_t updated = static_cast<int32_t>(v ? (static_cast<uint32_t>(parent) | bit)
                                                     : (static_cast<uint32_t>(parent) & ~bit));
            if (zq_CaManager_ProbAccess(prob, d->bitLink, apiMode, noBroadcast, defaultMode, nullptr, nullptr, &updated,
                                        4, 1) != 0)
                return 1;
        } else if (value) {
            int v = (static_cast<uint32_t>(parent) & bit) ? 1 : 0;
            if (valueSize == 4)
                *static_cast<int32_t *>(value) = v;
            else
                *static_cast<int64_t *>(value) = v;
        }
        skip = 1;
    }
    if (markUser) *flag = 1;
    if (skip || value == nullptr) return 0;
    switch (d->type) {
        case 0:
            if (set) {
                int64_t v = valueSize == 4 ? *static_cast<const int32_t *>(value) : *static_cast<const int64_t *>(value);
                if (d->size == 4)
                    *static_cast<int32_t *>(storage) = static_cast<int32_t>(v);
                else
                    *static_cast<int64_t *>(storage) = v;
            } else {
                int64_t v = d->size == 4 ? *static_cast<int32_t *>(storage) : *static_cast<int64_t *>(storage);
                if (valueSize == 4)
                    *static_cast<int32_t *>(value) = static_cast<int32_t>(v);
                else
                    *static_cast<int64_t *>(value) = v;
            }
            break;
        case 1:
            if (set)
                std::memcpy(storage, value, valueSize);
            else
                std::memcpy(value, storage, valueSize < static_cast<uint64_t>(d->size) ? valueSize : d->size);
            break;
        case 2:
            if (d->valueClass == 4) {
                CaText *t = static_cast<CaText *>(storage);
                if (set) {
                    if (catext_set(t, static_cast<const char *>(value)) != 0) return 1;
                } else {
                    catext_copy_to_buffer(t, static_cast<char *>(value), static_cast<size_t>(bufferLength));
                }
            } else {
                char *c = static_cast<char *>(storage);
                if (set) {
                    *c = *static_cast<const char *>(value);
                } else if (bufferLength >= 2) {
                    static_cast<char *>(value)[0] = *c;
                    static_cast<char *>(value)[1] = '\0';
                } else if (bufferLength == 1) {
                    static_cast<char *>(value)[0] = '\0';
                }
            }
            break;
        default:
            return 1;
    }
    return 0;
}

}  // namespace

// A failed access leaves the set-by-user flag as it was, so that the flag never
// disagrees with the value it describes.
int zq_CaManager_Access(CaProblem *prob, int index, void *value, uint64_t valueSize, int64_t bufferLength,
                        uint64_t *sizeOut, int apiMode, int noBroadcast, int defaultMode, CaProblem *source,
                        const int32_t *sourceFlag, int set, int noBitRedirect, const char *routine) {
    int32_t *flag = nullptr;
    int32_t oldFlag = 0;
    int rc = access_core(prob, index, value, valueSize, bufferLength, sizeOut, apiMode, noBroadcast, defaultMode,
                         source, sourceFlag, set, noBitRedirect, routine, &flag, &oldFlag);
    if (rc != 0 && flag != nullptr) *flag = oldFlag;
    return rc;
}

int zq_CaManager_ProbAccess(CaProblem *prob, int index, int apiMode, int noBroadcast, int defaultMode,
                            CaProblem *source, const int32_t *sourceFlag, const void *value, uint64_t valueSize,
                            int noBitRedirect) {
    if (index < 0 || index >= kParamCount) return 1;
    return zq_CaManager_Access(prob, index, const_cast<void *>(value), valueSize, 0, nullptr, apiMode, noBroadcast,
                               defaultMode, source, sourceFlag, 1, noBitRedirect, "zq_CaManager_ProbAccess");
}

int zq_CaManager_ProbGetCaBroadcastReceiver(CaProblem *prob, const char *name, CaBroadcastReceiver **receiver) {
    int row;
    if (!zq_CaManager_FindParam(prob, name, 0, nullptr, &row, "zq_CaManager_ProbGetCaBroadcastReceiver")) return 1;
    if (receiver) *receiver = &prob->castate.perParam[paramNameTable[row].descriptor];
    return 0;
}
