// Tests of the shared-state manager.
#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

#include "sync/shared_state.h"
#include "sync/threadsync.h"

namespace {

constexpr int kElements = 5;

// A client like the callback core: each object holds one value per element;
// the master (key 1) holds the shared copy.
struct Client {
    std::map<uint64_t, std::vector<int>> values;
    std::vector<std::tuple<int, uint64_t, int, int>> copies;  // element, key, mode, own
    int writes = 0;
    static int write(zq_SharedStateMan01 *, void *u, int e, uint64_t key, const void *v, uint64_t, int kind) {
        auto *c = static_cast<Client *>(u);
        ++c->writes;
        int x = *static_cast<const int *>(v);
        c->values[key].resize(kElements + 1);
        c->values[key][e] = x;
        if (kind == 0 || kind == 1) c->values[1][e] = x;
        return 0;
    }
    static int copy(zq_SharedStateMan01 *, void *u, int e, uint64_t key, int mode, int own) {
        auto *c = static_cast<Client *>(u);
        c->copies.emplace_back(e, key, mode, own);
        c->values[key].resize(kElements + 1);
        if (key != 1) c->values[key][e] = c->values[1][e];
        return 0;
    }
};

int lock(zq_ThreadSync01_Mutex *m, const char *f, int l) { return zq_ThreadSync01_Mutex_Lock01(m, f, l); }
int unlock(zq_ThreadSync01_Mutex *m, const char *f, int l) { return zq_ThreadSync01_Mutex_Unlock(m, f, l); }

struct Fixture {
    zq_ThreadSync01 *ts = nullptr;
    zq_ThreadSync01_Mutex *mutex = nullptr;
    zq_SharedStateMan01 *m = nullptr;
    Client client;
    Fixture() {
        EXPECT_EQ(zq_ThreadSync01_New(&ts), 0);
        EXPECT_EQ(zq_ThreadSync01_Mutex_Create(ts, &mutex, "Cbbs_SharedStateMutex", __FILE__, __LINE__), 0);
        EXPECT_EQ(zq_SharedStateMan01_Create(&m), 0);
        client.values[1].assign(kElements + 1, 0);
        EXPECT_EQ(zq_SharedStateMan01_Init(m, kElements, lock, unlock, mutex, Client::write, Client::copy, &client),
                  0);
    }
    ~Fixture() {
        zq_SharedStateMan01_Destroy(&m);
        zq_ThreadSync01_Mutex_Destroy(&mutex, __FILE__, __LINE__);
        zq_ThreadSync01_Delete(&ts);
    }
    size_t copiesOf(uint64_t key) {
        size_t n = 0;
        for (auto &c : client.copies) n += std::get<1>(c) == key;
        return n;
    }
};

}  // namespace

TEST(SharedState, InitAndRegistrationRules) {
    Fixture f;
    zq_SharedStateMan01 *raw = nullptr;
    ASSERT_EQ(zq_SharedStateMan01_Create(&raw), 0);
    int v = 1;
    EXPECT_EQ(zq_SharedStateMan01_SetElementUnlocked(raw, 5, 1, &v, 4, 0), 1) << "not initialised";
    EXPECT_EQ(zq_SharedStateMan01_SyncObjectUnlocked(raw, 5, 0, 0), 1);
    EXPECT_EQ(zq_SharedStateMan01_Init(raw, 0, lock, unlock, f.mutex, Client::write, Client::copy, nullptr), 1);
    EXPECT_EQ(zq_SharedStateMan01_Init(raw, 3, lock, unlock, f.mutex, nullptr, Client::copy, nullptr), 1);
    EXPECT_EQ(zq_SharedStateMan01_Init(raw, 3, lock, unlock, f.mutex, Client::write, nullptr, nullptr), 1);
    EXPECT_EQ(zq_SharedStateMan01_Init(raw, 3, lock, unlock, nullptr, Client::write, Client::copy, nullptr), 1);
    zq_SharedStateMan01_Destroy(&raw);
    EXPECT_EQ(raw, nullptr);

    EXPECT_EQ(zq_SharedStateMan01_AddObject(f.m, 0, 1), 1);
    ASSERT_EQ(zq_SharedStateMan01_AddObject(f.m, 1, 1), 0);
    EXPECT_TRUE(f.client.copies.empty()) << "the first, current object copies nothing";
    ASSERT_EQ(zq_SharedStateMan01_AddObject(f.m, 2, 0), 0);
    ASSERT_EQ(f.client.copies.size(), static_cast<size_t>(kElements));
    for (int e = 1; e <= kElements; ++e)
        EXPECT_EQ(f.client.copies[e - 1], std::make_tuple(e, uint64_t{2}, 1, 0)) << "in order, mode 1, own 0";
}

