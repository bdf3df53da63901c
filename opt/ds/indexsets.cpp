// indexsets: see indexsets.h.
#include "ds/indexsets.h"

#include <cstddef>
#include <cstring>

#include "ds/lnptools_mem.h"
#include "ds/lnptools_sort.h"
#include "io/kern_wf.h"

namespace {

constexpr const char *kSource = "lnptools";  // location of the failure reports
constexpr int kLineSetRecord = 2037, kLineSetPos = 2044, kLineSetMembers = 2045;
constexpr int kLineQueueRecord = 2207, kLineQueueBits = 2216, kLineQueueRing = 2217;
constexpr int kLineLoadRecord = 2331, kLineLoadBits = 2338, kLineLoadRing = 2339;
constexpr int kQueueClearDivisor = 64;  // a queue with more than size / 64 entries clears its bits in bulk
constexpr int kSaveImageBytes = 40;     // record image of a saved queue (four ints, then unused reference room)

std::size_t Span(int lo, int hi) { return hi < lo ? 0 : static_cast<std::size_t>(static_cast<std::int64_t>(hi) - lo + 1); }
std::size_t BitWords(int size) { return size <= 0 ? 0 : (static_cast<std::size_t>(size) + 31) / 32; }

void FreeSet(zq_SparseIndexSet *s) {
    QLVOprob prob = s->problem;
    int *m = s->members.block();
    lnp_free_n(prob, &m);
    s->members.set_block(nullptr);
    lnp_free_n(prob, &s->pos);
    lnp_free_n(prob, &s);
}

zq_SparseIndexSet *NewSet(QLVOprob prob, int lo, int hi) {
    zq_SparseIndexSet *s = nullptr;
    if (lnp_alloc_n(prob, &s, 1, true, kSource, kLineSetRecord) != 0) return nullptr;
    s->lo = lo;
    s->hi = hi;
    s->problem = prob;
    const std::size_t n = Span(lo, hi);
    int *m = nullptr;
    if (lnp_alloc_n(prob, &s->pos, n, true, kSource, kLineSetPos) != 0 ||
        lnp_alloc_n(prob, &m, n, false, kSource, kLineSetMembers) != 0) {
        FreeSet(s);
        return nullptr;
    }
    s->members.set_block(m);
    return s;
}

inline bool QueueHas(const zq_IndexQueue *q, int b) { return (q->bits[b >> 5] >> (b & 31)) & 1u; }
inline void QueueAppend(zq_IndexQueue *q, int b) {
    if (QueueHas(q, b)) return;
    q->bits[b >> 5] |= 1u << (b & 31);
    q->ring[q->tail] = b;
    if (++q->tail == q->size) q->tail = 0;
}

// Appends other's entries (translated to q's offsets); in range only when asked.
void QueueTransfer(zq_IndexQueue *q, const zq_IndexQueue *other, bool rangeOnly) {
    const std::int64_t shift = static_cast<std::int64_t>(other->lo) - q->lo, top = q->size - 2;
    for (int i = other->head; i != other->tail; i = i + 1 == other->size ? 0 : i + 1) {
        const std::int64_t b = other->ring[i] + shift;
        if (rangeOnly && (b < 0 || b > top)) continue;
        QueueAppend(q, static_cast<int>(b));
    }
}

void FreeQueue(zq_IndexQueue *q) {
    QLVOprob prob = q->problem;
    lnp_free_n(prob, &q->ring);
    lnp_free_n(prob, &q->bits);
    lnp_free_n(prob, &q);
}

// Moves the entries so that they start at slot 0.
void Unwrap(zq_IndexQueue *q) {
    const int n = zq_IndexQueue_Count(q);
    if (q->head == 0) return;
    if (q->tail >= q->head) {
        std::memmove(q->ring, q->ring + q->head, static_cast<std::size_t>(n) * sizeof(int));
    } else {
        // Sorting follows, so the entries head..size-1 may simply follow the entries 0..tail-1.
        std::memmove(q->ring + q->tail, q->ring + q->head, static_cast<std::size_t>(q->size - q->head) * sizeof(int));
    }
    q->head = 0;
    q->tail = n;
}

}  // namespace

