// ca_manager_defaults: the default value source, the defaults of a new
// problem, the resets of one or all parameters and the copy of controls or
// attributes between problems. Every default and every step comes from the
// tables generated from the parameter description. Owns nothing; a reset of a
// default above kResetStackBuffer bytes allocates and frees one block.
#include <cstdlib>
#include <cstring>

#include "params/ca_manager.h"
#include "params/ca_messages.h"

namespace {
constexpr uint64_t kResetStackBuffer = 520;  // defaults up to this size stay on the stack

// Size a default takes, by its form (the texts by their length).
uint64_t default_size(int index) {
    const ParamDefault &f = kParamDefaults[index];
    switch (f.form) {
        case kDefaultText:
            return std::strlen(f.text) + 1;
        case kDefaultByte:
            return 2;
        default:
            return static_cast<uint64_t>(static_cast<int64_t>(paramDescriptors[index].size));
    }
}

char *storage_of(CaProblem *prob, int index) {
    const ParamDescriptor &d = kParamDescriptorConstants[index];
    return static_cast<char *>(zq_CaManager_BlockOf(prob, d.blockId)) + d.offset;
}

// Writes the default of one parameter straight into the problem.
int store_default(CaProblem *prob, int index) {
    const ParamDefault &f = kParamDefaults[index];
    const ParamDescriptor &d = kParamDescriptorConstants[index];
    char *p = storage_of(prob, index);
    switch (f.form) {
        case kDefaultZero:
            std::memset(p, 0, static_cast<size_t>(d.size));
            return 0;
        case kDefaultInt32: {
            int32_t v = static_cast<int32_t>(f.ivalue);
            std::memcpy(p, &v, 4);
            return 0;
        }
        case kDefaultRevision: {
            int32_t v = zq_GetRevision();
            std::memcpy(p, &v, 4);
            return 0;
        }
        case kDefaultInt64:
            std::memcpy(p, &f.ivalue, 8);
            return 0;
        case kDefaultDouble:
            std::memcpy(p, &f.dvalue, 8);
            return 0;
        case kDefaultText:
            return catext_set(reinterpret_cast<CaText *>(p), f.text);
        case kDefaultByte:
            *p = f.text[0];
            return 0;
        case kDefaultBitMember: {
            int32_t v = (static_cast<uint32_t>(paramDescriptors[index].bitFieldDefault) >> f.ivalue) & 1u;
            std::memcpy(p, &v, 4);
            return 0;
        }
    }
    return 1;
}
}  // namespace

int zq_CaManager_BitMemberDefaultToBuffer(int index, void *buffer, uint64_t *size) {
    const ParamDescriptor &d = paramDescriptors[index];
    if (buffer == nullptr) {
        *size = static_cast<uint64_t>(static_cast<int64_t>(d.size));
        return 0;
    }
    if (*size < static_cast<uint64_t>(static_cast<int64_t>(d.size))) return 1;
    int32_t v = (static_cast<uint32_t>(d.bitFieldDefault) >> d.bitNumber) & 1u;
    std::memcpy(buffer, &v, 4);
    return 0;
}

int zq_CaManager_BitMemberDefault(int index, int32_t *value, int64_t *size) {
    const ParamDescriptor &d = paramDescriptors[index];
    if (value == nullptr) {
        *size = d.size;
        return 0;
    }
    if (*size < d.size) return 1;
    *value = (static_cast<uint32_t>(d.bitFieldDefault) >> d.bitNumber) & 1u;
    return 0;
}

int zq_CaManager_DefaultValueToBuffer(uint32_t index, void *buffer, uint64_t *size) {
    if (index > static_cast<uint32_t>(kParamCount - 1)) return 1;
    const int i = static_cast<int>(index);
    if (zq_CaManager_CheckAccessAllowed(nullptr, i, "zq_CaManager_DefaultValueToBuffer") != 0) return 1;
    const ParamDefault &f = kParamDefaults[i];
    if (f.form == kDefaultBitMember) return zq_CaManager_BitMemberDefaultToBuffer(i, buffer, size);
    const uint64_t n = default_size(i);
    if (buffer == nullptr) {
        *size = n;
        return 0;
    }
    if (*size < n) return 1;
    char *b = static_cast<char *>(buffer);
    switch (f.form) {
        case kDefaultZero:
            std::memset(b, 0, n);
            break;
        case kDefaultInt32: {
            int32_t v = static_cast<int32_t>(f.ivalue);
            std::memcpy(b, &v, 4);
            break;
        }
        case kDefaultRevision: {
            int32_t v = zq_GetRevision();
            std::memcpy(b, &v, 4);
            break;
        }
        case kDefaultInt64:
            std::memcpy(b, &f.ivalue, 8);
            break;
        case kDefaultDouble:
            std::memcpy(b, &f.dvalue, 8);
            break;
        case kDefaultText:
            std::memcpy(b, f.text, n);
            break;
        case kDefaultByte:
            b[0] = f.text[0];
            b[1] = '\0';
            break;
        case kDefaultBitMember:
            break;
    }
    return 0;
}

