// core/kvrnbridge: the bridge to the companion nonlinear solver library
// (KVRN), a shared library of its own loaded on request. A load opens the
// library (default "libkvrn.so", or the name used before), calls its entry
// "Call_QLVO_ge_setkvrnapi" with 1 so that it hands its function table over
// through QLVO_ge_setkvrnapi, and binds the functions the library knows into
// the process-wide interface table by their declaration texts. Loads are
// counted; the last unload calls the entry with 0 and closes the library.
// Callers: the exported QLVO_ge_kvrnload / _kvrnunload / _setkvrnapi, and
// QLVOfree (kvrn_bridge_release). Owns: the interface table, the library
// handle and the kept file name; one thread at a time (no lock).
#pragma once
#include <cstdint>

// Declarations the interface table holds, and its size in bytes.
constexpr int KVRN_DECLARATION_COUNT = 189;
constexpr uint64_t KVRN_TABLE_BYTES = 3048;
// Slots the library's own code uses.
constexpr int KVRN_SLOT_CREATEPROB = 0;
constexpr int KVRN_SLOT_GETINTATTRIB = 6;
constexpr int KVRN_SLOT_INIT = 12;
constexpr int KVRN_SLOT_GETSTRING = 19;
constexpr int KVRN_SLOT_GETNAMES = 53;
constexpr int KVRN_SLOT_READPROB = 100;
constexpr int KVRN_SLOT_GETPROB = 188;

typedef void (*KvrnFunction)(void);

// The shared table layout (the library hands over one of the same layout).
struct KvrnInterface {
    uint64_t size;                    // KVRN_TABLE_BYTES, 0: not loaded
    int32_t count;                    // KVRN_DECLARATION_COUNT
    int32_t bound;                    // declarations bound
    const char *const *declarations;  // KVRN_DECLARATION_COUNT texts and a null end
    KvrnFunction slots[KVRN_DECLARATION_COUNT];
    KvrnFunction *slot_pointers[KVRN_DECLARATION_COUNT];
};
static_assert(sizeof(KvrnInterface) == KVRN_TABLE_BYTES, "KVRN table layout");

// The platform's dynamic-library calls, replaceable for tests.
struct KvrnLoader {
    void *(*open)(const char *name);
    void *(*symbol)(void *handle, const char *name);
    void (*close)(void *handle);
};
// Installs a loader (null: the dlopen one).
void kvrn_bridge_set_loader(const KvrnLoader *loader);

int QLVO_ge_setkvrnapi_internal(void *kvrn_api);
int QLVO_ge_kvrnload_internal(const char *filename, void **extern_kvrn_api__p);
int QLVO_ge_kvrnunload_internal();
// Drops one load reference (QLVOfree, the console's kvrn_unload).
void kvrn_bridge_release();
// The process-wide table and load count (for the library's own users and tests).
const KvrnInterface *kvrn_bridge_table();
int kvrn_bridge_load_count();
// The declaration text of a slot.
const char *kvrn_declaration(int slot);
