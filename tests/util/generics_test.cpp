// Tests of generics: the typed lists and the chunked hash tables, their
// self-tests, growth and chunk rules, out-of-memory paths, the object-id keys,
// and random add/remove sequences against std::unordered_map.
#include "util/generics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// ---- allocation failure injection ----------------------------------------------
size_t g_fail_size = 0;        // allocations of exactly this size fail (0: none)
bool g_fail_resize = false;    // every reallocation fails
void *failing_alloc(size_t n) { return (g_fail_size && n == g_fail_size) ? nullptr : std::malloc(n); }
void *failing_resize(void *p, size_t n) { return g_fail_resize ? nullptr : std::realloc(p, n); }
struct FailGuard {
    FailGuard(size_t size, bool resize) {
        g_fail_size = size;
        g_fail_resize = resize;
        generics_set_allocator(failing_alloc, failing_resize, nullptr);
    }
    ~FailGuard() {
        g_fail_size = 0;
        g_fail_resize = false;
        generics_set_allocator(nullptr, nullptr, nullptr);
    }
};

uint32_t identity_hash(const void *key) { return static_cast<uint32_t>(*static_cast<const int32_t *>(key)); }
uint32_t low_bits_hash(const void *key) { return static_cast<uint32_t>(*static_cast<const int32_t *>(key)) & 3u; }


// ======================= lists ======================================================

TEST(SimpleArrayList, SelfTest) {
    testing::internal::CaptureStdout();
    SimpleArrayList_SelfTest();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nTesting SimpleArrayList (using SimpleArrayList_int)\n");
}

TEST(SimpleArrayList, IntOperations) {
    SimpleArrayList_int *l = SimpleArrayList_int_Create();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->capacity, 16u);
    EXPECT_EQ(l->ops->contains(l, 0), 0);
    int32_t displaced = 99;
    struct Step { int32_t index, value, displaced; std::vector<int32_t> after; } steps[] = {
        {0, 1, -1, {1}},         {1, 2, -1, {1, 2}},        {2, 4, -1, {1, 2, 4}},
        {2, 3, 4, {1, 2, 3, 4}}, {0, 0, 1, {0, 1, 2, 3, 4}},
    };
    for (const auto &s : steps) {
        ASSERT_EQ(l->ops->insertAt(l, s.index, s.value, &displaced), 0);
        EXPECT_EQ(displaced, s.displaced);
        EXPECT_EQ(std::vector<int32_t>(l->items, l->items + l->count), s.after);
    }
    EXPECT_EQ(l->ops->removeAt(l, 1), 1);
    EXPECT_EQ(l->ops->remove(l, 3), 3);
    EXPECT_EQ(l->ops->remove(l, 77), -1);
    EXPECT_EQ(std::vector<int32_t>(l->items, l->items + l->count), (std::vector<int32_t>{0, 2, 4}));
    EXPECT_EQ(l->ops->contains(l, 4), 1);
    EXPECT_EQ(l->ops->contains(l, 3), 0);
    EXPECT_EQ(l->ops->get(l, 2), 4);
    l->ops->free(l);
}

TEST(SimpleArrayList, PointerInstances) {
    int a = 0, b = 0;
    SimpleArrayList_voidptr *l = SimpleArrayList_voidptr_Create();
    ASSERT_NE(l, nullptr);
    l->ops->insertAt(l, 0, &a, nullptr);
    void *displaced = &b;
    l->ops->insertAt(l, 1, &b, &displaced);
    EXPECT_EQ(displaced, nullptr);
    EXPECT_EQ(l->ops->remove(l, &l), nullptr);
    EXPECT_EQ(l->count, 2u);
    EXPECT_EQ(l->ops->remove(l, &a), &a);
    l->ops->free(l);
    SimpleArrayList_QLVOobject *o = SimpleArrayList_QLVOobject_Create();
    ASSERT_NE(o, nullptr);
    auto *obj = reinterpret_cast<QLVOobject_s *>(&a);
    o->ops->insertAt(o, 0, obj, nullptr);
    EXPECT_EQ(o->ops->contains(o, obj), 1);
    EXPECT_EQ(o->ops->removeAt(o, 0), obj);
    EXPECT_EQ(o->ops->remove(o, obj), nullptr);
    o->ops->free(o);
}

