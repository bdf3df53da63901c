// probgrow: growth of a loaded problem's arrays; see probgrow.h. The arrays
// come from one table of slots (kind, entry width, extra entries): a slot is
// reallocated only when the problem holds it, so optional arrays (simplex
// work arrays, reader arrays, indicators) follow without special cases.
#include "prob/probgrow.h"

#include <algorithm>
#include <cstring>

#include "core/probmem.h"
#include "core/problem.h"
#include "msg/messaging.h"
#include "prob/coefbuffer.h"
#include "prob/probmatrix.h"

namespace {
constexpr const char *kModule = "probgrow";
constexpr int64_t kMinRows = 1000, kMinCols = 1000, kMinElems = 10000, kMinEnts = 100;  // growth floors
constexpr int64_t kLimitSeq = 2147483646;                // rows+columns, global entities
constexpr int64_t kLimitElems = 4611686018427387902LL;   // coefficients
constexpr const char *kLimitOwner = "Optimizer";

enum class Kind { Row, Seq, Elem, Ent };
struct GrowSlot {
    int slot;
    Kind kind;
    int width;  // bytes per entry
    int extra;  // entries beyond the capacity
};
// Every tracked array sized by the capacities.
constexpr GrowSlot kSlots[] = {
    {2, Kind::Seq, 4, 0},    {3, Kind::Seq, 8, 1},    {135, Kind::Seq, 4, 1},  {6, Kind::Seq, 8, 0},
    {8, Kind::Seq, 8, 0},    {9, Kind::Seq, 8, 0},    {42, Kind::Seq, 8, 0},   {58, Kind::Seq, 8, 0},
    {138, Kind::Seq, 4, 1},  {140, Kind::Seq, 8, 0},  {65, Kind::Seq, 8, 0},   {41, Kind::Seq, 8, 0},
    {39, Kind::Seq, 8, 0},   {38, Kind::Seq, 4, 1},   {70, Kind::Seq, 4, 1},   {128, Kind::Seq, 4, 0},
    {121, Kind::Seq, 4, 0},  {122, Kind::Seq, 4, 0},  {123, Kind::Seq, 4, 0},  {96, Kind::Seq, 8, 0},
    {98, Kind::Seq, 8, 0},   {1, Kind::Row, 4, 0},    {7, Kind::Row, 8, 0},    {31, Kind::Row, 8, 0},
    {43, Kind::Row, 8, 0},   {129, Kind::Row, 4, 0},  {33, Kind::Row, 4, 0},   {158, Kind::Row, 8, 0},
    {40, Kind::Row, 8, 0},   {64, Kind::Row, 8, 0},   {45, Kind::Row, 8, 0},   {44, Kind::Row, 8, 0},
    {91, Kind::Row, 4, 0},   {92, Kind::Row, 4, 0},   {93, Kind::Row, 8, 1},   {4, Kind::Elem, 4, 0},
    {5, Kind::Elem, 8, 0},   {10, Kind::Ent, 4, 0},   {11, Kind::Ent, 4, 0},   {86, Kind::Ent, 8, 0},
    {12, Kind::Ent, 4, 0},   {15, Kind::Ent, 4, 0},   {16, Kind::Ent, 4, 0},
};

bool limit_ok(QLVOprob p, const char *what, int64_t total, int64_t limit, int *status) {
    if (total <= limit) return true;
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_LIMITEXCEEDED, what, static_cast<long long>(total),
                       static_cast<long long>(limit), kLimitOwner);
    *status = kResizeLimit;
    return false;
}

// Growth of a kind, retried with the bare shortfall when the geometric step passes the limit.
bool fit(QLVOprob p, const char *what, int64_t used, int64_t &growth, int64_t shortfall, int64_t limit, int *status) {
    if (used + growth <= limit) return true;
    growth = shortfall;
    return limit_ok(p, what, used + growth, limit, status);
}
}  // namespace

int64_t resize_growth(int64_t n, int64_t spare, int64_t shortfall, int64_t floor) {
    if (shortfall <= 0) return 0;
    const int64_t step = std::min(std::max((n + spare) / 4, floor), 2 * n);
    return std::max(shortfall, step);
}

