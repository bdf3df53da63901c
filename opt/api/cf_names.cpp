// api/cf_names: the function-id services of the interface: the
// implementation behind QLVOcf_getfunctionname and the record-size check of
// the array-size rules. The id table itself is generated (cf_tables.cpp).
#include "cf_generated.h"
#include "msg/messaging.h"
#include "util/format.h"

// Room for the record-size text (record names are short).
constexpr int kRecordSizeTextBytes = 256;

int QLVOcf_getfunctionname_internal(int funcID, const char **r_fname) {
  if (r_fname) *r_fname = cf_function_name(funcID);
  return 0;
}

int cf_record_size_ok(const char *record_name, int want, const void *record) {
  const int got = record ? static_cast<const Cf_RecordHeader *>(record)->rec_size : -1;
  if (got == want) return 1;
  char text[kRecordSizeTextBytes];
  zq_utils4c_snprintf(text, sizeof text, "Expected '%s' to have size '%d' but was passed structure of size '%d'",
                      record_name, want, got);
  zq_Messaging_RaiseGlobal("", 0, 0, MSG_GE_GENERICERRORMSG, text);
  return 0;
}
