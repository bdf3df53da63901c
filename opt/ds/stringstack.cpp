// stringstack: see stringstack.h. Blocks are 0-based byte arrays, block
// records and string pointers 1-based arrays of the offset-array layer.
#include "ds/stringstack.h"

#include <cctype>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

namespace {
constexpr std::int32_t kLongBlockFactor = 10;   // default: block = length x 10 for a long string
constexpr std::int32_t kShortBlockFactor = 20;  // default: block = average x 20 for a short string
constexpr std::int32_t kMinBlockFactor = 2;     // a block holds at least two strings of its kind
constexpr double kSmoothing = 0.5;              // default weight of the newest length
constexpr std::int32_t kStringSlack = 20;       // pointer array grows to (top + 20) x 1.5
constexpr double kStringGrowth = 1.5;
constexpr std::int32_t kBlockSlack = 10;        // block table grows to (blockCount + 10) x 1.25
constexpr double kBlockGrowth = 1.25;

bool Inside(const zq_StringStackBlock &b, const char *p) {
    const std::less<const char *> lt;
    return b.data && !lt(p, b.data) && lt(p, b.data + b.size);
}

// 1-based record number of the block holding p, searched down from `from`; 0 if none.
std::int32_t BlockOf(const zq_StringStack *s, const char *p, std::int32_t from) {
    for (std::int32_t b = from; b >= 1; --b)
        if (Inside(s->blocks[b], p)) return b;
    for (std::int32_t b = from + 1; b <= s->blockCount; ++b)
        if (Inside(s->blocks[b], p)) return b;
    return 0;
}

int CopyOut(const char *str, char *buffer, std::int32_t bufferSize, std::int32_t *length) {
    const std::size_t n = std::strlen(str) + 1;
    *length = static_cast<std::int32_t>(n);
    if (!buffer) return 0;
    if (bufferSize < *length) return 1;
    std::memcpy(buffer, str, n);
    return 0;
}

bool EqualNoCase(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}
}  // namespace

int zq_StringStack_Create(zq_StringStack **handle) {
    void *mem = oarr_heap_alloc(sizeof(zq_StringStack), true);
    if (!mem) {
        *handle = nullptr;
        return 1;
    }
    zq_StringStack *s = new (mem) zq_StringStack();
    zq_StringStack_Clear(s);
    *handle = s;
    return 0;
}

void zq_StringStack_Clear(zq_StringStack *s) {
    s->currentBlock = 0;
    s->top = 0;
    s->longBlockFactor = kLongBlockFactor;
    s->shortBlockFactor = kShortBlockFactor;
    s->maxLength = 0;
    s->averageLength = 0.0;
    s->smoothing = kSmoothing;
    for (std::int32_t b = 1; b <= s->blockCount; ++b) s->blocks[b].used = 0;
}

void zq_StringStack_Destroy(zq_StringStack **handle) {
    zq_StringStack *s = *handle;
    if (!s) return;
    for (std::int32_t b = 1; b <= s->blockCapacity; ++b)
        if (s->blocks[b].data) oarr_alloc_bytes(0, OARR_MODE_REPLACE, &s->blocks[b].data);
    oarr_free(&s->blocks);
    oarr_free(&s->strings);
    oarr_heap_free(s);
    *handle = nullptr;
}

