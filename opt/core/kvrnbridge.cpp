// core/kvrnbridge: loading, registration and release of the companion
// nonlinear solver library (see kvrnbridge.h).
#include "core/kvrnbridge.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "msg/messaging.h"
#include "util/format.h"

namespace {

constexpr const char kDefaultLibrary[] = "libkvrn.so";          // file name when none was given before
constexpr const char kEntryName[] = "Call_QLVO_ge_setkvrnapi";  // the library's registration entry
constexpr const char kUnknownName[] = "unknown";                // name in 800 when none is kept
constexpr int kDeclarationTextBytes = 64;                       // room of a generated declaration text

// Load outcomes.
constexpr int kStatusLoaded = 0;
constexpr int kStatusNoName = 2;
constexpr int kStatusOpenFailed = 3;
constexpr int kStatusNoEntry = 4;
constexpr int kStatusEntryFailed = 5;
constexpr int kStatusNoTable = 6;

typedef int (*KvrnEntry)(int flag);

// Declaration texts: the ones the library's own code uses at their slots,
// the others named after their slot.
struct Declarations {
    char text[KVRN_DECLARATION_COUNT][kDeclarationTextBytes];
    const char *list[KVRN_DECLARATION_COUNT + 1];
    Declarations() {
        static const struct {
            int slot;
            const char *text;
        } kKnown[] = {
            {KVRN_SLOT_CREATEPROB, "int KVRN_CC KVRNcreateprob(KVRNprob *Prob, QLVOprob *QlvoProb)"},
            {KVRN_SLOT_GETINTATTRIB, "int KVRN_CC KVRNgetintattrib(KVRNprob Prob, int Attrib, int *Value)"},
            {KVRN_SLOT_INIT, "int KVRN_CC KVRNinit(const char *Path)"},
            {KVRN_SLOT_GETSTRING, "int KVRN_CC KVRNgetstring(KVRNprob Prob, int Param, char *Value)"},
            {KVRN_SLOT_GETNAMES, "int KVRN_CC KVRNgetnames(KVRNprob Prob, int Type, char *Names, int First, int Last)"},
            {KVRN_SLOT_READPROB, "int KVRN_CC KVRNreadprob(KVRNprob Prob, const char *File, const char *Flags)"},
            {KVRN_SLOT_GETPROB, "int KVRN_CC KVRNgetprob(KVRNprob Prob, QLVOprob *QlvoProb)"},
        };
        for (int i = 0; i < KVRN_DECLARATION_COUNT; ++i) {
            zq_utils4c_snprintf(text[i], sizeof text[i], "int KVRN_CC KVRNfunction%d(KVRNprob Prob)", i);
            list[i] = text[i];
        }
        for (const auto &k : kKnown) list[k.slot] = k.text;
        list[KVRN_DECLARATION_COUNT] = nullptr;
    }
};

const Declarations &declarations() {
    static const Declarations d;
    return d;
}

void *dl_open(const char *name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }
void *dl_symbol(void *h, const char *name) { return dlsym(h, name); }
void dl_close(void *h) { dlclose(h); }
const KvrnLoader kDlLoader = {&dl_open, &dl_symbol, &dl_close};

struct Bridge {
    int count = 0;
    void *handle = nullptr;
    char *name = nullptr;
    KvrnInterface table{};
    const KvrnLoader *loader = &kDlLoader;
};
Bridge g_bridge;

// The text of a declaration up to "(" is equal in both, and the other has "(" there.
bool same_key(const char *mine, const char *theirs) {
    size_t i = 0;
    for (; mine[i] && mine[i] != '('; ++i)
        if (theirs[i] != mine[i]) return false;
    return mine[i] == '(' && theirs[i] == '(';
}

char *copy_text(const char *t) {
    const size_t n = std::strlen(t) + 1;
    char *c = static_cast<char *>(std::malloc(n));
    if (c) std::memcpy(c, t, n);
    return c;
}

void report(int status, const char *name) {
    switch (status) {
        case kStatusLoaded:
            zq_Messaging_RaiseGlobal("", 0, 0, MSG_GE_KVRN_LOAD_InterfaceLoaded, name, g_bridge.table.bound,
                                     KVRN_DECLARATION_COUNT);
            break;
        case kStatusNoName:
            zq_Messaging_RaiseGlobal("", 0, 0, MSG_GE_GENERICERRORMSG,
                                     "Memory allocation failure: KVRN interface structure failed to load");
            break;
        case kStatusOpenFailed:
            zq_Messaging_RaiseGlobal("", 0, 0, MSG_GE_KVRN_LOAD_LoadLibrary, name);
            break;
        case kStatusNoEntry:
            zq_Messaging_RaiseGlobal("", 0, 0, MSG_GE_KVRN_LOAD_GetProcAddress_Call_QLVO_ge_setkvrnapi, name);
            break;
        case kStatusEntryFailed:
            zq_Messaging_RaiseGlobal("", 0, 0, MSG_GE_KVRN_LOAD_Call_QLVO_ge_setkvrnapi, name);
            break;
        default:
            zq_Messaging_RaiseGlobal("", 0, 0, MSG_GE_KVRN_LOAD_ApiPointerUnexpectedlyNull, name);
            break;
    }
}

}  // namespace

