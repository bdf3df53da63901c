// ca_text: string parameters as zq_String records (see ca_text.h).
#include "params/ca_text.h"

#include <cstring>

namespace {
thread_local int t_fail_skip = 0;   // buffer-needing assignments to let pass
thread_local int t_fail_count = 0;  // buffer-needing assignments to refuse

bool allocation_refused() {
    if (t_fail_count <= 0) return false;
    if (t_fail_skip > 0) {
        --t_fail_skip;
        return false;
    }
    --t_fail_count;
    return true;
}
}  // namespace

void catext_fail_next_allocations(int skip, int count) {
    t_fail_skip = skip;
    t_fail_count = count;
}

int catext_set(CaText *s, const char *text) {
    if ((s->text == nullptr || s->capacity < std::strlen(text) + 1) && allocation_refused()) return 1;
    return zq_String_Set(s, text);
}

int catext_copy_to_buffer(const CaText *s, char *buffer, size_t size) {
    if (size > 0 && s->text == nullptr) {
        buffer[0] = '\0';
        return 0;
    }
    return zq_String_CopyToBuffer(s, buffer, size);
}

void catext_free(CaText *s) { zq_String_Free(s); }
