// api/cf_names: the function-id services of the interface: the
// implementation behind QLVOcf_getfunctionname and the record-size check of
// the array-size rules. The id table itself is generated (cf_tables.cpp).
#include <cstdio>

#include "cf_generated.h"
#include "util/format.h"

int QLVOcf_getfunctionname_internal(int funcID, const char **r_fname) {
  if (r_fname) *r_fname = cf_function_name(funcID);
  return 0;
}

int cf_record_size_ok(const char *record_name, int want, const void *record) {
  const int got = record ? static_cast<const Cf_RecordHeader *>(record)->rec_size : -1;
  if (got == want) return 1;
  std::fprintf(stderr, "Expected '%s' to have size '%d' but was passed structure of size '%d'\n", record_name,
               want, got);
  return 0;
}