int zq_CaManager_ProbSetAllDefaults(CaProblem *prob) {
    for (int i = 0; i <= kParam_ibar_dflops; ++i)
        if (store_default(prob, i) != 0) return 1;
    for (int i = kParam_KSTINP_; i < kParamCount; ++i)
        if (store_default(prob, i) != 0) return 1;
    for (int i = kParam_DIVINGHEURISTIC; i < kParam_KSTINP_; ++i)
        if (store_default(prob, i) != 0) return 1;
    return 0;
}

int zq_CaManager_ProbResetParam(CaProblem *prob, int index, int apiMode, int noBroadcast) {
    uint64_t n = 0;
    if (zq_CaManager_DefaultValueToBuffer(static_cast<uint32_t>(index), nullptr, &n) != 0) return 1;
    alignas(8) char local[kResetStackBuffer];
    char *buffer = local;
    if (n > kResetStackBuffer) {
        buffer = static_cast<char *>(std::malloc(n));
        if (buffer == nullptr) return 1;
    }
    int rc = 0;
    uint64_t have = n;
    if (zq_CaManager_DefaultValueToBuffer(static_cast<uint32_t>(index), buffer, &have) != 0)
        rc = 1;
    else if (zq_CaManager_ProbAccess(prob, index, apiMode, noBroadcast, 1, nullptr, nullptr, n ? buffer : nullptr, n,
                                     0) != 0)
        rc = 1;
    if (buffer != local) std::free(buffer);
    return rc;
}

int zq_CaManager_ResetParam(CaProblem *prob, int index, int apiMode, int noBroadcast) {
    return zq_CaManager_ProbResetParam(prob, index, apiMode, noBroadcast);
}

int zq_CaManager_ProbResetAll(CaProblem *prob, int controls, int noBroadcast) {
    const int16_t *list = controls ? kParamControlIndices : kParamAttributeIndices;
    const int count = controls ? kParamControlCount : kParamAttributeCount;
    for (int k = 0; k < count; ++k)
        if (zq_CaManager_ProbResetParam(prob, list[k], 0, noBroadcast) != 0) return 1;
    return 0;
}

void *zq_CaManager_ValuePointer(int, void *value) { return value; }

int zq_CaManager_ProbCopy(CaProblem *dest, CaProblem *source, int controls) {
    const ParamCopyStep *steps = controls ? kParamControlCopySteps : kParamAttributeCopySteps;
    const int count = controls ? kParamControlCount : kParamAttributeCount;
    for (int k = 0; k < count; ++k) {
        const ParamCopyStep &s = steps[k];
        if (zq_CaManager_CheckAccessAllowed(dest, s.index, "zq_CaManager_ProbCopy") != 0) return 1;
        void *at = zq_CaManager_ValuePointer(
            s.index, static_cast<char *>(zq_CaManager_BlockOf(source, s.blockId)) + s.offset);
        const void *value = s.isText ? static_cast<const void *>(catext_str(static_cast<CaText *>(at))) : at;
        if (zq_CaManager_ProbAccess(dest, s.index, 0, 0, 0, source, &source->castate.setByUser[s.index], value,
                                    static_cast<uint64_t>(s.size), 0) != 0)
            return 1;
    }
    return 0;
}

int QLVOsetdefaults_internal(CaProblem *prob) {
    prob->lastErrorCode = 0;
    if (zq_CaManager_ProbResetAll(prob, 1, 0) != 0) ca_raise(prob, MSG_FAILEDTOSETDEFAULTCONTROLS);
    return prob->lastErrorCode;
}

int QLVOcopycontrols_internal(CaProblem *dest, CaProblem *source) {
    dest->lastErrorCode = 0;
    if (zq_CaManager_ProbCopy(dest, source, 1) != 0) ca_raise(dest, MSG_FAILEDTOCOPYCONTROLS);
    return dest->lastErrorCode;
}
