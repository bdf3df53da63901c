// generics: see generics.h. The list and table operations are written once as
// templates over the instance traits; the instance lists of the header expand
// them into the named create routines and operation tables.
#include "util/generics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/runtime_assert.h"
#include "util/format.h"

namespace {

// ---- constants ------------------------------------------------------------------
constexpr uint64_t kListGrowth = 16;            // slots a list gains per growth (and starts with)
constexpr uint64_t kInitialBuckets = 64;        // buckets of a new table
constexpr double kLoadFactor = 0.8;             // used buckets per bucket before a rehash
constexpr uint64_t kHintDivisor = 8;            // a hint of h entries asks for h / 8 used buckets
constexpr const char *kSourceName = "generics";  // source name of this unit's reports
constexpr const char *kSelfTestSource = "generics_utils";  // source name of the self-tests' reports
constexpr int kPrintLineSize = 128;             // bound of one printed table line
constexpr int kSelfTestLine = 60;               // line reported by a failed self-test check

// ---- allocation seam --------------------------------------------------------------
void *(*g_alloc)(size_t) = std::malloc;
void *(*g_resize)(void *, size_t) = std::realloc;
void (*g_release)(void *) = std::free;

void out_of_memory(int line) {
    runtime_assert_set_location(kSourceName, line);
    runtime_assert_warning(nullptr, "Out of memory");
}

void check(bool ok) {
    if (ok) return;
    runtime_assert_set_location(kSelfTestSource, kSelfTestLine);
    runtime_assert_error(nullptr, "Assertion failed");
}

// ======================= growable typed lists =========================================

template <class Tr> struct ListImpl {
    using Elem = typename Tr::Elem;
    using List = SimpleArrayListT<Tr>;
    static const SimpleArrayListOpsT<Tr> kOps;

    static List *create() {
        List *l = static_cast<List *>(g_alloc(sizeof(List)));
        if (!l) {
            out_of_memory(Tr::kCreateLine);
            return nullptr;
        }
        l->items = static_cast<Elem *>(g_alloc(sizeof(Elem) * kListGrowth));
        if (!l->items) {
            g_release(l);
            out_of_memory(Tr::kCreateLine);
            return nullptr;
        }
        l->ops = &kOps;
        l->count = 0;
        l->capacity = kListGrowth;
        return l;
    }
    static Elem get(List *l, int32_t i) { return l->items[i]; }
    static int contains(List *l, Elem v) {
        for (uint64_t i = 0; i < l->count; ++i)
            if (l->items[i] == v) return 1;
        return 0;
    }
    static int insert_at(List *l, int32_t index, Elem v, Elem *displaced) {
        if (l->count == l->capacity) {
            Elem *grown = static_cast<Elem *>(g_resize(l->items, sizeof(Elem) * (l->capacity + kListGrowth)));
            if (!grown) {
                out_of_memory(Tr::kInsertLine);
                return 1;
            }
            l->items = grown;
            l->capacity += kListGrowth;
        }
        uint64_t at = static_cast<uint64_t>(index);
        if (displaced) *displaced = at < l->count ? l->items[at] : Tr::kAbsent;
        std::memmove(l->items + at + 1, l->items + at, sizeof(Elem) * (l->count - at));
        l->items[at] = v;
        ++l->count;
        return 0;
    }
    static Elem remove_at(List *l, int32_t index) {
        uint64_t at = static_cast<uint64_t>(index);
        Elem v = l->items[at];
        std::memmove(l->items + at, l->items + at + 1, sizeof(Elem) * (l->count - at - 1));
        --l->count;
        return v;
    }
    static Elem remove(List *l, Elem v) {
        for (uint64_t i = 0; i < l->count; ++i)
            if (l->items[i] == v) return remove_at(l, static_cast<int32_t>(i));
        return Tr::kAbsent;
    }
    static void free_list(List *l) {
        if (!l) return;
        g_release(l->items);
        g_release(l);
    }
};

template <class Tr>
const SimpleArrayListOpsT<Tr> ListImpl<Tr>::kOps = {&ListImpl<Tr>::get,       &ListImpl<Tr>::contains,
                                                    &ListImpl<Tr>::insert_at, &ListImpl<Tr>::remove_at,
                                                    &ListImpl<Tr>::remove,    &ListImpl<Tr>::free_list};

// ======================= chunked typed hash tables ====================================

// Key handling of one instance, chosen by its key kind.
template <class Tr> struct KeyOps {
    using KeyField = typename Tr::KeyField;
    using KeyArg = typename Tr::KeyArg;
    static constexpr SimpleKeyKind kKind = Tr::kKind;
    static constexpr bool kText = kKind == SimpleKeyKind::kOwnedText || kKind == SimpleKeyKind::kBorrowedText;

    // A by-value key as its entry field (text keys drop their const here only
    // to be stored; the table never writes through a borrowed text).
    static KeyField to_field(const KeyArg &k) {
        if constexpr (kText)
            return const_cast<KeyField>(k);
        else
            return k;
    }
    // Address handed to the hash function (a field-shaped copy for by-value keys).
    static const void *address(const KeyArg &k, KeyField &scratch) {
        if constexpr (kKind == SimpleKeyKind::kObjectId) {
            (void)scratch;
            return k;
        } else {
            scratch = to_field(k);
            return &scratch;
        }
    }
    static bool equal(const KeyField &stored, const KeyArg &k) {
        if constexpr (kKind == SimpleKeyKind::kObjectId)
            return cfLog_QLVOobject_id_Equal(&stored, k) != 0;
        else if constexpr (kText)
            return std::strcmp(stored, k) == 0;
        else
            return stored == k;
    }
    // Stores the key into an entry field; false when a copy cannot be had.
    static bool store(KeyField &field, const KeyArg &k) {
        if constexpr (kKind == SimpleKeyKind::kObjectId) {
            field = *k;
        } else if constexpr (kKind == SimpleKeyKind::kOwnedText) {
            size_t n = std::strlen(k) + 1;
            char *copy = static_cast<char *>(g_alloc(n));
            if (!copy) return false;
            std::memcpy(copy, k, n);
            field = copy;
        } else {
            field = to_field(k);
        }
        return true;
    }
    static void release(KeyField &field) {
        if constexpr (kKind == SimpleKeyKind::kOwnedText) g_release(field);
        (void)field;
    }
};

template <class Tr> struct TableImpl {
    using Table = SimpleHashtableT<Tr>;
    using Chunk = SimpleHashChunkT<Tr>;
    using Entry = SimpleHashEntryT<Tr>;
    using Key = typename Tr::KeyArg;
    using Value = typename Tr::Value;
    using K = KeyOps<Tr>;
    static const SimpleHashtableOpsT<Tr> kOps;

    static uint32_t hash_of(const Table *t, const Key &k) {
        typename Tr::KeyField scratch{};
        const void *a = K::address(k, scratch);
        return t->hash ? t->hash(a) : generics_hash_bytes(a, sizeof(typename Tr::KeyField));
    }
    static uint32_t hash_field(const Table *t, const typename Tr::KeyField &f) {
        return t->hash ? t->hash(&f) : generics_hash_bytes(&f, sizeof f);
    }
    static Key as_key(const typename Tr::KeyField &f) {
        if constexpr (Tr::kKind == SimpleKeyKind::kObjectId)
            return &f;
        else
            return f;
    }
    static void make_empty(Chunk *c) {
        c->n = 0;
        c->next = nullptr;
    }
    static Chunk *new_chunk() {
        Chunk *c = static_cast<Chunk *>(g_alloc(sizeof(Chunk)));
        if (c) make_empty(c);
        return c;
    }
    static int add_chunk(Chunk *behind) {
        Chunk *c = new_chunk();
        if (!c) return 1;
        c->next = behind->next;
        behind->next = c;
        return 0;
    }

    static Table *create(SimpleHashFunc hash, uint64_t hint) {
        Table *t = static_cast<Table *>(g_alloc(sizeof(Table)));
        if (!t) {
            out_of_memory(Tr::kRecordLine);
            return nullptr;
        }
        if (K::kText && !hash) {
            runtime_assert_set_location(kSourceName, Tr::kHashLine);
            runtime_assert_error(nullptr,
                                 "hashfunc may not be NULL - cannot use default hashing function where keytype is "
                                 "pointer!!!");
            g_release(t);
            return nullptr;
        }
        t->ops = &kOps;
        t->hash = hash;
        t->bucket_count = kInitialBuckets;
        t->mask = static_cast<uint32_t>(kInitialBuckets - 1);
        t->load_factor = kLoadFactor;
        t->threshold = static_cast<uint64_t>(static_cast<double>(t->bucket_count) * t->load_factor);
        t->items = 0;
        t->used = 0;
        while (t->threshold < hint / kHintDivisor) {
            t->bucket_count *= 2;
            t->mask = 2 * t->mask + 1;
            t->threshold = static_cast<uint64_t>(static_cast<double>(t->bucket_count) * t->load_factor);
        }
        t->buckets = static_cast<Chunk *>(g_alloc(sizeof(Chunk) * t->bucket_count));
        if (!t->buckets) {
            out_of_memory(Tr::kBucketLine);
            g_release(t);
            return nullptr;
        }
        for (uint64_t b = 0; b < t->bucket_count; ++b) make_empty(&t->buckets[b]);
        return t;
    }

    // Finds the key in bucket b: its chunk and slot, or null. last receives the
    // chunk where the walk ended (the last non-empty chunk, or the empty one
    // that ends the chain); prev the chunk before the found one.
    static Chunk *find(Table *t, uint64_t b, const Key &k, uint64_t *slot, Chunk **last, Chunk **prev) {
        Chunk *before = nullptr;
        for (Chunk *c = &t->buckets[b];; c = c->next) {
            if (last) *last = c;
            if (c->n == 0) return nullptr;
            for (uint64_t i = 0; i < c->n; ++i)
                if (K::equal(c->entries[i].key, k)) {
                    *slot = i;
                    if (prev) *prev = before;
                    return c;
                }
            if (!c->next) return nullptr;
            before = c;
        }
    }

    static Value get(Table *t, Key k) {
        uint64_t slot;
        Chunk *c = find(t, hash_of(t, k) & t->mask, k, &slot, nullptr, nullptr);
        return c ? c->entries[slot].value : Tr::kAbsent;
    }
    static int contains(Table *t, Key k) {
        uint64_t slot;
        return find(t, hash_of(t, k) & t->mask, k, &slot, nullptr, nullptr) ? 1 : 0;
    }

    // Appends an entry to bucket b at its chain's end: into the chunk where
    // the chain ends, or a new chunk linked behind it when that one is full.
    // With first_room, into the first chunk of the chain that has room.
    static Entry *append_slot(Table *t, uint64_t b, bool first_room, Chunk **spare) {
        Chunk *c = &t->buckets[b];
        for (;;) {
            if (first_room && c->n < kSimpleHashChunkEntries) break;
            if (!c->next || c->next->n == 0) {
                if (c->n == 0 || (c->next == nullptr && c->n < kSimpleHashChunkEntries)) break;
                if (c->next) {  // an empty chunk ends the chain: fill it
                    c = c->next;
                    break;
                }
                Chunk *fresh = spare && *spare ? *spare : new_chunk();
                if (!fresh) return nullptr;
                if (spare && *spare == fresh) *spare = fresh->next;
                make_empty(fresh);
                c->next = fresh;
                c = fresh;
                break;
            }
            c = c->next;
        }
        return &c->entries[c->n++];
    }

    static int put(Table *t, Key k, Value v, Value *old) {
        uint64_t b = hash_of(t, k) & t->mask;
        uint64_t slot;
        Chunk *last = nullptr;
        Chunk *c = find(t, b, k, &slot, &last, nullptr);
        Entry *e;
        if (c) {
            e = &c->entries[slot];
        } else {
            typename Tr::KeyField field{};
            if (!K::store(field, k)) return 1;
            if (t->buckets[b].n == 0) {
                ++t->used;
                if (t->used >= t->threshold) {
                    rehash(t);
                    b = hash_of(t, k) & t->mask;
                    if (t->buckets[b].n != 0) --t->used;  // the new bucket already held entries
                }
                e = append_slot(t, b, true, nullptr);
                if (!e) {
                    if (t->buckets[b].n == 0) --t->used;
                    K::release(field);
                    return 1;
                }
            } else {
                e = append_slot(t, b, false, nullptr);
                if (!e) {
                    K::release(field);
                    return 1;
                }
            }
            e->key = field;
            e->value = Tr::kAbsent;
            ++t->items;  // one entry more: counted once, whatever the values put later
        }
        if (old) *old = e->value;
        e->value = v;
        return 0;
    }

    // Removes slot i of chunk c (prev: the chunk before c, null for the first
    // chunk of bucket b), keeping the chain's shape rules.
    static void take_out(Table *t, uint64_t b, Chunk *c, Chunk *prev, uint64_t i) {
        c->entries[i] = c->entries[c->n - 1];
        --c->n;
        if (c->n != 0) return;
        if (prev) {
            prev->next = c->next;
            g_release(c);
        } else if (c->next && c->next->n != 0) {
            Chunk *s = c->next;
            *c = *s;
            g_release(s);
        } else {
            if (c->next) {  // an empty chunk left at the chain's end
                g_release(c->next);
                c->next = nullptr;
            }
            (void)b;
            --t->used;
        }
    }

    static Value remove(Table *t, Key k) {
        uint64_t b = hash_of(t, k) & t->mask;
        uint64_t slot;
        Chunk *prev = nullptr;
        Chunk *c = find(t, b, k, &slot, nullptr, &prev);
        if (!c) return Tr::kAbsent;
        Value v = c->entries[slot].value;
        K::release(c->entries[slot].key);
        take_out(t, b, c, prev, slot);
        --t->items;
        return v;
    }

    // Doubles the bucket array and splits every bucket in place. The chunks
    // that the moving entries need are allocated before anything moves, so a
    // failure leaves the table at its former size with every entry in place.
    static void rehash(Table *t) {
        uint64_t n = t->bucket_count;
        uint32_t new_mask = 2 * t->mask + 1;
        Chunk *grown = static_cast<Chunk *>(g_resize(t->buckets, sizeof(Chunk) * 2 * n));
        if (!grown) return;
        t->buckets = grown;
        // Count the chunks needed: per old bucket, the entries that move.
        Chunk *spare = nullptr;
        bool ok = true;
        for (uint64_t i = 0; i < n && ok; ++i) {
            uint64_t moving = 0;
            for (Chunk *c = &t->buckets[i]; c && c->n; c = c->next)
                for (uint64_t s = 0; s < c->n; ++s)
                    if ((hash_field(t, c->entries[s].key) & new_mask) != i) ++moving;
            for (uint64_t need = moving > 0 ? (moving - 1) / kSimpleHashChunkEntries : 0; need > 0; --need) {
                Chunk *c = new_chunk();
                if (!c) {
                    ok = false;
                    break;
                }
                c->next = spare;
                spare = c;
            }
        }
        if (!ok) {
            while (spare) {
                Chunk *s = spare->next;
                g_release(spare);
                spare = s;
            }
            return;
        }
        t->mask = new_mask;
        for (uint64_t b = n; b < 2 * n; ++b) make_empty(&t->buckets[b]);
        for (uint64_t i = 0; i < n; ++i) {
            Chunk *prev = nullptr;
            Chunk *c = &t->buckets[i];
            if (c->n == 0) continue;  // an empty bucket has nothing to split
            while (c) {
                uint64_t s = 0;
                while (s < c->n) {
                    Entry &e = c->entries[s];
                    uint64_t h = hash_field(t, e.key) & t->mask;
                    if (h == i) {
                        ++s;
                        continue;
                    }
                    if (t->buckets[h].n == 0) ++t->used;
                    Entry *dst = append_slot(t, h, false, &spare);  // cannot fail: chunks reserved
                    *dst = e;
                    e = c->entries[c->n - 1];
                    --c->n;
                }
                if (c->n == 0) {
                    if (c->next) {
                        Chunk *succ = c->next;
                        *c = *succ;
                        g_release(succ);
                        continue;  // examine the successor's content here
                    }
                    if (!prev) --t->used;
                    break;
                }
                prev = c;
                c = c->next;
            }
        }
        while (spare) {  // reserved but not needed
            Chunk *s = spare->next;
            g_release(spare);
            spare = s;
        }
        t->bucket_count = 2 * n;
        t->threshold = static_cast<uint64_t>(static_cast<double>(t->bucket_count) * t->load_factor);
        if (t->threshold <= t->used) t->threshold = t->used + 1;
    }

    static void free_table(Table *t) {
        if (!t) return;
        for (uint64_t b = 0; b < t->bucket_count; ++b) {
            Chunk *c = &t->buckets[b];
            bool first = true;
            while (c) {
                for (uint64_t s = 0; s < c->n; ++s) K::release(c->entries[s].key);
                Chunk *next = c->next;
                if (!first) g_release(c);
                first = false;
                c = next;
            }
        }
        g_release(t->buckets);
        g_release(t);
    }

    static int get_entry(Table *t, int64_t index, const typename Tr::KeyField **key, Value *value) {
        uint64_t want = static_cast<uint64_t>(index);
        if (want >= t->items) return 1;
        for (uint64_t b = 0; b < t->bucket_count; ++b)
            for (Chunk *c = &t->buckets[b]; c && c->n; c = c->next) {
                if (want < c->n) {
                    if (key) *key = &c->entries[want].key;
                    if (value) *value = c->entries[want].value;
                    return 0;
                }
                want -= c->n;
            }
        return 1;
    }

    static uint64_t bucket_entries(const Table *t, uint64_t b) {
        uint64_t n = 0;
        for (const Chunk *c = &t->buckets[b]; c && c->n; c = c->next) n += c->n;
        return n;
    }

    static int get_stats(Table *t, uint64_t *total, uint64_t *buckets, uint64_t *used, uint64_t *largest,
                         uint64_t *smallest, double *average) {
        uint64_t sum = 0, most = 0, fewest = 0, nused = 0;
        for (uint64_t b = 0; b < t->bucket_count; ++b) {
            uint64_t e = bucket_entries(t, b);
            if (e == 0) continue;
            sum += e;
            ++nused;
            if (e > most) most = e;
            if (fewest == 0 || e < fewest) fewest = e;
        }
        if (total) *total = sum;
        if (buckets) *buckets = t->bucket_count;
        if (used) *used = t->used;
        if (largest) *largest = most;
        if (smallest) *smallest = fewest;
        if (average) *average = t->used ? static_cast<double>(sum) / static_cast<double>(t->used) : 0.0;
        return 0;
    }

    static void print(Table *t) {
        char line[kPrintLineSize];
        zq_utils4c_snprintf(line, sizeof line, "Hashtable, keytype=%s, valuetype=%s\n", Tr::kKeyName,
                            Tr::kValueName);
        std::fputs(line, stdout);
        // the format engine reads "l" as 32 bits
        zq_utils4c_snprintf(line, sizeof line, "%ld items in %ld buckets total (%ld buckets used)\n",
                            static_cast<int32_t>(t->items), static_cast<int32_t>(t->bucket_count),
                            static_cast<int32_t>(t->used));
        std::fputs(line, stdout);
        std::fputs("Bucket num   Elems\n-------------------------------------------\n", stdout);
        for (uint64_t b = 0; b < t->bucket_count; ++b) {
            zq_utils4c_snprintf(line, sizeof line, "% 5d     % 5ld\n", static_cast<int>(b),
                                static_cast<int32_t>(bucket_entries(t, b)));
            std::fputs(line, stdout);
        }
        std::fputs("\n\n", stdout);
    }
};

template <class Tr>
const SimpleHashtableOpsT<Tr> TableImpl<Tr>::kOps = {
    &TableImpl<Tr>::get,  &TableImpl<Tr>::put,       &TableImpl<Tr>::remove,    &TableImpl<Tr>::contains,
    &TableImpl<Tr>::free_table, &TableImpl<Tr>::get_entry, &TableImpl<Tr>::get_stats, &TableImpl<Tr>::print};

// Read a pointer as two 32-bit halves.
uint32_t pointer_fold(const void *p) {
    uint64_t v = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
    return static_cast<uint32_t>(v) ^ static_cast<uint32_t>(v >> 32);
}

void unknown_prob_kind(int line) {
    runtime_assert_set_location(kSourceName, line);
    runtime_assert_error(nullptr, "Unknown QLVOprob type!");
}

constexpr int kObjectClassProblem = 0;     // class of a problem
constexpr int kObjectClassNull = 11;       // the null object: always equal
constexpr int kObjectClassNeverA = 12;     // never equal
constexpr int kObjectClassNeverB = 13;     // never equal
constexpr int kProbKindOwn = 1;            // a problem of its own
constexpr int kProbKindOwnAlt = 254;       // a problem of its own (other marker)
constexpr int kProbKindMipThread = 2;      // a MIP thread's problem

// 1 for a problem of its own, 2 for a MIP thread's problem; fatal otherwise.
int prob_kind(const QLVOobject_id *id, int line) {
    if (id->prob_kind == kProbKindOwn || id->prob_kind == kProbKindOwnAlt) return kProbKindOwn;
    if (id->prob_kind == kProbKindMipThread) return kProbKindMipThread;
    unknown_prob_kind(line);
    return 0;
}

}  // namespace

