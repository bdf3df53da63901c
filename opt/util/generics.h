// generics: the general-purpose typed containers.
//
// - SimpleArrayList_<type>: a contiguous list of one element type that grows
//   by 16 slots, reached through a table of six operations (get, contains,
//   insertAt, removeAt, remove, free). Instances: int, voidptr, QLVOobject.
// - SimpleHashtable_<key>_to_<value>: a power-of-two array of buckets, each a
//   chain of 16-entry chunks (the first chunk inside the bucket array), with a
//   caller-supplied hash, doubling rehash and a table of eight operations (get,
//   put, remove, contains, free, getEntry, getStats, print). Instances:
//   voidptr_to_voidptr, string_to_voidptr, int_to_string, string_to_int,
//   cstr_to_int, QLVOobject_id_to_QLVOobject.
// Every instance is the one template below with a traits record (element or
// key and value kinds, absence value, key copying, report lines), declared
// from one instance list each.
// Callers: the global environment's object list and scratch lists, the
// call-log playback, the names manager, the console's "test_generics".
// Owns: each list or table owns its blocks and chunks and, for the
// string_to_* instances, its key copies; values are never copied or freed.
// Memory comes from the runtime heap; no locks (owners serialise access).
#pragma once
#include <cstddef>
#include <cstdint>

struct QLVOobject_s;

// ---- allocation seam ----------------------------------------------------------
// The heap functions of this unit (malloc/realloc/free by default); tests
// install failing ones to exercise the out-of-memory paths. Null restores.
void generics_set_allocator(void *(*alloc)(size_t), void *(*resize)(void *, size_t), void (*release)(void *));

// ---- growable typed lists -----------------------------------------------------

template <class Tr> struct SimpleArrayListT;

// Operation table shared by every list of an instance, slots in this order.
template <class Tr> struct SimpleArrayListOpsT {
    using Elem = typename Tr::Elem;
    using List = SimpleArrayListT<Tr>;
    Elem (*get)(List *list, int32_t index);                            // items[index]; no bounds check
    int (*contains)(List *list, Elem value);                           // 1 when present
    int (*insertAt)(List *list, int32_t index, Elem value, Elem *displaced);  // 0, or 1 out of memory
    Elem (*removeAt)(List *list, int32_t index);                       // the removed element
    Elem (*remove)(List *list, Elem value);                            // first equal element, or absence
    void (*free)(List *list);                                          // block and record
};

template <class Tr> struct SimpleArrayListT {
    const SimpleArrayListOpsT<Tr> *ops;
    typename Tr::Elem *items;  // elements 0 .. count-1 are in use
    uint64_t count;
    uint64_t capacity;  // slots of the block: 16 after creation, grows by 16
};

// Instance list: name, element type, absence value, report line of create,
// report line of insertAt.
#define QLVO_SIMPLE_ARRAY_LISTS(X)                   \
    X(int, int32_t, -1, 84, 37)                      \
    X(voidptr, void *, nullptr, 167, 120)            \
    X(QLVOobject, struct QLVOobject_s *, nullptr, 250, 203)

#define QLVO_DECLARE_LIST(name, elem, absent, create_line, insert_line)      \
    struct SimpleArrayListTraits_##name {                                    \
        using Elem = elem;                                                   \
        static constexpr Elem kAbsent = absent;                              \
        static constexpr int kCreateLine = create_line;                      \
        static constexpr int kInsertLine = insert_line;                      \
    };                                                                       \
    using SimpleArrayList_##name = SimpleArrayListT<SimpleArrayListTraits_##name>; \
    using SimpleArrayListOps_##name = SimpleArrayListOpsT<SimpleArrayListTraits_##name>; \
    /* A new empty list (capacity 16), or NULL when memory runs out. */     \
    SimpleArrayList_##name *SimpleArrayList_##name##_Create();
QLVO_SIMPLE_ARRAY_LISTS(QLVO_DECLARE_LIST)
#undef QLVO_DECLARE_LIST

// The list self-test of "test_generics" (prints its heading on standard output;
// a failed check is a fatal report).
void SimpleArrayList_SelfTest();

// ---- object ids of the call-log playback ----------------------------------------

// Identity of a library object as the playback keeps it (32 bytes).
struct QLVOobject_id {
    int32_t object_class;   // 0 problem, 11 the null object, 12 and 13 never equal, others: other kinds
    int32_t prob_kind;      // class 0: 1 or 254 a problem of its own, 2 a MIP thread's problem
    void *object;           // the object (for class 0 kind 1/254: the problem)
    void *master_prob;      // class 0 kind 2: the master problem
    int32_t mip_thread_id;  // class 0 kind 2: the MIP thread id
    int32_t reserved;       // 0
};
static_assert(sizeof(QLVOobject_id) == 32, "QLVOobject_id is a 32-byte record");

// 1 when the two ids denote the same object, else 0. A class-0 id of another
// kind than 1, 254 or 2 is a fatal "Unknown QLVOprob type!" report.
int cfLog_QLVOobject_id_Equal(const QLVOobject_id *a, const QLVOobject_id *b);
// 32-bit hash consistent with cfLog_QLVOobject_id_Equal; takes the record's address.
uint32_t cfLog_QLVOobject_id_Hash(const void *id);

// ---- chunked typed hash tables ----------------------------------------------------

// Hash function: called with the address of a key (for text keys the address
// of the text pointer); returns a 32-bit value.
typedef uint32_t (*SimpleHashFunc)(const void *key_address);
// Jenkins's one-at-a-time hash over length bytes.
uint32_t generics_hash_bytes(const void *address, uint64_t length);
// The same over the text that *address points to (up to its NUL).
uint32_t generics_hash_string(const void *address);

