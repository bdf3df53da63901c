// ca_manager_access: the typed get and set family of the problem parameters
// (32-bit, 64-bit, double and text; by public id and by name; controls and
// attributes), the control queries and the list of changed controls. Every
// member is one instantiation of a single body over a row of the member table
// below. Owns nothing.
#include <cstring>

#include "params/ca_manager.h"
#include "params/ca_messages.h"

namespace {
constexpr int64_t kUnboundedText = 2147483647;  // buffer length of the plain text getters

enum Key { kById, kByName };

// What distinguishes one member of the family from another.
struct TypedMember {
    Key key;
    int attribute;  // 1 attribute routine, 0 control routine
    int check;      // CaCheckType
    int set;
    const char *routine;
};

uint64_t value_size(int check) {
    switch (check) {
        case kCheckInt:
            return 4;
        case kCheckString:
            return 1;
        default:
            return 8;
    }
}

// The body every member runs (lookup, kind and type check, guard, access).
int typed_body(const TypedMember &m, CaProblem *prob, const char *name, int id, void *value, int *hint,
               uint64_t *sizeOut, int64_t bufferLength, int apiMode, int noBroadcast) {
    if (apiMode) prob->lastErrorCode = 0;
    int row;
    if (!zq_CaManager_FindParam(prob, m.key == kByName ? name : nullptr, id, hint, &row, m.routine))
        return prob->lastErrorCode;
    const int32_t flags = m.key == kByName ? paramNameTable[row].flags : paramIdTable[row].flags;
    const int index = m.key == kByName ? paramNameTable[row].descriptor : paramIdTable[row].descriptor;
    if (zq_CaManager_CheckKindAndType(prob, m.attribute, m.check, flags, m.key == kByName ? name : nullptr, id,
                                      m.routine) != 0)
        return prob->lastErrorCode;
    if (zq_CaManager_CheckAccessAllowed(prob, index, m.routine) != 0) return prob->lastErrorCode;
    // the problem's dimensions and state are the library's to write
    if (m.set && apiMode && m.attribute && kParamGuarded[index]) {
        ca_raise(prob, MSG_CAACCESSDENIEDBROADCAST, paramDescriptors[index].publicName, m.routine);
        return prob->lastErrorCode;
    }
    if (zq_CaManager_Access(prob, index, value, value_size(m.check), bufferLength, sizeOut, apiMode, noBroadcast, 0,
                            nullptr, nullptr, m.set, 0, m.routine) != 0) {
        if (m.set && m.check == kCheckString && prob->lastErrorCode == 0) ca_raise(prob, MSG_INSUFFICIENTMEMORY, 0);
        return prob->lastErrorCode != 0 ? prob->lastErrorCode : kCaErrorCode;
    }
    return 0;
}

// Forwarder: no hint, no size out, API mode on, receivers on.
int typed_forward(const TypedMember &m, CaProblem *prob, const char *name, int id, void *value) {
    return typed_body(m, prob, name, id, value, nullptr, nullptr, kUnboundedText, 1, 0);
}

// The control queries: reset, domain out, set-by-user out.
int control_query(CaProblem *prob, const char *name, int id, int reset, const char **domain, int *setOut,
                  const char *routine) {
    prob->lastErrorCode = 0;
    int row;
    if (!zq_CaManager_FindParam(prob, name, id, nullptr, &row, routine)) return prob->lastErrorCode;
    const int32_t flags = name ? paramNameTable[row].flags : paramIdTable[row].flags;
    const int index = name ? paramNameTable[row].descriptor : paramIdTable[row].descriptor;
    if (zq_CaManager_CheckKindAndType(prob, 0, kCheckNone, flags, name, id, routine) != 0) return prob->lastErrorCode;
    if (zq_CaManager_CheckAccessAllowed(prob, index, routine) != 0) return prob->lastErrorCode;
    if (reset && zq_CaManager_ResetParam(prob, index, 1, 0) != 0)
        return prob->lastErrorCode != 0 ? prob->lastErrorCode : kCaErrorCode;
    if (domain) *domain = paramDescriptors[index].domain;
    if (setOut) {
        int32_t *flag;
        if (zq_CaManager_LocateParam(prob, index, nullptr, &flag, routine) != 0) return prob->lastErrorCode;
        *setOut = *flag != 0 ? 1 : 0;
    }
    return 0;
}
}  // namespace