// ======================= public routines ===============================================

void generics_set_allocator(void *(*alloc)(size_t), void *(*resize)(void *, size_t), void (*release)(void *)) {
    g_alloc = alloc ? alloc : std::malloc;
    g_resize = resize ? resize : std::realloc;
    g_release = release ? release : std::free;
}

#define QLVO_DEFINE_LIST(name, elem, absent, create_line, insert_line) \
    SimpleArrayList_##name *SimpleArrayList_##name##_Create() { return ListImpl<SimpleArrayListTraits_##name>::create(); }
QLVO_SIMPLE_ARRAY_LISTS(QLVO_DEFINE_LIST)
#undef QLVO_DEFINE_LIST

#define QLVO_DEFINE_TABLE(name, keyfield, keyarg, value, kind, absent, keyname, valuename, l_rec, l_hash, l_bkt) \
    SimpleHashtable_##name *SimpleHashtable_##name##_Create(SimpleHashFunc hash, uint64_t hint) {                \
        return TableImpl<SimpleHashtableTraits_##name>::create(hash, hint);                                      \
    }                                                                                                            \
    int SimpleHashtable_##name##_AddChunk(SimpleHashChunk_##name *chunk) {                                       \
        return TableImpl<SimpleHashtableTraits_##name>::add_chunk(chunk);                                        \
    }