TEST(SimpleArrayList, GrowthAndOutOfMemory) {
    SimpleArrayList_int *l = SimpleArrayList_int_Create();
    for (int i = 0; i < 32; ++i) ASSERT_EQ(l->ops->insertAt(l, static_cast<int32_t>(l->count), i, nullptr), 0);
    EXPECT_EQ(l->capacity, 32u);
    {
        FailGuard fail(0, true);
        testing::internal::CaptureStderr();
        EXPECT_EQ(l->ops->insertAt(l, 0, 100, nullptr), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning in 'generics' line 37: Out of memory\n");
    }
    EXPECT_EQ(l->count, 32u);
    EXPECT_EQ(l->capacity, 32u);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(l->items[i], i);
    EXPECT_EQ(l->ops->insertAt(l, 0, 100, nullptr), 0);
    EXPECT_EQ(l->capacity, 48u);
    l->ops->free(l);
    struct Case { size_t fail; const char *text; } cases[] = {
        {sizeof(SimpleArrayList_voidptr), "Warning in 'generics' line 167: Out of memory\n"},
        {sizeof(void *) * 16, "Warning in 'generics' line 167: Out of memory\n"},
    };
    for (const auto &c : cases) {
        FailGuard fail(c.fail, false);
        testing::internal::CaptureStderr();
        EXPECT_EQ(SimpleArrayList_voidptr_Create(), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text);
    }
}

// ======================= hash functions and object ids ==============================

TEST(SimpleHashtable, HashFunctions) {
    struct Case { const char *text; uint32_t hash; } cases[] = {
        {"", 0u}, {"a", 0xca2e9442u}, {"The quick brown fox jumps over the lazy dog", 0x519e91f5u},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(generics_hash_bytes(c.text, std::strlen(c.text)), c.hash) << c.text;
        EXPECT_EQ(generics_hash_string(&c.text), c.hash) << c.text;
    }
}

TEST(ObjectId, EqualAndHash) {
    int p1 = 0, p2 = 0;
    auto id = [](int cls, int kind, void *obj, void *master, int thread) {
        return QLVOobject_id{cls, kind, obj, master, thread, 0};
    };
    struct Case { QLVOobject_id a, b; int equal; } cases[] = {
        {id(0, 1, &p1, nullptr, 0), id(0, 1, &p1, nullptr, 5), 1},
        {id(0, 1, &p1, nullptr, 0), id(0, 1, &p2, nullptr, 0), 0},
        {id(0, 254, &p1, nullptr, 0), id(0, 1, &p1, nullptr, 0), 1},
        {id(0, 2, &p1, &p2, 3), id(0, 2, &p2, &p2, 3), 1},
        {id(0, 2, &p1, &p2, 3), id(0, 2, &p1, &p2, 4), 0},
        {id(0, 2, &p1, &p2, 3), id(0, 1, &p1, nullptr, 3), 0},
        {id(11, 0, &p1, nullptr, 0), id(11, 0, &p2, nullptr, 0), 1},
        {id(12, 0, &p1, nullptr, 0), id(12, 0, &p1, nullptr, 0), 0},
        {id(13, 0, &p1, nullptr, 0), id(13, 0, &p1, nullptr, 0), 0},
        {id(5, 0, &p1, nullptr, 0), id(5, 7, &p1, nullptr, 1), 1},
        {id(5, 0, &p1, nullptr, 0), id(6, 0, &p1, nullptr, 0), 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(cfLog_QLVOobject_id_Equal(&c.a, &c.b), c.equal);
        if (c.equal) {
            EXPECT_EQ(cfLog_QLVOobject_id_Hash(&c.a), cfLog_QLVOobject_id_Hash(&c.b));
        }
    }
    QLVOobject_id x = id(11, 0, &p1, nullptr, 0);
    EXPECT_EQ(cfLog_QLVOobject_id_Hash(&x), 0u);
    uintptr_t v = reinterpret_cast<uintptr_t>(&p1);
    uint32_t fold = static_cast<uint32_t>(v) ^ static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32);
    x = id(5, 0, &p1, nullptr, 0);
    EXPECT_EQ(cfLog_QLVOobject_id_Hash(&x), 5u ^ fold);
    x = id(0, 1, &p1, nullptr, 0);
    EXPECT_EQ(cfLog_QLVOobject_id_Hash(&x), fold);
    x = id(0, 2, &p2, &p1, 9);
    EXPECT_EQ(cfLog_QLVOobject_id_Hash(&x), fold ^ ~9u);
}

TEST(ObjectIdDeathTest, UnknownProblemKind) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QLVOobject_id a{0, 3, nullptr, nullptr, 0, 0};
    EXPECT_EXIT(cfLog_QLVOobject_id_Hash(&a), testing::ExitedWithCode(1), "Unknown QLVOprob type!");
    EXPECT_EXIT(cfLog_QLVOobject_id_Equal(&a, &a), testing::ExitedWithCode(1), "Unknown QLVOprob type!");
}