// ---- sparse index set -----------------------------------------------------------------
zq_SparseIndexSet *zq_SparseIndexSet_Create(QLVOprob prob, int lo, int hi) { return NewSet(prob, lo, hi); }

void zq_SparseIndexSet_Destroy(zq_SparseIndexSet **set) {
    if (!set || !*set) return;
    FreeSet(*set);
    *set = nullptr;
}

zq_SparseIndexSet *zq_SparseIndexSet_Copy(const zq_SparseIndexSet *src) {
    zq_SparseIndexSet *s = NewSet(src->problem, src->lo, src->hi);
    if (!s) return nullptr;
    const std::size_t n = Span(src->lo, src->hi);
    s->count = src->count;
    if (n) {
        std::memcpy(s->pos, src->pos, n * sizeof(int));
        std::memcpy(s->members.block(), src->members.block(), n * sizeof(int));
    }
    return s;
}

void zq_SparseIndexSet_Clear(zq_SparseIndexSet *s) {
    if (static_cast<std::int64_t>(s->hi) - s->lo < 2 * static_cast<std::int64_t>(s->count)) {
        std::memset(s->pos, 0, Span(s->lo, s->hi) * sizeof(int));
    } else {
        for (int p = 1; p <= s->count; ++p) s->pos[s->members[p] - s->lo] = 0;
    }
    s->count = 0;
}

void zq_SparseIndexSet_AddAll(zq_SparseIndexSet *s, const zq_SparseIndexSet *other) {
    for (int p = 1; p <= other->count; ++p) zq_SparseIndexSet_Add(s, other->members[p]);
}

void zq_SparseIndexSet_Assign(zq_SparseIndexSet *s, const zq_SparseIndexSet *other) {
    zq_SparseIndexSet_Clear(s);
    for (int p = 1; p <= other->count; ++p) {
        const int x = other->members[p];
        s->members[p] = x;
        s->pos[x - s->lo] = p;
    }
    s->count = other->count;
}

void zq_SparseIndexSet_RemoveAll(zq_SparseIndexSet *s, const zq_SparseIndexSet *other) {
    for (int p = 1; p <= other->count; ++p) zq_SparseIndexSet_Remove(s, other->members[p]);
}

// ---- index queue -----------------------------------------------------------------------
zq_IndexQueue *zq_IndexQueue_Create(QLVOprob prob, int lo, int hi) {
    zq_IndexQueue *q = nullptr;
    if (lnp_alloc_n(prob, &q, 1, true, kSource, kLineQueueRecord) != 0) return nullptr;
    q->lo = lo;
    q->problem = prob;
    const std::int64_t size = static_cast<std::int64_t>(hi) - lo + 2;
    q->size = static_cast<int>(size);
    if (hi < lo) return q;
    if (lnp_alloc_n(prob, &q->bits, BitWords(q->size), true, kSource, kLineQueueBits) != 0 ||
        lnp_alloc_n(prob, &q->ring, static_cast<std::size_t>(q->size), false, kSource, kLineQueueRing) != 0) {
        FreeQueue(q);
        return nullptr;
    }
    return q;
}

void zq_IndexQueue_Destroy(zq_IndexQueue **queue) {
    if (!queue || !*queue) return;
    FreeQueue(*queue);
    *queue = nullptr;
}

int zq_IndexQueue_Count(const zq_IndexQueue *q) {
    const int n = q->tail - q->head;
    return n < 0 ? n + q->size : n;
}

void zq_IndexQueue_Clear(zq_IndexQueue *q) {
    const int n = zq_IndexQueue_Count(q);
    if (n > q->size / kQueueClearDivisor) {
        if (q->bits) std::memset(q->bits, 0, BitWords(q->size) * sizeof(std::uint32_t));
    } else {
        for (int i = q->head; i != q->tail; i = i + 1 == q->size ? 0 : i + 1)
            q->bits[q->ring[i] >> 5] &= ~(1u << (q->ring[i] & 31));
    }
    q->head = q->tail = 0;
}