QLVO_SIMPLE_HASHTABLES(QLVO_DEFINE_TABLE)
#undef QLVO_DEFINE_TABLE

uint32_t generics_hash_bytes(const void *address, uint64_t length) {
    const unsigned char *p = static_cast<const unsigned char *>(address);
    uint32_t h = 0;
    for (uint64_t i = 0; i < length; ++i) {
        h += p[i];
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}

uint32_t generics_hash_string(const void *address) {
    const char *text = *static_cast<const char *const *>(address);
    return generics_hash_bytes(text, std::strlen(text));
}

int cfLog_QLVOobject_id_Equal(const QLVOobject_id *a, const QLVOobject_id *b) {
    if (a->object_class != b->object_class) return 0;
    switch (a->object_class) {
    case kObjectClassProblem: {
        int ka = prob_kind(a, __LINE__), kb = prob_kind(b, __LINE__);
        if (ka != kb) return 0;
        if (ka == kProbKindOwn) return a->object == b->object;
        return a->master_prob == b->master_prob && a->mip_thread_id == b->mip_thread_id;
    }
    case kObjectClassNull:
        return 1;
    case kObjectClassNeverA:
    case kObjectClassNeverB:
        return 0;
    default:
        return a->object == b->object;
    }
}

uint32_t cfLog_QLVOobject_id_Hash(const void *address) {
    const QLVOobject_id *id = static_cast<const QLVOobject_id *>(address);
    switch (id->object_class) {
    case kObjectClassProblem:
        if (prob_kind(id, __LINE__) == kProbKindOwn) return pointer_fold(id->object);
        return pointer_fold(id->master_prob) ^ ~static_cast<uint32_t>(id->mip_thread_id);
    case kObjectClassNull:
    case kObjectClassNeverA:
    case kObjectClassNeverB:
        return 0;
    default:
        return static_cast<uint32_t>(id->object_class) ^ pointer_fold(id->object);
    }
}

// ======================= self-tests of "test_generics" =================================

void SimpleArrayList_SelfTest() {
    std::fputs("\nTesting SimpleArrayList (using SimpleArrayList_int)\n", stdout);
    SimpleArrayList_int *l = SimpleArrayList_int_Create();
    check(l != nullptr);
    for (int v : {1, 2, 4}) check(l->ops->insertAt(l, static_cast<int32_t>(l->count), v, nullptr) == 0);
    check(l->count == 3 && l->items[0] == 1 && l->items[1] == 2 && l->items[2] == 4);
    check(l->ops->insertAt(l, 2, 3, nullptr) == 0);
    check(l->count == 4 && l->items[2] == 3 && l->items[3] == 4);
    check(l->ops->removeAt(l, 1) == 2);
    check(l->count == 3 && l->items[0] == 1 && l->items[1] == 3 && l->items[2] == 4);
    check(l->ops->remove(l, 3) == 3);
    check(l->count == 2 && l->items[0] == 1 && l->items[1] == 4);
    l->ops->free(l);

    l = SimpleArrayList_int_Create();
    check(l != nullptr);
    for (int i = 0; i < 130; ++i) check(l->ops->insertAt(l, static_cast<int32_t>(l->count), i, nullptr) == 0);
    check(l->count == 130 && l->capacity == 144);
    for (int i = 0; i < 130; ++i) check(l->items[i] == i);
    l->ops->free(l);
}

void SimpleHashtable_SelfTest() {
    static const char *const kWords[] = {"zero", "one", "two", "three", "four", "five"};
    std::fputs("\nTesting SimpleHashtable (using SimpleHashtable_int_to_string)\n", stdout);
    SimpleHashtable_int_to_string *t = SimpleHashtable_int_to_string_Create(nullptr, 0);
    check(t != nullptr);
    const auto *ops = t->ops;
    check(ops->put(t, 1, "one", nullptr) == 0 && ops->put(t, 4, "four", nullptr) == 0 &&
          ops->put(t, 5, "five", nullptr) == 0);
    check(t->items == 3);
    check(std::strcmp(ops->get(t, 1), "one") == 0 && std::strcmp(ops->get(t, 4), "four") == 0 &&
          std::strcmp(ops->get(t, 5), "five") == 0);
    const char *old = nullptr;
    check(ops->put(t, 1, "ONE", &old) == 0 && old && std::strcmp(old, "one") == 0);
    check(std::strcmp(ops->get(t, 1), "ONE") == 0);
    check(ops->put(t, 5, "FIVE", &old) == 0 && old && std::strcmp(old, "five") == 0);
    check(std::strcmp(ops->remove(t, 1), "ONE") == 0);
    check(ops->get(t, 1) == nullptr && std::strcmp(ops->get(t, 4), "four") == 0 &&
          std::strcmp(ops->get(t, 5), "FIVE") == 0);
    check(std::strcmp(ops->remove(t, 5), "FIVE") == 0);

    for (int k = 0; k <= 5; ++k) check(ops->put(t, k, kWords[k], nullptr) == 0);
    int seen[6] = {0, 0, 0, 0, 0, 0};
    for (uint64_t i = 0; i < t->items; ++i) {
        const int32_t *key = nullptr;
        const char *value = nullptr;
        check(ops->getEntry(t, static_cast<int64_t>(i), &key, &value) == 0);
        if (*key < 0 || *key > 5) {
            runtime_assert_set_location(kSelfTestSource, kSelfTestLine);
            runtime_assert_error(nullptr, "Unknown key %d", *key);
            return;
        }
        ++seen[*key];
        check(std::strcmp(value, kWords[*key]) == 0);
    }
    for (int s : seen) check(s == 1);
    uint64_t total = 0, buckets = 0, used = 0, largest = 0;
    ops->getStats(t, &total, &buckets, &used, &largest, nullptr, nullptr);
    check(used >= 2 && largest < total);
    std::fputs("\n\nSummary of hashtable:\n", stdout);
    ops->print(t);

    std::fputs("\n\nAdding more data to force re-hash\n", stdout);
    uint64_t before = t->bucket_count;
    int n = static_cast<int>(15 * before - 13);
    char(*texts)[8] = static_cast<char(*)[8]>(std::malloc(sizeof(char[8]) * static_cast<size_t>(n)));
    check(texts != nullptr);
    for (int k = 0; k < n; ++k) {
        zq_utils4c_snprintf(texts[k], sizeof texts[k], "%03d", k);
        if (ops->put(t, k, texts[k], nullptr) != 0) {
            runtime_assert_set_location(kSelfTestSource, kSelfTestLine);
            runtime_assert_error(nullptr, "SimpleHashtable_put failed");
        }
    }
    std::fputs("\nChecking it did re-hash\n", stdout);
    ops->getStats(t, &total, &buckets, &used, &largest, nullptr, nullptr);
    check(buckets > before && used >= 2 && largest < total);
    std::fputs("\nCheck data as expected\n", stdout);
    for (int k = 0; k < n; ++k) {
        const char *v = ops->get(t, k);
        if (!v || std::strcmp(v, texts[k]) != 0) {
            runtime_assert_set_location(kSelfTestSource, kSelfTestLine);
            runtime_assert_error(nullptr, "FAILURE - incorrect value returned for SimpleHashtable key %d", k);
        }
    }
    std::fputs("\n\nSummary of hashtable:\n", stdout);
    ops->print(t);
    ops->free(t);
    std::free(texts);
}