// ======================= tables ======================================================

TEST(SimpleHashtable, SelfTest) {
    testing::internal::CaptureStdout();
    SimpleHashtable_SelfTest();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("\nTesting SimpleHashtable (using SimpleHashtable_int_to_string)\n", 0), 0u);
    EXPECT_NE(out.find("\n\nSummary of hashtable:\nHashtable, keytype=int, valuetype=char*\n6 items in 64 buckets total"),
              std::string::npos);
    EXPECT_NE(out.find("\nChecking it did re-hash\n"), std::string::npos);
    EXPECT_NE(out.find("947 items in "), std::string::npos);
}

TEST(SimpleHashtable, CreateSizing) {
    struct Case { uint64_t hint, buckets, threshold; } cases[] = {
        {0, 64, 51}, {415, 64, 51}, {416, 128, 102}, {823, 128, 102}, {824, 256, 204},
    };
    for (const auto &c : cases) {
        SimpleHashtable_voidptr_to_voidptr *t = SimpleHashtable_voidptr_to_voidptr_Create(nullptr, c.hint);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->bucket_count, c.buckets) << c.hint;
        EXPECT_EQ(t->mask, c.buckets - 1);
        EXPECT_EQ(t->threshold, c.threshold);
        EXPECT_EQ(t->items, 0u);
        t->ops->free(t);
    }
}

TEST(SimpleHashtable, CreateOutOfMemory) {
    {
        FailGuard fail(sizeof(SimpleHashtable_string_to_int), false);
        testing::internal::CaptureStderr();
        EXPECT_EQ(SimpleHashtable_string_to_int_Create(generics_hash_string, 0), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning in 'generics' line 1622: Out of memory\n");
    }
    {
        FailGuard fail(sizeof(SimpleHashChunk_cstr_to_int) * 64, false);
        testing::internal::CaptureStderr();
        EXPECT_EQ(SimpleHashtable_cstr_to_int_Create(generics_hash_string, 0), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning in 'generics' line 1980: Out of memory\n");
    }
}

TEST(SimpleHashtableDeathTest, TextKeysNeedAHash) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SimpleHashtable_string_to_voidptr_Create(nullptr, 0), testing::ExitedWithCode(1),
                "Error in 'generics' line 934: hashfunc may not be NULL - cannot use default hashing function "
                "where keytype is pointer!!!");
}

TEST(SimpleHashtable, RehashAtThreshold) {
    SimpleHashtable_int_to_string *t = SimpleHashtable_int_to_string_Create(identity_hash, 0);
    for (int k = 0; k < 50; ++k) ASSERT_EQ(t->ops->put(t, k, "v", nullptr), 0);
    EXPECT_EQ(t->used, 50u);
    for (int k = 64; k < 64 + 50; ++k) ASSERT_EQ(t->ops->put(t, k, "w", nullptr), 0);  // used buckets only
    EXPECT_EQ(t->bucket_count, 64u);
    ASSERT_EQ(t->ops->put(t, 50, "x", nullptr), 0);  // the 51st used bucket
    EXPECT_EQ(t->bucket_count, 128u);
    EXPECT_EQ(t->threshold, 102u);
    EXPECT_EQ(t->used, 101u);
    EXPECT_EQ(t->items, 101u);
    for (int k = 0; k <= 50; ++k) EXPECT_STREQ(t->ops->get(t, k), k == 50 ? "x" : "v");
    for (int k = 64; k < 114; ++k) EXPECT_STREQ(t->ops->get(t, k), "w");
    t->ops->free(t);
}

