// ca_index: open-addressing name and id indexes (see ca_index.h).
#include "params/ca_index.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr uint32_t kMinSlots = 16;       // smallest slot array
constexpr uint32_t kFnvOffset = 2166136261u;  // FNV-1a start value
constexpr uint32_t kFnvPrime = 16777619u;     // FNV-1a multiplier

uint32_t hash_text(const char *s) {
    uint32_t h = kFnvOffset;
    for (; *s; ++s) h = (h ^ static_cast<unsigned char>(*s)) * kFnvPrime;
    return h;
}
uint32_t hash_int(int key) {
    uint32_t x = static_cast<uint32_t>(key);
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}
uint32_t slots_for(int minSize) {
    uint32_t n = kMinSlots;
    while (n < static_cast<uint32_t>(minSize) * 2u) n <<= 1;  // load factor at most 1/2
    return n;
}
}  // namespace

struct CaStrIndex {
    uint32_t mask;
    uint32_t count;
    const char **keys;
    int *values;
};
struct CaIntIndex {
    uint32_t mask;
    uint32_t count;
    int *keys;
    int *values;
    unsigned char *used;
};

CaStrIndex *ca_strindex_create() { return static_cast<CaStrIndex *>(std::calloc(1, sizeof(CaStrIndex))); }
CaIntIndex *ca_intindex_create() { return static_cast<CaIntIndex *>(std::calloc(1, sizeof(CaIntIndex))); }

void ca_strindex_destroy(CaStrIndex **index) {
    if (*index == nullptr) return;
    std::free((*index)->keys);
    std::free((*index)->values);
    std::free(*index);
    *index = nullptr;
}
void ca_intindex_destroy(CaIntIndex **index) {
    if (*index == nullptr) return;
    std::free((*index)->keys);
    std::free((*index)->values);
    std::free((*index)->used);
    std::free(*index);
    *index = nullptr;
}

int ca_strindex_reset(CaStrIndex *ix, int minSize) {
    uint32_t n = slots_for(minSize);
    std::free(ix->keys);
    std::free(ix->values);
    ix->keys = static_cast<const char **>(std::calloc(n, sizeof(const char *)));
    ix->values = static_cast<int *>(std::calloc(n, sizeof(int)));
    ix->count = 0;
    ix->mask = n - 1;
    if (!ix->keys || !ix->values) {
        std::free(ix->keys);
        std::free(ix->values);
        ix->keys = nullptr;
        ix->values = nullptr;
        ix->mask = 0;
        return 1;
    }
    return 0;
}
int ca_intindex_reset(CaIntIndex *ix, int minSize) {
    uint32_t n = slots_for(minSize);
    std::free(ix->keys);
    std::free(ix->values);
    std::free(ix->used);
    ix->keys = static_cast<int *>(std::calloc(n, sizeof(int)));
    ix->values = static_cast<int *>(std::calloc(n, sizeof(int)));
    ix->used = static_cast<unsigned char *>(std::calloc(n, 1));
    ix->count = 0;
    ix->mask = n - 1;
    if (!ix->keys || !ix->values || !ix->used) {
        std::free(ix->keys);
        std::free(ix->values);
        std::free(ix->used);
        ix->keys = nullptr;
        ix->values = nullptr;
        ix->used = nullptr;
        ix->mask = 0;
        return 1;
    }
    return 0;
}

int ca_strindex_add(CaStrIndex *ix, const char *key, int value) {
    if (ix->keys == nullptr || (ix->count + 1) * 2 > ix->mask + 1) return 1;
    uint32_t i = hash_text(key) & ix->mask;
    while (ix->keys[i] != nullptr) {
        if (std::strcmp(ix->keys[i], key) == 0) {
            ix->values[i] += value;
            return 0;
        }
        i = (i + 1) & ix->mask;
    }
    ix->keys[i] = key;
    ix->values[i] = value;
    ++ix->count;
    return 0;
}
int ca_intindex_add(CaIntIndex *ix, int key, int value) {
    if (ix->keys == nullptr || (ix->count + 1) * 2 > ix->mask + 1) return 1;
    uint32_t i = hash_int(key) & ix->mask;
    while (ix->used[i]) {
        if (ix->keys[i] == key) {
            ix->values[i] += value;
            return 0;
        }
        i = (i + 1) & ix->mask;
    }
    ix->used[i] = 1;
    ix->keys[i] = key;
    ix->values[i] = value;
    ++ix->count;
    return 0;
}

int ca_strindex_find(const CaStrIndex *ix, const char *key, int *value) {
    if (ix == nullptr || ix->keys == nullptr || ix->count == 0) return 0;
    uint32_t i = hash_text(key) & ix->mask;
    while (ix->keys[i] != nullptr) {
        if (std::strcmp(ix->keys[i], key) == 0) {
            *value = ix->values[i];
            return 1;
        }
        i = (i + 1) & ix->mask;
    }
    return 0;
}
int ca_intindex_find(const CaIntIndex *ix, int key, int *value) {
    if (ix == nullptr || ix->keys == nullptr || ix->count == 0) return 0;
    uint32_t i = hash_int(key) & ix->mask;
    while (ix->used[i]) {
        if (ix->keys[i] == key) {
            *value = ix->values[i];
            return 1;
        }
        i = (i + 1) & ix->mask;
    }
    return 0;
}
