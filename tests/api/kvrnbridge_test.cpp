// The bridge to the companion nonlinear solver library: binding of a handed
// over table by declaration texts, counted loads and unloads through a test
// loader, and the failure messages of a missing library or entry point.
#include "core/kvrnbridge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qlvo_functions.h"

namespace {

// The global environment's last error text.
std::string last_error() {
    int code = 0, len = 0;
    char buf[512] = "";
    QLVO_ge_getlasterror(&code, buf, sizeof buf, &len);
    return buf;
}
bool saw(const std::string &part) { return last_error().find(part) != std::string::npos; }

void fake_fn() {}
void other_fn() {}

// A table as the solver library hands it over: its own declaration order.
struct FakeTable {
    KvrnInterface t{};
    std::vector<const char *> decl;
    FakeTable() {
        decl = {"int KVRN_CC KVRNinit(void)",                // binds slot 12: differs only after "("
                "void KVRN_CC KVRNcreateprob(KVRNprob *P)",  // other return type: no slot
                "int KVRN_CC KVRNgetprob(KVRNprob P, QLVOprob *Q)", nullptr};
        t.size = KVRN_TABLE_BYTES;
        t.count = 3;
        t.declarations = decl.data();
        t.slots[0] = &fake_fn;
        t.slots[1] = &other_fn;
        t.slots[2] = &other_fn;
        for (int i = 0; i < 3; ++i) t.slot_pointers[i] = &t.slots[i];
    }
};
FakeTable *g_table = nullptr;
int g_entry_calls[2] = {0, 0};
int g_entry_result = 0;
int g_open_calls = 0;
std::string g_opened;

int fake_entry(int flag) {
    ++g_entry_calls[flag ? 1 : 0];
    if (flag && g_entry_result == 0 && g_table) QLVO_ge_setkvrnapi_internal(&g_table->t);
    if (!flag) QLVO_ge_setkvrnapi_internal(nullptr);
    return flag ? g_entry_result : 0;
}
int g_handle_token;
void *fake_open(const char *name) {
    ++g_open_calls;
    g_opened = name;
    return std::strstr(name, "missing") ? nullptr : &g_handle_token;
}
void *fake_symbol(void *, const char *name) {
    return std::strcmp(name, "Call_QLVO_ge_setkvrnapi") == 0 && !std::strstr(g_opened.c_str(), "noentry")
               ? reinterpret_cast<void *>(&fake_entry)
               : nullptr;
}
void fake_close(void *) {}
const KvrnLoader kFakeLoader = {&fake_open, &fake_symbol, &fake_close};

class KvrnBridge : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        g_entry_calls[0] = g_entry_calls[1] = 0;
        g_entry_result = 0;
        g_open_calls = 0;
    }
    void TearDown() override {
        while (kvrn_bridge_load_count() > 0) kvrn_bridge_release();
        kvrn_bridge_set_loader(nullptr);
        QLVOfree();
    }
};

}  // namespace

TEST_F(KvrnBridge, TableBindsByDeclarationText) {
    FakeTable ft;
    ASSERT_EQ(QLVO_ge_setkvrnapi(&ft.t), 0);
    const KvrnInterface *t = kvrn_bridge_table();
    EXPECT_EQ(t->size, KVRN_TABLE_BYTES);
    EXPECT_EQ(t->count, KVRN_DECLARATION_COUNT);
    EXPECT_EQ(t->bound, 2);
    EXPECT_EQ(t->slots[KVRN_SLOT_INIT], &fake_fn);
    EXPECT_EQ(t->slots[KVRN_SLOT_CREATEPROB], nullptr);
    EXPECT_EQ(t->slots[KVRN_SLOT_GETPROB], &other_fn);
    EXPECT_EQ(t->slot_pointers[5], &t->slots[5]);
    EXPECT_STREQ(t->declarations[KVRN_SLOT_READPROB],
                 "int KVRN_CC KVRNreadprob(KVRNprob Prob, const char *File, const char *Flags)");
    EXPECT_EQ(t->declarations[KVRN_DECLARATION_COUNT], nullptr);
    ASSERT_EQ(QLVO_ge_setkvrnapi(nullptr), 0);
    EXPECT_EQ(kvrn_bridge_table()->size, 0u);
}

TEST_F(KvrnBridge, MissingLibraryFailsWithItsMessage) {
    void *api = &g_handle_token;
    EXPECT_EQ(QLVO_ge_kvrnload("/nonexistent-dir/libkvrn-missing.so", &api), 1);
    EXPECT_EQ(api, nullptr);
    EXPECT_EQ(kvrn_bridge_load_count(), 0);
    EXPECT_TRUE(saw("Failed to load KVRN library (/nonexistent-dir/libkvrn-missing.so)"));
}

TEST_F(KvrnBridge, LibraryWithoutEntryPointFails) {
    // A real shared library that has no registration entry.
    void *api = nullptr;
    EXPECT_EQ(QLVO_ge_kvrnload("libm.so.6", &api), 1);
    EXPECT_EQ(api, nullptr);
    EXPECT_TRUE(saw("Failed to obtain function pointer Call_QLVO_ge_setkvrnapi from KVRN library (libm.so.6)"));
    EXPECT_EQ(kvrn_bridge_load_count(), 0);
}

TEST_F(KvrnBridge, CountedLoadsAndUnloads) {
    FakeTable ft;
    g_table = &ft;
    kvrn_bridge_set_loader(&kFakeLoader);
    void *api = nullptr;
    ASSERT_EQ(QLVO_ge_kvrnload("libkvrn.so", &api), 0);
    EXPECT_EQ(g_opened, "libkvrn.so");
    EXPECT_EQ(api, kvrn_bridge_table());
    EXPECT_EQ(kvrn_bridge_table()->bound, 2);
    EXPECT_EQ(g_entry_calls[1], 1);
    ASSERT_EQ(QLVO_ge_kvrnload("other.so", &api), 0);  // loaded: one more reference, no new open
    EXPECT_EQ(g_open_calls, 1);
    EXPECT_EQ(kvrn_bridge_load_count(), 2);
    ASSERT_EQ(QLVO_ge_kvrnunload(), 0);
    EXPECT_EQ(kvrn_bridge_table()->size, KVRN_TABLE_BYTES);
    EXPECT_EQ(g_entry_calls[0], 0);
    ASSERT_EQ(QLVO_ge_kvrnunload(), 0);
    EXPECT_EQ(g_entry_calls[0], 1);
    EXPECT_EQ(kvrn_bridge_table()->size, 0u);
    ASSERT_EQ(QLVO_ge_kvrnunload(), 0);  // nothing loaded: nothing happens
    // The entry point refuses, or hands nothing over.
    g_entry_result = 1;
    EXPECT_EQ(QLVO_ge_kvrnload("libkvrn.so", &api), 1);
    EXPECT_TRUE(saw("Failure calling Call_QLVO_ge_setkvrnapi (libkvrn.so)"));
    g_entry_result = 0;
    g_table = nullptr;
    EXPECT_EQ(QLVO_ge_kvrnload(nullptr, &api), 1);  // without a name: the one used before
    EXPECT_EQ(g_opened, "libkvrn.so");
    EXPECT_TRUE(saw("KVRN interface structure not loaded with call to KVRNinit (libkvrn.so)"));
    // After a missing library a load without a name tries that name again.
    EXPECT_EQ(QLVO_ge_kvrnload("missing.so", &api), 1);
    EXPECT_EQ(QLVO_ge_kvrnload(nullptr, &api), 1);
    EXPECT_EQ(g_opened, "missing.so");
    EXPECT_EQ(kvrn_bridge_load_count(), 0);
}