TEST(SimpleHashtable, ChunkChains) {
    SimpleHashtable_int_to_string *t = SimpleHashtable_int_to_string_Create(identity_hash, 0);
    for (int j = 0; j < 17; ++j) ASSERT_EQ(t->ops->put(t, 64 * j, "c", nullptr), 0);
    EXPECT_EQ(t->used, 1u);
    EXPECT_EQ(t->buckets[0].n, 16u);
    ASSERT_NE(t->buckets[0].next, nullptr);
    EXPECT_EQ(t->buckets[0].next->n, 1u);
    EXPECT_STREQ(t->ops->remove(t, 64 * 16), "c");  // the 17th: its chunk goes
    EXPECT_EQ(t->buckets[0].next, nullptr);
    ASSERT_EQ(t->ops->put(t, 64 * 16, "c", nullptr), 0);
    EXPECT_STREQ(t->ops->remove(t, 64 * 3), "c");  // one of the first 16: the last one fills the hole
    EXPECT_EQ(t->buckets[0].n, 15u);
    EXPECT_EQ(t->buckets[0].entries[3].key, 64 * 15);
    ASSERT_NE(t->buckets[0].next, nullptr);
    EXPECT_EQ(t->buckets[0].next->n, 1u);
    uint64_t total, buckets, used, largest, smallest;
    double avg;
    t->ops->getStats(t, &total, &buckets, &used, &largest, &smallest, &avg);
    EXPECT_EQ(total, 16u);
    EXPECT_EQ(used, 1u);
    EXPECT_EQ(largest, 16u);
    EXPECT_EQ(smallest, 16u);
    EXPECT_DOUBLE_EQ(avg, 16.0);
    testing::internal::CaptureStdout();
    t->ops->print(t);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, out.find("    1     ")),
              "Hashtable, keytype=int, valuetype=char*\n16 items in 64 buckets total (1 buckets used)\n"
              "Bucket num   Elems\n-------------------------------------------\n    0        16\n");
    EXPECT_EQ(out.substr(out.size() - 18), "   63         0\n\n\n");
    // empty the bucket entirely: the bucket is no longer used
    for (int j = 0; j < 17; ++j) t->ops->remove(t, 64 * j);
    EXPECT_EQ(t->used, 0u);
    EXPECT_EQ(t->items, 0u);
    EXPECT_EQ(t->buckets[0].n, 0u);
    t->ops->free(t);
}

TEST(SimpleHashtable, AbsenceValuesAndItemCount) {
    SimpleHashtable_int_to_string *t = SimpleHashtable_int_to_string_Create(nullptr, 0);
    const char *old = "x";
    // a key stored with the absence value, then given a real one: one entry, counted once
    ASSERT_EQ(t->ops->put(t, 7, nullptr, &old), 0);
    EXPECT_EQ(old, nullptr);
    EXPECT_EQ(t->items, 1u);
    EXPECT_EQ(t->ops->contains(t, 7), 1);
    ASSERT_EQ(t->ops->put(t, 7, "seven", &old), 0);
    EXPECT_EQ(old, nullptr);
    EXPECT_EQ(t->items, 1u);
    ASSERT_EQ(t->ops->put(t, 7, "SEVEN", &old), 0);
    EXPECT_STREQ(old, "seven");
    EXPECT_EQ(t->items, 1u);
    EXPECT_EQ(t->ops->get(t, 8), nullptr);
    EXPECT_EQ(t->ops->contains(t, 8), 0);
    EXPECT_EQ(t->ops->remove(t, 8), nullptr);
    EXPECT_EQ(t->items, 1u);
    const int32_t *key = nullptr;
    const char *value = nullptr;
    EXPECT_EQ(t->ops->getEntry(t, 0, &key, &value), 0);
    EXPECT_EQ(*key, 7);
    EXPECT_STREQ(value, "SEVEN");
    EXPECT_EQ(t->ops->getEntry(t, 1, &key, &value), 1);   // index = items
    EXPECT_EQ(t->ops->getEntry(t, -1, &key, &value), 1);  // taken as unsigned
    t->ops->free(t);

    SimpleHashtable_string_to_int *s = SimpleHashtable_string_to_int_Create(generics_hash_string, 0);
    EXPECT_EQ(s->ops->get(s, "none"), -1);
    EXPECT_EQ(s->ops->remove(s, "none"), -1);
    ASSERT_EQ(s->ops->put(s, "k", -1, nullptr), 0);
    ASSERT_EQ(s->ops->put(s, "k", 3, nullptr), 0);
    EXPECT_EQ(s->items, 1u);
    s->ops->free(s);
}

