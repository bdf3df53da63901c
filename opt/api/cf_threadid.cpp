// api/cf_threadid: the call log's names for threads and objects. An object id
// (Cf_ObjectId) names an API object the way the log writes it ("p" and the
// problem's address, "ms03_p..." for a MIP thread's problem, "nml..." for a
// name list, "NULL"); a thread id names the thread a call ran on (its system
// id, "mt0003_<object id>" for a MIP worker, "q_exe_<object id>" for a
// callback queue's worker, "global"). Text, parsing, equality and hashing of
// both. Callers: the recorder's line writers, the log reader and playback.
// Owns two process-wide text buffers (used under the recorder's lock).
#include <cstdint>
#include <cstring>

#include "api/cf_logging.h"
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "util/format.h"

namespace {
// Bytes of an object id or thread id text (prefixes, two addresses, a number).
constexpr int kIdTextBytes = 96;
// Characters of a MIP thread id in an "ms" object id text.
constexpr int kMipThreadDigitsMax = 15;
// Hexadecimal digits of an address in an id text.
constexpr int kAddressDigits = 16;

// Text prefixes of the object classes 1 to 8, in the order they are tested.
constexpr const char *kClassPrefix[] = {"ge", "msp", "ma", "nml", "mse", "ptb", "bo", "pwq"};
constexpr int kPrefixedClasses = 8;

char g_object_text[kIdTextBytes];
char g_thread_text[kIdTextBytes];

uint64_t address_of(const void *p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }
uint32_t fold(const void *p) {
  const uint64_t a = address_of(p);
  return static_cast<uint32_t>(a) ^ static_cast<uint32_t>(a >> 32);
}

// An address in hexadecimal after optional blanks, "0x" and leading zeros;
// 0 when malformed (nothing, or a character that is not a hex digit).
int parse_address(const char *s, uint64_t *out) {
  while (*s == ' ' || *s == '\t') ++s;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s += 2;
  uint64_t v = 0;
  int digits = 0, significant = 0;
  for (; *s; ++s, ++digits) {
    int d;
    if (*s >= '0' && *s <= '9') d = *s - '0';
    else if (*s >= 'a' && *s <= 'f') d = *s - 'a' + 10;
    else if (*s >= 'A' && *s <= 'F') d = *s - 'A' + 10;
    else return 0;
    if (v || d) ++significant;
    if (significant > kAddressDigits) return 0;
    v = v << 4 | static_cast<uint64_t>(d);
  }
  if (digits == 0) return 0;
  *out = v;
  return 1;
}

// An address as the log writes it: 16 upper-case hexadecimal digits.
struct Hex16 {
  char text[kAddressDigits + 1];
  explicit Hex16(uint64_t v) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int k = kAddressDigits - 1; k >= 0; --k, v >>= 4) text[k] = kDigits[v & 0xF];
    text[kAddressDigits] = '\0';
  }
};

void *as_pointer(uint64_t v) { return reinterpret_cast<void *>(static_cast<uintptr_t>(v)); }

void set_invalid(Cf_ObjectId *id) {
  *id = Cf_ObjectId{};
  id->object_class = CF_OBJID_INVALID;
}
}  // namespace

int cfLog_QLVOobject_id_FromObject(Cf_ObjectId *id, const void *object) {
  *id = Cf_ObjectId{};
  if (!object) {
    id->object_class = CF_OBJID_NULL;
    return 0;
  }
  const auto *h = static_cast<const QLVOobjectheader *>(object);
  const int stored = h->callLogIdentity[0];
  if (stored != CF_OBJID_NULL && stored != CF_OBJID_DERIVED && stored != CF_OBJID_INVALID) {
    id->object_class = stored;
    id->kind = h->callLogIdentity[1];
    id->object = const_cast<void *>(object);
    return 0;
  }
  const int cls = h->msg.kind;
  if (cls < 0 || cls > kPrefixedClasses) {
    runtime_assert_set_location(__FILE__, __LINE__);
    runtime_assert_error(nullptr, "Unsupported object class %d on QLVOobject %p", cls, object);
    id->object_class = CF_OBJID_INVALID;
    return 1;
  }
  id->object_class = cls;
  id->object = const_cast<void *>(object);
  if (cls == kObjProblem) {
    const auto *p = static_cast<const qlvo_problem_s *>(object);
    void *master = p->search.master;
    if (master && master != object) {
      id->kind = CF_OBJID_MIPTHREAD_PROBLEM;
      id->object = master;
      id->mip_thread_id = p->ca.icom.threadID;
    } else {
      id->kind = CF_OBJID_USER_PROBLEM;
    }
  }
  return 0;
}

