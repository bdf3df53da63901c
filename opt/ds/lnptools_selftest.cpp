// lnptools_selftest: see lnptools_selftest.h.
#include "ds/lnptools_selftest.h"

#include <cstdarg>
#include <vector>

#include "ds/binheaps.h"
#include "ds/orderedlist.h"
#include "msg/messaging.h"
#include "core/problem.h"
#include "util/format.h"

namespace {

constexpr int kValues = 100;              // values drawn by the list check
constexpr int kListSizes[] = {25, 50, 75, 100};
constexpr int kListRounds = 5;            // walks and deletions per list size
constexpr int kHeapMax = 100;             // the heap check runs n = 0..100
constexpr int kRandMax = 32767;           // random integers lie in 0..kRandMax
constexpr int kPrintBuffer = 4096;
// Failure numbers of the checks.
constexpr int kFailCreate = 3224, kFailInsert = 3228, kFailFwdKey = 3246, kFailFwdOrder = 3247;
constexpr int kFailBackKey = 3256, kFailBackOrder = 3257;
constexpr int kFailHeapCount = 1340, kFailHeapFind = 1348, kFailHeapEmpty = 1354, kFailHeapOrder = 1360,
              kFailHeapTaken = 1365;

// The checks' own reproducible pseudo-random integers in 0..32767.
struct Rand {
    unsigned state = 1;
    int next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & kRandMax);
    }
    double unit() { return next() / static_cast<double>(kRandMax); }
};

int WalkCheck(const zq_dOrderedList *l, bool forward) {
    double last = forward ? -1.0 : 1.0;
    for (unsigned u = forward ? zq_dOrderedList_First(l) : zq_dOrderedList_Last(l); u;
         u = forward ? zq_dOrderedList_Next(l, u) : zq_dOrderedList_Prev(l, u)) {
        const zq_dOrderedList_Node &x = l->nodes[u];
        if (x.key != *static_cast<const double *>(x.data)) return forward ? kFailFwdKey : kFailBackKey;
        if (forward ? x.key < last : x.key > last) return forward ? kFailFwdOrder : kFailBackOrder;
        last = x.key;
    }
    return 0;
}

int HeapRun(Rand &rng, int n) {
    std::vector<double> v(static_cast<std::size_t>(n));
    std::vector<double *> h(static_cast<std::size_t>(n) + 1), out(static_cast<std::size_t>(n) + 1);
    for (double &x : v) x = rng.unit();
    int count = n / 2;
    for (int i = 0; i < count; ++i) h[i] = &v[i];
    zq_Heap_BuildPtrByDouble(h.data(), count);
    for (int i = n / 2; i < n; ++i) zq_Heap_PushPtrByDouble(h.data(), &count, &v[i]);
    if (count != n) return kFailHeapCount;
    for (int t = 0; t < n; ++t) {
        const int at = rng.next() % n;
        v[at] = rng.unit();
        int where = -1;
        for (int i = 0; i < count && where < 0; ++i)
            if (h[i] == &v[at]) where = i;
        if (where < 0) return kFailHeapFind;
        zq_Heap_AdjustPtrByDouble(h.data(), count, where);
    }
    for (int t = n - 1; t >= 0; --t) {
        if (count <= 0) return kFailHeapEmpty;
        out[t] = h[0];
        h[0] = h[--count];
        zq_Heap_AdjustPtrByDouble(h.data(), count, 0);
    }
    for (int t = 1; t < n; ++t)
        if (*out[t] < *out[t - 1]) return kFailHeapOrder;
    for (int t = 0; t < n; ++t) *out[t] = 0;
    for (double x : v)
        if (x != 0) return kFailHeapTaken;
    return 0;
}

void Verdict(QLVOprob prob, const char *name, int failed) {
    if (failed) zq_lnptools_Print(prob, "%s: FAILED! Failure signalled in line %i", name, failed);
    else zq_lnptools_Print(prob, "%s: OK", name);
}

}  // namespace

void zq_lnptools_Print(QLVOprob prob, const char *format, ...) {
    char text[kPrintBuffer];
    va_list ap;
    va_start(ap, format);
    zq_utils4c_vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    zq_Messaging_Raise(prob, "", 0, 0, MSG_DISPLAYCSTRING, text);
}

int zq_dOrderedList_Test(QLVOprob prob) {
    Rand rng;
    double v[kValues];
    for (double &x : v) x = rng.unit();
    for (int n : kListSizes) {
        zq_dOrderedList *l = nullptr;
        if (zq_dOrderedList_Create(prob, &l, 0) != 0) return kFailCreate;
        for (int i = 0; i < n; ++i)
            if (zq_dOrderedList_Insert(l, &v[i], v[i]) != 0) {
                zq_dOrderedList_Destroy(&l);
                return kFailInsert;
            }
        for (int round = 0; round < kListRounds; ++round) {
            int failed = WalkCheck(l, true);
            if (!failed) failed = WalkCheck(l, false);
            if (failed) {
                zq_dOrderedList_Destroy(&l);
                return failed;
            }
            unsigned u = zq_dOrderedList_First(l);
            for (int k = rng.next() % static_cast<int>(l->count); k > 0; --k) u = zq_dOrderedList_Next(l, u);
            zq_dOrderedList_Delete(l, u);
        }
        zq_dOrderedList_Destroy(&l);
    }
    return 0;
}

int zq_HeapTest(QLVOprob) {
    Rand rng;
    for (int n = 0; n <= kHeapMax; ++n)
        if (int failed = HeapRun(rng, n)) return failed;
    return 0;
}

int zq_lnptools_SelfTest(QLVOprob prob) {
    int level = 1;
    if (prob) level = prob->ca.issv.outputlog;
    const int list = zq_dOrderedList_Test(prob);
    if (level) Verdict(prob, "zq_dOrderedList_Test", list);
    const int heap = zq_HeapTest(prob);
    if (level) Verdict(prob, "zq_HeapTest", heap);
    zq_lnptools_Print(prob, "%s", list == 0 && heap == 0 ? "SUCCESS" : "FAILURE");
    return list == 0 && heap == 0 ? 0 : 1;
}
