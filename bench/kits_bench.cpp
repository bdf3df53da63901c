// kits_bench: cost of the hot-path kits of the MIP code against the standard
// library: the lazy indexed heap and the pair heap against std::priority_queue
// (with lazy deletion), the index queue against std::deque plus a membership
// vector<bool>, the int-keyed maps against std::unordered_multimap, and the
// ordered list against std::multimap. Prints nanoseconds per operation.
// Not a test: run by hand (build target bench_kits_bench).
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <queue>
#include <random>
#include <unordered_map>
#include <vector>

#include "ds/binheaps.h"
#include "ds/dheap.h"
#include "ds/indexsets.h"
#include "ds/inthashmaps.h"
#include "ds/orderedlist.h"

namespace {

constexpr int kN = 100000;      // index range and operation batch size
constexpr int kRounds = 20;     // batches per measurement
long long g_sink = 0;  // keeps the results alive (read at the end)

template <class F>
double ns_per_op(long long ops, F f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / static_cast<double>(ops);
}

void Row(const char *what, double kit, double std) {
    std::printf("%-44s kit %8.1f ns   std %8.1f ns   ratio %5.2f\n", what, kit, std, kit / std);
}

}  // namespace

int main() {
    std::mt19937 rng(1);
    std::vector<int> idx(kN);
    std::vector<double> key(kN);
    for (int i = 0; i < kN; ++i) {
        idx[i] = static_cast<int>(rng() % kN);
        key[i] = static_cast<double>(rng() % 1000000);
    }
    const long long ops = static_cast<long long>(kN) * kRounds;

    // Lazy indexed heap: set keys of a batch, then take every member.
    {
        zq_dHeap *h = zq_dHeap_Create(nullptr, 0, kN - 1);
        double kit = ns_per_op(2 * ops, [&] {
            for (int r = 0; r < kRounds; ++r) {
                for (int i = 0; i < kN; ++i) zq_dHeap_SetKey(h, idx[i], key[i]);
                int x;
                double k;
                while (zq_dHeap_PopTop(h, &x, &k) == 0) g_sink += x;
            }
        });
        double sd = ns_per_op(2 * ops, [&] {
            std::vector<double> cur(kN);
            std::vector<char> in(kN);
            for (int r = 0; r < kRounds; ++r) {
                std::priority_queue<std::pair<double, int>> q;
                for (int i = 0; i < kN; ++i) {
                    cur[idx[i]] = key[i];
                    in[idx[i]] = 1;
                    q.emplace(key[i], idx[i]);
                }
                while (!q.empty()) {
                    auto [k, x] = q.top();
                    q.pop();
                    if (!in[x] || cur[x] != k) continue;  // stale entry
                    in[x] = 0;
                    g_sink += x;
                }
            }
        });
        Row("indexed heap: set key + pop (per op)", kit, sd);
        zq_dHeap_Destroy(&h);
    }
    // Pair heap of (int, double).
    {
        std::vector<int> d(kN);
        std::vector<double> k(kN);
        double kit = ns_per_op(2 * ops, [&] {
            for (int r = 0; r < kRounds; ++r) {
                int n = 0;
                for (int i = 0; i < kN; ++i) zq_Heap_PushIntByDouble(d.data(), k.data(), &n, idx[i], key[i]);
                while (n > 0) {
                    int x;
                    double y;
                    zq_Heap_PopIntByDouble(d.data(), k.data(), &n, &x, &y);
                    g_sink += x;
                }
            }
        });
        double sd = ns_per_op(2 * ops, [&] {
            for (int r = 0; r < kRounds; ++r) {
                std::priority_queue<std::pair<double, int>> q;
                for (int i = 0; i < kN; ++i) q.emplace(key[i], idx[i]);
                while (!q.empty()) {
                    g_sink += q.top().second;
                    q.pop();
                }
            }
        });
        Row("pair heap: push + pop (per op)", kit, sd);
    }
    // Index queue: push a batch (duplicates dropped), drain it.
    {
        zq_IndexQueue *q = zq_IndexQueue_Create(nullptr, 0, kN - 1);
        double kit = ns_per_op(2 * ops, [&] {
            for (int r = 0; r < kRounds; ++r) {
                for (int i = 0; i < kN; ++i) zq_IndexQueue_Push(q, idx[i]);
                while (!zq_IndexQueue_IsEmpty(q)) g_sink += zq_IndexQueue_Pop(q);
            }
        });
        double sd = ns_per_op(2 * ops, [&] {
            std::deque<int> dq;
            std::vector<bool> in(kN);
            for (int r = 0; r < kRounds; ++r) {
                for (int i = 0; i < kN; ++i)
                    if (!in[idx[i]]) {
                        in[idx[i]] = true;
                        dq.push_back(idx[i]);
                    }
                while (!dq.empty()) {
                    in[dq.front()] = false;
                    g_sink += dq.front();
                    dq.pop_front();
                }
            }
        });
        Row("index queue: push + pop (per op)", kit, sd);
        zq_IndexQueue_Destroy(&q);
    }
    // Int-keyed maps: insert a batch, look every key up, remove them.
    {
        zq_IntHashMap *m = nullptr;
        zq_IntHashMap_Create(nullptr, &m, 0, 0.5);
        zq_PtrHashMap *p = nullptr;
        zq_PtrHashMap_Create(nullptr, &p, 2 * kN, 0.0, 0.5);
        double kit = ns_per_op(3 * ops, [&] {
            for (int r = 0; r < kRounds; ++r) {
                for (int i = 0; i < kN; ++i) zq_IntHashMap_Insert(m, i, static_cast<int>(zq_HashInt64(idx[i])));
                for (int i = 0; i < kN; ++i) g_sink += zq_IntHashMap_FindFirst(m, static_cast<int>(zq_HashInt64(idx[i])));
                zq_IntHashMap_Clear(m);
                for (int i = 0; i < kN; ++i) g_sink += zq_IntHashMap_FindFirst(m, i);
            }
        });
        double kitp = ns_per_op(3 * ops, [&] {
            for (int r = 0; r < kRounds; ++r) {
                for (int i = 0; i < kN; ++i) zq_PtrHashMap_Insert(p, &idx[i], static_cast<int>(zq_HashInt64(idx[i])));
                for (int i = 0; i < kN; ++i) g_sink += zq_PtrHashMap_FindFirst(p, static_cast<int>(zq_HashInt64(idx[i])));
                zq_PtrHashMap_Clear(p);
                for (int i = 0; i < kN; ++i) g_sink += zq_PtrHashMap_FindFirst(p, i);
            }
        });
        double sd = ns_per_op(3 * ops, [&] {
            std::unordered_multimap<int, int> u;
            for (int r = 0; r < kRounds; ++r) {
                for (int i = 0; i < kN; ++i) u.emplace(idx[i], i);
                for (int i = 0; i < kN; ++i) g_sink += static_cast<long long>(u.count(idx[i]));
                u.clear();
                for (int i = 0; i < kN; ++i) g_sink += static_cast<long long>(u.count(i));
            }
        });
        Row("int hash map: insert + find (per op)", kit, sd);
        Row("pointer hash map: insert + find (per op)", kitp, sd);
        zq_IntHashMap_Destroy(&m);
        zq_PtrHashMap_Destroy(&p);
    }
    // Ordered list: insert a batch, walk it, delete from the front.
    {
        double kit = ns_per_op(2 * ops / 10, [&] {
            for (int r = 0; r < kRounds / 10; ++r) {
                zq_dOrderedList *l = nullptr;
                zq_dOrderedList_Create(nullptr, &l, kN);
                for (int i = 0; i < kN; ++i) zq_dOrderedList_Insert(l, &idx[i], key[i]);
                for (unsigned u = zq_dOrderedList_First(l); u; u = zq_dOrderedList_First(l)) zq_dOrderedList_Delete(l, u);
                zq_dOrderedList_Destroy(&l);
            }
        });
        double sd = ns_per_op(2 * ops / 10, [&] {
            for (int r = 0; r < kRounds / 10; ++r) {
                std::multimap<double, int *> mm;
                for (int i = 0; i < kN; ++i) mm.emplace(key[i], &idx[i]);
                while (!mm.empty()) mm.erase(mm.begin());
            }
        });
        Row("ordered list: insert + delete first (per op)", kit, sd);
    }
    return g_sink == 42 ? 1 : 0;
}