char *cfLog_QLVOobject_id_ToStringBuf(const Cf_ObjectId *id, char *buf, size_t size) {
  if (id->object_class == CF_OBJID_NULL) {
    zq_utils4c_snprintf(buf, size, "NULL");
  } else if (id->object_class == kObjProblem) {
    if (id->kind == CF_OBJID_USER_PROBLEM) {
      zq_utils4c_snprintf(buf, size, "p%s", Hex16(address_of(id->object)).text);
    } else if (id->kind == CF_OBJID_MIPTHREAD_PROBLEM) {
      zq_utils4c_snprintf(buf, size, "ms%02d_p%s", id->mip_thread_id, Hex16(address_of(id->object)).text);
    } else {
      runtime_assert_set_location(__FILE__, __LINE__);
      runtime_assert_error(nullptr, "cfLog_QLVOobject_id_ToString cannot be called for this type of QLVOprob (is "
                                    "this an internal-only problem?)");
      zq_utils4c_snprintf(buf, size, "p%s", Hex16(address_of(id->object)).text);
    }
  } else if (id->object_class >= 1 && id->object_class <= kPrefixedClasses) {
    zq_utils4c_snprintf(buf, size, "%s%s", kClassPrefix[id->object_class - 1], Hex16(address_of(id->object)).text);
  } else {
    zq_utils4c_snprintf(buf, size, "%s", Hex16(address_of(id->object)).text);
  }
  return buf;
}

const char *cfLog_QLVOobject_id_ToString(const void *object) {
  Cf_ObjectId id;
  cfLog_QLVOobject_id_FromObject(&id, object);
  return cfLog_QLVOobject_id_ToStringBuf(&id, g_object_text, sizeof g_object_text);
}

int cfLog_QLVOobject_id_FromString(Cf_ObjectId *id, const char *text) {
  *id = Cf_ObjectId{};
  uint64_t a = 0;
  if (std::strcmp(text, "NULL") == 0) {
    id->object_class = CF_OBJID_NULL;
    return 0;
  }
  // A work queue's id starts with "p" too: its prefix is tested first.
  if (text[0] == 'p' && std::strncmp(text, "pwq", 3) != 0) {
    if (!parse_address(text + 1, &a)) {
      set_invalid(id);
      return 1;
    }
    id->object_class = a ? kObjProblem : CF_OBJID_NULL;
    id->kind = a ? CF_OBJID_USER_PROBLEM : 0;
    id->object = as_pointer(a);
    return 0;
  }
  const bool letter3 = (text[0] && text[1] && ((text[2] >= 'a' && text[2] <= 'z') || (text[2] >= 'A' && text[2] <= 'Z')));
  if (text[0] == 'm' && text[1] == 's' && !letter3) {
    const char *us = std::strchr(text + 2, '_');
    int mip = 0;
    bool ok = us && us - (text + 2) <= kMipThreadDigitsMax && us[1] == 'p';
    for (const char *c = text + 2; ok && c < us; ++c) {
      if (*c < '0' || *c > '9') ok = false;
      else mip = mip * 10 + (*c - '0');
    }
    if (!ok || !parse_address(us + 2, &a)) {
      set_invalid(id);
      return 1;
    }
    id->object_class = kObjProblem;
    id->kind = CF_OBJID_MIPTHREAD_PROBLEM;
    id->object = as_pointer(a);
    id->mip_thread_id = mip;
    return 0;
  }
  for (int k = 0; k < kPrefixedClasses; ++k) {
    const size_t n = std::strlen(kClassPrefix[k]);
    if (std::strncmp(text, kClassPrefix[k], n) == 0) {
      if (!parse_address(text + n, &a)) break;
      id->object_class = k + 1;
      id->object = as_pointer(a);
      return 0;
    }
  }
  set_invalid(id);
  return 1;
}

int cfLog_QLVOobject_id_Equal(const Cf_ObjectId *x, const Cf_ObjectId *y) {
  if (x->object_class != y->object_class) return 0;
  if (x->object_class == CF_OBJID_NULL) return 1;
  if (x->object_class == CF_OBJID_DERIVED || x->object_class == CF_OBJID_INVALID) return 0;
  if (x->object_class == kObjProblem) {
    if (x->kind != y->kind) return 0;
    if (x->kind == CF_OBJID_USER_PROBLEM) return x->object == y->object;
    if (x->kind == CF_OBJID_MIPTHREAD_PROBLEM) return x->object == y->object && x->mip_thread_id == y->mip_thread_id;
    runtime_assert_set_location(__FILE__, __LINE__);
    runtime_assert_error(nullptr, "Unknown QLVOprob type!");
    return 0;
  }
  return x->object == y->object;
}

uint32_t cfLog_QLVOobject_id_Hash(const Cf_ObjectId *id) {
  const int cls = id->object_class;
  if (cls == CF_OBJID_NULL || cls == CF_OBJID_DERIVED || cls == CF_OBJID_INVALID) return 0;
  if (cls == kObjProblem) {
    if (id->kind == CF_OBJID_USER_PROBLEM || id->kind == CF_OBJID_INTERNAL_PROBLEM) return fold(id->object);
    if (id->kind == CF_OBJID_MIPTHREAD_PROBLEM) return ~static_cast<uint32_t>(id->mip_thread_id) ^ fold(id->object);
    runtime_assert_set_location(__FILE__, __LINE__);
    runtime_assert_error(nullptr, "Unknown QLVOprob type!");
    return 0;
  }
  return static_cast<uint32_t>(cls) ^ fold(id->object);
}