void kvrn_bridge_set_loader(const KvrnLoader *loader) { g_bridge.loader = loader ? loader : &kDlLoader; }

int QLVO_ge_setkvrnapi_internal(void *kvrn_api) {
    KvrnInterface &t = g_bridge.table;
    std::memset(&t, 0, sizeof t);
    if (!kvrn_api) return 0;
    const KvrnInterface *api = static_cast<const KvrnInterface *>(kvrn_api);
    const Declarations &d = declarations();
    t.size = KVRN_TABLE_BYTES;
    t.count = KVRN_DECLARATION_COUNT;
    t.declarations = d.list;
    for (int i = 0; i < KVRN_DECLARATION_COUNT; ++i) t.slot_pointers[i] = &t.slots[i];
    for (int i = 0; i < KVRN_DECLARATION_COUNT; ++i) {
        t.slots[i] = nullptr;
        if (!api->declarations) break;
        for (int j = 0; j < KVRN_DECLARATION_COUNT && api->declarations[j]; ++j) {
            KvrnFunction *slot = api->slot_pointers[j];
            if (!slot || !*slot) continue;
            if (same_key(d.list[i], api->declarations[j])) {
                t.slots[i] = *slot;
                ++t.bound;
                break;
            }
        }
    }
    return 0;
}

void kvrn_bridge_release() {
    Bridge &b = g_bridge;
    if (b.count > 1) {
        --b.count;
        return;
    }
    if (b.count != 1) return;
    b.count = 0;
    if (b.handle) {
        auto entry = reinterpret_cast<KvrnEntry>(b.loader->symbol(b.handle, kEntryName));
        if (entry) entry(0);
        b.loader->close(b.handle);
        zq_Messaging_RaiseGlobal("", 0, 0, MSG_GE_KVRN_LOAD_InterfaceUnloaded, b.name ? b.name : kUnknownName);
    }
    std::free(b.name);
    std::memset(&b.table, 0, sizeof b.table);
    b.handle = nullptr;
    b.name = nullptr;
}

int QLVO_ge_kvrnload_internal(const char *filename, void **extern_kvrn_api__p) {
    Bridge &b = g_bridge;
    if (extern_kvrn_api__p) *extern_kvrn_api__p = nullptr;
    if (b.table.size != 0) {
        ++b.count;
        if (extern_kvrn_api__p) *extern_kvrn_api__p = &b.table;
        return 0;
    }
    char *chosen = copy_text(filename ? filename : (b.name ? b.name : kDefaultLibrary));
    kvrn_bridge_release();
    std::free(b.name);
    b.name = chosen;
    int status = kStatusLoaded;
    KvrnEntry entry = nullptr;
    if (!chosen) {
        status = kStatusNoName;
    } else if (!b.handle && !(b.handle = b.loader->open(chosen))) {
        status = kStatusOpenFailed;
    } else if (!(entry = reinterpret_cast<KvrnEntry>(b.loader->symbol(b.handle, kEntryName)))) {
        status = kStatusNoEntry;
    }
    if (status == kStatusLoaded) {
        ++b.count;
        if (entry(1) != 0)
            status = kStatusEntryFailed;
        else if (b.table.size == 0)
            status = kStatusNoTable;
    }
    if (status == kStatusLoaded) {
        report(status, chosen);
        if (extern_kvrn_api__p) *extern_kvrn_api__p = &b.table;
        return 0;
    }
    report(status, chosen ? chosen : kUnknownName);
    // A library that never counted a load (no entry point) is closed here.
    if (b.count == 0 && b.handle) {
        b.loader->close(b.handle);
        b.handle = nullptr;
    }
    kvrn_bridge_release();
    return 1;
}

int QLVO_ge_kvrnunload_internal() {
    kvrn_bridge_release();
    return 0;
}

const KvrnInterface *kvrn_bridge_table() { return &g_bridge.table; }
int kvrn_bridge_load_count() { return g_bridge.count; }
const char *kvrn_declaration(int slot) {
    return slot >= 0 && slot < KVRN_DECLARATION_COUNT ? declarations().list[slot] : nullptr;
}