void resize_problem_arrays(QLVOprob p, int rows, int cols, int64_t elems, int ents, int *status) {
    auto &ic = p->ca.icom;
    // The factorisation no longer fits the arrays: any later solve refactorises.
    ic.probstatus &= ~kStFactorOk;
    if (ic.istate == 0) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOPROBLEMINPUT);
        *status = kResizeNoProblem;
        return;
    }
    const int64_t r = int64_t{rows} - ic.nrspar, c = int64_t{cols} - ic.ncspar, k = elems - ic.nmspar,
                  g = int64_t{ents} - ic.ngspar;
    *status = kResizeOk;
    if (r <= 0 && c <= 0 && k <= 0 && g <= 0) return;
    int64_t rg = resize_growth(ic.nrow, ic.nrspar, r, kMinRows), cg = resize_growth(ic.ncol, ic.ncspar, c, kMinCols),
            kg = resize_growth(ic.nelem, ic.nmspar, k, kMinElems), gg = resize_growth(ic.nglent, ic.ngspar, g, kMinEnts);
    const int64_t seqCap = int64_t{ic.nseq} + ic.ncspar;
    if (rg + cg > 0 && seqCap + rg + cg > kLimitSeq) {
        rg = std::max<int64_t>(r, 0);
        cg = std::max<int64_t>(c, 0);
        if (!limit_ok(p, "rows+columns", seqCap + rg + cg, kLimitSeq, status)) return;
    }
    if (gg > 0 && !fit(p, "global entities", int64_t{ic.nglent} + ic.ngspar, gg, g, kLimitSeq, status)) return;
    if (kg > 0 && !fit(p, "coefficients", ic.nelem + ic.nmspar, kg, k, kLimitElems, status)) return;
    if (rg > 0 && !(ic.probstatus & kStColWise)) zq_colwis(p);

    const int64_t rowCap = int64_t{ic.nrow} + ic.nrspar, elemCap = ic.nelem + ic.nmspar,
                  entCap = int64_t{ic.nglent} + ic.ngspar;
    const int64_t newCap[] = {rowCap + rg, seqCap + rg + cg, elemCap + kg, entCap + gg};
    const int64_t oldCap[] = {rowCap, seqCap, elemCap, entCap};
    for (const GrowSlot &s : kSlots) {
        const int kind = static_cast<int>(s.kind);
        if (newCap[kind] == oldCap[kind]) continue;
        void *b = probmem_block(p, s.slot);
        // Entity arrays are created when the problem had none; others only grow when held.
        if (!b && s.kind != Kind::Ent) continue;
        const uint64_t oldBytes = b ? probmem_size(p, s.slot) : 0;
        const uint64_t bytes = static_cast<uint64_t>(newCap[kind] + s.extra) * s.width;
        if (probmem_realloc(p, s.slot, &b, bytes) != 0) {
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, s.slot);
            *status = kResizeNoMemory;
            return;
        }
        if (bytes > oldBytes) std::memset(static_cast<char *>(b) + oldBytes, 0, bytes - oldBytes);
    }
    if (mat_grow_rowwise(p, rowCap + rg, elemCap + kg) != 0) {
        *status = kResizeNoMemory;
        return;
    }
    if (rg > 0) {
        // Move every column (and the spare columns) up by rg sequence numbers, top down in place.
        const int64_t first = ic.kscol;
        for (const GrowSlot &s : kSlots) {
            if (s.kind != Kind::Seq) continue;
            char *b = static_cast<char *>(probmem_block(p, s.slot));
            if (!b) continue;
            // 1-based views: entry i lives at byte (i - 1) * width.
            const int64_t count = seqCap + s.extra - first + 1;
            std::memmove(b + (first + rg - 1) * s.width, b + (first - 1) * s.width, static_cast<size_t>(count * s.width));
            std::memset(b + (first - 1) * s.width, 0, static_cast<size_t>(rg * s.width));
        }
        ic.kscol += static_cast<int32_t>(rg);
        ic.nseq += static_cast<int32_t>(rg);
    }
    ic.nrspar += static_cast<int32_t>(rg);
    ic.ncspar += static_cast<int32_t>(cg);
    ic.nmspar += kg;
    ic.ngspar += static_cast<int32_t>(gg);
    ic.nelemx = ic.nelem + ic.nmspar;
    ic.kscolp = ic.kscol;
    ic.nseqp = ic.nseq;
    if (!(ic.probstatus & (kStMpr | kStPre))) {
        ic.kscolo += static_cast<int32_t>(rg);
        ic.nseqo += static_cast<int32_t>(rg);
        ic.nrspo = ic.kscolo - ic.nrowo - 1;
        ic.ncspo += static_cast<int32_t>(cg);
        ic.nmspo = ic.nelemx - ic.nelemo;
    }
    if (ic.probstatus & kStBuf) {
        zq_aems *buf = prob_coef_buffer(p);
        if (buf) zq_aems_grow_colcounts(p, &buf);
    }
}
