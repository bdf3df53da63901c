// indexqueue_standin: STAND-IN queue operations (see indexqueue_standin.h);
// replaced by the data-structure kits' index queue when it lands.
#include "mip/indexqueue_standin.h"

#include "core/probmem.h"
#include "msg/messaging.h"

zq_IndexQueue *zq_IndexQueue_Create(QLVOprob p, int lo, int hi) {
    void *rec = nullptr;
    if (probmem_alloc(p, 0, &rec, sizeof(zq_IndexQueue), 1) != 0 || !rec) {
        zq_Messaging_Raise(p, "indexqueue", 0, 0, MSG_INSUFFICIENTMEMORY, 0);
        return nullptr;
    }
    auto *q = static_cast<zq_IndexQueue *>(rec);
    q->lo = lo;
    q->problem = p;
    if (hi >= lo) {
        q->size = hi - lo + 2;
        void *ring = nullptr, *bits = nullptr;
        if (probmem_alloc(p, 0, &ring, sizeof(int) * static_cast<size_t>(q->size), 0) != 0 ||
            probmem_alloc(p, 0, &bits, sizeof(uint32_t) * ((static_cast<size_t>(q->size) + 31) / 32), 1) != 0) {
            probmem_free(p, 0, &ring);
            probmem_free(p, 0, &rec);
            zq_Messaging_Raise(p, "indexqueue", 0, 0, MSG_INSUFFICIENTMEMORY, 0);
            return nullptr;
        }
        q->ring = static_cast<int *>(ring);
        q->bits = static_cast<uint32_t *>(bits);
    } else {
        q->size = 1;
    }
    return q;
}

void zq_IndexQueue_Destroy(zq_IndexQueue **qq) {
    if (!qq || !*qq) return;
    zq_IndexQueue *q = *qq;
    void *ring = q->ring, *bits = q->bits, *rec = q;
    probmem_free(q->problem, 0, &ring);
    probmem_free(q->problem, 0, &bits);
    probmem_free(q->problem, 0, &rec);
    *qq = nullptr;
}

int zq_IndexQueue_Count(const zq_IndexQueue *q) {
    const int n = q->tail - q->head;
    return n < 0 ? n + q->size : n;
}

void zq_IndexQueue_Clear(zq_IndexQueue *q) {
    while (!iq_empty(q)) (void)iq_pop(q);
    q->head = q->tail = 0;
}

void zq_IndexQueue_AddAll(zq_IndexQueue *q, const zq_IndexQueue *other) {
    for (int s = other->head; s != other->tail; s = iq_next(other, s)) iq_push(q, iq_at(other, s));
}

void zq_IndexQueue_AddAllInRange(zq_IndexQueue *q, const zq_IndexQueue *other) {
    for (int s = other->head; s != other->tail; s = iq_next(other, s)) {
        const int i = iq_at(other, s);
        if (iq_in_range(q, i)) iq_push(q, i);
    }
}

void zq_IndexQueue_MoveAll(zq_IndexQueue *q, zq_IndexQueue *other) {
    while (!iq_empty(other)) iq_push(q, iq_pop(other));
}