TEST(SimpleHashtable, KeyCopies) {
    SimpleHashtable_string_to_int *s = SimpleHashtable_string_to_int_Create(generics_hash_string, 0);
    char buf[16];
    std::strcpy(buf, "alpha");
    ASSERT_EQ(s->ops->put(s, buf, 1, nullptr), 0);
    std::strcpy(buf, "beta");  // the table holds its own copy
    EXPECT_EQ(s->ops->get(s, "alpha"), 1);
    EXPECT_EQ(s->ops->get(s, "beta"), -1);
    {
        FailGuard fail(6, false);  // the copy of "gamma" cannot be had
        EXPECT_EQ(s->ops->put(s, "gamma", 2, nullptr), 1);
    }
    EXPECT_EQ(s->items, 1u);
    EXPECT_EQ(s->used, 1u);
    EXPECT_EQ(s->ops->contains(s, "gamma"), 0);
    const char *const *key = nullptr;
    int32_t value = 0;
    ASSERT_EQ(s->ops->getEntry(s, 0, const_cast<char *const **>(&key), &value), 0);
    EXPECT_STREQ(*key, "alpha");
    EXPECT_EQ(s->ops->remove(s, "alpha"), 1);
    s->ops->free(s);

    SimpleHashtable_cstr_to_int *c = SimpleHashtable_cstr_to_int_Create(generics_hash_string, 10);
    const char *names[] = {"x1", "x2", "x3"};
    for (int i = 0; i < 3; ++i) c->ops->put(c, names[i], i, nullptr);
    const char *const *ck = nullptr;
    ASSERT_EQ(c->ops->getEntry(c, 0, &ck, nullptr), 0);
    EXPECT_TRUE(*ck == names[0] || *ck == names[1] || *ck == names[2]);  // borrowed: the caller's storage
    EXPECT_EQ(c->ops->get(c, "x3"), 2);
    c->ops->free(c);
}

TEST(SimpleHashtable, ObjectIdKeys) {
    int p1 = 0, p2 = 0, o = 0;
    auto *obj = reinterpret_cast<QLVOobject_s *>(&o);
    SimpleHashtable_QLVOobject_id_to_QLVOobject *t =
        SimpleHashtable_QLVOobject_id_to_QLVOobject_Create(cfLog_QLVOobject_id_Hash, 32);
    QLVOobject_id a{0, 1, &p1, nullptr, 0, 0}, b{0, 2, &p2, &p1, 4, 0}, a_alias{0, 254, &p1, nullptr, 0, 0};
    ASSERT_EQ(t->ops->put(t, &a, obj, nullptr), 0);
    ASSERT_EQ(t->ops->put(t, &b, nullptr, nullptr), 0);
    EXPECT_EQ(t->ops->get(t, &a_alias), obj);
    b.mip_thread_id = 5;
    EXPECT_EQ(t->ops->contains(t, &b), 0);  // the table kept its own copy of the old key
    b.mip_thread_id = 4;
    EXPECT_EQ(t->ops->contains(t, &b), 1);
    EXPECT_EQ(t->items, 2u);
    testing::internal::CaptureStdout();
    t->ops->print(t);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Hashtable, keytype=QLVOobject_id, valuetype=struct QLVOobject_s*\n"
                        "2 items in 64 buckets total (",
                        0),
              0u);
    EXPECT_NE(out.find("Bucket num   Elems\n-------------------------------------------\n    0     "),
              std::string::npos);
    t->ops->free(t);
}