void zq_IndexQueue_AddAll(zq_IndexQueue *q, const zq_IndexQueue *other) { QueueTransfer(q, other, false); }
void zq_IndexQueue_AddAllInRange(zq_IndexQueue *q, const zq_IndexQueue *other) { QueueTransfer(q, other, true); }

void zq_IndexQueue_MoveAll(zq_IndexQueue *q, zq_IndexQueue *other) {
    const std::int64_t shift = static_cast<std::int64_t>(other->lo) - q->lo;
    while (other->head != other->tail) {
        const int e = other->ring[other->head];
        other->bits[e >> 5] &= ~(1u << (e & 31));
        if (++other->head == other->size) other->head = 0;
        QueueAppend(q, static_cast<int>(e + shift));
    }
}

int zq_IndexQueue_Save(const zq_IndexQueue *q, int channel) {
    // The reference room of the image is written as zeros: addresses never go to files.
    unsigned char image[kSaveImageBytes] = {};
    const int head[4] = {q->lo, q->size, q->head, q->tail};
    std::memcpy(image, head, sizeof head);
    if (kern_wf_write(q->problem, channel, image, sizeof image) != 0) return -1;
    if (q->size > 0 && q->ring) {
        if (kern_wf_write(q->problem, channel, q->ring, static_cast<std::uint64_t>(q->size) * sizeof(int)) != 0) return -1;
        if (kern_wf_write(q->problem, channel, q->bits, BitWords(q->size) * sizeof(std::uint32_t)) != 0) return -1;
    }
    return 0;
}

int zq_IndexQueue_Load(QLVOprob prob, int channel, zq_IndexQueue **out) {
    *out = nullptr;
    zq_IndexQueue *q = nullptr;
    if (lnp_alloc_n(prob, &q, 1, true, kSource, kLineLoadRecord) != 0) return -1;
    unsigned char image[kSaveImageBytes];
    int head[4];
    if (kern_wf_read(prob, channel, image, sizeof image) != 0) {
        lnp_free_n(prob, &q);
        return -1;
    }
    std::memcpy(head, image, sizeof head);
    q->lo = head[0];
    q->size = head[1];
    q->head = head[2];
    q->tail = head[3];
    q->problem = prob;
    // The counts come from a file: they must describe a queue before they size or index anything.
    const bool hasRing = q->size >= 2;
    const bool sane = q->size >= 0 && (hasRing ? q->head >= 0 && q->head < q->size && q->tail >= 0 && q->tail < q->size
                                              : q->head == 0 && q->tail == 0);
    if (!sane) {
        FreeQueue(q);
        return -1;
    }
    if (hasRing) {
        if (lnp_alloc_n(prob, &q->bits, BitWords(q->size), true, kSource, kLineLoadBits) != 0 ||
            lnp_alloc_n(prob, &q->ring, static_cast<std::size_t>(q->size), false, kSource, kLineLoadRing) != 0 ||
            kern_wf_read(prob, channel, q->ring, static_cast<std::uint64_t>(q->size) * sizeof(int)) != 0 ||
            kern_wf_read(prob, channel, q->bits, BitWords(q->size) * sizeof(std::uint32_t)) != 0) {
            FreeQueue(q);
            return -1;
        }
        for (int i = q->head; i != q->tail; i = i + 1 == q->size ? 0 : i + 1) {
            const int b = q->ring[i];
            if (b < 0 || b > q->size - 2 || !QueueHas(q, b)) {
                FreeQueue(q);
                return -1;
            }
        }
    }
    *out = q;
    return 0;
}

void zq_IndexQueue_Sort(zq_IndexQueue *q) {
    Unwrap(q);
    zq_Sort_ShellInt(q->ring, q->tail);
}

void zq_IndexQueue_SortByValue(zq_IndexQueue *q, const double *value) {
    Unwrap(q);
    if (q->tail <= 1) return;
    zq_Sort_ShellIndexByDouble(value + q->lo, q->ring, q->tail);
}