constexpr int kSimpleHashChunkEntries = 16;  // entries per chunk

template <class Tr> struct SimpleHashEntryT {
    typename Tr::KeyField key;
    typename Tr::Value value;
};

template <class Tr> struct SimpleHashChunkT {
    uint64_t n;                // entries in use, packed from the front
    SimpleHashChunkT *next;    // next chunk of the chain or NULL
    SimpleHashEntryT<Tr> entries[kSimpleHashChunkEntries];
};

template <class Tr> struct SimpleHashtableT;

// Operation table, slots in this order.
template <class Tr> struct SimpleHashtableOpsT {
    using Table = SimpleHashtableT<Tr>;
    using Key = typename Tr::KeyArg;
    using Value = typename Tr::Value;
    Value (*get)(Table *t, Key key);                           // value, or the absence value
    int (*put)(Table *t, Key key, Value value, Value *old);    // 0, or 1 out of memory
    Value (*remove)(Table *t, Key key);                        // removed value, or the absence value
    int (*contains)(Table *t, Key key);                        // 1 when present
    void (*free)(Table *t);
    // Entry number index in bucket, chunk, slot order: 0, or 1 when index >= entries.
    int (*getEntry)(Table *t, int64_t index, const typename Tr::KeyField **key, Value *value);
    // Every output may be NULL; smallest = fewest entries among used buckets. Returns 0.
    int (*getStats)(Table *t, uint64_t *total, uint64_t *buckets, uint64_t *used, uint64_t *largest,
                    uint64_t *smallest, double *average);
    void (*print)(Table *t);  // item and bucket counts and one line per bucket on standard output
};

template <class Tr> struct SimpleHashtableT {
    const SimpleHashtableOpsT<Tr> *ops;
    SimpleHashFunc hash;           // NULL: generics_hash_bytes over the key field
    SimpleHashChunkT<Tr> *buckets; // bucket b's first chunk is buckets[b]
    uint64_t items;                // entries in the table
    uint32_t mask;                 // bucket count - 1
    uint64_t bucket_count;         // a power of two, 64 or more
    uint64_t used;                 // buckets holding at least one entry
    uint64_t threshold;            // used count at which a new bucket triggers a rehash
    double load_factor;            // 0.8
};

// Key handling kinds of the instances.
enum class SimpleKeyKind {
    kBytes,         // integer or pointer key compared by value, hashed over its bytes by default
    kOwnedText,     // text key copied on put, freed on remove and free; hash required
    kBorrowedText,  // text key in the caller's storage; hash required
    kObjectId       // QLVOobject_id record copied into the entry, compared by cfLog_QLVOobject_id_Equal
};

// Instance list: name, key field, key argument, value, key kind, absence
// value, printed key and value type names, report lines (record, missing
// hash function, bucket array).
#define QLVO_SIMPLE_HASHTABLES(X)                                                                               \
    X(voidptr_to_voidptr, void *, void *, void *, kBytes, nullptr, "void*", "void*", 591, 0, 605)              \
    X(string_to_voidptr, char *, const char *, void *, kOwnedText, nullptr, "const char*", "void*", 933, 934, 948) \
    X(int_to_string, int32_t, int32_t, const char *, kBytes, nullptr, "int", "char*", 1280, 0, 1294)          \
    X(string_to_int, char *, const char *, int32_t, kOwnedText, -1, "const char*", "int", 1622, 1623, 1637)   \
    X(cstr_to_int, const char *, const char *, int32_t, kBorrowedText, -1, "const char*", "int", 1965, 1966, 1980) \
    X(QLVOobject_id_to_QLVOobject, QLVOobject_id, const QLVOobject_id *, struct QLVOobject_s *, kObjectId,     \
      nullptr, "QLVOobject_id", "struct QLVOobject_s*", 2312, 0, 2326)

#define QLVO_DECLARE_TABLE(name, keyfield, keyarg, value, kind, absent, keyname, valuename, l_rec, l_hash, l_bkt) \
    struct SimpleHashtableTraits_##name {                                                                       \
        using KeyField = keyfield;                                                                              \
        using KeyArg = keyarg;                                                                                  \
        using Value = value;                                                                                    \
        static constexpr SimpleKeyKind kKind = SimpleKeyKind::kind;                                             \
        static constexpr Value kAbsent = absent;                                                                \
        static constexpr const char *kKeyName = keyname;                                                        \
        static constexpr const char *kValueName = valuename;                                                    \
        static constexpr int kRecordLine = l_rec;                                                               \
        static constexpr int kHashLine = l_hash;                                                                \
        static constexpr int kBucketLine = l_bkt;                                                               \
    };                                                                                                          \
    using SimpleHashtable_##name = SimpleHashtableT<SimpleHashtableTraits_##name>;                              \
    using SimpleHashtableOps_##name = SimpleHashtableOpsT<SimpleHashtableTraits_##name>;                        \
    using SimpleHashChunk_##name = SimpleHashChunkT<SimpleHashtableTraits_##name>;                              \
    /* A new empty table sized for hint entries, or NULL when memory runs out. */                              \
    SimpleHashtable_##name *SimpleHashtable_##name##_Create(SimpleHashFunc hash, uint64_t hint);                \
    /* Links a new empty chunk behind chunk: 0, or 1 when memory runs out. */                                  \
    int SimpleHashtable_##name##_AddChunk(SimpleHashChunk_##name *chunk);
QLVO_SIMPLE_HASHTABLES(QLVO_DECLARE_TABLE)
#undef QLVO_DECLARE_TABLE

// The hash table self-test of "test_generics" (prints its steps and two
// summaries on standard output; a failed check is a fatal report).
void SimpleHashtable_SelfTest();