// The family: function, key, attribute routine, check type, set, C value type, routine name in messages.
#define QLVO_TYPED_GETTERS(X)                                                                          \
    X(QLVOgetintattrib2, kByName, 1, kCheckInt, int *, "QLVOgetintattrib2")                            \
    X(QLVOgetintcontrol2, kByName, 0, kCheckInt, int *, "QLVOgetintcontrol2")                          \
    X(QLVOgetint64attrib2, kByName, 1, kCheckInt64, int64_t *, "QLVOgetint64attrib2")                  \
    X(QLVOgetint64control2, kByName, 0, kCheckInt64, int64_t *, "QLVOgetint64control2")                \
    X(QLVOgetdblattrib2, kByName, 1, kCheckDouble, double *, "QLVOgetdblattrib2")                      \
    X(QLVOgetdblcontrol2, kByName, 0, kCheckDouble, double *, "QLVOgetdblcontrol2")                    \
    X(QLVOgetstrattrib2, kByName, 1, kCheckString, char *, "QLVOgetstrattrib2")                        \
    X(QLVOgetstrcontrol2, kByName, 0, kCheckString, char *, "QLVOgetstrcontrol2")

#define QLVO_TYPED_GETTERS_ID(X)                                                                       \
    X(QLVOgetintattrib_internal, kById, 1, kCheckInt, int *, "QLVOgetintattrib")                       \
    X(QLVOgetintcontrol_internal, kById, 0, kCheckInt, int *, "QLVOgetintcontrol")                     \
    X(QLVOgetint64attrib, kById, 1, kCheckInt64, int64_t *, "QLVOgetint64attrib")                      \
    X(QLVOgetint64control, kById, 0, kCheckInt64, int64_t *, "QLVOgetint64control")                    \
    X(QLVOgetdblattrib_internal, kById, 1, kCheckDouble, double *, "QLVOgetdblattrib")                 \
    X(QLVOgetdblcontrol_internal, kById, 0, kCheckDouble, double *, "QLVOgetdblcontrol")               \
    X(QLVOgetstrattrib_internal, kById, 1, kCheckString, char *, "QLVOgetstrattrib")                   \
    X(QLVOgetstrcontrol_internal, kById, 0, kCheckString, char *, "QLVOgetstrcontrol")

#define QLVO_TYPED_SETTERS(X)                                                                          \
    X(QLVOsetintattrib2, kByName, 1, kCheckInt, int, "QLVOsetintattrib2")                              \
    X(QLVOsetintcontrol2, kByName, 0, kCheckInt, int, "QLVOsetintcontrol2")                            \
    X(QLVOsetint64attrib2, kByName, 1, kCheckInt64, int64_t, "QLVOsetint64attrib2")                    \
    X(QLVOsetint64control2, kByName, 0, kCheckInt64, int64_t, "QLVOsetint64control2")                  \
    X(QLVOsetdblattrib2, kByName, 1, kCheckDouble, double, "QLVOsetdblattrib2")                        \
    X(QLVOsetdblcontrol2, kByName, 0, kCheckDouble, double, "QLVOsetdblcontrol2")

#define QLVO_TYPED_SETTERS_ID(X)                                                                       \
    X(QLVOsetintattrib_internal, kById, 1, kCheckInt, int, "QLVOsetintattrib_internal")                \
    X(QLVOsetintcontrol_internal, kById, 0, kCheckInt, int, "QLVOsetintcontrol")                       \
    X(QLVOsetint64attrib, kById, 1, kCheckInt64, int64_t, "QLVOsetint64attrib")                        \
    X(QLVOsetint64control, kById, 0, kCheckInt64, int64_t, "QLVOsetint64control")                      \
    X(QLVOsetdblattrib_internal, kById, 1, kCheckDouble, double, "QLVOsetdblattrib_internal")          \
    X(QLVOsetdblcontrol_internal, kById, 0, kCheckDouble, double, "QLVOsetdblcontrol")