TEST(SharedState, ChangesReachOtherObjectsOnce) {
    Fixture f;
    zq_SharedStateMan01_AddObject(f.m, 1, 1);
    zq_SharedStateMan01_AddObject(f.m, 2, 0);
    zq_SharedStateMan01_AddObject(f.m, 3, 0);
    zq_SharedStateMan01_SyncObject(f.m, 2, 0);
    zq_SharedStateMan01_SyncObject(f.m, 3, 0);
    f.client.copies.clear();
    int v = 42;
    ASSERT_EQ(zq_SharedStateMan01_SetElement(f.m, 2, 3, &v, 4, 0), 0);
    EXPECT_EQ(f.client.values[1][3], 42);
    EXPECT_EQ(zq_SharedStateMan01_SyncObject(f.m, 3, 0), 0);
    EXPECT_EQ(f.copiesOf(3), 1u);
    EXPECT_EQ(f.client.values[3][3], 42);
    zq_SharedStateMan01_SyncObject(f.m, 3, 0);
    EXPECT_EQ(f.copiesOf(3), 1u) << "nothing more the second time";
    zq_SharedStateMan01_SyncObject(f.m, 2, 0);
    EXPECT_EQ(f.copiesOf(2), 1u) << "the writer copies its own change once";
    // reading: with a null buffer only synchronises
    int out = 0;
    auto read = [](zq_SharedStateMan01 *, uint64_t, int, void *buf, uint64_t) {
        *static_cast<int *>(buf) = 7;
        return 0;
    };
    EXPECT_EQ(zq_SharedStateMan01_GetElement(f.m, 3, 3, nullptr, 4, read, 0), 0);
    EXPECT_EQ(zq_SharedStateMan01_GetElement(f.m, 3, 3, &out, 4, read, 0), 0);
    EXPECT_EQ(out, 7);
}

TEST(SharedState, UnregisteredWriterWritesNothing) {
    Fixture f;
    zq_SharedStateMan01_AddObject(f.m, 1, 1);
    int v = 5;
    EXPECT_EQ(zq_SharedStateMan01_SetElement(f.m, 99, 1, &v, 4, 0), 1);
    EXPECT_EQ(f.client.writes, 0) << "the key is looked up before the write callback runs";
    zq_SharedStateMan01_RemoveObject(f.m, 99);  // unknown: nothing changes
    EXPECT_EQ(f.m->LiveObjectCount, 1);
}

TEST(SharedState, LocalOverridesSoftAndReplacingChanges) {
    Fixture f;
    zq_SharedStateMan01_AddObject(f.m, 1, 1);
    zq_SharedStateMan01_AddObject(f.m, 2, 0);  // A
    zq_SharedStateMan01_AddObject(f.m, 3, 0);  // B
    f.client.copies.clear();
    int v = 9;
    ASSERT_EQ(zq_SharedStateMan01_SetElement(f.m, 2, 4, &v, 4, 2), 0);  // A overrides element 4
    zq_SharedStateMan01_SyncObject(f.m, 2, 0);
    EXPECT_EQ(f.copiesOf(2), 0u) << "mode 0 keeps the override";
    zq_SharedStateMan01_SyncObject(f.m, 2, 1);
    ASSERT_EQ(f.copiesOf(2), 1u);
    EXPECT_EQ(f.client.copies.back(), std::make_tuple(4, uint64_t{2}, 1, 1)) << "dropped with own = 1";
    // a soft change through B leaves A's override live; a replacing change makes it stale
    zq_SharedStateMan01_SetElement(f.m, 2, 4, &v, 4, 2);
    f.client.copies.clear();
    int w = 11;
    zq_SharedStateMan01_SetElement(f.m, 3, 4, &w, 4, 1);
    zq_SharedStateMan01_SyncObject(f.m, 2, 0);
    EXPECT_EQ(f.copiesOf(2), 0u);
    zq_SharedStateMan01_SetElement(f.m, 3, 4, &w, 4, 0);
    zq_SharedStateMan01_SyncObject(f.m, 2, 0);
    ASSERT_EQ(f.copiesOf(2), 1u);
    EXPECT_EQ(f.client.copies.back(), std::make_tuple(4, uint64_t{2}, 0, 0));
    EXPECT_EQ(f.client.values[2][4], 11);
}