TEST(SimpleHashtable, RehashFailureKeepsTable) {
    SimpleHashtable_int_to_string *t = SimpleHashtable_int_to_string_Create(identity_hash, 0);
    for (int j = 0; j < 40; ++j) ASSERT_EQ(t->ops->put(t, 64 * j, "deep", nullptr), 0);  // bucket 0, 3 chunks
    for (int k = 1; k < 50; ++k) ASSERT_EQ(t->ops->put(t, k, "v", nullptr), 0);
    {
        // the 20 entries that move to bucket 64 need a second chunk, which cannot be had
        FailGuard fail(sizeof(SimpleHashChunk_int_to_string), false);
        ASSERT_EQ(t->ops->put(t, 50, "x", nullptr), 0);
        EXPECT_EQ(t->bucket_count, 64u);
        {
            g_fail_resize = true;  // the bucket array cannot grow either
            ASSERT_EQ(t->ops->put(t, 51, "y", nullptr), 0);
            g_fail_resize = false;
        }
    }
    EXPECT_EQ(t->bucket_count, 64u);
    for (int j = 0; j < 40; ++j) EXPECT_STREQ(t->ops->get(t, 64 * j), "deep");
    for (int k = 1; k < 50; ++k) EXPECT_STREQ(t->ops->get(t, k), "v");
    EXPECT_STREQ(t->ops->get(t, 50), "x");
    ASSERT_EQ(t->ops->put(t, 52, "z", nullptr), 0);  // memory is back: the rehash happens now
    EXPECT_EQ(t->bucket_count, 128u);
    for (int j = 0; j < 40; ++j) EXPECT_STREQ(t->ops->get(t, 64 * j), "deep");
    EXPECT_EQ(t->buckets[64].n, 16u);
    ASSERT_NE(t->buckets[64].next, nullptr);
    EXPECT_EQ(t->buckets[64].next->n, 4u);
    EXPECT_EQ(t->items, 92u);
    t->ops->free(t);
}

// Walks every bucket and checks the table's shape rules and counters.
template <class T> void check_shape(T *t) {
    uint64_t entries = 0, used = 0;
    for (uint64_t b = 0; b < t->bucket_count; ++b) {
        auto *c = &t->buckets[b];
        if (c->n) ++used;
        bool ended = false;
        for (; c; c = c->next) {
            if (c->n == 0) {
                ended = true;
                continue;
            }
            ASSERT_FALSE(ended) << "entries behind an empty chunk in bucket " << b;
            entries += c->n;
        }
    }
    ASSERT_EQ(entries, t->items);
    ASSERT_EQ(used, t->used);
}

template <class T, class MakeKey>
void random_sequence(T *t, MakeKey make_key, int key_range, int steps, unsigned seed) {
    std::mt19937 gen(seed);
    std::unordered_map<int, int> ref;
    for (int step = 0; step < steps; ++step) {
        int k = static_cast<int>(gen() % key_range);
        int op = static_cast<int>(gen() % 10);
        auto key = make_key(k);
        if (op < 6) {
            int v = static_cast<int>(gen() % 1000);
            typename T::ValueType old{};
            ASSERT_EQ(t->ops->put(t->raw, key.get(), T::to_value(v), &old), 0);
            auto it = ref.find(k);
            if (it != ref.end()) {
                ASSERT_EQ(T::from_value(old), it->second);
            }
            ref[k] = v;
        } else if (op < 9) {
            auto removed = t->ops->remove(t->raw, key.get());
            auto it = ref.find(k);
            if (it == ref.end()) {
                ASSERT_EQ(removed, T::absent());
            } else {
                ASSERT_EQ(T::from_value(removed), it->second);
                ref.erase(it);
            }
        } else {
            auto it = ref.find(k);
            ASSERT_EQ(t->ops->contains(t->raw, key.get()), it != ref.end() ? 1 : 0);
            if (it != ref.end()) {
                ASSERT_EQ(T::from_value(t->ops->get(t->raw, key.get())), it->second);
            }
        }
        ASSERT_EQ(t->raw->items, ref.size());
        if (step % 512 == 0) check_shape(t->raw);
    }
    check_shape(t->raw);
    for (const auto &[k, v] : ref) ASSERT_EQ(T::from_value(t->ops->get(t->raw, make_key(k).get())), v);
}