#define QLVO_TEXT_SETTERS(X)                                                                           \
    X(QLVOsetstrattrib2, kByName, 1, "QLVOsetstrattrib2")                                              \
    X(QLVOsetstrcontrol2, kByName, 0, "QLVOsetstrcontrol2")

#define QLVO_TEXT_SETTERS_ID(X)                                                                        \
    X(QLVOsetstrattrib, kById, 1, "QLVOsetstrattrib")                                                  \
    X(QLVOsetstrcontrol_internal, kById, 0, "QLVOsetstrcontrol")

#define QLVO_DEFINE_GET_NAME(fn, key, attr, check, ctype, routine)                        \
    int fn(CaProblem *prob, const char *name, ctype value) {                              \
        static constexpr TypedMember m{key, attr, check, 0, routine};                     \
        return typed_forward(m, prob, name, 0, value);                                    \
    }
#define QLVO_DEFINE_GET_ID(fn, key, attr, check, ctype, routine)                          \
    int fn(CaProblem *prob, int id, ctype value) {                                        \
        static constexpr TypedMember m{key, attr, check, 0, routine};                     \
        return typed_forward(m, prob, nullptr, id, value);                                \
    }
#define QLVO_DEFINE_SET_NAME(fn, key, attr, check, ctype, routine)                        \
    int fn(CaProblem *prob, const char *name, ctype value) {                              \
        static constexpr TypedMember m{key, attr, check, 1, routine};                     \
        ctype local = value;                                                              \
        return typed_forward(m, prob, name, 0, &local);                                   \
    }
#define QLVO_DEFINE_SET_ID(fn, key, attr, check, ctype, routine)                          \
    int fn(CaProblem *prob, int id, ctype value) {                                        \
        static constexpr TypedMember m{key, attr, check, 1, routine};                     \
        ctype local = value;                                                              \
        return typed_forward(m, prob, nullptr, id, &local);                               \
    }
#define QLVO_DEFINE_TEXT_SET_NAME(fn, key, attr, routine)                                 \
    int fn(CaProblem *prob, const char *name, const char *value) {                        \
        static constexpr TypedMember m{key, attr, kCheckString, 1, routine};              \
        return typed_forward(m, prob, name, 0, const_cast<char *>(value));                \
    }
#define QLVO_DEFINE_TEXT_SET_ID(fn, key, attr, routine)                                   \
    int fn(CaProblem *prob, int id, const char *value) {                                  \
        static constexpr TypedMember m{key, attr, kCheckString, 1, routine};              \
        return typed_forward(m, prob, nullptr, id, const_cast<char *>(value));            \
    }

QLVO_TYPED_GETTERS(QLVO_DEFINE_GET_NAME)
QLVO_TYPED_GETTERS_ID(QLVO_DEFINE_GET_ID)
QLVO_TYPED_SETTERS(QLVO_DEFINE_SET_NAME)
QLVO_TYPED_SETTERS_ID(QLVO_DEFINE_SET_ID)
QLVO_TEXT_SETTERS(QLVO_DEFINE_TEXT_SET_NAME)
QLVO_TEXT_SETTERS_ID(QLVO_DEFINE_TEXT_SET_ID)

namespace {
int strn_get(int attribute, const char *routine, CaProblem *prob, int id, char *value, int length, int *needed) {
    const TypedMember m{kById, attribute, kCheckString, 0, routine};
    uint64_t size = static_cast<uint64_t>(length < 0 ? 0 : length);
    int rc = typed_body(m, prob, nullptr, id, value, nullptr, &size, length < 0 ? 0 : length, 1, 0);
    if (rc == 0 && needed) *needed = static_cast<int>(size);
    return rc;
}
}  // namespace