TEST(SharedState, RemovingTheLaggardSettlesAndRebaseRuns) {
    Fixture f;
    zq_SharedStateMan01_AddObject(f.m, 1, 1);
    zq_SharedStateMan01_AddObject(f.m, 2, 0);
    int v = 3;
    zq_SharedStateMan01_SetElement(f.m, 1, 2, &v, 4, 0);
    zq_SharedStateMan01_SyncObject(f.m, 1, 0);
    EXPECT_EQ(f.m->ElementsBase[2].Settled, 0) << "object 2 is behind";
    zq_SharedStateMan01_RemoveObject(f.m, 2);
    EXPECT_EQ(f.m->ElementsBase[2].Settled, 1);
    EXPECT_EQ(f.m->CachedKey, 0u);
    // every element settled: the 101st synchronisation without change rebases
    zq_SharedStateMan01_AddObject(f.m, 2, 0);
    int syncs = 0;
    for (bool rebased = false; !rebased && syncs < 300; ++syncs) {
        zq_SharedStateMan01_SyncObject(f.m, 1 + syncs % 2, 0);
        rebased = f.m->SyncCount == 0;
    }
    EXPECT_EQ(syncs, 99) << "two synchronisations came before the loop: the 101st since the change rebases";
    EXPECT_EQ(f.m->CurrentVersion, 0) << "versions shifted down";
    EXPECT_EQ(f.m->SyncCount, 0);
    EXPECT_EQ(zq_SharedStateMan01_IsDirty(f.m, 2), 0);
    f.client.copies.clear();
    zq_SharedStateMan01_SyncObject(f.m, 2, 0);
    EXPECT_TRUE(f.client.copies.empty()) << "the rebase kept everyone current";
}

TEST(SharedState, CopyBetweenManagersInBothDirections) {
    Fixture a, b;
    zq_SharedStateMan01_AddObject(a.m, 1, 1);
    zq_SharedStateMan01_AddObject(b.m, 1, 1);
    auto same = [](zq_SharedStateMan01 *, void *, zq_SharedStateMan01 *, void *, int, int *eq) {
        *eq = 1;
        return 0;
    };
    EXPECT_EQ(zq_SharedStateMan01_CopyElements(a.m, a.m, same), 0);
    int before = a.m->CurrentVersion;
    EXPECT_EQ(zq_SharedStateMan01_CopyElements(a.m, b.m, same), 0);
    EXPECT_EQ(a.m->CurrentVersion, before + kElements);
    EXPECT_EQ(a.m->ElementsBase[kElements].ChangeVersion, a.m->CurrentVersion);
    // opposite directions at the same time take the mutexes in one order
    std::thread t1([&] {
        for (int i = 0; i < 200; ++i) zq_SharedStateMan01_CopyElements(a.m, b.m, same);
    });
    std::thread t2([&] {
        for (int i = 0; i < 200; ++i) zq_SharedStateMan01_CopyElements(b.m, a.m, same);
    });
    t1.join();
    t2.join();
    Fixture c;
    zq_SharedStateMan01_Init(c.m, 3, lock, unlock, c.mutex, Client::write, Client::copy, &c.client);
    EXPECT_EQ(zq_SharedStateMan01_CopyElements(a.m, c.m, same), 1) << "element counts differ";
}

TEST(SharedState, ArrayNamesAndPointers) {
    Fixture f;
    int id = 0;
    EXPECT_EQ(zq_SharedStateMan01_ArrayIdFromName("m->Elements", &id), 1);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(zq_SharedStateMan01_ArrayIdFromName("Objects", &id), 1);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(zq_SharedStateMan01_ArrayIdFromName("m->objects", &id), 0);
    EXPECT_EQ(zq_SharedStateMan01_ArrayIdFromPointer(f.m, &f.m->ElementsBase, &id), 1);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(zq_SharedStateMan01_ArrayIdFromPointer(f.m, &f.m->Objects->data, &id), 1);
    EXPECT_EQ(id, 1);
    int found = 1;
    EXPECT_EQ(zq_SharedStateMan01_ClearArrayAt(f.m, nullptr, &found, 1, nullptr), 1);
    EXPECT_EQ(found, 0);
    f.m->ElementsBase[1].ChangeVersion = 8;
    EXPECT_EQ(zq_SharedStateMan01_ClearArrayAt(f.m, &f.m->Elements, &found, 1, nullptr), 0);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(f.m->ElementsBase[1].ChangeVersion, 0);
}