// Adapters giving the tables one face for the differential test.
struct IntKey {
    int32_t k;
    int32_t get() const { return k; }
};
struct TextKey {
    std::string s;
    const char *get() const { return s.c_str(); }
};
struct PtrKey {
    void *p;
    void *get() const { return p; }
};

template <class Table, class Value, Value kAbsent> struct Face {
    using ValueType = Value;
    Table *raw;
    const decltype(Table::ops) ops;
    explicit Face(Table *t) : raw(t), ops(t->ops) {}
    static Value absent() { return kAbsent; }
    static Value to_value(int v);
    static int from_value(Value v);
};
std::vector<std::string> g_value_texts;
template <> const char *Face<SimpleHashtable_int_to_string, const char *, nullptr>::to_value(int v) {
    return g_value_texts[v].c_str();
}
template <> int Face<SimpleHashtable_int_to_string, const char *, nullptr>::from_value(const char *v) {
    return std::stoi(v);
}
template <> int32_t Face<SimpleHashtable_string_to_int, int32_t, -1>::to_value(int v) { return v; }
template <> int Face<SimpleHashtable_string_to_int, int32_t, -1>::from_value(int32_t v) { return v; }
template <> void *Face<SimpleHashtable_voidptr_to_voidptr, void *, nullptr>::to_value(int v) {
    return reinterpret_cast<void *>(static_cast<uintptr_t>(v + 1));
}
template <> int Face<SimpleHashtable_voidptr_to_voidptr, void *, nullptr>::from_value(void *v) {
    return static_cast<int>(reinterpret_cast<uintptr_t>(v)) - 1;
}

TEST(SimpleHashtable, RandomSequencesAgainstUnorderedMap) {
    for (int v = 0; v < 1000; ++v) g_value_texts.push_back(std::to_string(v));
    struct Config { int range, steps; unsigned seed; } configs[] = {{50, 4000, 1}, {3000, 30000, 2}, {20000, 60000, 3}};
    for (const auto &c : configs) {
        auto *a = SimpleHashtable_int_to_string_Create(nullptr, 0);
        Face<SimpleHashtable_int_to_string, const char *, nullptr> fa(a);
        random_sequence(&fa, [](int k) { return IntKey{k}; }, c.range, c.steps, c.seed);
        a->ops->free(a);
        // a poor hash: four buckets hold everything, so chains grow and shrink chunk by chunk
        auto *p = SimpleHashtable_int_to_string_Create(low_bits_hash, 0);
        Face<SimpleHashtable_int_to_string, const char *, nullptr> fp(p);
        random_sequence(&fp, [](int k) { return IntKey{k}; }, std::min(c.range, 400), c.steps / 4, c.seed + 10);
        p->ops->free(p);
        auto *s = SimpleHashtable_string_to_int_Create(generics_hash_string, 0);
        Face<SimpleHashtable_string_to_int, int32_t, -1> fs(s);
        random_sequence(&fs, [](int k) { return TextKey{"name_" + std::to_string(k)}; }, c.range, c.steps,
                        c.seed + 20);
        s->ops->free(s);
        auto *q = SimpleHashtable_voidptr_to_voidptr_Create(nullptr, 128);
        Face<SimpleHashtable_voidptr_to_voidptr, void *, nullptr> fq(q);
        random_sequence(&fq, [](int k) { return PtrKey{reinterpret_cast<void *>(static_cast<uintptr_t>(k) * 16)}; },
                        c.range, c.steps, c.seed + 30);
        q->ops->free(q);
    }
}

TEST(SimpleHashtable, AddChunk) {
    SimpleHashChunk_int_to_string first{};
    ASSERT_EQ(SimpleHashtable_int_to_string_AddChunk(&first), 0);
    ASSERT_NE(first.next, nullptr);
    EXPECT_EQ(first.next->n, 0u);
    std::free(first.next);
}

}  // namespace