char *cf_logging_ThreadId_ToStringBuf(const Cf_ThreadContext *ctx, char *buf, size_t size) {
  char obj[kIdTextBytes];
  buf[0] = '\0';
  switch (ctx->type) {
    case CF_LOGGINGTHREAD_USER:
      zq_utils4c_snprintf(buf, size, "%s", Hex16(ctx->identity.os_thread_id).text);
      break;
    case CF_LOGGINGTHREAD_GLOBAL:
      zq_utils4c_snprintf(buf, size, "global");
      break;
    case CF_LOGGINGTHREAD_MIPTHREAD:
    case CF_LOGGINGTHREAD_CONCURRENT:
    case CF_LOGGINGTHREAD_HEURISTIC: {
      const char *form = ctx->type == CF_LOGGINGTHREAD_MIPTHREAD    ? "mt%04x_%s"
                         : ctx->type == CF_LOGGINGTHREAD_CONCURRENT ? "kt%04x_%s"
                                                                    : "ht%04x_%s";
      cfLog_QLVOobject_id_ToStringBuf(&ctx->identity.object_id, obj, sizeof obj);
      zq_utils4c_snprintf(buf, size, form, static_cast<unsigned>(ctx->thread_number), obj);
      break;
    }
    case CF_LOGGINGTHREAD_QUEUEWORKER:
      cfLog_QLVOobject_id_ToStringBuf(&ctx->identity.object_id, obj, sizeof obj);
      zq_utils4c_snprintf(buf, size, "q_exe_%s", obj);
      break;
    case CF_LOGGINGTHREAD_UNSET:
      runtime_assert_set_location(__FILE__, __LINE__);
      runtime_assert_error(nullptr, "Unable to generate string representation - threadid type is "
                                    "CF_LOGGINGTHREAD_UNSET");
      break;
    case CF_LOGGINGTHREAD_INTERNAL_NEVERLOG:
      runtime_assert_set_location(__FILE__, __LINE__);
      runtime_assert_error(nullptr, "Unable to generate string representation - threadid type is "
                                    "CF_LOGGINGTHREAD_INTERNAL_NEVERLOG, threads of this type should never appear "
                                    "in logfile!");
      break;
    default:
      runtime_assert_set_location(__FILE__, __LINE__);
      runtime_assert_error(nullptr, "Unknown threadid type\n");
      break;
  }
  return buf;
}

const char *cf_logging_ThreadId_ToString(const Cf_ThreadContext *ctx) {
  return cf_logging_ThreadId_ToStringBuf(ctx, g_thread_text, sizeof g_thread_text);
}

int cf_logging_ThreadId_FromString(Cf_ThreadContext *ctx, const char *text) {
  ctx->identity.object_id = Cf_ObjectId{};
  ctx->thread_number = 0;
  int type = 0;
  if (text[0] == 'm' && text[1] == 't') type = CF_LOGGINGTHREAD_MIPTHREAD;
  else if (text[0] == 'k') type = CF_LOGGINGTHREAD_CONCURRENT;
  else if (text[0] == 'h') type = CF_LOGGINGTHREAD_HEURISTIC;
  if (type) {
    ctx->type = type;
    if (!text[1] || !text[2]) return 1;
    const char *us = std::strchr(text + 2, '_');
    if (!us) return 1;
    uint32_t number = 0;
    for (const char *c = text + 2; c < us; ++c) {
      int d;
      if (*c >= '0' && *c <= '9') d = *c - '0';
      else if (*c >= 'a' && *c <= 'f') d = *c - 'a' + 10;
      else if (*c >= 'A' && *c <= 'F') d = *c - 'A' + 10;
      else return 1;
      number = number << 4 | static_cast<uint32_t>(d);
    }
    ctx->thread_number = static_cast<int32_t>(number);
    return cfLog_QLVOobject_id_FromString(&ctx->identity.object_id, us + 1);
  }
  if (std::strncmp(text, "q_exe_", 6) == 0) {
    ctx->type = CF_LOGGINGTHREAD_QUEUEWORKER;
    return cfLog_QLVOobject_id_FromString(&ctx->identity.object_id, text + 6);
  }
  if (std::strcmp(text, "global") == 0) {
    ctx->type = CF_LOGGINGTHREAD_GLOBAL;
    return 0;
  }
  ctx->type = CF_LOGGINGTHREAD_USER;
  uint64_t os = 0;
  if (!parse_address(text, &os)) os = 0;
  ctx->identity.os_thread_id = os;
  return 0;
}

int cf_logging_ThreadId_Equal(const Cf_ThreadContext *x, const Cf_ThreadContext *y) {
  if (x->type != y->type || x->type == CF_LOGGINGTHREAD_UNSET) return 0;
  switch (x->type) {
    case CF_LOGGINGTHREAD_USER:
      return x->identity.os_thread_id == y->identity.os_thread_id;
    case CF_LOGGINGTHREAD_MIPTHREAD:
    case CF_LOGGINGTHREAD_CONCURRENT:
    case CF_LOGGINGTHREAD_HEURISTIC:
      return x->thread_number == y->thread_number &&
             cfLog_QLVOobject_id_Equal(&x->identity.object_id, &y->identity.object_id);
    default:
      return 1;
  }
}
