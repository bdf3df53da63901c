// names_manager: storage, lookup, retrieval, generation, setters, removal,
// copy, save and load of one list of names (see names_manager.h for the
// overview, callers and ownership).
#include "prob/names_manager.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/runtime_assert.h"
#include "io/kern_wf.h"
#include "msg/messaging.h"
#include "msg/msgobject.h"
#include "sync/threadsync.h"
#include "util/format.h"
#include "util/strutils.h"

static_assert(std::endian::native == std::endian::little, "the save record is read and written in host order");
static_assert(sizeof(NameRun) == 20 && sizeof(NamePosition) == 8, "run and position records are stream records");

namespace {

constexpr const char *kDefaultFormat = "nm%d";  // format of a manager created without one
constexpr int32_t kBlockTableStep = 16;        // block records added when the table is full
constexpr int32_t kFirstBlockBytes = 4096;     // block 0 of a new manager
constexpr int32_t kBlockBytes = 131072;        // smallest block added later
constexpr int32_t kMinRetryBytes = 1024;       // a failed block allocation is halved down to this
constexpr int32_t kRunTableStep = 16;          // run records at creation and per growth
constexpr int32_t kMaxRunNames = 128;          // names one run may hold
constexpr int32_t kMaxMergedRunNames = 127;    // two runs merge only up to this many names
constexpr int32_t kPositionStep = 32;          // position records grow in multiples of this
constexpr int32_t kRandomReadLimit = 5;        // out-of-order reads that switch to positions
constexpr int32_t kFreeBlocksEvery = 1000;     // single stores free empty blocks at multiples of this
constexpr int32_t kAddNamesChunk = 500000;     // names per store of AddNames
constexpr size_t kLocalTextBytes = 256;        // keys and joined names up to this size stay on the stack
constexpr int32_t kLengthBatch = 256;          // names per batch when the longest length is measured
constexpr size_t kGeneratedNameBytes = 256;    // buffer of a generated name (formats are validated short)
constexpr int kMaxFormatDigits = 2;            // digits of a generated-name width or precision
constexpr int32_t kStretchRemovalLimit = 32;   // more stretches than this are removed in one pass
constexpr int32_t kMaxRunShift = 1024;         // run records a replacement may shift before positions take over
constexpr int32_t kNoManagerMarker = -1;       // name count of the no-manager record
constexpr size_t kBlockRecordBytes = 24;       // stream bytes per block record
constexpr size_t kLoadChunkBytes = 65536;      // a load grows its tables by at most this per read
constexpr size_t kSaveStageRecords = 170;      // block records staged per write

// ---------------------------------------------------------------- heap seam
void *(*g_alloc)(size_t) = std::malloc;
void *(*g_resize)(void *, size_t) = std::realloc;
void (*g_release)(void *) = std::free;

void *Alloc(size_t n) { return g_alloc(n ? n : 1); }
void *Resize(void *p, size_t n) { return g_resize(p, n ? n : 1); }
void Release(void *p) {
    if (p) g_release(p);
}
template <class T>
T *AllocArray(size_t n) {
    return static_cast<T *>(Alloc(n * sizeof(T)));
}
template <class T>
T *AllocZeroed(size_t n) {
    T *p = AllocArray<T>(n);
    if (p) std::memset(static_cast<void *>(p), 0, n * sizeof(T));
    return p;
}

}  // namespace

// Grows *array by `added` zero-filled elements; 0, or 1 with the array unchanged.
static int NamesManager_ReallocZeroed(void **array, size_t elemSize, size_t oldCount, size_t added) {
    void *p = Resize(*array, (oldCount + added) * elemSize);
    if (!p) return 1;
    std::memset(static_cast<char *>(p) + oldCount * elemSize, 0, added * elemSize);
    *array = p;
    return 0;
}

// ---------------------------------------------------------------- lock
namespace {

// Until the problem object carries its parallel-search record, no problem's
// names are shared between threads: no lock is needed.
zq_ThreadSync01_Mutex *names_problem_lock_standin(void *) { return nullptr; }
NamesLockResolver g_resolver = names_problem_lock_standin;

}  // namespace

static zq_ThreadSync01_Mutex *NamesManager_Lock(NamesManager *m) {
    if (!m || !m->owner) return nullptr;
    if (*static_cast<const int32_t *>(m->owner) != kObjProblem) return nullptr;
    zq_ThreadSync01_Mutex *mx = g_resolver(m->owner);
    if (mx) zq_ThreadSync01_Sglt_Mutex_Lock01(mx, __FILE__, __LINE__);
    return mx;
}

static void NamesManager_Unlock(zq_ThreadSync01_Mutex *mx) {
    if (mx) zq_ThreadSync01_Sglt_Mutex_Unlock(mx, __FILE__, __LINE__);
}