int zq_StringStack_Push(zq_StringStack *s, const char *text, char **outCopy, std::int32_t *outPosition) {
    if (outCopy) *outCopy = nullptr;
    if (outPosition) *outPosition = 0;
    if (s->top >= s->stringCapacity) {
        const std::int32_t cap = static_cast<std::int32_t>((s->top + kStringSlack) * kStringGrowth);
        if (cap > s->stringCapacity) {
            if (oarr_alloc(cap, OARR_MODE_RESIZE, &s->strings) != 0) return 1;
            for (std::int32_t i = s->stringCapacity + 1; i <= cap; ++i) s->strings[i] = nullptr;
            s->stringCapacity = cap;
        }
    }
    const std::size_t len = std::strlen(text);
    if (len >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return 1;
    const std::int32_t n = static_cast<std::int32_t>(len) + 1;
    if (n > s->maxLength) s->maxLength = n;
    s->averageLength = n * s->smoothing + (1.0 - s->smoothing) * s->averageLength;

    std::int32_t b = s->currentBlock;
    for (;;) {
        if (b + 1 > s->blockCount) {
            if (s->blockCount >= s->blockCapacity) {
                const std::int32_t cap = static_cast<std::int32_t>((s->blockCount + kBlockSlack) * kBlockGrowth);
                if (oarr_alloc(cap, OARR_MODE_RESIZE, &s->blocks) != 0) return 1;
                for (std::int32_t i = s->blockCapacity + 1; i <= cap; ++i) s->blocks[i] = zq_StringStackBlock{0, 0, nullptr};
                s->blockCapacity = cap;
            }
            const std::int64_t a = static_cast<std::int64_t>(s->averageLength);
            const std::int64_t shortF = s->shortBlockFactor > kMinBlockFactor ? s->shortBlockFactor : kMinBlockFactor;
            const std::int64_t longF = s->longBlockFactor > kMinBlockFactor ? s->longBlockFactor : kMinBlockFactor;
            std::int64_t size = n < a ? a * shortF : static_cast<std::int64_t>(n) * longF;
            if (size > std::numeric_limits<std::int32_t>::max()) size = n;  // one huge string: a block of its own
            char *data = nullptr;
            if (oarr_alloc_bytes(static_cast<std::int32_t>(size), OARR_MODE_REPLACE, &data) != 0) return 1;
            ++s->blockCount;
            s->blocks[s->blockCount] = zq_StringStackBlock{static_cast<std::int32_t>(size), 0, data};
        }
        zq_StringStackBlock &blk = s->blocks[b + 1];
        if (static_cast<std::int64_t>(blk.used) + n <= blk.size) break;
        s->currentBlock = ++b;
    }
    zq_StringStackBlock &blk = s->blocks[b + 1];
    char *copy = blk.data + blk.used;
    std::memcpy(copy, text, static_cast<std::size_t>(n));
    blk.used += n;
    ++s->top;
    s->strings[s->top] = copy;
    if (outCopy) *outCopy = copy;
    if (outPosition) *outPosition = s->top;
    return 0;
}

int zq_StringStack_Pop(zq_StringStack *s, std::int32_t *outTop) {
    if (s->top <= 1) {
        s->top = 0;
        s->currentBlock = 0;
        for (std::int32_t b = 1; b <= s->blockCount; ++b) s->blocks[b].used = 0;
        if (outTop) *outTop = 0;
        return 0;
    }
    const std::int32_t from = BlockOf(s, s->strings[s->top], s->currentBlock + 1);
    --s->top;
    const char *now = s->strings[s->top];
    const std::int32_t nowBlock = BlockOf(s, now, from);
    if (from != 0 && nowBlock != from) s->blocks[from].used = 0;
    if (nowBlock != 0) {
        zq_StringStackBlock &blk = s->blocks[nowBlock];
        blk.used = static_cast<std::int32_t>(now - blk.data) + static_cast<std::int32_t>(std::strlen(now)) + 1;
        s->currentBlock = nowBlock - 1;
    }
    if (outTop) *outTop = s->top;
    return 1;
}

int zq_StringStack_GetAt(const zq_StringStack *s, std::int32_t index, char *buffer, std::int32_t bufferSize,
                         std::int32_t *length) {
    if (index < 1 || index > s->top) {
        *length = 0;
        return 1;
    }
    return CopyOut(s->strings[index], buffer, bufferSize, length);
}

int zq_StringStack_GetTop(const zq_StringStack *s, char *buffer, std::int32_t bufferSize, std::int32_t *length) {
    return zq_StringStack_GetAt(s, s->top, buffer, bufferSize, length);
}

int zq_StringStack_Find(const zq_StringStack *s, const char *name, std::int32_t *index, int ignoreCase) {
    for (std::int32_t i = 1; i <= s->top; ++i) {
        const char *str = s->strings[i];
        if (ignoreCase ? EqualNoCase(str, name) : std::strcmp(str, name) == 0) {
            *index = i;
            return 1;
        }
    }
    *index = 0;
    return 0;
}

std::int64_t zq_StringStack_MemorySize(const zq_StringStack *s) {
    std::int64_t n = static_cast<std::int64_t>(sizeof(zq_StringStack));
    for (std::int32_t b = 1; b <= s->blockCount; ++b) n += s->blocks[b].size;
    n += static_cast<std::int64_t>(s->blockCapacity) * static_cast<std::int64_t>(sizeof(zq_StringStackBlock));
    n += static_cast<std::int64_t>(s->stringCapacity) * static_cast<std::int64_t>(sizeof(char *));
    return n;
}
