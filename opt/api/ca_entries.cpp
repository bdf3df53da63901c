// api/ca_entries: the implementations behind the exported control and
// attribute entries (typed get and set by public id, string reads, defaults,
// changed controls, parameter information). Each hands the problem's
// parameter record to the controls core, which looks the id up and checks
// kind and type; the entry frame has checked the problem handle. One table
// describes the plain forwarders. Owns nothing.
#include <cstdint>

#include "api/cf_frame_hooks.h"
#include "core/problem.h"
#include "msg/messaging.h"
#include "util/format.h"
#include "params/ca_manager.h"
#include "params/ca_tables.h"

namespace {
// Result for a NULL problem reaching an implementation in unchecked mode.
constexpr int kCodeNoProblem = 32;
// Bytes of the caller's buffer of QLVOgetstrcontrol and QLVOgetstrattrib
// (the array-size rule of both): a longer text is cut to fit.
constexpr int kStringEntryBytes = 1024;
// Room for the refusal texts built here.
constexpr int kRefusalText = 160;
}  // namespace

// Plain forwarders: entry implementation, controls-core function, parameters
// after the problem, the arguments passed on.
#define QLVO_CA_FORWARDERS(X)                                                                               \
  X(zq_api_getintattrib, QLVOgetintattrib_internal, (int id, int *v), (id, v))                              \
  X(zq_api_getintattrib64, QLVOgetintattrib64_internal, (int id, int64_t *v), (id, v))                      \
  X(zq_api_getdblattrib, QLVOgetdblattrib_internal, (int id, double *v), (id, v))                           \
  X(zq_api_getintcontrol, QLVOgetintcontrol_internal, (int id, int *v), (id, v))                            \
  X(zq_api_getintcontrol64, QLVOgetintcontrol64_internal, (int id, int64_t *v), (id, v))                    \
  X(zq_api_getdblcontrol, QLVOgetdblcontrol_internal, (int id, double *v), (id, v))                         \
  X(zq_api_setintcontrol, QLVOsetintcontrol_internal, (int id, int v), (id, v))                             \
  X(zq_api_setintcontrol64, QLVOsetintcontrol64_internal, (int id, int64_t v), (id, v))                     \
  X(zq_api_setdblcontrol, QLVOsetdblcontrol_internal, (int id, double v), (id, v))                          \
  X(zq_api_setstrcontrol, QLVOsetstrcontrol_internal, (int id, const char *v), (id, v))                     \
  X(zq_api_getstrncontrol, QLVOgetstrncontrol_internal, (int id, char *v, int n, int *need), (id, v, n, need)) \
  X(zq_api_getstrnattrib, QLVOgetstrnattrib_internal, (int id, char *v, int n, int *need), (id, v, n, need))   \
  X(zq_api_checkintattrib, QLVOcheckintattrib_internal, (int id, int v), (id, v))                           \
  X(zq_api_checkintattrib64, QLVOcheckintattrib64_internal, (int id, int64_t v), (id, v))                   \
  X(zq_api_checkdblattrib, QLVOcheckdblattrib_internal, (int id, double v, double tol), (id, v, tol))       \
  X(zq_api_setdefaultcontrol, QLVOsetdefaultcontrol_internal, (int id), (id))                               \
  X(zq_api_getchangedcontrols, QLVOgetchangedcontrols_internal, (int cap, int *ids, int *count), (cap, ids, count)) \
  X(zq_api_getparamid, QLVOgetparamid_internal, (const char *name), (name))                                 \
  X(zq_api_getparamflags, QLVOgetparamflags_internal, (const char *name, int id, int *flags), (name, id, flags)) \
  X(zq_api_getcontrolinfo, QLVOgetcontrolinfo, (const char *name, int *id, int *type), (name, id, type))    \
  X(zq_api_getattribinfo, QLVOgetattribinfo, (const char *name, int *id, int *type), (name, id, type))

#define QLVO_CA_PARAMS(...) __VA_ARGS__
#define QLVO_CA_DEFINE(entry, core, params, args)                    \
  int entry(QLVOprob prob, QLVO_CA_PARAMS params) {                  \
    return prob ? core(&prob->ca, QLVO_CA_PARAMS args) : kCodeNoProblem; \
  }
QLVO_CA_FORWARDERS(QLVO_CA_DEFINE)
#undef QLVO_CA_DEFINE
#undef QLVO_CA_PARAMS

// Whole-text reads: the core checks the id with the entry's own routine name
// (a NULL value runs the checks only), then the text is copied bounded by
// the entry's buffer size.
int zq_api_getstrcontrol(QLVOprob prob, int id, char *value) {
  if (!prob) return kCodeNoProblem;
  if (int r = QLVOgetstrcontrol_internal(&prob->ca, id, nullptr)) return r;
  int needed = 0;
  return value ? QLVOgetstrncontrol_internal(&prob->ca, id, value, kStringEntryBytes, &needed) : 0;
}

int zq_api_getstrattrib(QLVOprob prob, int id, char *value) {
  if (!prob) return kCodeNoProblem;
  if (int r = QLVOgetstrattrib_internal(&prob->ca, id, nullptr)) return r;
  int needed = 0;
  return value ? QLVOgetstrnattrib_internal(&prob->ca, id, value, kStringEntryBytes, &needed) : 0;
}

// QLVOparsecontrols is a plain export (it has no call record): the init guard
// and the problem check the frame gives other entries are made here.
int zq_api_parsecontrols(QLVOprob prob, const char *text) {
  if (int r = cf_hook_guard(prob)) return r;
  if (!cf_hook_live_problem(prob)) {
    zq_Messaging_RaiseGlobal("", 0, 0, MSG_NULLOBJECT, "QLVOprob", "prob", "QLVOparsecontrols");
    return kCodeNoProblem;
  }
  return QLVOparsecontrols(&prob->ca, text);
}

// The exported attribute setters: attributes are what the library reports
// (sizes, states, results), so a caller's write is refused and changes
// nothing. The library's own writes use the internal forms.
namespace {
int refuse_attribute_write(QLVOprob prob, int id, const char *routine) {
  if (!prob) return kCodeNoProblem;
  prob->ms.err.errorCode = 0;
  int row = -1;
  // An unknown id is told by the lookup; a control id by the kind check.
  if (!zq_CaManager_FindParam(&prob->ca, nullptr, id, nullptr, &row, routine)) return prob->ms.err.errorCode;
  const ParamIdRow &r = paramIdTable[row];
  if (zq_CaManager_CheckKindAndType(&prob->ca, 1, kCheckNone, r.flags, nullptr, id, routine) != 0)
    return prob->ms.err.errorCode;
  char text[kRefusalText];
  zq_utils4c_snprintf(text, sizeof text, "%s is an attribute kept by the library and cannot be set",
                      paramDescriptors[r.descriptor].publicName);
  zq_Messaging_RaiseRefusal(prob, "ca_entries", 0, 0, MSG_GENERIC_INVALIDPARAMETER, text, routine);
  return prob->ms.err.errorCode;
}
}  // namespace

int zq_api_setintattrib(QLVOprob prob, int id, int) { return refuse_attribute_write(prob, id, "QLVOsetintattrib"); }
int zq_api_setintattrib64(QLVOprob prob, int id, int64_t) {
  return refuse_attribute_write(prob, id, "QLVOsetintattrib64");
}
int zq_api_setdblattrib(QLVOprob prob, int id, double) { return refuse_attribute_write(prob, id, "QLVOsetdblattrib"); }
