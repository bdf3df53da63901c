// indexregistry: see indexregistry.h.
#include "ds/indexregistry.h"

#include <cstring>

namespace {
constexpr int kListSpare = 10;  // a list grows to the mark count plus this many ints
}

int zq_IndexRegistry_Init(zq_IndexRegistry *r) {
    r->nCapacity = 0;
    r->nHighest = 0;
    r->Records_Ob = OArr<zq_IndexRegistry_Record>();
    return 0;
}

void zq_IndexRegistry_ClearMark(void *, zq_IndexRegistry_Record *rec) { rec->nMarked = 0; }

int zq_IndexRegistry_ResizeList(void *, zq_IndexRegistry_Record *rec, int n) {
    if (n <= 0) {
        oarr_free(&rec->List_Ob);
        rec->nListCap = 0;
        return 0;
    }
    if (n <= rec->nListCap) return 0;
    OArr<std::int32_t> fresh;
    if (oarr_alloc_int(n, OARR_MODE_REPLACE, &fresh) != 0) return 1;
    oarr_copy_int(rec->nListCap, &rec->List_Ob, n, &fresh);
    oarr_free(&rec->List_Ob);
    rec->List_Ob = fresh;
    rec->nListCap = n;
    return 0;
}

int zq_IndexRegistry_Resize(zq_IndexRegistry *r, int n) {
    if (n <= 0) {
        for (int i = 1; i <= r->nCapacity; ++i) zq_IndexRegistry_ResizeList(nullptr, &r->Records_Ob[i], 0);
        oarr_free(&r->Records_Ob);
        r->nCapacity = 0;
        return 0;
    }
    if (n <= r->nCapacity) return 0;
    OArr<zq_IndexRegistry_Record> fresh;
    if (oarr_alloc(n, OARR_MODE_REPLACE, &fresh) != 0) return 1;
    std::memset(static_cast<void *>(fresh.block()), 0, static_cast<std::size_t>(n) * sizeof(zq_IndexRegistry_Record));
    oarr_copy(r->nCapacity, &r->Records_Ob, n, &fresh);
    oarr_free(&r->Records_Ob);
    r->Records_Ob = fresh;
    r->nCapacity = n;
    return 0;
}

void zq_IndexRegistry_Free(zq_IndexRegistry *r) {
    if (r) zq_IndexRegistry_Resize(r, 0);
}

int zq_IndexRegistry_IsMarked(const zq_IndexRegistry *r, int index, int, int *flag) {
    const int on = index >= 1 && index <= r->nHighest && r->Records_Ob[index].nMarked > 0;
    *flag = on;
    return on;
}

int zq_IndexRegistry_Reset(zq_IndexRegistry *r) {
    for (int i = 1; i <= r->nHighest; ++i) {
        zq_IndexRegistry_Record &rec = r->Records_Ob[i];
        rec.nMarked = rec.iHold = rec.iAutoUnmark = rec.nMarkCount = 0;
    }
    r->nHighest = 0;
    return 0;
}

int zq_IndexRegistry_Mark(zq_IndexRegistry *r, int index, int, int *count, int *wasMarked) {
    *wasMarked = 0;
    if (index >= 1 && index <= r->nHighest && r->Records_Ob[index].nMarked > 0) {
        *count = 1;
        *wasMarked = 1;
        return 0;
    }
    *count = 0;
    if (index < 1) return 1;  // records are numbered from 1
    if (index > r->nCapacity && zq_IndexRegistry_Resize(r, index) != 0) return 1;
    if (index > r->nHighest) r->nHighest = index;
    zq_IndexRegistry_Record &rec = r->Records_Ob[index];
    const int c = rec.nMarked;
    if (rec.nListCap < c + 1 && zq_IndexRegistry_ResizeList(nullptr, &rec, c + 1 + kListSpare) != 0) return 1;
    rec.nMarked = c + 1;
    *count = c + 1;
    ++rec.nMarkCount;
    return 0;
}

int zq_IndexRegistry_ReturnOne() { return 1; }

void zq_IndexRegistry_Settle(zq_IndexRegistry *r, int index) {
    if (index < 1 || index > r->nHighest) return;
    zq_IndexRegistry_Record &rec = r->Records_Ob[index];
    if (rec.iHold < 0) rec.iHold = 0;
    if (rec.iHold == 0 && rec.iAutoUnmark > 0) rec.nMarked = 0;
}