namespace {

// Holds the manager's lock for a scope.
struct Locked {
    zq_ThreadSync01_Mutex *mx;
    explicit Locked(NamesManager *m) : mx(NamesManager_Lock(m)) {}
    ~Locked() { NamesManager_Unlock(mx); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;
};

// ---------------------------------------------------------------- small helpers
bool IsIndividual(const NamesManager *m) { return m->positions != nullptr; }

size_t BlankTrimmed(const char *t, size_t n) {
    while (n > 0 && t[n - 1] == ' ') --n;
    return n;
}

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Copies at most NAMES_FORMAT_SIZE-1 characters of a format and a NUL.
void CopyFormat(char *dst, const char *src) {
    size_t n = strnlen(src, NAMES_FORMAT_SIZE - 1);
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

void ResetReadCache(NamesManager *m) {
    m->seqNextIndex = -1;
    m->randomReads = 0;
}

char *BlockText(const NamesManager *m, int32_t b) { return m->blocks[b].text; }

int32_t SkipTexts(const char *base, int32_t off, int32_t count) {
    for (int32_t i = 0; i < count; ++i) off += static_cast<int32_t>(std::strlen(base + off)) + 1;
    return off;
}

int32_t NamesManager_FindRun(const NamesManager *m, int32_t idx) {
    int32_t lo = 0, hi = m->runCount - 1;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (m->runs[mid].last < idx)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Walks the names from one index on, without touching the read cache.
struct Cursor {
    const NamesManager *m;
    int32_t idx = 0, run = 0, off = 0;
    Cursor(const NamesManager *mgr, int32_t start) : m(mgr), idx(start) {
        if (!IsIndividual(m) && start < m->nameCount) {
            run = NamesManager_FindRun(m, start);
            off = SkipTexts(BlockText(m, m->runs[run].block), m->runs[run].offset, start - m->runs[run].first);
        }
    }
    const char *Text() const {
        if (IsIndividual(m)) return BlockText(m, m->positions[idx].block) + m->positions[idx].offset;
        return BlockText(m, m->runs[run].block) + off;
    }
    // Steps to the next name; len is the length of the current one.
    void Next(size_t len) {
        if (!IsIndividual(m)) {
            off += static_cast<int32_t>(len) + 1;
            if (idx == m->runs[run].last && ++run < m->runCount) off = m->runs[run].offset;
        }
        ++idx;
    }
};

// ---------------------------------------------------------------- lookup table
void DestroyHash(NamesManager *m) {
    if (m->hashIndex) {
        m->hashIndex->ops->free(m->hashIndex);
        m->hashIndex = nullptr;
    }
}

void HashInsert(NamesManager *m, const char *text, int32_t idx) {
    if (m->hashIndex && m->hashIndex->ops->put(m->hashIndex, text, idx, nullptr) != 0) DestroyHash(m);
}

bool TableValid(const NamesManager *m) {
    return m->hashIndex && m->hashIndex->items == static_cast<uint64_t>(m->nameCount);
}

// Builds the table from every name (a repeated text maps to its highest index).
void BuildTable(NamesManager *m) {
    DestroyHash(m);
    if (m->nameCount == 0) return;
    m->hashIndex = SimpleHashtable_cstr_to_int_Create(generics_hash_string, static_cast<uint64_t>(m->nameCount));
    if (!m->hashIndex) return;
    Cursor c(m, 0);
    for (int32_t i = 0; i < m->nameCount; ++i) {
        const char *t = c.Text();
        if (m->hashIndex->ops->put(m->hashIndex, t, i, nullptr) != 0) {
            DestroyHash(m);
            return;
        }
        c.Next(std::strlen(t));
    }
}

void MakeTableReady(NamesManager *m) {
    if (!TableValid(m)) BuildTable(m);
}

// Index of an exact key through the table, or by a scan in index order.
int32_t LookupKey(NamesManager *m, const char *key) {
    if (m->hashIndex) return m->hashIndex->ops->get(m->hashIndex, key);
    Cursor c(m, 0);
    for (int32_t i = 0; i < m->nameCount; ++i) {
        const char *t = c.Text();
        if (std::strcmp(t, key) == 0) return i;
        c.Next(std::strlen(t));
    }
    return -1;
}

// A searched text turned into a key (see NamesManager_FindName for the rules).
struct Key {
    char local[kLocalTextBytes];
    char *heap = nullptr;
    const char *text = nullptr;
    Key() = default;
    Key(const Key &) = delete;
    Key &operator=(const Key &) = delete;
    ~Key() { Release(heap); }
    bool Make(const char *t, int length) {
        if (length < -1) {
            text = t;
            return true;
        }
        size_t n = 0;
        bool reached = false;
        if (length == -1) {
            n = std::strlen(t);
        } else if (length > 0) {
            const void *z = std::memchr(t, 0, static_cast<size_t>(length));
            n = z ? static_cast<size_t>(static_cast<const char *>(z) - t) : static_cast<size_t>(length);
            reached = n == static_cast<size_t>(length);
        }
        if (!reached && !(n > 0 && t[n - 1] == ' ')) {
            text = length == 0 ? "" : t;
            return true;
        }
        n = BlankTrimmed(t, n);
        char *dst = local;
        if (n >= sizeof local) {
            dst = static_cast<char *>(Alloc(n + 1));
            if (!dst) return false;
            Release(heap);
            heap = dst;
        }
        std::memcpy(dst, t, n);
        dst[n] = 0;
        text = dst;
        return true;
    }
};

}  // namespace

// ---------------------------------------------------------------- storage blocks
static int NamesManager_AddStorageBlock(NamesManager *m, int64_t needed) {
    if (needed > INT32_MAX) return 1;
    if (m->blockCount == m->blockCapacity) {
        void *p = m->blocks;
        if (NamesManager_ReallocZeroed(&p, sizeof(NameBlock), static_cast<size_t>(m->blockCapacity), kBlockTableStep))
            return 1;
        m->blocks = static_cast<NameBlock *>(p);
        m->blockCapacity += kBlockTableStep;
    }
    int64_t size = std::max<int64_t>(needed, kBlockBytes);
    char *text = static_cast<char *>(Alloc(static_cast<size_t>(size)));
    while (!text) {
        size /= 2;
        if (size <= needed || size < kMinRetryBytes) return 1;
        text = static_cast<char *>(Alloc(static_cast<size_t>(size)));
    }
    NameBlock &b = m->blocks[m->blockCount++];
    b.text = text;
    b.size = static_cast<int32_t>(size);
    b.used = 0;
    b.nameCount = 0;
    return 0;
}

// The last block (searching backwards) with `need` free bytes, or a new one; -1 on failure.
static int32_t ChooseBlock(NamesManager *m, int64_t need) {
    for (int32_t b = m->blockCount - 1; b >= 0; --b)
        if (static_cast<int64_t>(m->blocks[b].size) - m->blocks[b].used >= need) return b;
    if (NamesManager_AddStorageBlock(m, need)) return -1;
    return m->blockCount - 1;
}

static int EnsureRunRoom(NamesManager *m, int32_t extra) {
    if (m->runCount + extra <= m->runCapacity) return 0;
    void *p = m->runs;
    if (NamesManager_ReallocZeroed(&p, sizeof(NameRun), static_cast<size_t>(m->runCapacity), kRunTableStep)) return 1;
    m->runs = static_cast<NameRun *>(p);
    m->runCapacity += kRunTableStep;
    return 0;
}

// Splits run r (run.first < idx <= run.last) before idx; room must exist. Returns r+1.
static int32_t SplitRun(NamesManager *m, int32_t r, int32_t idx) {
    NameRun run = m->runs[r];
    int32_t cut = SkipTexts(BlockText(m, run.block), run.offset, idx - run.first);
    std::memmove(&m->runs[r + 2], &m->runs[r + 1], sizeof(NameRun) * static_cast<size_t>(m->runCount - r - 1));
    ++m->runCount;
    m->runs[r] = {run.first, idx - 1, run.block, run.offset, cut - run.offset};
    m->runs[r + 1] = {idx, run.last, run.block, cut, run.offset + run.bytes - cut};
    return r + 1;
}

static bool Mergeable(const NamesManager *m, int32_t a, int32_t b) {
    const NameRun &x = m->runs[a], &y = m->runs[b];
    return x.block == y.block && x.offset + x.bytes == y.offset && y.last - x.first + 1 <= kMaxMergedRunNames;
}

// Merges run a+1 into run a.
static void MergeNext(NamesManager *m, int32_t a) {
    m->runs[a].last = m->runs[a + 1].last;
    m->runs[a].bytes += m->runs[a + 1].bytes;
    std::memmove(&m->runs[a + 1], &m->runs[a + 2], sizeof(NameRun) * static_cast<size_t>(m->runCount - a - 2));
    --m->runCount;
}

// ---------------------------------------------------------------- creation and release
NamesManager *NamesManager_Create(void *owner, const char *format) {
    NamesManager *m = AllocZeroed<NamesManager>(1);
    if (!m) return nullptr;
    m->owner = owner;
    m->longestNameLength = NAMES_LENGTH_UNSET;
    const char *f = format && NamesManager_IsValidFormat(format, NAMES_FORMAT_SIZE) ? format : kDefaultFormat;
    CopyFormat(m->nameFormat, f);
    m->blocks = AllocZeroed<NameBlock>(kBlockTableStep);
    char *first = static_cast<char *>(Alloc(kFirstBlockBytes));
    m->runs = AllocZeroed<NameRun>(kRunTableStep);
    if (!m->blocks || !first || !m->runs) {
        Release(m->blocks);
        Release(first);
        Release(m->runs);
        Release(m);
        return nullptr;
    }
    m->blocks[0].text = first;
    m->blocks[0].size = kFirstBlockBytes;
    m->blockCount = 1;
    m->blockCapacity = kBlockTableStep;
    m->runCapacity = kRunTableStep;
    m->seqNextIndex = -1;
    return m;
}

void NamesManager_Free(NamesManager *m) {
    if (!m) return;
    DestroyHash(m);
    Release(m->runs);
    Release(m->positions);
    for (int32_t b = 0; b < m->blockCount; ++b) Release(m->blocks[b].text);
    Release(m->blocks);
    Release(m);
}

int NamesManager_GetCount(NamesManager *m) {
    Locked lk(m);
    return m->nameCount;
}

const char *NamesManager_Format(const NamesManager *m) { return m ? m->nameFormat : ""; }

int NamesManager_IsIndividualMode(const NamesManager *m) { return IsIndividual(m) ? 1 : 0; }

int NamesManager_IsValidFormat(const char *format, size_t bytes) {
    if (!format) return 0;
    const void *z = std::memchr(format, 0, std::min<size_t>(bytes, NAMES_FORMAT_SIZE));
    if (!z) return 0;
    int conversions = 0;
    for (const char *p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ 0#", *p)) ++p;
        int digits = 0;
        while (*p >= '0' && *p <= '9') ++p, ++digits;
        if (digits > kMaxFormatDigits) return 0;
        if (*p == '.') {
            ++p;
            digits = 0;
            while (*p >= '0' && *p <= '9') ++p, ++digits;
            if (digits > kMaxFormatDigits) return 0;
        }
        if (*p != 'd' && *p != 'i') return 0;
        ++conversions;
    }
    return conversions == 1 ? 1 : 0;
}

// ---------------------------------------------------------------- individual positions and empty blocks
static int UseIndividualLocked(NamesManager *m) {
    if (IsIndividual(m) || !m->runs) return 1;
    int32_t cap = std::max<int32_t>(m->nameCount, 1);
    NamePosition *pos = AllocArray<NamePosition>(static_cast<size_t>(cap));
    if (!pos) return 1;
    for (int32_t r = 0; r < m->runCount; ++r) {
        const NameRun &run = m->runs[r];
        const char *base = BlockText(m, run.block);
        int32_t off = run.offset;
        for (int32_t i = run.first; i <= run.last; ++i) {
            pos[i] = {run.block, off};
            off += static_cast<int32_t>(std::strlen(base + off)) + 1;
        }
    }
    Release(m->runs);
    m->runs = nullptr;
    m->runCount = m->runCapacity = 0;
    m->positions = pos;
    m->positionCapacity = cap;
    m->seqNextIndex = -1;
    return 0;
}

int NamesManager_UseIndividualPositions(NamesManager *m) {
    Locked lk(m);
    return UseIndividualLocked(m);
}

// Drops the blocks marked in `drop` (at least one block stays) and renumbers
// the references. 0, or 1 when the renumbering table cannot be had.
static int DropBlocks(NamesManager *m, const bool *drop) {
    int32_t *map = AllocArray<int32_t>(static_cast<size_t>(m->blockCount));
    if (!map) return 1;
    int32_t w = 0, remaining = m->blockCount;
    for (int32_t b = 0; b < m->blockCount; ++b) {
        if (drop[b] && remaining > 1) {
            Release(m->blocks[b].text);
            map[b] = -1;
            --remaining;
        } else {
            map[b] = w;
            m->blocks[w++] = m->blocks[b];
        }
    }
    if (w < m->blockCount)
        std::memset(static_cast<void *>(&m->blocks[w]), 0, sizeof(NameBlock) * static_cast<size_t>(m->blockCount - w));
    m->blockCount = w;
    for (int32_t r = 0; r < m->runCount; ++r) m->runs[r].block = map[m->runs[r].block];
    if (IsIndividual(m))
        for (int32_t i = 0; i < m->nameCount; ++i) m->positions[i].block = map[m->positions[i].block];
    if (m->seqNextIndex >= 0) m->seqBlock = map[m->seqBlock];
    Release(map);
    return 0;
}

int NamesManager_FreeEmptyBlocks(NamesManager *m) {
    Locked lk(m);
    if (m->blockCount <= 1) return 0;
    int32_t empty = 0;
    for (int32_t b = 0; b < m->blockCount; ++b) empty += m->blocks[b].used == 0;
    if (empty == 0) return 0;
    bool *drop = AllocArray<bool>(static_cast<size_t>(m->blockCount));
    if (!drop) return 0;
    for (int32_t b = 0; b < m->blockCount; ++b) drop[b] = m->blocks[b].used == 0;
    DropBlocks(m, drop);
    Release(drop);
    return 0;
}

// ---------------------------------------------------------------- the core store
static int GenerateLocked(NamesManager *m, int32_t t);
static void LengthsLocked(NamesManager *m, int32_t first, int32_t last, unsigned int *out);

static int AppendLocked(NamesManager *m, int32_t n, const char *const *text, const unsigned int *len) {
    // Longest-name statistics.
    int32_t k0 = 0;
    if (m->nameCount == 0) {
        m->longestNameLength = len[0];
        m->longestNameCount = 1;
        k0 = 1;
    }
    if (m->longestNameLength != NAMES_LENGTH_UNSET) {
        for (int32_t k = k0; k < n; ++k) {
            if (len[k] > m->longestNameLength) {
                m->longestNameLength = len[k];
                m->longestNameCount = 1;
            } else if (len[k] == m->longestNameLength) {
                ++m->longestNameCount;
            }
        }
    }
    if (IsIndividual(m) && m->positionCapacity < m->nameCount + n) {
        int64_t shortfall = static_cast<int64_t>(m->nameCount) + n - m->positionCapacity;
        int64_t grow = (shortfall + kPositionStep - 1) / kPositionStep * kPositionStep;
        if (m->positionCapacity + grow > INT32_MAX) return 1;
        void *p = m->positions;
        if (NamesManager_ReallocZeroed(&p, sizeof(NamePosition), static_cast<size_t>(m->positionCapacity),
                                       static_cast<size_t>(grow)))
            return 1;
        m->positions = static_cast<NamePosition *>(p);
        m->positionCapacity += static_cast<int32_t>(grow);
    }
    int32_t k = 0;
    while (k < n) {
        int64_t need = static_cast<int64_t>(len[k]) + 1;
        int32_t b = ChooseBlock(m, need);
        if (b < 0) return 1;
        int64_t room = static_cast<int64_t>(m->blocks[b].size) - m->blocks[b].used;
        int32_t g = 1;
        int64_t bytes = need;
        if (need < room) {
            while (k + g < n && g < kMaxRunNames && bytes + len[k + g] + 1 <= room) {
                bytes += static_cast<int64_t>(len[k + g]) + 1;
                ++g;
            }
        }
        const int32_t firstIdx = m->nameCount;
        NameBlock &blk = m->blocks[b];
        if (!IsIndividual(m)) {
            NameRun *last = m->runCount > 0 ? &m->runs[m->runCount - 1] : nullptr;
            if (last && last->block == b && last->offset + last->bytes == blk.used &&
                last->last - last->first + 1 + g <= kMaxRunNames) {
                last->last += g;
                last->bytes += static_cast<int32_t>(bytes);
            } else {
                if (EnsureRunRoom(m, 1)) return 1;
                m->runs[m->runCount++] = {firstIdx, firstIdx + g - 1, b, blk.used, static_cast<int32_t>(bytes)};
            }
        }
        int32_t off = blk.used;
        for (int32_t j = 0; j < g; ++j) {
            char *dst = blk.text + off;
            std::memmove(dst, text[k + j], len[k + j]);
            dst[len[k + j]] = 0;
            if (IsIndividual(m)) m->positions[firstIdx + j] = {b, off};
            off += static_cast<int32_t>(len[k + j]) + 1;
        }
        blk.nameCount += g;
        blk.used = off;
        m->nameCount += g;
        if (m->hashIndex) {
            int32_t o = off - static_cast<int32_t>(bytes);
            for (int32_t j = 0; j < g; ++j) {
                HashInsert(m, blk.text + o, firstIdx + j);
                o += static_cast<int32_t>(len[k + j]) + 1;
            }
        }
        k += g;
    }
    return 0;
}

// Individual-position replacement of first+from .. last (all existing).
static int ReplaceIndividual(NamesManager *m, int32_t first, int32_t from, int32_t last, const char *const *text,
                             const unsigned int *len, int32_t target) {
    for (int32_t idx = from; idx <= last; ++idx) {
        const int32_t k = idx - first;
        const int64_t need = static_cast<int64_t>(len[k]) + 1;
        NamePosition p = m->positions[idx];
        char *old = m->blocks[p.block].text + p.offset;
        const int64_t oldSize = static_cast<int64_t>(std::strlen(old)) + 1;
        char *dst;
        if (need <= oldSize) {
            dst = old;
        } else {
            int32_t tb = target;
            if (tb < 0 || tb >= m->blockCount || static_cast<int64_t>(m->blocks[tb].size) - m->blocks[tb].used < need) {
                tb = ChooseBlock(m, need);
                if (tb < 0) return 1;
            }
            target = tb;
            if (tb != p.block) {
                NameBlock &ob = m->blocks[p.block];
                if (--ob.nameCount == 0)
                    ob.used = 0;
                else if (p.offset + oldSize == ob.used)
                    ob.used -= static_cast<int32_t>(oldSize);
                ++m->blocks[tb].nameCount;
            }
            NameBlock &t = m->blocks[tb];
            m->positions[idx] = {tb, t.used};
            dst = t.text + t.used;
            t.used += static_cast<int32_t>(need);
        }
        std::memmove(dst, text[k], len[k]);
        dst[len[k]] = 0;
        HashInsert(m, dst, idx);
    }
    return 0;
}

static int ReplaceLocked(NamesManager *m, int32_t first, int32_t last, const char *const *text,
                         const unsigned int *len) {
    const int32_t n = last - first + 1;
    if (m->longestNameLength != NAMES_LENGTH_UNSET) {
        unsigned int *old = AllocArray<unsigned int>(static_cast<size_t>(n));
        if (!old) {
            m->longestNameLength = NAMES_LENGTH_UNSET;
        } else {
            LengthsLocked(m, first, last, old);
            for (int32_t k = 0; k < n; ++k) {
                if (len[k] > old[k]) {
                    if (len[k] > m->longestNameLength) {
                        m->longestNameLength = len[k];
                        m->longestNameCount = 1;
                    } else if (len[k] == m->longestNameLength) {
                        ++m->longestNameCount;
                    }
                } else if (len[k] < old[k] && old[k] == m->longestNameLength) {
                    if (--m->longestNameCount == 0) {
                        m->longestNameLength = NAMES_LENGTH_UNSET;
                        break;
                    }
                }
            }
            Release(old);
        }
    }
    if (m->hashIndex) {
        Cursor c(m, first);
        for (int32_t i = first; i <= last; ++i) {
            const char *t = c.Text();
            size_t l = std::strlen(t);
            m->hashIndex->ops->remove(m->hashIndex, t);
            c.Next(l);
        }
    }
    int32_t target = m->blockCount - 1;
    int32_t j = first;
    while (j <= last && !IsIndividual(m)) {
        int32_t r = NamesManager_FindRun(m, j);
        if (m->runs[r].first < j || m->runs[r].last > last) {
            // A split shifts the later run records; scattered replacements in a
            // long run table are answered by positions instead (no shifting).
            if (m->runCount - r > kMaxRunShift && UseIndividualLocked(m) == 0) break;
            if (EnsureRunRoom(m, 2)) return 1;
            if (m->runs[r].first < j) r = SplitRun(m, r, j);
            if (m->runs[r].last > last) SplitRun(m, r, last + 1);
        }
        const int32_t e = m->runs[r].last;
        int64_t newBytes = 0;
        for (int32_t i = j; i <= e; ++i) newBytes += static_cast<int64_t>(len[i - first]) + 1;
        const int32_t oldBytes = m->runs[r].bytes;
        const int32_t names = e - j + 1;
        NameBlock *blk = &m->blocks[m->runs[r].block];
        const bool atEnd = m->runs[r].offset + oldBytes == blk->used;
        if (newBytes <= oldBytes) {
            if (atEnd && newBytes < oldBytes) blk->used -= static_cast<int32_t>(oldBytes - newBytes);
        } else if (atEnd && static_cast<int64_t>(blk->size) - blk->used >= newBytes - oldBytes) {
            blk->used += static_cast<int32_t>(newBytes - oldBytes);
        } else {
            int32_t nb = ChooseBlock(m, newBytes);
            if (nb < 0) return 1;
            blk = &m->blocks[m->runs[r].block];
            blk->nameCount -= names;
            if (blk->nameCount == 0)
                blk->used = 0;
            else if (atEnd)
                blk->used -= oldBytes;
            NameBlock &t = m->blocks[nb];
            m->runs[r].block = nb;
            m->runs[r].offset = t.used;
            t.nameCount += names;
            t.used += static_cast<int32_t>(newBytes);
        }
        char *base = BlockText(m, m->runs[r].block);
        int32_t off = m->runs[r].offset;
        for (int32_t i = j; i <= e; ++i) {
            const int32_t k = i - first;
            std::memmove(base + off, text[k], len[k]);
            base[off + static_cast<int32_t>(len[k])] = 0;
            HashInsert(m, base + off, i);
            off += static_cast<int32_t>(len[k]) + 1;
        }
        m->runs[r].bytes = static_cast<int32_t>(newBytes);
        if (r > 0 && Mergeable(m, r - 1, r)) {
            MergeNext(m, r - 1);
            --r;
        }
        if (e == last && r + 1 < m->runCount && Mergeable(m, r, r + 1)) MergeNext(m, r);
        j = e + 1;
        if (m->runCount > m->nameCount / 2 && UseIndividualLocked(m) == 0) target = 0;
    }
    if (j <= last) return ReplaceIndividual(m, first, j, last, text, len, target);
    return 0;
}

// 0-based store of first..last.
static int StoreLocked(NamesManager *m, int32_t first, int32_t last, const char *const *text,
                       const unsigned int *len) {
    if (last < first) return 0;
    if (first > m->nameCount && GenerateLocked(m, first - 1)) return 1;
    if (first < m->nameCount && last >= m->nameCount) {
        const int32_t k = m->nameCount - first;
        int rc = StoreLocked(m, first, m->nameCount - 1, text, len);
        if (rc) return rc;
        return StoreLocked(m, first + k, last, text + k, len + k);
    }
    ResetReadCache(m);
    int rc = first < m->nameCount ? ReplaceLocked(m, first, last, text, len)
                                  : AppendLocked(m, last - first + 1, text, len);
    // The statistics were taken for the whole range: after a partial store they are unknown.
    if (rc) m->longestNameLength = NAMES_LENGTH_UNSET;
    return rc;
}

int NamesManager_StoreNames(NamesManager *m, int first, int last, int oneBased, const char *const *text,
                            const unsigned int *length) {
    Locked lk(m);
    if (oneBased) --first, --last;
    return StoreLocked(m, first, last, text, length);
}

// ---------------------------------------------------------------- generation and reads
static int GenerateLocked(NamesManager *m, int32_t t) {
    if (m->nameCount > t) return 0;
    int64_t number = std::max(m->nameCount, m->generatorCounter);
    // One table for the whole run (each store keeps it current), so that the
    // check for an existing text costs one probe per name.
    MakeTableReady(m);
    if (!m->hashIndex)
        m->hashIndex = SimpleHashtable_cstr_to_int_Create(generics_hash_string, static_cast<uint64_t>(t) + 1);
    char buf[kGeneratedNameBytes];
    for (int32_t b = m->nameCount; b <= t; ++b) {
        size_t n;
        do {
            if (++number > INT32_MAX) return 1;
            int w = zq_utils4c_snprintf(buf, sizeof buf, m->nameFormat, static_cast<int>(number));
            n = BlankTrimmed(buf, std::min<size_t>(w < 0 ? 0 : static_cast<size_t>(w), sizeof buf - 1));
            buf[n] = 0;
        } while (LookupKey(m, buf) >= 0);
        const char *p = buf;
        unsigned int len = static_cast<unsigned int>(n);
        if (StoreLocked(m, b, b, &p, &len)) {
            runtime_assert_set_location(__FILE__, __LINE__);
            runtime_assert_warning(nullptr, "NamesManager_AddName failed - possibly out of memory?");
            return 1;
        }
        if (b % kFreeBlocksEvery == 0) NamesManager_FreeEmptyBlocks(m);
    }
    m->generatorCounter = static_cast<int32_t>(number - 1);
    return 0;
}

int NamesManager_EnsureCount(NamesManager *m, int count) {
    Locked lk(m);
    return GenerateLocked(m, count - 1);
}

int NamesManager_GenerateUpTo(NamesManager *m, int index) {
    Locked lk(m);
    return GenerateLocked(m, index);
}

int NamesManager_GetNamePointers(NamesManager *m, int first, int last, int oneBased, const char **output) {
    Locked lk(m);
    if (oneBased) --first, --last;
    if (last >= m->nameCount && GenerateLocked(m, last)) return 1;
    if (!output || last < first) return 0;
    if (IsIndividual(m)) {
        for (int32_t i = first; i <= last; ++i)
            output[i - first] = BlockText(m, m->positions[i].block) + m->positions[i].offset;
        return 0;
    }
    int32_t r, off;
    bool inOrder = true;
    if (first == 0) {
        r = 0;
        off = m->runs[0].offset;
    } else if (first == m->seqNextIndex) {
        r = m->seqRun;
        off = m->seqOffset;
    } else {
        r = NamesManager_FindRun(m, first);
        off = SkipTexts(BlockText(m, m->runs[r].block), m->runs[r].offset, first - m->runs[r].first);
        inOrder = false;
    }
    for (int32_t i = first; i <= last; ++i) {
        const char *t = BlockText(m, m->runs[r].block) + off;
        output[i - first] = t;
        if (i == last) break;
        off += static_cast<int32_t>(std::strlen(t)) + 1;
        if (i == m->runs[r].last) off = m->runs[++r].offset;
    }
    if (!inOrder) {
        if (++m->randomReads >= kRandomReadLimit) {
            if (UseIndividualLocked(m) == 0) m->randomReads = 0;
            return 0;
        }
    } else {
        m->randomReads = 0;
    }
    if (last == m->runs[r].last) {
        m->seqNextIndex = -1;
    } else {
        m->seqNextIndex = last + 1;
        m->seqRun = r;
        m->seqBlock = m->runs[r].block;
        m->seqOffset = off + static_cast<int32_t>(std::strlen(BlockText(m, m->runs[r].block) + off)) + 1;
    }
    return 0;
}

const char *NamesManager_GetName(NamesManager *m, int index, int oneBased) {
    const char *p = nullptr;
    if (NamesManager_GetNamePointers(m, index, index, oneBased, &p)) return nullptr;
    return p;
}

static void LengthsLocked(NamesManager *m, int32_t first, int32_t last, unsigned int *out) {
    if (last < first) return;
    Cursor c(m, first);
    for (int32_t i = first; i <= last; ++i) {
        size_t l = std::strlen(c.Text());
        out[i - first] = static_cast<unsigned int>(l);
        c.Next(l);
    }
}

void NamesManager_GetNameLengths(NamesManager *m, int first, int last, int oneBased, unsigned int *output) {
    Locked lk(m);
    if (oneBased) --first, --last;
    LengthsLocked(m, first, last, output);
}

unsigned int NamesManager_GetLongestNameLength(NamesManager *m) {
    Locked lk(m);
    if (m->longestNameLength == NAMES_LENGTH_UNSET) {
        unsigned int longest = 0;
        int32_t count = 0;
        unsigned int batch[kLengthBatch];
        for (int32_t i = 0; i < m->nameCount; i += kLengthBatch) {
            int32_t last = std::min(m->nameCount - 1, i + kLengthBatch - 1);
            LengthsLocked(m, i, last, batch);
            for (int32_t k = 0; k <= last - i; ++k) {
                if (batch[k] > longest) {
                    longest = batch[k];
                    count = 1;
                } else if (batch[k] == longest) {
                    ++count;
                }
            }
        }
        m->longestNameLength = longest;
        m->longestNameCount = m->nameCount ? count : 0;
    }
    return m->longestNameLength;
}

int NamesManager_GetNames(NamesManager *m, int first, int last, int oneBased, int pad, int truncate, int width,
                          char *buffer, uint64_t size, uint64_t *needed) {
    Locked lk(m);
    if (oneBased) --first, --last;
    if (last >= m->nameCount && GenerateLocked(m, last)) return 1;
    if (!needed && size == 0) return 0;
    if (width < 1) pad = truncate = 0;  // a field needs room for its NUL
    const uint64_t minimum = pad ? static_cast<uint64_t>(width) : 0;
    const uint64_t maximum = truncate ? static_cast<uint64_t>(width) : 0;
    const int32_t n = last >= first ? last - first + 1 : 0;
    uint64_t need = 0;
    if (pad && truncate) {
        need = static_cast<uint64_t>(n) * static_cast<uint64_t>(width);
    } else if (n > 0) {
        Cursor c(m, first);
        for (int32_t i = first; i <= last; ++i) {
            size_t l = std::strlen(c.Text());
            uint64_t e = std::max<uint64_t>(l + 1, minimum);
            if (maximum) e = std::min(e, maximum);
            need += e;
            c.Next(l);
        }
    }
    if (needed) *needed = need;
    if (size == 0) return 0;
    if (size < need) return NAMES_ERR_BUFFER;
    if (n == 0) return 0;
    char *out = buffer;
    Cursor c(m, first);
    for (int32_t i = first; i <= last; ++i) {
        const char *t = c.Text();
        const size_t l = std::strlen(t);
        size_t chars = l;
        if (truncate) chars = std::min(chars, static_cast<size_t>(width - 1));
        std::memcpy(out, t, chars);
        out += chars;
        if (pad && chars < static_cast<size_t>(width - 1)) {
            std::memset(out, ' ', static_cast<size_t>(width - 1) - chars);
            out += static_cast<size_t>(width - 1) - chars;
        }
        *out++ = 0;
        c.Next(l);
    }
    return 0;
}

int NamesManager_GetNameToBuffer(NamesManager *m, int index, int oneBased, int pad, int truncate, int width,
                                 char *buffer, uint64_t size, uint64_t *needed) {
    return NamesManager_GetNames(m, index, index, oneBased, pad, truncate, width, buffer, size, needed);
}

int NamesManager_GetNameToString(NamesManager *m, int index, int oneBased, int pad, int fixedWidth, int width,
                                 zq_String *string) {
    Locked lk(m);
    const char *t = NamesManager_GetName(m, index, oneBased);
    if (!t) return 1;
    const uint64_t field = width > 0 ? static_cast<uint64_t>(width - 1) : 0;
    if (fixedWidth ? zq_String_SetN(string, t, field) : zq_String_Set(string, t)) return 1;
    if (pad && zq_String_Resize(string, field, ' ')) return 1;
    return 0;
}

// ---------------------------------------------------------------- lookup by text
int NamesManager_FindName(NamesManager *m, const char *text, int length, int oneBasedResult) {
    Locked lk(m);
    MakeTableReady(m);
    Key key;
    if (!key.Make(text, length)) return -1;
    int32_t idx = LookupKey(m, key.text);
    return idx >= 0 && oneBasedResult ? idx + 1 : idx;
}

int NamesManager_FindNameStr(NamesManager *m, const char *text, int oneBasedResult) {
    return NamesManager_FindName(m, text, -1, oneBasedResult);
}

int NamesManager_FindNames(NamesManager *m, const char *const *texts, int n, int length, int oneBasedResult,
                           int *output) {
    Locked lk(m);
    MakeTableReady(m);
    Key key;  // its heap buffer is reused for long keys
    for (int k = 0; k < n; ++k) {
        if (!key.Make(texts[k], length)) {
            if (output)
                for (int j = 0; j < n; ++j) output[j] = -1;
            return 1;
        }
        int32_t idx = LookupKey(m, key.text);
        if (output) output[k] = idx >= 0 && oneBasedResult ? idx + 1 : idx;
    }
    return 0;
}

int NamesManager_FindNamesStr(NamesManager *m, const char *const *texts, int n, int oneBasedResult, int *output) {
    return NamesManager_FindNames(m, texts, n, -1, oneBasedResult, output);
}

int NamesManager_CheckDuplicateNameArray(NamesManager *m, int first, int last, int oneBased,
                                         const char *const *texts, const unsigned int *lengths, int *found,
                                         int *index1, int *index2) {
    *found = 0;
    Locked lk(m);
    if (oneBased) --first, --last;
    const int32_t n = last - first + 1;
    if (n <= 0) return 0;
    if (m->nameCount < first && GenerateLocked(m, first - 1)) return 1;
    // Keys: names ending in white space are copied without it into one scratch block.
    size_t scratchBytes = 0;
    for (int32_t k = 0; k < n; ++k)
        if (texts[k] && lengths[k] > 0 && IsWhite(texts[k][lengths[k] - 1])) scratchBytes += lengths[k] + 1;
    const char **keys = AllocArray<const char *>(static_cast<size_t>(n));
    char *scratch = scratchBytes ? static_cast<char *>(Alloc(scratchBytes)) : nullptr;
    if (!keys || (scratchBytes && !scratch)) {
        Release(keys);
        Release(scratch);
        return 1;
    }
    char *s = scratch;
    for (int32_t k = 0; k < n; ++k) {
        keys[k] = texts[k];
        if (texts[k] && lengths[k] > 0 && IsWhite(texts[k][lengths[k] - 1])) {
            size_t l = lengths[k];
            while (l > 0 && IsWhite(texts[k][l - 1])) --l;
            std::memcpy(s, texts[k], l);
            s[l] = 0;
            keys[k] = s;
            s += l + 1;
        }
    }
    const int plus = oneBased ? 1 : 0;
    int rc = 0;
    SimpleHashtable_cstr_to_int *batch = SimpleHashtable_cstr_to_int_Create(generics_hash_string, static_cast<uint64_t>(n));
    if (!batch) rc = 1;
    for (int32_t k = 0; rc == 0 && !*found && k < n; ++k) {
        if (!keys[k]) continue;
        int32_t old = -1;
        if (batch->ops->put(batch, keys[k], k, &old)) {
            rc = 1;
        } else if (old >= 0) {
            *found = 1;
            *index1 = first + old + plus;
            *index2 = first + k + plus;
        }
    }
    if (batch) batch->ops->free(batch);
    if (rc == 0 && !*found) {
        MakeTableReady(m);
        for (int32_t k = 0; k < n; ++k) {
            if (!keys[k]) continue;
            int32_t idx = LookupKey(m, keys[k]);
            if (idx >= 0 && (idx < first || idx > last)) {
                *found = 1;
                *index1 = idx + plus;
                *index2 = first + k + plus;
                break;
            }
        }
    }
    Release(keys);
    Release(scratch);
    return rc;
}

int NamesManager_CheckDuplicateNames(NamesManager *m, int first, int last, int oneBased, const char *buffer,
                                     int *found, int *index1, int *index2) {
    *found = 0;
    const int32_t n = last - first + 1;
    if (n <= 0) return 0;
    const char **ptr = AllocArray<const char *>(static_cast<size_t>(n));
    unsigned int *len = AllocArray<unsigned int>(static_cast<size_t>(n));
    if (!ptr || !len) {
        Release(ptr);
        Release(len);
        return 1;
    }
    const char *p = buffer;
    for (int32_t k = 0; k < n; ++k) {
        size_t l = std::strlen(p);
        ptr[k] = l >= static_cast<size_t>(NAMES_MAX_LENGTH) ? nullptr : p;
        len[k] = static_cast<unsigned int>(std::min<size_t>(l, NAMES_MAX_LENGTH));
        p += l + 1;
    }
    int rc = NamesManager_CheckDuplicateNameArray(m, first, last, oneBased, ptr, len, found, index1, index2);
    Release(ptr);
    Release(len);
    return rc;
}

// ---------------------------------------------------------------- setters
int NamesManager_AddName(NamesManager *m, int first, int last, int oneBased, const char *const *texts) {
    Locked lk(m);
    const int32_t n = last - first + 1;
    if (n <= 0) return 0;
    if (n > 1) {
        unsigned int *len = AllocArray<unsigned int>(static_cast<size_t>(n));
        if (len) {
            for (int32_t k = 0; k < n; ++k) {
                size_t l = BlankTrimmed(texts[k], std::strlen(texts[k]));
                if (l >= static_cast<size_t>(NAMES_MAX_LENGTH)) {
                    Release(len);
                    return NAMES_ERR_TOO_LONG;
                }
                len[k] = static_cast<unsigned int>(l);
            }
            int rc = StoreLocked(m, oneBased ? first - 1 : first, oneBased ? last - 1 : last, texts, len);
            Release(len);
            NamesManager_FreeEmptyBlocks(m);
            return rc;
        }
    }
    const int32_t f0 = oneBased ? first - 1 : first;
    for (int32_t k = 0; k < n; ++k) {
        size_t l = BlankTrimmed(texts[k], std::strlen(texts[k]));
        if (l >= static_cast<size_t>(NAMES_MAX_LENGTH)) return NAMES_ERR_TOO_LONG;
        unsigned int u = static_cast<unsigned int>(l);
        int rc = StoreLocked(m, f0 + k, f0 + k, &texts[k], &u);
        if (rc) return rc;
    }
    if (!(n == 1 && first % kFreeBlocksEvery != 0)) NamesManager_FreeEmptyBlocks(m);
    return 0;
}

int NamesManager_AddNames(NamesManager *m, int first, int last, int oneBased, const char *buffer) {
    Locked lk(m);
    const int32_t n = last - first + 1;
    if (n <= 0) return 0;
    const int32_t chunk = std::min(n, kAddNamesChunk);
    const char **ptr = nullptr;
    unsigned int *len = nullptr;
    if (n > 1) {
        ptr = AllocArray<const char *>(static_cast<size_t>(chunk));
        len = AllocArray<unsigned int>(static_cast<size_t>(chunk));
    }
    const char *p = buffer;
    if (!ptr || !len) {
        Release(ptr);
        Release(len);
        for (int32_t k = 0; k < n; ++k) {
            int rc = NamesManager_AddName(m, first + k, first + k, oneBased, &p);
            if (rc) return rc;
            p += std::strlen(p) + 1;
        }
        return 0;
    }
    const int32_t f0 = oneBased ? first - 1 : first;
    int rc = 0;
    for (int32_t done = 0; done < n && rc == 0; done += chunk) {
        const int32_t c = std::min(chunk, n - done);
        for (int32_t k = 0; k < c; ++k) {
            size_t raw = std::strlen(p);
            size_t l = BlankTrimmed(p, raw);
            if (l >= static_cast<size_t>(NAMES_MAX_LENGTH)) {
                rc = NAMES_ERR_TOO_LONG;
                break;
            }
            ptr[k] = p;
            len[k] = static_cast<unsigned int>(l);
            p += raw + 1;
        }
        if (rc == 0) rc = StoreLocked(m, f0 + done, f0 + done + c - 1, ptr, len);
    }
    Release(ptr);
    Release(len);
    return rc;
}

int NamesManager_SetName(NamesManager *m, int index, int oneBased, const char *text) {
    Locked lk(m);
    size_t l = BlankTrimmed(text, std::strlen(text));
    if (l >= static_cast<size_t>(NAMES_MAX_LENGTH)) return NAMES_ERR_TOO_LONG;
    unsigned int u = static_cast<unsigned int>(l);
    const int32_t i0 = oneBased ? index - 1 : index;
    int rc = StoreLocked(m, i0, i0, &text, &u);
    if (rc) return rc;
    if (index % kFreeBlocksEvery == 0) NamesManager_FreeEmptyBlocks(m);
    return 0;
}

int NamesManager_SetNameFixedWidth(NamesManager *m, int index, int oneBased, const char *text, int width) {
    Locked lk(m);
    size_t l = width > 0 ? strnlen(text, static_cast<size_t>(width)) : 0;
    unsigned int u = static_cast<unsigned int>(BlankTrimmed(text, l));
    const int32_t i0 = oneBased ? index - 1 : index;
    return StoreLocked(m, i0, i0, &text, &u);
}

namespace {
// A name text held in a local buffer when it fits, else on the heap.
struct TextHolder {
    char local[kLocalTextBytes];
    char *heap = nullptr;
    TextHolder() = default;
    TextHolder(const TextHolder &) = delete;
    TextHolder &operator=(const TextHolder &) = delete;
    ~TextHolder() { Release(heap); }
    char *Room(size_t bytes) {
        if (bytes <= sizeof local) return local;
        heap = static_cast<char *>(Alloc(bytes));
        return heap;
    }
};
}  // namespace

int NamesManager_CopyName(NamesManager *m, int index, int oneBased, NamesManager *source, int sourceIndex,
                          int sourceOneBased) {
    Locked lk(m);
    Locked ls(source);
    const char *t = NamesManager_GetName(source, sourceIndex, sourceOneBased);
    if (!t) return 1;
    TextHolder h;
    if (source == m) {  // the text lives in the storage the store may rewrite
        size_t l = std::strlen(t);
        char *c = h.Room(l + 1);
        if (!c) return 1;
        std::memcpy(c, t, l + 1);
        t = c;
    }
    return NamesManager_AddName(m, index, index, oneBased, &t);
}

int NamesManager_SetPrefixedName(NamesManager *m, int index, int oneBased, NamesManager *source, int sourceIndex,
                                 int sourceOneBased, const char *prefix) {
    Locked lk(m);
    Locked ls(source);
    const char *t = NamesManager_GetName(source, sourceIndex, sourceOneBased);
    if (!t) return 1;
    const size_t lp = std::strlen(prefix), lt = std::strlen(t);
    TextHolder h;
    char *joined = h.Room(lp + lt + 1);
    if (!joined) return 1;
    std::memcpy(joined, prefix, lp);
    std::memcpy(joined + lp, t, lt + 1);
    const char *jt = joined;
    return NamesManager_AddName(m, index, index, oneBased, &jt);
}

// ---------------------------------------------------------------- removal
static int RemoveLocked(NamesManager *m, int32_t first, int32_t last) {
    if (first < 0) first = 0;
    if (first >= m->nameCount || last < first) return 0;
    last = std::min(last, m->nameCount - 1);
    const int32_t n = last - first + 1;
    if (!IsIndividual(m) && EnsureRunRoom(m, 2)) return 1;
    DestroyHash(m);
    if (m->longestNameLength != NAMES_LENGTH_UNSET) {
        unsigned int *len = AllocArray<unsigned int>(static_cast<size_t>(n));
        if (!len) {
            m->longestNameLength = NAMES_LENGTH_UNSET;
        } else {
            LengthsLocked(m, first, last, len);
            for (int32_t k = 0; k < n; ++k)
                if (len[k] == m->longestNameLength && --m->longestNameCount == 0) {
                    m->longestNameLength = NAMES_LENGTH_UNSET;
                    break;
                }
            Release(len);
        }
    }
    if (!IsIndividual(m)) {
        int32_t r = NamesManager_FindRun(m, first);
        if (m->runs[r].first < first) r = SplitRun(m, r, first);
        int32_t re = NamesManager_FindRun(m, last);
        if (m->runs[re].last > last) SplitRun(m, re, last + 1);
        for (int32_t i = re; i >= r; --i) {  // from the back, so that ends of blocks are reclaimed
            const NameRun &run = m->runs[i];
            NameBlock &b = m->blocks[run.block];
            if (run.offset + run.bytes == b.used) b.used -= run.bytes;
            b.nameCount -= run.last - run.first + 1;
            if (b.nameCount == 0) b.used = 0;
        }
        const int32_t gone = re - r + 1;
        std::memmove(&m->runs[r], &m->runs[re + 1], sizeof(NameRun) * static_cast<size_t>(m->runCount - re - 1));
        m->runCount -= gone;
        for (int32_t i = r; i < m->runCount; ++i) m->runs[i].first -= n, m->runs[i].last -= n;
    } else {
        for (int32_t i = first; i <= last; ++i) {
            NameBlock &b = m->blocks[m->positions[i].block];
            if (--b.nameCount == 0) b.used = 0;
        }
        std::memmove(&m->positions[first], &m->positions[last + 1],
                     sizeof(NamePosition) * static_cast<size_t>(m->nameCount - last - 1));
    }
    m->nameCount -= n;
    ResetReadCache(m);
    if (!IsIndividual(m) && m->runCount > m->nameCount / 2) UseIndividualLocked(m);
    NamesManager_FreeEmptyBlocks(m);
    return 0;
}

int NamesManager_RemoveNames(NamesManager *m, int first, int last, int oneBased) {
    Locked lk(m);
    if (oneBased) --first, --last;
    return RemoveLocked(m, first, last);
}

// One pass over the positions removing the listed indices (ascending, repeats allowed).
static void RemoveSortedIndividual(NamesManager *m, const int *list, int count) {
    DestroyHash(m);
    int32_t j = 0;
    while (j < count && list[j] < 0) ++j;
    if (j == count || list[j] >= m->nameCount) return;
    int32_t w = list[j];
    for (int32_t i = list[j]; i < m->nameCount; ++i) {
        while (j < count && list[j] < i) ++j;
        if (j < count && list[j] == i) {
            const NamePosition p = m->positions[i];
            if (m->longestNameLength != NAMES_LENGTH_UNSET &&
                std::strlen(BlockText(m, p.block) + p.offset) == m->longestNameLength &&
                --m->longestNameCount == 0)
                m->longestNameLength = NAMES_LENGTH_UNSET;
            NameBlock &b = m->blocks[p.block];
            if (--b.nameCount == 0) b.used = 0;
        } else {
            m->positions[w++] = m->positions[i];
        }
    }
    m->nameCount = w;
    ResetReadCache(m);
    NamesManager_FreeEmptyBlocks(m);
}

int NamesManager_RemoveNamesByIndices(NamesManager *m, const int *indices, int count) {
    Locked lk(m);
    if (count <= 0) return 0;
    bool ascending = true;
    for (int k = 1; k < count && ascending; ++k) ascending = indices[k] > indices[k - 1];
    int *copy = nullptr;
    const int *list = indices;
    if (!ascending) {
        copy = AllocArray<int>(static_cast<size_t>(count));
        if (!copy) {
            // No room to sort: remove the highest remaining listed index, one at a time.
            int rc = 0;
            int64_t bound = m->nameCount;
            for (;;) {
                int64_t best = -1;
                for (int k = 0; k < count; ++k)
                    if (indices[k] < bound && indices[k] > best) best = indices[k];
                if (best < 0) break;
                int r = RemoveLocked(m, static_cast<int32_t>(best), static_cast<int32_t>(best));
                if (r && !rc) rc = r;
                bound = best;
            }
            return rc;
        }
        std::memcpy(copy, indices, sizeof(int) * static_cast<size_t>(count));
        std::sort(copy, copy + count);
        list = copy;
    }
    int32_t stretches = 0;
    for (int k = 0; k < count; ++k)
        if (list[k] >= 0 && list[k] < m->nameCount && (k == 0 || list[k] > list[k - 1] + 1)) ++stretches;
    int rc = 0;
    // Range removals cost a shift of the position table (or of the later run
    // records) each; many of them are done as one pass over positions instead.
    const bool onePass = stretches > kStretchRemovalLimit &&
                         (IsIndividual(m) || static_cast<int64_t>(stretches) * m->runCount > m->nameCount);
    if (onePass && (IsIndividual(m) || UseIndividualLocked(m) == 0)) {
        RemoveSortedIndividual(m, list, count);
    } else {
        int pos = count - 1;
        while (pos >= 0) {
            const int hi = list[pos];
            int lo = hi;
            --pos;
            while (pos >= 0 && (list[pos] == lo || list[pos] == lo - 1)) lo = list[pos--];
            if (hi < 0) continue;
            int r = RemoveLocked(m, std::max(lo, 0), hi);
            if (r && !rc) rc = r;
        }
    }
    Release(copy);
    return rc;
}

static int RemoveAllLocked(NamesManager *m) {
    int rc = 0;
    NameRun *fresh = nullptr;
    if (IsIndividual(m)) {
        fresh = AllocZeroed<NameRun>(kRunTableStep);
        if (!fresh) rc = 1;
    }
    for (int32_t b = 1; b < m->blockCount; ++b) Release(m->blocks[b].text);
    if (m->blockCount > 1)
        std::memset(static_cast<void *>(&m->blocks[1]), 0, sizeof(NameBlock) * static_cast<size_t>(m->blockCount - 1));
    m->blockCount = 1;
    m->blocks[0].used = 0;
    m->blocks[0].nameCount = 0;
    m->nameCount = 0;
    m->longestNameLength = NAMES_LENGTH_UNSET;
    m->longestNameCount = 0;
    ResetReadCache(m);
    m->generatorCounter = 0;
    m->runCount = 0;
    if (fresh) {
        Release(m->positions);
        m->positions = nullptr;
        m->positionCapacity = 0;
        m->runs = fresh;
        m->runCapacity = kRunTableStep;
    }
    // Without a fresh run table the manager stays in individual-position mode,
    // empty, with its position table: it goes on storing names that way.
    DestroyHash(m);
    return rc;
}

int NamesManager_RemoveAllNames(NamesManager *m) {
    if (!m) return 0;
    Locked lk(m);
    return RemoveAllLocked(m);
}

// ---------------------------------------------------------------- copy
int NamesManager_CopyFrom(NamesManager *target, const NamesManager *constSource) {
    if (!target || target == constSource) return 0;
    if (!constSource) return NamesManager_RemoveAllNames(target);
    NamesManager *source = const_cast<NamesManager *>(constSource);  // only its lock is taken
    Locked lt(target);
    Locked ls(source);
    if (RemoveAllLocked(target)) return 1;
    const bool individual = IsIndividual(source);
    NameBlock *blocks = AllocZeroed<NameBlock>(static_cast<size_t>(source->blockCapacity));
    NameRun *runs = nullptr;
    NamePosition *positions = nullptr;
    bool ok = blocks != nullptr;
    if (ok && individual) {
        positions = AllocZeroed<NamePosition>(static_cast<size_t>(source->positionCapacity));
        ok = positions != nullptr;
    } else if (ok) {
        runs = AllocZeroed<NameRun>(static_cast<size_t>(source->runCapacity));
        ok = runs != nullptr;
    }
    for (int32_t b = 0; ok && b < source->blockCount; ++b) {
        const NameBlock &s = source->blocks[b];
        blocks[b] = {static_cast<char *>(Alloc(static_cast<size_t>(s.size))), s.size, s.used, s.nameCount};
        if (!blocks[b].text) ok = false;
        else if (s.used > 0) std::memcpy(blocks[b].text, s.text, static_cast<size_t>(s.used));
    }
    if (!ok) {
        if (blocks)
            for (int32_t b = 0; b < source->blockCount; ++b) Release(blocks[b].text);
        Release(blocks);
        Release(runs);
        Release(positions);
        return 1;
    }
    for (int32_t b = 0; b < target->blockCount; ++b) Release(target->blocks[b].text);
    Release(target->blocks);
    Release(target->runs);
    Release(target->positions);
    target->blocks = blocks;
    target->blockCount = source->blockCount;
    target->blockCapacity = source->blockCapacity;
    target->runs = runs;
    target->positions = positions;
    if (individual) {
        std::memcpy(positions, source->positions, sizeof(NamePosition) * static_cast<size_t>(source->nameCount));
        target->runCount = target->runCapacity = 0;
        target->positionCapacity = source->positionCapacity;
    } else {
        std::memcpy(runs, source->runs, sizeof(NameRun) * static_cast<size_t>(source->runCount));
        target->runCount = source->runCount;
        target->runCapacity = source->runCapacity;
        target->positionCapacity = 0;
    }
    target->nameCount = source->nameCount;
    target->longestNameLength = source->longestNameLength;
    target->longestNameCount = source->longestNameCount;
    target->generatorCounter = std::max(target->generatorCounter, source->generatorCounter);
    std::memcpy(target->nameFormat, source->nameFormat, NAMES_FORMAT_SIZE);
    return 0;
}

// ---------------------------------------------------------------- consistency
// The first invariant that does not hold, or null.
static const char *FindInconsistency(NamesManager *m) {
    if (m->blockCount < 1 || m->blockCount > m->blockCapacity) return "block table";
    if (m->runCount > m->runCapacity) return "run table";
    if (IsIndividual(m) && m->positionCapacity < m->nameCount) return "position table";
    for (int32_t b = 0; b < m->blockCount; ++b) {
        const NameBlock &k = m->blocks[b];
        if (k.used > k.size || k.used < 0 || (k.nameCount == 0) != (k.used == 0)) return "block";
    }
    if (!IsIndividual(m)) {
        if (!m->runs || m->runCount > m->nameCount) return "run count";
        for (int32_t r = 0; r < m->runCount; ++r) {
            const NameRun &x = m->runs[r];
            if (x.first > x.last || x.last - x.first > kMaxRunNames - 1) return "run length";
            if (x.first != (r == 0 ? 0 : m->runs[r - 1].last + 1)) return "run order";
            if (x.block < 0 || x.block >= m->blockCount || x.offset < 0 ||
                x.offset + x.bytes > m->blocks[x.block].used)
                return "run place";
        }
        if (m->nameCount > 0 && (m->runCount == 0 || m->runs[m->runCount - 1].last != m->nameCount - 1))
            return "run end";
    } else {
        if (m->runs) return "both modes";
        for (int32_t i = 0; i < m->nameCount; ++i) {
            const NamePosition &p = m->positions[i];
            if (p.block < 0 || p.block >= m->blockCount || p.offset < 0 || p.offset >= m->blocks[p.block].used)
                return "position";
        }
    }
    if (m->seqNextIndex >= 0) {
        if (m->seqNextIndex >= m->nameCount || m->seqBlock < 0 || m->seqBlock >= m->blockCount ||
            m->seqRun < 0 || m->seqRun >= m->runCount || m->runs[m->seqRun].first > m->seqNextIndex ||
            m->runs[m->seqRun].last < m->seqNextIndex || m->seqOffset >= m->blocks[m->seqBlock].used ||
            m->randomReads < 0)
            return "read cache";
    }
    if (TableValid(m)) {
        Cursor c(m, 0);
        for (int32_t i = 0; i < m->nameCount; ++i) {
            const char *t = c.Text();
            if (m->hashIndex->ops->get(m->hashIndex, t) != i) return "lookup table";
            c.Next(std::strlen(t));
        }
    }
    return nullptr;
}

void NamesManager_CheckConsistency(NamesManager *m) {
    Locked lk(m);
    if (FindInconsistency(m)) {
        runtime_assert_set_location(__FILE__, __LINE__);
        runtime_assert_error(nullptr, "names_manager assertion failed");
    }
}

const char *NamesManager_FindInconsistency(NamesManager *m) {
    Locked lk(m);
    return FindInconsistency(m);
}

// ---------------------------------------------------------------- save and load
namespace {

int WriteInts(const NamesByteChannel *ch, std::initializer_list<int32_t> values) {
    int32_t v[16];
    size_t n = 0;
    for (int32_t x : values) v[n++] = x;
    return ch->write(ch->context, v, n * sizeof(int32_t)) != 0;
}

void PutInt(unsigned char *p, int32_t v) { std::memcpy(p, &v, sizeof v); }
int32_t GetInt(const unsigned char *p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Reads `bytes` bytes into a heap block grown as the data arrives (so that a
// record claiming more than it holds costs no more memory than it delivers).
// 0; 1 out of memory; 2 the stream ended or failed.
int ReadGrowing(const NamesByteChannel *ch, uint64_t bytes, void **out) {
    *out = nullptr;
    if (bytes == 0) return 0;
    char *buf = nullptr;
    uint64_t have = 0, cap = 0;
    while (have < bytes) {
        const uint64_t step = std::min<uint64_t>(bytes - have, kLoadChunkBytes);
        if (have + step > cap) {
            uint64_t next = std::min<uint64_t>(bytes, std::max<uint64_t>(cap * 2, have + step));
            char *p = static_cast<char *>(Resize(buf, static_cast<size_t>(next)));
            if (!p) {
                Release(buf);
                return 1;
            }
            buf = p;
            cap = next;
        }
        if (ch->read(ch->context, buf + have, step)) {
            Release(buf);
            return 2;
        }
        have += step;
    }
    *out = buf;
    return 0;
}

struct LoadTables {
    NameBlock *blocks = nullptr;
    int32_t blockCount = 0;
    NameRun *runs = nullptr;
    NamePosition *positions = nullptr;
    int32_t tableCapacity = 0;
    ~LoadTables() {
        if (blocks)
            for (int32_t b = 0; b < blockCount; ++b) Release(blocks[b].text);
        Release(blocks);
        Release(runs);
        Release(positions);
    }
};

// True when bytes [off, off+bytes) of the block hold exactly `names` NUL-terminated texts.
bool HoldsTexts(const NameBlock &b, int32_t off, int32_t bytes, int32_t names) {
    if (off < 0 || bytes < names || static_cast<int64_t>(off) + bytes > b.used || bytes == 0) return false;
    if (b.text[off + bytes - 1] != 0) return false;
    int32_t nuls = 0;
    for (const char *p = b.text + off, *e = b.text + off + bytes; p < e; ++p) {
        p = static_cast<const char *>(std::memchr(p, 0, static_cast<size_t>(e - p)));
        if (!p) break;
        ++nuls;
    }
    return nuls == names;
}

// A stretch of bytes that one run or one name occupies in a block.
struct Extent {
    int32_t block, offset, end;
};

// Checks the run or position table read against the blocks read.
bool IndexTablesSound(const LoadTables &t, int32_t nameCount, int32_t runCount, bool individual) {
    const size_t n = individual ? static_cast<size_t>(nameCount) : static_cast<size_t>(runCount);
    std::vector<int64_t> names(static_cast<size_t>(t.blockCount), 0);
    std::vector<Extent> ext;
    try {
        ext.reserve(n);
    } catch (const std::bad_alloc &) {
        return false;
    }
    if (!individual) {
        int32_t next = 0;
        for (int32_t r = 0; r < runCount; ++r) {
            const NameRun &x = t.runs[r];
            if (x.first != next || x.last < x.first || x.last - x.first > kMaxRunNames - 1 || x.block < 0 ||
                x.block >= t.blockCount || !HoldsTexts(t.blocks[x.block], x.offset, x.bytes, x.last - x.first + 1))
                return false;
            names[static_cast<size_t>(x.block)] += x.last - x.first + 1;
            ext.push_back({x.block, x.offset, x.offset + x.bytes});
            next = x.last + 1;
        }
        if (next != nameCount) return false;
    } else {
        for (int32_t i = 0; i < nameCount; ++i) {
            const NamePosition &p = t.positions[i];
            if (p.block < 0 || p.block >= t.blockCount || p.offset < 0 || p.offset >= t.blocks[p.block].used)
                return false;
            names[static_cast<size_t>(p.block)] += 1;
            const char *s = t.blocks[p.block].text + p.offset;
            ext.push_back({p.block, p.offset, p.offset + static_cast<int32_t>(std::strlen(s)) + 1});
        }
    }
    for (int32_t b = 0; b < t.blockCount; ++b)
        if (names[static_cast<size_t>(b)] != t.blocks[b].nameCount) return false;
    std::sort(ext.begin(), ext.end(), [](const Extent &a, const Extent &b) {
        return a.block != b.block ? a.block < b.block : a.offset < b.offset;
    });
    for (size_t k = 1; k < ext.size(); ++k)
        if (ext[k].block == ext[k - 1].block && ext[k].offset < ext[k - 1].end) return false;
    return true;
}

}  // namespace

int NamesManager_SaveTo(NamesManager *m, const NamesByteChannel *ch) {
    if (!m) return WriteInts(ch, {kNoManagerMarker});
    Locked lk(m);
    const bool individual = IsIndividual(m);
    int bad = WriteInts(ch, {m->nameCount, m->blockCount, m->blockCapacity, m->runCount,
                             individual ? 0 : m->runCapacity, individual ? m->positionCapacity : 0});
    char format[NAMES_FORMAT_SIZE] = {};
    CopyFormat(format, m->nameFormat);
    bad |= ch->write(ch->context, format, NAMES_FORMAT_SIZE) != 0;
    bad |= WriteInts(ch, {m->generatorCounter});
    // Block records; the first 8 bytes carry no meaning and are written as zeros.
    unsigned char stage[kSaveStageRecords * kBlockRecordBytes];
    for (int32_t b = 0; b < m->blockCount;) {
        const int32_t c = std::min<int32_t>(m->blockCount - b, kSaveStageRecords);
        std::memset(stage, 0, sizeof stage);
        for (int32_t k = 0; k < c; ++k) {
            unsigned char *r = stage + k * kBlockRecordBytes;
            PutInt(r + 8, m->blocks[b + k].size);
            PutInt(r + 12, m->blocks[b + k].used);
            PutInt(r + 16, m->blocks[b + k].nameCount);
        }
        bad |= ch->write(ch->context, stage, c * kBlockRecordBytes) != 0;
        b += c;
    }
    if (m->runCount > 0) bad |= ch->write(ch->context, m->runs, sizeof(NameRun) * static_cast<size_t>(m->runCount)) != 0;
    if (individual && m->nameCount > 0)
        bad |= ch->write(ch->context, m->positions, sizeof(NamePosition) * static_cast<size_t>(m->nameCount)) != 0;
    for (int32_t b = 0; b < m->blockCount; ++b)
        if (m->blocks[b].used > 0)
            bad |= ch->write(ch->context, m->blocks[b].text, static_cast<size_t>(m->blocks[b].used)) != 0;
    bad |= WriteInts(ch, {m->seqNextIndex, m->seqRun, m->seqBlock, m->seqOffset, m->randomReads});
    return bad ? 1 : 0;
}

int NamesManager_LoadFrom(NamesManager *m, void *messageObject, const NamesByteChannel *ch) {
    Locked lk(m);
    auto outOfMemory = [&]() {
        zq_Messaging_Raise(messageObject, "", 0, 0, MSG_INSUFFICIENTMEMORY, 0);
        return 1;
    };
    if (RemoveAllLocked(m)) return outOfMemory();
    unsigned char head[6 * 4 + NAMES_FORMAT_SIZE + 4];
    if (ch->read(ch->context, head, 4)) return 1;
    const int32_t nameCount = GetInt(head);
    if (nameCount == kNoManagerMarker) return 0;
    if (ch->read(ch->context, head + 4, sizeof head - 4)) return 1;
    const int32_t blockCount = GetInt(head + 4), blockCapacity = GetInt(head + 8);
    const int32_t runCount = GetInt(head + 12), runCapacity = GetInt(head + 16), positionCapacity = GetInt(head + 20);
    const char *format = reinterpret_cast<const char *>(head + 24);
    const int32_t generatorCounter = GetInt(head + 24 + NAMES_FORMAT_SIZE);
    const bool individual = positionCapacity > 0;
    // The counts, capacities and the format come from the file: check them before any use.
    if (nameCount < 0 || blockCount < 1 || blockCapacity < blockCount || runCount < 0 || runCapacity < runCount ||
        positionCapacity < 0 || generatorCounter < 0 || !NamesManager_IsValidFormat(format, NAMES_FORMAT_SIZE))
        return 1;
    if (individual ? (runCount != 0 || runCapacity != 0 || positionCapacity < nameCount)
                   : (runCapacity == 0 || runCount > nameCount || (nameCount > 0) != (runCount > 0)))
        return 1;

    LoadTables t;
    void *raw = nullptr;
    int rr = ReadGrowing(ch, static_cast<uint64_t>(blockCount) * kBlockRecordBytes, &raw);
    if (rr) return rr == 1 ? outOfMemory() : 1;
    t.blocks = AllocZeroed<NameBlock>(static_cast<size_t>(blockCount));
    if (!t.blocks) {
        Release(raw);
        return outOfMemory();
    }
    t.blockCount = blockCount;
    int64_t namesInBlocks = 0;
    bool sound = true;
    for (int32_t b = 0; b < blockCount; ++b) {
        const unsigned char *r = static_cast<unsigned char *>(raw) + static_cast<size_t>(b) * kBlockRecordBytes;
        NameBlock &k = t.blocks[b];
        k.size = GetInt(r + 8);
        k.used = GetInt(r + 12);
        k.nameCount = GetInt(r + 16);
        if (k.used < 0 || k.used > k.size || k.nameCount < 0 || k.nameCount > k.used || (k.nameCount == 0) != (k.used == 0))
            sound = false;
        namesInBlocks += k.nameCount;
    }
    Release(raw);
    if (!sound || namesInBlocks != nameCount) return 1;
    if (runCount > 0) {
        rr = ReadGrowing(ch, sizeof(NameRun) * static_cast<uint64_t>(runCount), &raw);
        if (rr) return rr == 1 ? outOfMemory() : 1;
        t.runs = static_cast<NameRun *>(raw);
    }
    if (individual && nameCount > 0) {
        rr = ReadGrowing(ch, sizeof(NamePosition) * static_cast<uint64_t>(nameCount), &raw);
        if (rr) return rr == 1 ? outOfMemory() : 1;
        t.positions = static_cast<NamePosition *>(raw);
    }
    for (int32_t b = 0; b < blockCount; ++b) {
        NameBlock &k = t.blocks[b];
        if (k.used == 0) {  // empty blocks are not kept
            k.size = 0;
            continue;
        }
        rr = ReadGrowing(ch, static_cast<uint64_t>(k.used), &raw);
        if (rr) return rr == 1 ? outOfMemory() : 1;
        k.text = static_cast<char *>(raw);
        k.size = k.used;  // the block holds exactly what was read
        if (k.text[k.used - 1] != 0) return 1;
    }
    int32_t seq[5];
    if (ch->read(ch->context, seq, sizeof seq)) return 1;
    // Runs and positions must point at texts inside the blocks read, each block
    // must hold as many names as it claims, and no two texts may share bytes.
    if (!IndexTablesSound(t, nameCount, runCount, individual)) return 1;
    // The read position: kept when it names the text of its index exactly.
    int32_t seqNext = -1, seqRun = 0, seqBlock = 0, seqOffset = 0;
    if (seq[0] >= 0 && !individual) {
        if (seq[0] >= nameCount || seq[1] < 0 || seq[1] >= runCount) return 1;
        const NameRun &x = t.runs[seq[1]];
        if (seq[0] < x.first || seq[0] > x.last || seq[2] != x.block ||
            seq[3] != SkipTexts(t.blocks[x.block].text, x.offset, seq[0] - x.first))
            return 1;
        seqNext = seq[0], seqRun = seq[1], seqBlock = seq[2], seqOffset = seq[3];
    } else if (seq[0] < -1) {
        return 1;
    }

    // Install: tables sized for use, empty blocks dropped.
    if (individual) {
        const int32_t cap = std::max(nameCount, 1);
        void *p = t.positions;
        if (NamesManager_ReallocZeroed(&p, sizeof(NamePosition), static_cast<size_t>(nameCount),
                                       static_cast<size_t>(cap - nameCount)))
            return outOfMemory();
        t.positions = static_cast<NamePosition *>(p);
        t.tableCapacity = cap;
    } else {
        void *p = t.runs;
        if (NamesManager_ReallocZeroed(&p, sizeof(NameRun), static_cast<size_t>(runCount), kRunTableStep))
            return outOfMemory();
        t.runs = static_cast<NameRun *>(p);
        t.tableCapacity = runCount + kRunTableStep;
    }
    bool *drop = AllocArray<bool>(static_cast<size_t>(blockCount));
    if (!drop) return outOfMemory();
    bool any = false;
    for (int32_t b = 0; b < blockCount; ++b) any |= (drop[b] = t.blocks[b].used == 0) == false;
    if (!any) {  // no names: one fresh block, as at creation
        t.blocks[0].text = static_cast<char *>(Alloc(kFirstBlockBytes));
        if (!t.blocks[0].text) {
            Release(drop);
            return outOfMemory();
        }
        t.blocks[0].size = kFirstBlockBytes;
        drop[0] = false;
    }
    for (int32_t b = 0; b < m->blockCount; ++b) Release(m->blocks[b].text);
    Release(m->blocks);
    Release(m->runs);
    Release(m->positions);
    m->blocks = t.blocks;
    m->blockCount = m->blockCapacity = blockCount;
    m->runs = individual ? nullptr : t.runs;
    m->runCount = runCount;
    m->runCapacity = individual ? 0 : t.tableCapacity;
    m->positions = individual ? t.positions : nullptr;
    m->positionCapacity = individual ? t.tableCapacity : 0;
    t.blocks = nullptr;
    t.runs = nullptr;
    t.positions = nullptr;
    m->nameCount = nameCount;
    std::memset(m->nameFormat, 0, NAMES_FORMAT_SIZE);
    CopyFormat(m->nameFormat, format);
    m->generatorCounter = generatorCounter;
    m->longestNameLength = NAMES_LENGTH_UNSET;
    m->longestNameCount = 0;
    m->seqNextIndex = seqNext;
    m->seqRun = seqRun;
    m->seqBlock = seqBlock;
    m->seqOffset = seqOffset;
    m->randomReads = seq[4] < 0 ? 0 : seq[4];
    if (DropBlocks(m, drop)) {  // keeps the empty blocks: harmless
    }
    Release(drop);
    return 0;
}

namespace {
struct WorkFile {
    QLVOprob prob;
    int channel;
};
int WorkFileWrite(void *c, const void *data, uint64_t bytes) {
    auto *w = static_cast<WorkFile *>(c);
    return kern_wf_write(w->prob, w->channel, data, bytes);
}
int WorkFileRead(void *c, void *data, uint64_t bytes) {
    auto *w = static_cast<WorkFile *>(c);
    return kern_wf_read(w->prob, w->channel, data, bytes);
}
}  // namespace

int NamesManager_Save(NamesManager *m, QLVOprob prob, int channel) {
    WorkFile w{prob, channel};
    NamesByteChannel ch{&w, WorkFileWrite, WorkFileRead};
    return NamesManager_SaveTo(m, &ch);
}

int NamesManager_Load(NamesManager *m, QLVOprob prob, int channel) {
    WorkFile w{prob, channel};
    NamesByteChannel ch{&w, WorkFileWrite, WorkFileRead};
    return NamesManager_LoadFrom(m, prob, &ch);
}

// ---------------------------------------------------------------- seams
void NamesManager_SetLockResolver(NamesLockResolver resolver) {
    g_resolver = resolver ? resolver : names_problem_lock_standin;
}

void NamesManager_SetAllocator(void *(*alloc)(size_t), void *(*resize)(void *, size_t), void (*release)(void *)) {
    g_alloc = alloc ? alloc : std::malloc;
    g_resize = resize ? resize : std::realloc;
    g_release = release ? release : std::free;
}