int QLVOgetstrnattrib_(CaProblem *prob, int id, char *value, int length, int *needed) {
    return strn_get(1, "QLVOgetstrnattrib_", prob, id, value, length, needed);
}
int QLVOgetstrncontrol_(CaProblem *prob, int id, char *value, int length, int *needed) {
    return strn_get(0, "QLVOgetstrncontrol_", prob, id, value, length, needed);
}
int QLVOgetstrnattrib_internal(CaProblem *prob, int id, char *value, int length, int *needed) {
    int local = length;
    int rc = QLVOgetstrnattrib_(prob, id, value, local, &local);
    if (rc == 0 && needed) *needed = local;
    return rc;
}
int QLVOgetstrncontrol_internal(CaProblem *prob, int id, char *value, int length, int *needed) {
    int local = length;
    int rc = QLVOgetstrncontrol_(prob, id, value, local, &local);
    if (rc == 0 && needed) *needed = local;
    return rc;
}

int QLVOgetintattrib64_internal(CaProblem *p, int id, int64_t *v) { return QLVOgetint64attrib(p, id, v); }
int QLVOgetintcontrol64_internal(CaProblem *p, int id, int64_t *v) { return QLVOgetint64control(p, id, v); }
int QLVOsetintattrib64_internal(CaProblem *p, int id, int64_t v) { return QLVOsetint64attrib(p, id, v); }
int QLVOsetintcontrol64_internal(CaProblem *p, int id, int64_t v) { return QLVOsetint64control(p, id, v); }

int zq_CaManager_IntAttrib(CaProblem *p, int id) {
    int v = 0;
    return QLVOgetintattrib_internal(p, id, &v) == 0 ? v : 0;
}
double zq_CaManager_DblAttrib(CaProblem *p, int id) {
    double v = 0.0;
    return QLVOgetdblattrib_internal(p, id, &v) == 0 ? v : 0.0;
}
int zq_CaManager_IntControl(CaProblem *p, int id) {
    int v = 0;
    return QLVOgetintcontrol_internal(p, id, &v) == 0 ? v : 0;
}
double zq_CaManager_DblControl(CaProblem *p, int id) {
    double v = 0.0;
    return QLVOgetdblcontrol_internal(p, id, &v) == 0 ? v : 0.0;
}

int QLVOgetcontroldomain2(CaProblem *p, const char *name, const char **domain) {
    return control_query(p, name, 0, 0, domain, nullptr, "QLVOgetcontroldomain2");
}
int QLVOgetcontroldomain(CaProblem *p, int id, const char **domain) {
    return control_query(p, nullptr, id, 0, domain, nullptr, "QLVOgetcontroldomain");
}
int QLVOsetdefaultcontrol2(CaProblem *p, const char *name) {
    return control_query(p, name, 0, 1, nullptr, nullptr, "QLVOsetdefaultcontrol2");
}
int QLVOsetdefaultcontrol_internal(CaProblem *p, int id) {
    return control_query(p, nullptr, id, 1, nullptr, nullptr, "QLVOsetdefaultcontrol");
}
int QLVOcontrolsetbyuser2(CaProblem *p, const char *name, int *set) {
    return control_query(p, name, 0, 0, nullptr, set, "QLVOcontrolsetbyuser2");
}
int QLVOcontrolsetbyuser(CaProblem *p, int id, int *set) {
    return control_query(p, nullptr, id, 0, nullptr, set, "QLVOcontrolsetbyuser");
}

int QLVOgetchangedcontrols_internal(CaProblem *prob, int capacity, int *ids, int *count) {
    int k = 0;
    for (int i = 0; i < kParamCount; ++i) {
        const ParamDescriptor &d = paramDescriptors[i];
        if ((d.blockId == kBlock_issv || d.blockId == kBlock_dssv || d.blockId == kBlock_hssvcm) &&
            prob->castate.setByUser[i] > 0) {
            ++k;
            if (ids && capacity >= k) ids[k - 1] = d.publicId;
        }
    }
    if (count) *count = k;
    return 0;
}
