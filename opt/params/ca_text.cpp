// ca_text: growable text records of the string parameters (see ca_text.h).
#include "params/ca_text.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr uint64_t kMinCapacity = 16;  // smallest buffer a record allocates
thread_local int t_fail_skip = 0;      // allocations to let pass before failing
thread_local int t_fail_count = 0;     // allocations to fail (test hook)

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
    size_t n = std::strlen(text);
    if (s->text == nullptr || s->capacity < n + 1) {
        if (allocation_refused()) return 1;
        uint64_t cap = s->capacity * 2 > n + 1 ? s->capacity * 2 : n + 1;
        if (cap < kMinCapacity) cap = kMinCapacity;
        char *p = static_cast<char *>(std::malloc(cap));
        if (p == nullptr) return 1;
        std::free(s->text);
        s->text = p;
        s->capacity = cap;
    }
    std::memmove(s->text, text, n + 1);
    s->length = n;
    return 0;
}

int catext_copy_to_buffer(const CaText *s, char *buffer, size_t size) {
    if (size == 0) return 1;
    size_t n = s->text ? s->length : 0;
    int truncated = 0;
    if (n > size - 1) {
        n = size - 1;
        truncated = 1;
    }
    if (n) std::memcpy(buffer, s->text, n);
    buffer[n] = '\0';
    return truncated;
}

void catext_free(CaText *s) {
    std::free(s->text);
    s->text = nullptr;
    s->length = 0;
    s->capacity = 0;
}
