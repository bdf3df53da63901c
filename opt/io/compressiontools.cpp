// compressiontools: gzip reader, inflater, bit buffer, ring and Huffman tables
// (see compressiontools.h for the module's entry points and ownership).
#include "io/compressiontools.h"

#include "util/utils4c.h"
#include "util/utils4c_text.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int kAccBits = 64;              // width of the bit accumulator
constexpr uint32_t kRefillLimit = 56;     // refill while at most this many bits are valid
constexpr uint64_t kFastInputSlack = 10;  // more unread bytes than this: symbols decode without input checks
constexpr uint32_t kBlockCopyMin = 96;    // ring copies longer than this (and not overlapping) use memcpy
constexpr uint32_t kLitRootBits = 9;      // root width of literal/length tables
constexpr uint32_t kDistRootBits = 6;     // root width of dynamic distance tables
constexpr uint32_t kFixedDistRootBits = 5;  // root width of the fixed distance table
constexpr uint32_t kBitLengthRootBits = 7;  // root width of the code-length code table
constexpr int kMaxShortTries = 2;         // a step may find too few bits this often per run
constexpr int kLitCodes = 288;            // literal/length alphabet incl. the two unused codes
constexpr int kDistCodes = 30;            // distance alphabet
constexpr int kCodeLengthCodes = 19;      // code-length alphabet
constexpr int kMaxHlit = 29;              // HLIT above this is corrupt (286 codes)
constexpr int kMaxHdist = 29;             // HDIST above this is corrupt (30 codes)
constexpr uint32_t kDetailDistanceTooFar = 5;  // detail: a distance reaches before the first byte produced

const char *const kModule = "compressiontools";

const uint32_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint32_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
const uint8_t kCodeLengthOrder[kCodeLengthCodes] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

const char *const kDetailText[] = {"",
                                   "Invalid literal/length code",
                                   "Invalid distance code",
                                   "End-of-block encountered in distance data",
                                   "Standard code flag encountered in distance data",
                                   "Distance reaches before the start of the data"};

// Texts of the inflater's failures.
const char *const kEncodeBuffTooSmall = "EncodeBuff is not big enough";
const char *const kUnexpectedEof = "Unexpected end-of-file in input file";
const char *const kReadError = "Error reading from file";
const char *const kCorruptHeader = "Corrupt data encountered in header.";
const char *const kHeaderMemory = "Failed to allocate memory for header info.";
const char *const kCorruptLengths = "Corrupt Huffman code length data";
const char *const kMemoryFailure = "Memory allocation failure";

// CRC-32 (reflected polynomial 0xEDB88320), sliced by eight bytes.
struct Crc32Tables {
    uint32_t t[8][256];
    Crc32Tables() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};
const Crc32Tables &crcTables() {
    static const Crc32Tables tables;
    return tables;
}
// c is the running register (starts at 0xFFFFFFFF, final value inverted).
uint32_t crcUpdate(uint32_t c, const uint8_t *p, uint64_t n) {
    const auto &T = crcTables().t;
    while (n >= 8) {
        uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        lo ^= c;
        c = T[7][lo & 0xFF] ^ T[6][(lo >> 8) & 0xFF] ^ T[5][(lo >> 16) & 0xFF] ^ T[4][lo >> 24] ^ T[3][hi & 0xFF] ^
            T[2][(hi >> 8) & 0xFF] ^ T[1][(hi >> 16) & 0xFF] ^ T[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n--) c = T[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return c;
}

inline uint64_t load64(const uint8_t *p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline uint64_t lowMask(uint32_t k) { return k >= 64 ? ~uint64_t(0) : ((uint64_t(1) << k) - 1); }

uint32_t reverseBits(uint32_t code, uint32_t len) {
    uint32_t r = 0;
    for (uint32_t i = 0; i < len; ++i) {
        r = (r << 1) | (code & 1);
        code >>= 1;
    }
    return r;
}

// The empty table: a code without symbols decodes every pattern as invalid.
const HuffEntry kInvalidEntry = {HUFF_OP_INVALID, 0, 0, 0};

}  // namespace

// ======================================================================= BitBuffer01

void BitBuffer01_Init(BitBuffer01 *b, uint8_t *data, uint64_t length, uint64_t capacity) {
    b->data = data;
    b->readIndex = 0;
    b->length = length;
    b->capacity = capacity;
    b->acc = 0;
    b->bitCount = 0;
}

void BitBuffer01_Refill(BitBuffer01 *b) {
    while (b->bitCount <= kRefillLimit && b->readIndex < b->length) {
        b->acc |= uint64_t(b->data[b->readIndex++]) << b->bitCount;
        b->bitCount += 8;
    }
}

uint64_t BitBuffer01_Position(const BitBuffer01 *b) { return b->readIndex * 8 - b->bitCount; }

void BitBuffer01_SetPosition(BitBuffer01 *b, uint64_t p) {
    if (p >= b->length * 8) {
        if (p == b->length * 8) {  // at the very end: nothing left to load
            b->readIndex = b->length;
            b->acc = 0;
            b->bitCount = 0;
        }
        return;
    }
    b->readIndex = p / 8;
    b->acc = 0;
    b->bitCount = 0;
    BitBuffer01_Refill(b);
    uint32_t drop = uint32_t(p % 8);
    b->acc >>= drop;
    b->bitCount -= drop;
}

void BitBuffer01_Compact(BitBuffer01 *b) {
    uint64_t first = b->readIndex - (b->bitCount + 7) / 8;
    if (first == 0) return;
    uint32_t consumed = (8 - b->bitCount % 8) % 8;  // bits of the first byte already consumed
    std::memmove(b->data, b->data + first, b->length - first);
    b->length -= first;
    b->readIndex = 0;
    b->acc = 0;
    b->bitCount = 0;
    if (consumed) {
        BitBuffer01_Refill(b);
        b->acc >>= consumed;
        b->bitCount -= consumed;
    }
}

uint64_t BitBuffer01_Append(BitBuffer01 *b, const uint8_t *bytes, uint64_t n) {
    uint64_t room = b->capacity - b->length;
    if (n > room) n = room;
    if (n) std::memcpy(b->data + b->length, bytes, n);
    b->length += n;
    return n;
}

void BitBuffer01_Align(BitBuffer01 *b) {
    uint32_t drop = b->bitCount % 8;
    b->acc >>= drop;
    b->bitCount -= drop;
}

int BitBuffer01_ReadBits(BitBuffer01 *b, int *isShort, uint32_t *value, uint32_t k) {
    if (b->bitCount < k) BitBuffer01_Refill(b);
    if (b->bitCount < k || k > kRefillLimit) {
        *isShort = 1;
        return 0;
    }
    *value = uint32_t(b->acc & lowMask(k));
    b->acc = k == 64 ? 0 : b->acc >> k;
    b->bitCount -= k;
    return 0;
}

// ======================================================================= CyclicBuffer01

int CyclicBuffer01_Create(CyclicBuffer01 **handle, uint32_t size) {
    *handle = nullptr;
    if (size == 0) return 1;
    auto *r = static_cast<CyclicBuffer01 *>(std::calloc(1, sizeof(CyclicBuffer01)));
    if (!r) return 1;
    r->start = static_cast<uint8_t *>(std::calloc(size, 1));
    if (!r->start) {
        std::free(r);
        return 1;
    }
    r->size = size;
    r->free = size;
    r->write = r->read = r->start;
    r->end = r->start + size;
    *handle = r;
    return 0;
}

void CyclicBuffer01_Destroy(CyclicBuffer01 **handle) {
    if (!handle || !*handle) return;
    std::free((*handle)->start);
    std::free(*handle);
    *handle = nullptr;
}

void CyclicBuffer01_PutByte(CyclicBuffer01 *r, uint8_t byte) {
    *r->write++ = byte;
    if (r->write == r->end) r->write = r->start;
    --r->free;
}

namespace {
// Copies length bytes from distance back at write offset w of the ring; returns
// the new write offset. The caller has checked free >= length, 1 <= distance <= size.
inline uint32_t ringCopy(uint8_t *rs, uint32_t size, uint32_t w, uint32_t length, uint32_t distance) {
    uint32_t src = w >= distance ? w - distance : w + size - distance;
    if (src + length <= size && w + length <= size) {
        uint8_t *d = rs + w;
        const uint8_t *s = rs + src;
        if (length > kBlockCopyMin && (src + length <= w || w + length <= src)) {  // no overlap
            std::memcpy(d, s, length);
        } else {
            for (uint32_t i = 0; i < length; ++i) d[i] = s[i];
        }
        w += length;
        return w == size ? 0 : w;
    }
    for (uint32_t i = 0; i < length; ++i) {
        rs[w] = rs[src];
        if (++w == size) w = 0;
        if (++src == size) src = 0;
    }
    return w;
}

// The flush of the ring, with an optional CRC-32 register over what it delivers.
int ringFlush(CyclicBuffer01 *r, FILE *file, uint8_t *buffer, uint64_t capacity, uint64_t *delivered, uint32_t *crc) {
    uint64_t total = 0;
    if (delivered) *delivered = 0;
    uint64_t waiting = r->size - r->free;
    if (waiting == 0) return 0;
    uint64_t limit = buffer ? capacity : 4294967295ull;
    for (;;) {
        uint64_t piece = waiting;
        if (piece > limit) piece = limit;
        uint64_t toEnd = uint64_t(r->end - r->read);
        bool cut = piece > toEnd;
        if (cut) piece = toEnd;
        if (piece) {
            if (buffer) {
                std::memcpy(buffer + total, r->read, piece);
            } else if (file) {
                if (std::fwrite(r->read, 1, piece, file) != piece) {
                    if (delivered) *delivered = 0;
                    return 1;
                }
            }
            if (crc) *crc = crcUpdate(*crc, r->read, piece);
        }
        r->free += uint32_t(piece);
        total += piece;
        waiting -= piece;
        limit -= piece;
        r->read += piece;
        if (r->read == r->end) r->read = r->start;
        if (!cut || waiting == 0 || limit == 0) {
            if (r->pendingState != 0) {
                if (r->free < r->pendingLength) {
                    r->pendingState = -1;
                } else {
                    uint32_t w = ringCopy(r->start, r->size, uint32_t(r->write - r->start), r->pendingLength,
                                          r->pendingDistance);
                    r->write = r->start + w;
                    r->free -= r->pendingLength;
                    r->pendingState = 0;
                }
            }
            break;
        }
    }
    if (delivered) *delivered = total;
    return 0;
}
}  // namespace

void CyclicBuffer01_Copy(CyclicBuffer01 *r, uint32_t length, uint32_t distance) {
    if (distance == 0 || distance > r->size) return;  // outside the window: refused
    if (r->free < length) {
        r->pendingState = 1;
        r->pendingLength = length;
        r->pendingDistance = distance;
        return;
    }
    uint32_t w = ringCopy(r->start, r->size, uint32_t(r->write - r->start), length, distance);
    r->write = r->start + w;
    r->free -= length;
}

int CyclicBuffer01_Flush(CyclicBuffer01 *r, FILE *file, uint8_t *buffer, uint64_t capacity, uint64_t *delivered) {
    return ringFlush(r, file, buffer, capacity, delivered, nullptr);
}

// ======================================================================= HuffTree01

int HuffTree01_Create(HuffTree01 **handle) {
    *handle = static_cast<HuffTree01 *>(std::calloc(1, sizeof(HuffTree01)));
    return *handle ? 0 : 1;
}

void HuffTree01_Destroy(HuffTree01 **handle) {
    if (!handle || !*handle) return;
    HuffTree01 *t = *handle;
    std::free(t->freq);
    std::free(t->code);
    std::free(t->len);
    std::free(t->table);
    std::free(t->depth);
    std::free(t->heap);
    std::free(t->work);
    std::free(t);
    *handle = nullptr;
}

namespace {
template <typename T>
int regrow(T **p, int32_t count) {
    std::free(*p);
    *p = static_cast<T *>(std::calloc(size_t(count) + 1, sizeof(T)));
    return *p ? 0 : 1;
}

template <typename T>
void release(T **p) {
    std::free(*p);
    *p = nullptr;
}

// One group of arrays sharing a capacity: count <= 0 releases them, a larger
// count reallocates them all (contents not kept), a failure leaves capacity 0.
template <typename... T>
int reserveGroup(int32_t count, int32_t *capacity, T **...arrays) {
    if (count <= 0) {
        (release(arrays), ...);
        *capacity = 0;
        return 0;
    }
    if (*capacity >= count) return 0;
    if ((regrow(arrays, count) || ...)) {
        *capacity = 0;
        return 1;
    }
    *capacity = count;
    return 0;
}
}  // namespace

int HuffTree01_Reserve(HuffTree01 *t, int32_t count, int array, int *recognised) {
    if (recognised) *recognised = 1;
    switch (array) {
        case HUFF_ARRAY_FREQ: return reserveGroup(count, &t->symCapacity, &t->freq, &t->code, &t->len);
        case HUFF_ARRAY_TABLE: return reserveGroup(count, &t->tableCapacity, &t->table);
        case HUFF_ARRAY_HEAP: return reserveGroup(count, &t->heapCapacity, &t->depth, &t->heap);
        case HUFF_ARRAY_WORK: return reserveGroup(count, &t->workCapacity, &t->work);
        default:
            if (recognised) *recognised = 0;
            return 1;
    }
}

namespace {
constexpr uint32_t kDummySymbol = 0xFFFFFFFFu;  // code-space filler: decodes as invalid

struct TableBuild {
    const uint32_t *lengths;
    int32_t plainCount;
    const uint32_t *base;
    const uint8_t *extra;
    int32_t baseCount;
    uint32_t root;
    HuffEntry *storage;
    int32_t capacity;
    int32_t used;
    const uint32_t *sym;   // symbols sorted by (length, symbol), dummies last
    const uint32_t *len;   // their lengths
    const uint32_t *rev;   // their codes, bit-reversed (first bit in bit 0)
};

HuffEntry makeEntry(const TableBuild &b, uint32_t symbol, uint32_t bits) {
    HuffEntry e{HUFF_OP_INVALID, uint8_t(bits), 0, 0};
    if (symbol == kDummySymbol) return e;
    if (int32_t(symbol) < b.plainCount) {
        e.op = symbol < 256 ? HUFF_OP_PLAIN : HUFF_OP_EOB;
        e.value = symbol;
        return e;
    }
    int32_t k = int32_t(symbol) - b.plainCount;
    if (b.base && k < b.baseCount && b.extra[k] <= 15) {
        e.op = uint8_t(HUFF_OP_BASE + b.extra[k]);
        e.value = b.base[k];
    }
    return e;
}

// Fills the table of 2^width entries for the sorted codes [a, z) that share
// their first `drop` bits; longer codes continue in further tables.
bool fillTable(TableBuild &b, int32_t a, int32_t z, uint32_t drop, uint32_t width, int32_t at) {
    HuffEntry *table = b.storage + at;
    uint32_t size = 1u << width;
    int32_t i = a;
    while (i < z && b.len[i] <= drop + width) {
        uint32_t l = b.len[i] - drop;
        HuffEntry e = makeEntry(b, b.sym[i], l);
        for (uint32_t idx = b.rev[i] >> drop; idx < size; idx += 1u << l) table[idx] = e;
        ++i;
    }
    // Longer codes: groups sharing the next `width` bits, each in its own table.
    while (i < z) {
        uint32_t prefix = (b.rev[i] >> drop) & (size - 1);
        int32_t g = i;
        int32_t cnt[16] = {0};
        uint32_t longest = 0;
        while (g < z && ((b.rev[g] >> drop) & (size - 1)) == prefix) {
            ++cnt[b.len[g]];
            if (b.len[g] > longest) longest = b.len[g];
            ++g;
        }
        uint32_t w = drop + width;
        uint32_t limit = longest - w < b.root ? longest - w : b.root;
        uint32_t j = b.len[i] - w;
        if (j > limit) j = limit;
        if (uint32_t(cnt[w + j]) < (1u << j)) {
            int64_t freeEntries = int64_t(1u << j) - cnt[w + j];
            while (j < limit) {
                ++j;
                freeEntries *= 2;
                if (cnt[w + j] >= freeEntries) break;
                freeEntries -= cnt[w + j];
            }
        }
        int32_t next = b.used;
        if (int64_t(b.used) + (int64_t(1) << j) > b.capacity) return false;
        b.used += int32_t(1u << j);
        HuffEntry link{uint8_t(j), uint8_t(width), 0, uint32_t(next - (at + int32_t(prefix)))};
        table[prefix] = link;
        if (!fillTable(b, i, g, w, j, next)) return false;
        i = g;
    }
    return true;
}
}  // namespace

int HuffTree01_BuildDecodeTable(const uint32_t *lengths, int32_t count, int32_t plainCount, const uint32_t *base,
                                const uint8_t *extra, int32_t baseCount, HuffEntry **tableStart, uint32_t *rootBits,
                                HuffEntry *storage, int32_t capacity, int32_t *entriesUsed, uint32_t *work) {
    int32_t lenCount[HUFF_MAX_LENGTH + 1] = {0};
    for (int32_t s = 0; s < count; ++s) {
        if (lengths[s] > uint32_t(HUFF_MAX_LENGTH)) return 1;
        ++lenCount[lengths[s]];
    }
    uint32_t minLen = 0, maxLen = 0;
    for (uint32_t l = 1; l <= uint32_t(HUFF_MAX_LENGTH); ++l)
        if (lenCount[l]) {
            if (!minLen) minLen = l;
            maxLen = l;
        }
    if (maxLen == 0) {
        *tableStart = nullptr;
        *rootBits = 0;
        return 0;
    }
    uint32_t root = *rootBits;
    if (root < minLen) root = minLen;
    if (root > maxLen) root = maxLen;
    // Code space: a negative balance is over-subscribed; what is left are dummies.
    int64_t left = int64_t(1) << minLen;
    for (uint32_t l = minLen; l <= maxLen; ++l) {
        left -= lenCount[l];
        if (left < 0) return 1;
        if (l < maxLen) left *= 2;
    }
    int32_t total = 0;
    for (uint32_t l = 1; l <= maxLen; ++l) total += lenCount[l];
    int64_t withDummies = total + left;
    if (withDummies > (int64_t(1) << HUFF_MAX_LENGTH)) return 1;
    if (int64_t(*entriesUsed) + (int64_t(1) << root) > capacity) return 1;
    // Sorted symbols (ascending length, then symbol) with canonical codes. The
    // work list (room for `count` symbols) holds the symbols; the lengths and
    // reversed codes live in scratch arrays alongside it.
    uint32_t *sym = static_cast<uint32_t *>(std::malloc(sizeof(uint32_t) * size_t(withDummies) * 3));
    if (!sym) return 1;
    uint32_t *len = sym + withDummies;
    uint32_t *rev = len + withDummies;
    int32_t offs[HUFF_MAX_LENGTH + 2] = {0};
    for (uint32_t l = 1; l <= maxLen; ++l) offs[l + 1] = offs[l] + lenCount[l];
    for (int32_t s = 0; s < count; ++s)
        if (lengths[s]) {
            int32_t k = offs[lengths[s]]++;
            sym[k] = uint32_t(s);
            len[k] = lengths[s];
            if (work) work[k] = uint32_t(s);
        }
    for (int64_t k = total; k < withDummies; ++k) sym[k] = kDummySymbol, len[k] = maxLen;
    uint32_t code = 0;
    uint32_t prevLen = len[0];
    for (int64_t k = 0; k < withDummies; ++k) {
        if (k > 0) {
            ++code;
            code <<= (len[k] - prevLen);
        }
        prevLen = len[k];
        rev[k] = reverseBits(code, len[k]);
    }
    TableBuild b{lengths, plainCount, base, extra, baseCount, root, storage, capacity, *entriesUsed, sym, len, rev};
    int32_t at = b.used;
    b.used += int32_t(1u << root);
    bool ok = fillTable(b, 0, int32_t(withDummies), 0, root, at);
    std::free(sym);
    if (!ok) return 1;
    *tableStart = storage + at;
    *rootBits = root;
    *entriesUsed = b.used;
    return 0;
}

int HuffTree01_SetupDecode(HuffTree01 *t, const uint32_t *lengths, int32_t count, int32_t plainCount,
                           const uint32_t *base, const uint8_t *extra, int32_t baseCount) {
    int32_t workCap = count - 1 > 255 ? count - 1 : 255;
    if (HuffTree01_Reserve(t, workCap, HUFF_ARRAY_WORK, nullptr)) return 1;
    if (HuffTree01_Reserve(t, HUFF_DECODE_ENTRIES, HUFF_ARRAY_TABLE, nullptr)) return 1;
    if (!lengths) {
        lengths = t->len;
        count = t->maxSymbol + 1;
        plainCount = count;
        if (!lengths) return 1;
    }
    if (count > workCap + 1) return 1;
    int32_t used = 0;
    HuffEntry *start = nullptr;
    uint32_t root = t->rootBits;
    if (HuffTree01_BuildDecodeTable(lengths, count, plainCount, base, extra, baseCount, &start, &root, t->table,
                                    t->tableCapacity + 1, &used, t->work))
        return 1;
    t->entriesUsed = used;
    t->tableStart = start;
    t->rootBits = root;
    return 0;
}

// ======================================================================= GzipHeader

void GzipHeader_Reset(GzipHeader *h) {
    std::free(h->subData);
    std::free(h->name);
    std::free(h->comment);
    std::free(h->mtimeText);
    std::memset(h, 0, sizeof(*h));
}

// ======================================================================= GzipInflater

int GzipInflater_Create(GzipInflater **handle, uint64_t inputCapacity, uint32_t ringSize) {
    *handle = nullptr;
    if (inputCapacity < 16 || ringSize < GZIP_WINDOW) return 1;
    auto *g = static_cast<GzipInflater *>(std::calloc(1, sizeof(GzipInflater)));
    if (!g) return 1;
    auto *data = static_cast<uint8_t *>(std::malloc(inputCapacity));
    if (!data || CyclicBuffer01_Create(&g->ring, ringSize)) {
        std::free(data);
        std::free(g);
        return 1;
    }
    BitBuffer01_Init(&g->input, data, 0, inputCapacity);
    g->crc = 0xFFFFFFFFu;
    *handle = g;
    return 0;
}

void GzipInflater_Destroy(GzipInflater **handle) {
    if (!handle || !*handle) return;
    GzipInflater *g = *handle;
    GzipHeader_Reset(&g->header);
    std::free(g->input.data);
    CyclicBuffer01_Destroy(&g->ring);
    HuffTree01_Destroy(&g->bitLengthTree);
    HuffTree01_Destroy(&g->fixedLitTree);
    HuffTree01_Destroy(&g->fixedDistTree);
    HuffTree01_Destroy(&g->dynLitTree);
    HuffTree01_Destroy(&g->dynDistTree);
    std::free(g);
    *handle = nullptr;
}

void GzipInflater_SetOutput(GzipInflater *g, FILE *file, uint8_t *buffer, uint64_t capacity) {
    g->outFile = file;
    g->outStart = file ? nullptr : buffer;
    g->outCursor = g->outStart;
    g->outCapacity = g->outStart ? capacity : 0;
    g->outRoom = g->outCapacity;
}

void GzipInflater_GetInputSpace(GzipInflater *g, uint8_t **place, uint64_t *room) {
    BitBuffer01_Compact(&g->input);
    uint64_t r = g->input.capacity - g->input.length;
    *place = r ? g->input.data + g->input.length : nullptr;
    *room = r;
}

void GzipInflater_CommitInput(GzipInflater *g, uint64_t n) {
    uint64_t r = g->input.capacity - g->input.length;
    g->input.length += n < r ? n : r;
}

int GzipInflater_ErrorText(const GzipInflater *g, char *text) {
    if (g->errorSite == 0) {
        if (text) text[0] = 0;
        return 0;
    }
    if (text) {
        const char *msg = g->errorMessage ? g->errorMessage : "";
        // Composed by hand: the message is a constant of this module, never a format.
        char num[16];
        int n = 0;
        uint32_t v = g->errorSite;
        char tmp[12];
        int k = 0;
        do tmp[k++] = char('0' + v % 10), v /= 10;
        while (v);
        while (k) num[n++] = tmp[--k];
        num[n] = 0;
        std::strcpy(text, num);
        std::strcat(text, ":");
        std::strncat(text, msg, 160);
        if (g->errorDetail >= 1 && g->errorDetail <= kDetailDistanceTooFar) {
            std::strcat(text, ":");
            std::strcat(text, kDetailText[g->errorDetail]);
        }
    }
    return 1;
}

namespace {

enum StepResult { STEP_DONE = 0, STEP_SHORT = 1, STEP_FAIL = 2 };

int fail(GzipInflater *g, uint32_t site, const char *message, uint32_t detail = 0) {
    g->errorMessage = message;
    g->errorModule = kModule;
    g->errorSite = site;
    g->errorDetail = detail;
    return 1;
}

// A step found too few bits. Returns 0 to retry the step, 1 when the run must
// return 0 (push mode: need input), 2 when the run failed (error recorded).
int onShort(GzipInflater *g, FILE *file, uint64_t stepStart, int32_t *needInput, uint32_t site) {
    if (++g->shortCount > kMaxShortTries) return fail(g, site, kEncodeBuffTooSmall), 2;
    BitBuffer01 *in = &g->input;
    BitBuffer01_SetPosition(in, stepStart);
    if (!file) {
        BitBuffer01_Compact(in);
        if (in->length == in->capacity) return fail(g, site, kEncodeBuffTooSmall), 2;  // no room to push into
        if (needInput) *needInput = 1;
        return 1;
    }
    BitBuffer01_Compact(in);
    if (in->length == in->capacity) return fail(g, site, kUnexpectedEof), 2;
    size_t got = std::fread(in->data + in->length, 1, size_t(in->capacity - in->length), file);
    if (got == 0) return fail(g, site, std::ferror(file) ? kReadError : kUnexpectedEof), 2;
    in->length += got;
    return 0;
}

// Input ran dry outside a step (stored data, or a symbol at the data's end).
int onDry(GzipInflater *g, FILE *file, int32_t *needInput, uint32_t site) {
    BitBuffer01 *in = &g->input;
    BitBuffer01_Compact(in);
    if (!file) {
        if (in->length == in->capacity) return fail(g, site, kEncodeBuffTooSmall), 2;
        if (needInput) *needInput = 1;
        return 1;
    }
    if (in->length == in->capacity) return fail(g, site, kUnexpectedEof), 2;
    size_t got = std::fread(in->data + in->length, 1, size_t(in->capacity - in->length), file);
    if (got == 0) return fail(g, site, std::ferror(file) ? kReadError : kUnexpectedEof), 2;
    in->length += got;
    return 0;
}

#define NEED(var, k)                                   \
    do {                                               \
        int s_ = 0;                                    \
        BitBuffer01_ReadBits(in, &s_, &(var), (k));    \
        if (s_) return STEP_SHORT;                     \
    } while (0)

int readText(GzipInflater *g, char **out) {
    BitBuffer01 *in = &g->input;
    uint64_t start = BitBuffer01_Position(in);
    uint64_t n = 0;
    uint32_t c;
    do {
        NEED(c, 8);
        ++n;
    } while (c != 0);
    char *text = static_cast<char *>(std::malloc(n));
    if (!text) return fail(g, 3754, kHeaderMemory), STEP_FAIL;
    BitBuffer01_SetPosition(in, start);
    for (uint64_t i = 0; i < n; ++i) {
        int s = 0;
        BitBuffer01_ReadBits(in, &s, &c, 8);
        text[i] = char(c);
    }
    *out = text;
    return STEP_DONE;
}

int parseHeaderStep(GzipInflater *g) {
    BitBuffer01 *in = &g->input;
    GzipHeader *h = &g->header;
    uint32_t v;
    NEED(v, 8);
    h->id1 = uint8_t(v);
    if (v != 31) return fail(g, 3815, "File is not gzipped (ID1 !=  31)."), STEP_FAIL;
    NEED(v, 8);
    h->id2 = uint8_t(v);
    if (v != 139) return fail(g, 3815, "File is not gzipped (ID2 != 139)."), STEP_FAIL;
    NEED(v, 8);
    h->cm = uint8_t(v);
    if (v != 8) return fail(g, 3815, "File is not gzipped (Compression Method != 8)."), STEP_FAIL;
    NEED(v, 8);
    h->flg = uint8_t(v);
    h->ftext = v & 1;
    h->fhcrc = (v >> 1) & 1;
    h->fextra = (v >> 2) & 1;
    h->fname = (v >> 3) & 1;
    h->fcomment = (v >> 4) & 1;
    NEED(v, 32);
    h->mtime = v;
    h->mtimeValue = int64_t(v);
    {
        time_t t = time_t(v);
        char buf[64];
        if (ctime_r(&t, buf)) {
            size_t n = std::strlen(buf) + 1;
            h->mtimeText = static_cast<char *>(std::malloc(n));
            if (h->mtimeText) std::memcpy(h->mtimeText, buf, n);
        }
    }
    NEED(v, 8);
    h->xfl = uint8_t(v);
    NEED(v, 8);
    h->os = uint8_t(v);
    if (h->fextra) {
        NEED(v, 16);
        h->xlen = uint16_t(v);
        if (v < 4) return fail(g, 3703, kCorruptHeader), STEP_FAIL;
        NEED(v, 8);
        h->si1 = uint8_t(v);
        NEED(v, 8);
        h->si2 = uint8_t(v);
        NEED(v, 16);
        h->subLen = uint16_t(v);
        if (uint32_t(h->xlen) != uint32_t(h->subLen) + 4) return fail(g, 3721, kCorruptHeader), STEP_FAIL;
        if (h->subLen) {
            h->subData = static_cast<uint8_t *>(std::malloc(h->subLen));
            if (!h->subData) return fail(g, 3727, kHeaderMemory), STEP_FAIL;
            for (uint32_t i = 0; i < h->subLen; ++i) {
                NEED(v, 8);
                h->subData[i] = uint8_t(v);
            }
        }
    }
    if (h->fname) {
        int r = readText(g, &h->name);
        if (r != STEP_DONE) return r;
    }
    if (h->fcomment) {
        int r = readText(g, &h->comment);
        if (r != STEP_DONE) return r;
    }
    if (h->fhcrc) {
        NEED(v, 16);
        h->crc16 = uint16_t(v);
    }
    return STEP_DONE;
}

int setupTrees(GzipInflater *g, HuffTree01 *lit, HuffTree01 *dist, const uint32_t *litLens, int32_t litCount,
               const uint32_t *distLens, int32_t distCount) {
    uint32_t fixedLit[kLitCodes], fixedDist[kDistCodes];
    if (!litLens) {
        for (int s = 0; s < kLitCodes; ++s) fixedLit[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        for (int s = 0; s < kDistCodes; ++s) fixedDist[s] = 5;
        litLens = fixedLit, litCount = kLitCodes;
        distLens = fixedDist, distCount = kDistCodes;
        dist->rootBits = kFixedDistRootBits;
    } else {
        dist->rootBits = kDistRootBits;
    }
    lit->rootBits = kLitRootBits;
    if (HuffTree01_SetupDecode(lit, litLens, litCount, 257, kLengthBase, kLengthExtra, 29))
        return fail(g, 3917, "Failed to setup literal/length Huffman tree");
    if (HuffTree01_SetupDecode(dist, distLens, distCount, 0, kDistBase, kDistExtra, 30))
        return fail(g, 3942, "Failed to setup distance Huffman tree");
    return 0;
}

int tableHeaderStep(GzipInflater *g) {
    BitBuffer01 *in = &g->input;
    uint32_t hlit, hdist, hclen, v;
    NEED(hlit, 5);
    NEED(hdist, 5);
    NEED(hclen, 4);
    if (hlit > uint32_t(kMaxHlit) || hdist > uint32_t(kMaxHdist))
        return fail(g, 3978, "Corrupt data in bit-length tree data"), STEP_FAIL;
    uint32_t lens[kCodeLengthCodes] = {0};
    for (uint32_t i = 0; i < hclen + 4; ++i) {
        NEED(v, 3);
        lens[kCodeLengthOrder[i]] = v;
    }
    g->hlit = hlit;
    g->hdist = hdist;
    g->bitLengthTree->rootBits = kBitLengthRootBits;
    if (HuffTree01_SetupDecode(g->bitLengthTree, lens, kCodeLengthCodes, kCodeLengthCodes, nullptr, nullptr, 0))
        return fail(g, 3995, "Failed to setup bit-length Huffman tree"), STEP_FAIL;
    return STEP_DONE;
}

// Walks a decode table with input checks: STEP_SHORT when the code is not complete.
inline int walkChecked(BitBuffer01 *in, const HuffEntry *root, uint32_t rootBits, const HuffEntry **out) {
    if (!root) {
        *out = &kInvalidEntry;
        return STEP_DONE;
    }
    if (in->bitCount < 15) BitBuffer01_Refill(in);
    const HuffEntry *p = root + (in->acc & lowMask(rootBits));
    while (p->op >= 1 && p->op <= 15) {
        if (p->bits > in->bitCount) return STEP_SHORT;
        in->acc >>= p->bits;
        in->bitCount -= p->bits;
        if (in->bitCount < 15) BitBuffer01_Refill(in);
        p = p + p->value + (in->acc & lowMask(p->op));
    }
    if (p->bits > in->bitCount) return STEP_SHORT;
    in->acc >>= p->bits;
    in->bitCount -= p->bits;
    *out = p;
    return STEP_DONE;
}

int codeLengthsStep(GzipInflater *g) {
    BitBuffer01 *in = &g->input;
    const HuffTree01 *t = g->bitLengthTree;
    uint32_t nLit = g->hlit + 257, total = g->hlit + 257 + g->hdist + 1;
    uint32_t lens[kLitCodes + kDistCodes];
    uint32_t i = 0;
    while (i < total) {
        const HuffEntry *e;
        if (walkChecked(in, t->tableStart, t->rootBits, &e) == STEP_SHORT) return STEP_SHORT;
        if (e->op != HUFF_OP_PLAIN) return fail(g, 4350, kCorruptLengths), STEP_FAIL;
        uint32_t sym = e->value, v, repeat, value;
        if (sym < 16) {
            lens[i++] = sym;
            continue;
        }
        if (sym == 16) {
            if (i == 0) return fail(g, 4280, kCorruptLengths), STEP_FAIL;
            NEED(v, 2);
            repeat = 3 + v;
            value = lens[i - 1];
        } else if (sym == 17) {
            NEED(v, 3);
            repeat = 3 + v;
            value = 0;
        } else {
            NEED(v, 7);
            repeat = 11 + v;
            value = 0;
        }
        if (i + repeat > total) return fail(g, 4274, kCorruptLengths), STEP_FAIL;
        while (repeat--) lens[i++] = value;
    }
    if (setupTrees(g, g->dynLitTree, g->dynDistTree, lens, int32_t(nLit), lens + nLit, int32_t(g->hdist + 1)))
        return STEP_FAIL;
    return STEP_DONE;
}

// Flushes the ring to the output target; adds to the totals. 0 ok, 1 failure.
int flushRing(GzipInflater *g, uint64_t *produced, uint32_t site) {
    uint64_t delivered = 0;
    int r;
    if (g->outStart)
        r = ringFlush(g->ring, nullptr, g->outCursor, g->outRoom, &delivered, &g->crc);
    else
        r = ringFlush(g->ring, g->outFile, nullptr, 0, &delivered, &g->crc);
    if (r) {
        return fail(g, site,
                    g->outFile    ? "Failed to flush cyclic buffer to output file"
                    : g->outStart ? "Failed to flush cyclic buffer to output buffer"
                                  : "Failed to flush cyclic buffer to count output bytes");
    }
    if (g->outStart) {
        g->outCursor += delivered;
        g->outRoom -= delivered;
    }
    g->totalDelivered += delivered;
    *produced += delivered;
    return 0;
}

// With a buffer target: the run must stop when the room is used up and the ring
// still holds bytes.
inline bool outputStalled(const GzipInflater *g) {
    return g->outStart && g->outRoom == 0 && (g->ring->size != g->ring->free || g->ring->pendingState != 0);
}

enum DecodeStatus { DEC_RING_FULL, DEC_INPUT_SHORT, DEC_BLOCK_END, DEC_INVALID };

// Decodes compressed symbols of the current block into the ring.
int decodeBlock(GzipInflater *g, uint32_t *detail) {
    BitBuffer01 *in = &g->input;
    CyclicBuffer01 *ring = g->ring;
    const HuffEntry *lit = g->curLit->tableStart ? g->curLit->tableStart : &kInvalidEntry;
    const HuffEntry *dist = g->curDist->tableStart ? g->curDist->tableStart : &kInvalidEntry;
    const uint64_t litMask = lowMask(g->curLit->tableStart ? g->curLit->rootBits : 0);
    const uint64_t distMask = lowMask(g->curDist->tableStart ? g->curDist->rootBits : 0);
    const uint8_t *data = in->data;
    const uint64_t length = in->length;
    uint64_t ri = in->readIndex, acc = in->acc;
    uint32_t bc = in->bitCount;
    uint8_t *rs = ring->start;
    const uint32_t size = ring->size;
    uint32_t w = uint32_t(ring->write - rs), freeBytes = ring->free;
    uint64_t produced = g->produced;
    int status;

    for (;;) {
        if (freeBytes == 0) {
            status = DEC_RING_FULL;
            break;
        }
        const uint64_t symStart = ri * 8 - bc;
        uint32_t op, value, length_;
        const HuffEntry *p;
        if (length - ri > kFastInputSlack) {
            // At least 56 bits are loaded: enough for a literal/length code with
            // its extra bits and a distance code with its extra bits (48 bits).
            if (bc < kRefillLimit) {
                acc |= load64(data + ri) << bc;
                ri += (63 - bc) >> 3;
                bc |= 56;
            }
            p = lit + (acc & litMask);
            while (uint32_t(p->op) - 1u < 15u) {
                acc >>= p->bits;
                bc -= p->bits;
                p = p + p->value + (acc & lowMask(p->op));
            }
            acc >>= p->bits;
            bc -= p->bits;
            op = p->op;
            if (op == HUFF_OP_PLAIN) {
                rs[w] = uint8_t(p->value);
                if (++w == size) w = 0;
                --freeBytes;
                ++produced;
                continue;
            }
            if (op == HUFF_OP_EOB) {
                status = DEC_BLOCK_END;
                break;
            }
            if (op & 128) {
                *detail = 1;
                status = DEC_INVALID;
                break;
            }
            uint32_t e = op & 15;
            length_ = p->value + uint32_t(acc & lowMask(e));
            acc >>= e;
            bc -= e;
            p = dist + (acc & distMask);
            while (uint32_t(p->op) - 1u < 15u) {
                acc >>= p->bits;
                bc -= p->bits;
                p = p + p->value + (acc & lowMask(p->op));
            }
            acc >>= p->bits;
            bc -= p->bits;
            op = p->op;
            if (op == HUFF_OP_PLAIN || op == HUFF_OP_EOB || (op & 128)) {
                *detail = op == HUFF_OP_PLAIN ? 4 : op == HUFF_OP_EOB ? 3 : 2;
                status = DEC_INVALID;
                break;
            }
            e = op & 15;
            value = p->value + uint32_t(acc & lowMask(e));
            acc >>= e;
            bc -= e;
        } else {
            if (ri == length && bc == 0) {
                status = DEC_INPUT_SHORT;
                break;
            }
            // Checked decode near the end of the input.
            in->readIndex = ri, in->acc = acc, in->bitCount = bc;
            const HuffEntry *e;
            bool isShort = false;
            if (walkChecked(in, lit, g->curLit->tableStart ? g->curLit->rootBits : 0, &e) == STEP_SHORT) {
                isShort = true;
            } else if (e->op == HUFF_OP_PLAIN) {
                ri = in->readIndex, acc = in->acc, bc = in->bitCount;
                rs[w] = uint8_t(e->value);
                if (++w == size) w = 0;
                --freeBytes;
                ++produced;
                continue;
            } else if (e->op == HUFF_OP_EOB) {
                ri = in->readIndex, acc = in->acc, bc = in->bitCount;
                status = DEC_BLOCK_END;
                break;
            } else if (e->op & 128) {
                *detail = 1;
                status = DEC_INVALID;
                break;
            } else {
                int s = 0;
                uint32_t x = 0;
                BitBuffer01_ReadBits(in, &s, &x, e->op & 15);
                length_ = e->value + x;
                if (s || walkChecked(in, dist, g->curDist->tableStart ? g->curDist->rootBits : 0, &e) == STEP_SHORT) {
                    isShort = true;
                } else if (e->op == HUFF_OP_PLAIN || e->op == HUFF_OP_EOB || (e->op & 128)) {
                    *detail = e->op == HUFF_OP_PLAIN ? 4 : e->op == HUFF_OP_EOB ? 3 : 2;
                    status = DEC_INVALID;
                    break;
                } else {
                    BitBuffer01_ReadBits(in, &s, &x, e->op & 15);
                    if (s) isShort = true;
                    value = e->value + x;
                }
            }
            if (isShort) {
                BitBuffer01_SetPosition(in, symStart);
                ri = in->readIndex, acc = in->acc, bc = in->bitCount;
                status = DEC_INPUT_SHORT;
                break;
            }
            ri = in->readIndex, acc = in->acc, bc = in->bitCount;
        }
        // A back-reference: it must lie within the bytes produced and the ring.
        if (value > produced || value > size) {
            *detail = kDetailDistanceTooFar;
            status = DEC_INVALID;
            break;
        }
        produced += length_;
        if (freeBytes >= length_) {
            w = ringCopy(rs, size, w, length_, value);
            freeBytes -= length_;
        } else {
            ring->pendingState = 1;
            ring->pendingLength = length_;
            ring->pendingDistance = value;
            status = DEC_RING_FULL;
            break;
        }
    }
    in->readIndex = ri, in->acc = acc, in->bitCount = bc;
    ring->write = rs + w;
    ring->free = freeBytes;
    if (produced != g->produced) g->shortCount = 0;
    g->produced = produced;
    return status;
}

// Copies stored-block bytes into the ring. Returns 1 when the input ran dry.
bool copyStored(GzipInflater *g) {
    BitBuffer01 *in = &g->input;
    CyclicBuffer01 *ring = g->ring;
    uint64_t avail = in->bitCount / 8 + (in->length - in->readIndex);
    uint64_t n = ring->free;
    if (avail < n) n = avail;
    if (g->storedLeft < n) n = g->storedLeft;
    uint8_t *rs = ring->start;
    uint32_t w = uint32_t(ring->write - rs), size = ring->size;
    uint64_t left = n;
    while (left && in->bitCount >= 8) {
        rs[w] = uint8_t(in->acc);
        if (++w == size) w = 0;
        in->acc >>= 8;
        in->bitCount -= 8;
        --left;
    }
    if (in->bitCount == 0) in->acc = 0;
    while (left) {
        uint64_t piece = left;
        if (piece > size - w) piece = size - w;
        std::memcpy(rs + w, in->data + in->readIndex, piece);
        in->readIndex += piece;
        w += uint32_t(piece);
        if (w == size) w = 0;
        left -= piece;
    }
    ring->write = rs + w;
    ring->free -= uint32_t(n);
    g->storedLeft -= uint32_t(n);
    g->produced += n;
    if (n) g->shortCount = 0;
    return g->storedLeft != 0 && ring->free != 0 && n == avail;
}

}  // namespace

int GzipInflater_Run(GzipInflater *g, FILE *input, uint64_t *producedOut, int32_t *endFlag, int32_t *needInput) {
    g->errorMessage = nullptr;
    g->errorModule = nullptr;
    g->errorSite = 0;
    g->errorDetail = 0;
    uint64_t produced = 0;
    if (producedOut) *producedOut = 0;
    *endFlag = 0;
    if (needInput) *needInput = 0;
    g->shortCount = 0;
    BitBuffer01 *in = &g->input;
    int result = 0;

// Handles a step that found too few bits: retry, return 0, or fail.
#define ON_SHORT(start, site)                                  \
    {                                                          \
        int r_ = onShort(g, input, (start), needInput, (site)); \
        if (r_ == 1) goto done;                                \
        if (r_ == 2) goto failed;                              \
        continue;                                              \
    }

    if (g->state != 0 && g->state != -1 && g->state != 1) return 0;
    if (g->state == 0 && !g->headerDone) {
        for (;;) {
            GzipHeader_Reset(&g->header);
            uint64_t start = BitBuffer01_Position(in);
            int r = parseHeaderStep(g);
            if (r == STEP_DONE) break;
            if (r == STEP_FAIL) {
                GzipHeader_Reset(&g->header);
                goto failed;
            }
            GzipHeader_Reset(&g->header);
            ON_SHORT(start, 4507);
        }
        g->headerDone = 1;
        g->totalDelivered = 0;
        g->produced = 0;
        g->crc = 0xFFFFFFFFu;
        g->shortCount = 0;
    }

    while (g->state == 0) {
        if (!g->inBlock) {
            uint64_t start = BitBuffer01_Position(in);
            uint32_t v = 0;
            int s = 0;
            if (g->phase == 0) {
                BitBuffer01_ReadBits(in, &s, &v, 3);
                if (s) ON_SHORT(start, 4632);
                g->shortCount = 0;
                g->finalBlock = int32_t(v & 1);
                uint32_t btype = v >> 1;
                if (btype == 3) {
                    fail(g, 4641, "Corrupt block header");
                    goto failed;
                }
                if (btype == 0) {
                    BitBuffer01_Align(in);
                    g->phase = 1;
                } else if (btype == 1) {
                    if (!g->fixedLitTree) {
                        if (HuffTree01_Create(&g->fixedLitTree)) {
                            fail(g, 4668, kMemoryFailure);
                            goto failed;
                        }
                        if (HuffTree01_Create(&g->fixedDistTree)) {
                            HuffTree01_Destroy(&g->fixedLitTree);
                            fail(g, 4671, kMemoryFailure);
                            goto failed;
                        }
                        if (setupTrees(g, g->fixedLitTree, g->fixedDistTree, nullptr, 0, nullptr, 0)) {
                            HuffTree01_Destroy(&g->fixedLitTree);
                            HuffTree01_Destroy(&g->fixedDistTree);
                            goto failed;
                        }
                    }
                    g->curLit = g->fixedLitTree;
                    g->curDist = g->fixedDistTree;
                    g->inBlock = 1;
                } else {
                    if (!g->bitLengthTree && HuffTree01_Create(&g->bitLengthTree)) {
                        fail(g, 4702, kMemoryFailure);
                        goto failed;
                    }
                    if (!g->dynLitTree && HuffTree01_Create(&g->dynLitTree)) {
                        fail(g, 4705, kMemoryFailure);
                        goto failed;
                    }
                    if (!g->dynDistTree && HuffTree01_Create(&g->dynDistTree)) {
                        fail(g, 4708, kMemoryFailure);
                        goto failed;
                    }
                    g->phase = 3;
                }
                continue;
            }
            if (g->phase == 1 || g->phase == 2) {
                BitBuffer01_ReadBits(in, &s, &v, 16);
                if (s) ON_SHORT(start, g->phase == 1 ? 4648 : 4652);
                g->shortCount = 0;
                if (g->phase == 1) {
                    g->storedLen = v;
                    g->phase = 2;
                    continue;
                }
                if ((g->storedLen ^ 0xFFFFu) != v) {
                    fail(g, 4657, "Corrupt non-compressed block length spec");
                    goto failed;
                }
                g->phase = 0;
                g->storedLeft = g->storedLen;
                g->curLit = g->curDist = nullptr;
                g->inBlock = 1;
                continue;
            }
            if (g->phase == 3) {
                int r = tableHeaderStep(g);
                if (r == STEP_FAIL) goto failed;
                if (r == STEP_SHORT) ON_SHORT(start, 4718);
                g->shortCount = 0;
                g->phase = 4;
                continue;
            }
            // phase 4: the code-length sequence
            int r = codeLengthsStep(g);
            if (r == STEP_FAIL) goto failed;
            if (r == STEP_SHORT) ON_SHORT(start, 4730);
            g->shortCount = 0;
            g->phase = 0;
            g->curLit = g->dynLitTree;
            g->curDist = g->dynDistTree;
            g->inBlock = 1;
            continue;
        }

        if (!g->curLit) {  // stored block
            if (g->ring->pendingState != 0) {
                if (flushRing(g, &produced, 4541)) goto failed;
                if (outputStalled(g) || g->ring->pendingState != 0) goto done;
            }
            if (g->storedLeft == 0) {
                g->inBlock = 0;
                if (g->finalBlock) g->state = -1;
                continue;
            }
            bool dry = copyStored(g);
            if (g->storedLeft == 0) continue;
            if (g->ring->free == 0) {
                if (g->outStart && g->outRoom == 0) goto done;
                if (flushRing(g, &produced, 4551)) goto failed;
                if (outputStalled(g)) goto done;
                continue;
            }
            if (dry) {
                int r = onDry(g, input, needInput, 4543);
                if (r == 1) goto done;
                if (r == 2) goto failed;
            }
            continue;
        }

        // compressed block
        if (g->ring->pendingState != 0) {
            if (flushRing(g, &produced, 4570)) goto failed;
            if (outputStalled(g) || g->ring->pendingState != 0) goto done;
        }
        uint32_t detail = 0;
        int st = decodeBlock(g, &detail);
        if (st == DEC_BLOCK_END) {
            g->inBlock = 0;
            g->curLit = g->curDist = nullptr;
            if (g->finalBlock) g->state = -1;
            continue;
        }
        if (st == DEC_INVALID) {
            fail(g, 4579, "Abnormal exit from block decoding", detail);
            goto failed;
        }
        if (st == DEC_RING_FULL) {
            if (g->outStart && g->outRoom == 0) goto done;
            if (flushRing(g, &produced, 4586)) goto failed;
            if (outputStalled(g)) goto done;
            continue;
        }
        // input short
        {
            int r = onShort(g, input, BitBuffer01_Position(in), needInput, 4583);
            if (r == 1) goto done;
            if (r == 2) {
                if (g->errorMessage == kEncodeBuffTooSmall && input) fail(g, 4583, kUnexpectedEof);
                goto failed;
            }
        }
    }

    if (g->state == -1) {
        while (g->ring->size != g->ring->free || g->ring->pendingState != 0) {
            if (g->outStart && g->outRoom == 0) goto done;
            if (flushRing(g, &produced, 4785)) goto failed;
        }
        if (g->outFile) std::fflush(g->outFile);
        g->state = 1;
        g->phase = 0;
    }

    if (g->state == 1) {
        BitBuffer01_Align(in);
        for (;;) {
            uint64_t start = BitBuffer01_Position(in);
            uint32_t v = 0;
            int s = 0;
            BitBuffer01_ReadBits(in, &s, &v, 32);
            if (s) ON_SHORT(start, g->phase == 0 ? 4804 : 4807);
            g->shortCount = 0;
            if (g->phase == 0) {
                g->trailerCrc = v;
                g->phase = 1;
                continue;
            }
            g->trailerSize = v;
            break;
        }
        g->state = 0;
        g->phase = 0;
        if (g->trailerSize != uint32_t(g->totalDelivered) || g->trailerCrc != (g->crc ^ 0xFFFFFFFFu)) {
            fail(g, 4816, "Corrupt file or file trailer");
            goto failed;
        }
        *endFlag = 1;
    }
#undef ON_SHORT

done:
    if (producedOut) *producedOut = produced;
    return result;
failed:
    if (producedOut) *producedOut = produced;
    return 1;
}

// ======================================================================= GzipIO

GzipIO *GzipIO_OpenRead(const char *path) {
    if (!path) return nullptr;
    FILE *f = std::fopen(path, "rb");
    if (!f) return nullptr;
    auto *r = static_cast<GzipIO *>(std::calloc(1, sizeof(GzipIO)));
    if (!r) {
        std::fclose(f);
        return nullptr;
    }
    if (GzipInflater_Create(&r->inflater, GZIPIO_INPUT_CAPACITY, GZIPIO_RING_SIZE)) {
        std::free(r);
        std::fclose(f);
        return nullptr;
    }
    r->file = f;
    return r;
}

int GzipIO_Read(GzipIO *r, void *buffer, uint64_t n, uint64_t *count) {
    if (count) *count = 0;
    if (r->endFlag || n == 0) return 0;  // the member is exhausted, or nothing asked
    GzipInflater_SetOutput(r->inflater, nullptr, static_cast<uint8_t *>(buffer), n);
    uint64_t got = 0;
    if (GzipInflater_Run(r->inflater, r->file, &got, &r->endFlag, nullptr)) return -1;
    if (count) *count = got;
    return 0;
}

int GzipIO_Eof(const GzipIO *r) { return r->endFlag; }

int GzipIO_ErrorText(const GzipIO *r, char *text) { return GzipInflater_ErrorText(r->inflater, text); }

void GzipIO_Close(GzipIO *r) {
    if (!r) return;
    if (r->file) std::fclose(r->file);
    GzipInflater_Destroy(&r->inflater);
    std::free(r);
}

// ======================================================================= optimal codes

namespace {

inline bool smallerNode(const HuffTree01 *t, int32_t n, int32_t m) {
    return t->freq[n] < t->freq[m] || (t->freq[n] == t->freq[m] && t->depth[n] <= t->depth[m]);
}

void siftDown(HuffTree01 *t, int32_t k) {
    int32_t *heap = t->heap;
    int32_t v = heap[k];
    int32_t j = k << 1;
    while (j <= t->heapLength) {
        if (j < t->heapLength && smallerNode(t, heap[j + 1], heap[j])) ++j;
        if (smallerNode(t, v, heap[j])) break;
        heap[k] = heap[j];
        k = j;
        j <<= 1;
    }
    heap[k] = v;
}

}  // namespace

void HuffTree01_BuildTree(HuffTree01 *t) {
    t->largestCoded = -1;
    t->heapEnd = t->heapCapacity + 1;
    t->heapLength = 0;
    for (int32_t s = 0; s <= t->maxSymbol; ++s) {
        if (t->freq[s]) {
            t->heap[++t->heapLength] = s;
            t->depth[s] = 0;
            t->largestCoded = s;
        } else {
            t->len[s] = 0;
        }
    }
    while (t->heapLength < 2) {
        int32_t node = t->largestCoded < 2 ? ++t->largestCoded : 0;
        t->heap[++t->heapLength] = node;
        t->freq[node] = 1;
        t->depth[node] = 0;
    }
    for (int32_t n = t->heapLength / 2; n >= 1; --n) siftDown(t, n);
    // Internal nodes are numbered after every leaf (a leaf added above may be maxSymbol + 1).
    int32_t node = (t->maxSymbol > t->largestCoded ? t->maxSymbol : t->largestCoded) + 1;
    do {
        int32_t n = t->heap[1];
        t->heap[1] = t->heap[t->heapLength--];
        siftDown(t, 1);
        int32_t m = t->heap[1];
        t->heap[--t->heapEnd] = n;
        t->heap[--t->heapEnd] = m;
        t->freq[node] = t->freq[n] + t->freq[m];
        t->depth[node] = (t->depth[n] >= t->depth[m] ? t->depth[n] : t->depth[m]) + 1;
        t->code[n] = t->code[m] = uint32_t(node);
        t->heap[1] = node++;
        siftDown(t, 1);
    } while (t->heapLength >= 2);
    t->heap[--t->heapEnd] = t->heap[1];
}

int32_t HuffTree01_LimitLengths(HuffTree01 *t) {
    for (int i = 0; i <= HUFF_MAX_LENGTH; ++i) t->lengthCounts[i] = 0;
    t->len[t->heap[t->heapEnd]] = 0;
    int32_t overflow = 0;
    for (int32_t h = t->heapEnd + 1; h <= t->heapCapacity; ++h) {
        int32_t n = t->heap[h];
        int32_t bits = int32_t(t->len[t->code[n]]) + 1;
        if (bits > t->maxLength) bits = t->maxLength, ++overflow;
        t->len[n] = uint32_t(bits);
        if (n > t->largestCoded) continue;
        ++t->lengthCounts[bits];
        int32_t extra = (t->extraBits && n >= t->firstExtra) ? t->extraBits[n - t->firstExtra] : 0;
        t->totalCost += t->freq[n] * uint64_t(bits + extra);
    }
    if (overflow == 0) return t->largestCoded;
    do {
        int32_t bits = t->maxLength - 1;
        while (bits > 0 && t->lengthCounts[bits] == 0) --bits;
        --t->lengthCounts[bits];
        t->lengthCounts[bits + 1] += 2;
        --t->lengthCounts[t->maxLength];
        overflow -= 2;
    } while (overflow > 0);
    int32_t h = t->heapCapacity + 1;
    for (int32_t bits = t->maxLength; bits >= 1; --bits) {
        int32_t n = t->lengthCounts[bits];
        while (n != 0) {
            int32_t m = t->heap[--h];
            if (m > t->largestCoded) continue;
            if (int32_t(t->len[m]) != bits) {
                t->totalCost += uint64_t(int64_t(bits - int32_t(t->len[m])) * int64_t(t->freq[m]));
                t->len[m] = uint32_t(bits);
            }
            --n;
        }
    }
    return t->largestCoded;
}

int HuffTree01_CalcOptimalCodes(HuffTree01 *t, const uint64_t *freq, int32_t maxSymbol, int32_t maxLength,
                                const int32_t *extraBits, int32_t firstExtra) {
    int32_t count = 2 * maxSymbol + 3;
    if (maxSymbol < 0 || maxLength < 1 || maxLength > HUFF_MAX_LENGTH ||
        HuffTree01_Reserve(t, count, HUFF_ARRAY_FREQ, nullptr) || HuffTree01_Reserve(t, count, HUFF_ARRAY_HEAP, nullptr)) {
        HuffTree01_Reserve(t, 0, HUFF_ARRAY_HEAP, nullptr);
        return 1;
    }
    t->extraBits = extraBits;
    t->firstExtra = firstExtra;
    t->maxSymbol = maxSymbol;
    t->maxLength = maxLength;
    t->totalCost = 0;
    std::memset(t->freq, 0, sizeof(uint64_t) * (size_t(t->symCapacity) + 1));
    std::memset(t->len, 0, sizeof(uint32_t) * (size_t(t->symCapacity) + 1));
    std::memcpy(t->freq, freq, sizeof(uint64_t) * size_t(maxSymbol + 1));
    HuffTree01_BuildTree(t);
    HuffTree01_LimitLengths(t);
    uint32_t next[HUFF_MAX_LENGTH + 1] = {0};
    for (int bits = 2; bits <= HUFF_MAX_LENGTH; ++bits)
        next[bits] = (next[bits - 1] + uint32_t(t->lengthCounts[bits - 1])) << 1;
    for (int32_t s = 0; s <= t->maxSymbol + 1 && s <= t->symCapacity; ++s) {
        if (s <= t->largestCoded && t->len[s])
            t->code[s] = reverseBits(next[t->len[s]]++, t->len[s]);
        else
            t->code[s] = 0, t->len[s] = s <= t->largestCoded ? t->len[s] : 0;
    }
    HuffTree01_Reserve(t, 0, HUFF_ARRAY_HEAP, nullptr);
    return 0;
}

uint64_t HuffTree01_EncodeBytes(const HuffTree01 *t, const uint8_t *bytes, uint64_t count, uint8_t *out,
                                uint64_t *countOut) {
    uint32_t acc = 0, bits = 0;
    uint64_t written = 0;
    for (uint64_t i = 0; i < count; ++i) {
        acc |= t->code[bytes[i]] << bits;
        bits += t->len[bytes[i]];
        if (bits >= 16) {
            out[written++] = uint8_t(acc);
            out[written++] = uint8_t(acc >> 8);
            acc >>= 16;
            bits -= 16;
        }
    }
    if (countOut) *countOut = written;
    return written;
}

namespace {
// Walks the tree's decode table on an accumulator holding enough bits.
const HuffEntry *walk(const HuffTree01 *t, uint64_t &acc, uint32_t &bits) {
    const HuffEntry *p = t->tableStart + (acc & lowMask(t->rootBits));
    while (p->op >= 1 && p->op <= 15) {
        acc >>= p->bits;
        bits -= p->bits;
        p = p + p->value + (acc & lowMask(p->op));
    }
    acc >>= p->bits;
    bits -= p->bits;
    return p;
}
}  // namespace

int HuffTree01_DecodeBytes(const HuffTree01 *t, const uint8_t *encoded, uint32_t length, uint8_t *out,
                           int32_t *symbolCount) {
    if (!t->tableStart) return 1;
    int32_t n = *symbolCount - 257;
    if (n < 1) n = 1;
    uint64_t acc = 0;
    uint32_t bits = 0, in = 0;
    for (int32_t i = 0; i < n; ++i) {
        while (bits <= 56) {  // past the data the accumulator fills with zeros
            acc |= uint64_t(in < length ? encoded[in] : 0) << bits;
            ++in;
            bits += 8;
        }
        const HuffEntry *p = walk(t, acc, bits);
        if (p->op & 64) return 1;
        out[i] = uint8_t(p->value);
    }
    return 0;
}

int SymbolCounter_CreateEmpty(SymbolCounter **handle) {
    *handle = static_cast<SymbolCounter *>(std::calloc(1, sizeof(SymbolCounter)));
    return *handle ? 0 : 1;
}

int SymbolCounter_Reset(SymbolCounter *c, int32_t maxSymbol) {
    c->maxSymbol = maxSymbol;
    c->distinct = 0;
    if (maxSymbol < 0) return 0;
    if (c->countCapacity < maxSymbol) {
        if (regrow(&c->counts, maxSymbol) || regrow(&c->list, maxSymbol + 1)) {
            c->countCapacity = c->listCapacity = 0;
            return 1;
        }
        c->countCapacity = maxSymbol;
        c->listCapacity = maxSymbol + 1;
    }
    std::memset(c->counts, 0, sizeof(uint64_t) * (size_t(maxSymbol) + 1));
    return 0;
}

int SymbolCounter_Create(SymbolCounter **handle, int32_t maxSymbol) {
    if (SymbolCounter_CreateEmpty(handle)) return 1;
    if (SymbolCounter_Reset(*handle, maxSymbol)) {
        SymbolCounter_Destroy(handle);
        return 1;
    }
    return 0;
}

void SymbolCounter_Destroy(SymbolCounter **handle) {
    if (!handle || !*handle) return;
    std::free((*handle)->counts);
    std::free((*handle)->list);
    std::free(*handle);
    *handle = nullptr;
}

void SymbolCounter_Add(SymbolCounter *c, int32_t symbol) {
    if (symbol < 0 || symbol > c->maxSymbol) return;
    if (c->counts[symbol] == 0) c->list[++c->distinct] = symbol;
    ++c->counts[symbol];
}

int HuffTree01_CheckSymbolDecoding(const HuffTree01 *t, const SymbolCounter *c) {
    if (!t->tableStart) return 1;
    for (uint32_t k = 1; k <= c->distinct; ++k) {
        int32_t s = c->list[k];
        for (uint32_t offset = 0; offset < 32; ++offset) {
            uint8_t bytes[32] = {0};
            uint64_t v = uint64_t(t->code[s]) << offset;
            for (int b = 0; b < 8; ++b) bytes[b] = uint8_t(v >> (8 * b));
            uint64_t acc = 0;
            for (int b = 0; b < 8; ++b) acc |= uint64_t(bytes[b]) << (8 * b);
            acc >>= offset;
            uint32_t bits = 64 - offset;
            const HuffEntry *p = walk(t, acc, bits);
            if ((p->op & 64) || int32_t(p->value) != s) return 1;
        }
    }
    return 0;
}

// ======================================================================= self-tests

extern char **environ;

namespace {

const char *const kFailureText = "Failure in function";
constexpr uint32_t kSelfTestSeed = 1234;         // state of the buffer and code tests
constexpr uint32_t kRandomFilesSeed = 483333462; // state of the random-file passes
constexpr int kRandomFilePasses = 10;            // passes of the random-file tests
constexpr int kBasicDecodePasses = 20;           // passes of the basic-decode test
constexpr int kRandomFileLoops = 10;             // GzipIO_Test loops per random file
constexpr int kDefaultGzioLoops = 50;            // GzipIO_Test loops of test_gzio with a file only
constexpr uint64_t kFileInputLimit = 1000000;    // compressed files below this may be read by the inflater
constexpr double kFileModeChance = 0.2;          // chance of file input or file output per loop
constexpr int kBitTestBytes = 79;                // bytes of the bit buffer test
constexpr int kStreamPasses = 1000;              // passes of the ring's stream phase
constexpr int kStreamBytes = 2056;               // source bytes of the ring's stream phase
constexpr uint64_t kCountInterval = 10000000;    // bytes counted between code computations

#define CT_CHECK(cond, number)                                             \
    do {                                                                   \
        if (!(cond)) zq_utils4c_SignalFailure(kFailureText, 1, kModule, (number));    \
    } while (0)

uint32_t rngStep(uint32_t &s) {
    s = zq_utils4c_HashMix(s ? s : kSelfTestSeed);
    return s;
}
double rngUniform(uint32_t &s) { return rngStep(s) / 4294967295.0; }
uint32_t rngScaled(uint32_t &s, uint32_t k) { return uint32_t(rngUniform(s) * k + 1); }

bool exists(const char *path) {
    struct stat st;
    return ::stat(path, &st) == 0;
}

// Runs a program found on PATH with the given arguments, without a command
// interpreter; returns its exit code or -1.
int runProgram(const char *const argv[]) {
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char *const *>(argv), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool readWhole(const char *path, std::vector<uint8_t> &out) {
    FILE *f = std::fopen(path, "rb");
    if (!f) return false;
    out.clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool copyFile(const char *from, const char *to) {
    std::vector<uint8_t> bytes;
    if (!readWhole(from, bytes)) return false;
    FILE *f = std::fopen(to, "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

int alphabetFor(int pass, uint32_t s) {
    switch (pass % 6) {
        case 0: return int(s % 5 + 1);
        case 1: return int(s % 20 + 1);
        case 2: return int(s % 100 + 1);
        case 3: return int(s % 150 + 1);
        case 4: return int(s % 200 + 1);
        default: return int(s % 256 + 1);
    }
}

bool endsWithGz(const char *name) {
    size_t n = std::strlen(name);
    return n >= 3 && name[n - 3] == '.' && (name[n - 2] | 32) == 'g' && (name[n - 1] | 32) == 'z';
}

}  // namespace

void WriteRandomTestFile(const char *name, uint32_t *state, int alphabetSize, int binary, int smallest, int bound) {
    FILE *f = std::fopen(name, binary ? "wb" : "w");
    CT_CHECK(f != nullptr, 191);
    uint32_t &s = *state;
    if (smallest < 0) smallest = 0;
    int span = bound - smallest < 1 ? 1 : bound - smallest;
    uint32_t size = uint32_t(smallest) + rngStep(s) % uint32_t(span);
    if (alphabetSize < 1) alphabetSize = 1;
    std::vector<uint8_t> alphabet;
    while (int(alphabet.size()) < alphabetSize) {
        uint8_t b = uint8_t(rngStep(s));
        if (binary || (b >= 1 && b <= 127)) alphabet.push_back(b);
    }
    std::vector<uint8_t> bytes(size_t(size) + 1, 0);
    for (uint32_t i = 0; i < size; ++i) bytes[i] = alphabet[rngStep(s) % uint32_t(alphabetSize)];
    if (binary) {
        CT_CHECK(size == 0 || std::fwrite(bytes.data(), 1, size, f) == size, 198);
    } else {
        CT_CHECK(std::fputs(reinterpret_cast<const char *>(bytes.data()), f) >= 0 || size == 0, 202);
    }
    std::fclose(f);
}

void GzipIO_Test(const char *gzipFileName, int loops) {
    std::printf("Testing GzipIO ...\n");
    if (!gzipFileName || std::strlen(gzipFileName) < 4) zq_utils4c_SignalFailure("Bad file name", 1, kModule, 4967);
    if (!endsWithGz(gzipFileName)) zq_utils4c_SignalFailure("Bad file name", 1, kModule, 4969);
    const char *base = gzipFileName;
    for (const char *p = gzipFileName; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    std::string plain(base, std::strlen(base) - 3);
    if (exists(plain.c_str())) ::unlink(plain.c_str());
    if (!exists(base)) {
        std::printf("ERROR: Expected test file to be available: %s\n", base);
        CT_CHECK(false, 4992);
    }
    // The reference: the system gzip's result (copy, decompress, move; no shell).
    copyFile(base, "junk_file.gz");
    const char *const gunzip[] = {"gzip", "-d", "junk_file.gz", nullptr};
    runProgram(gunzip);
    std::rename("junk_file", plain.c_str());
    std::vector<uint8_t> reference, compressed;
    CT_CHECK(readWhole(plain.c_str(), reference), 5000);
    ::unlink(plain.c_str());
    CT_CHECK(readWhole(base, compressed), 5008);
    std::string outName = plain + ".gztest";
    uint32_t s = kSelfTestSeed;
    for (int loop = 1; loop <= loops; ++loop) {
        std::printf("Loop : %4i\n", loop);
        uint32_t inCap = rngScaled(s, 1000) + 100;
        uint32_t ringSize = rngScaled(s, 1000) + GZIP_WINDOW;
        GzipInflater *g = nullptr;
        CT_CHECK(GzipInflater_Create(&g, inCap, ringSize) == 0, 5023);
        FILE *in = nullptr, *out = nullptr;
        if (compressed.size() < kFileInputLimit && rngUniform(s) < kFileModeChance) {
            in = std::fopen(base, "rb");
            CT_CHECK(in != nullptr, 5030);
        }
        std::vector<uint8_t> array;
        if (compressed.size() < kFileInputLimit && rngUniform(s) < kFileModeChance) {
            out = std::fopen(outName.c_str(), "wb");
            CT_CHECK(out != nullptr, 5040);
            GzipInflater_SetOutput(g, out, nullptr, 0);
        } else {
            array.resize(reference.size() + 1);
        }
        uint64_t outPos = 0, total = 0, pushed = 0;
        auto nextChunk = [&]() {
            uint64_t left = reference.size() - outPos;
            uint64_t chunk = rngScaled(s, 1000) + 1;
            if (chunk > left) chunk = left;
            GzipInflater_SetOutput(g, nullptr, array.data() + outPos, chunk);
        };
        if (!out) nextChunk();
        for (;;) {
            uint64_t produced = 0;
            int32_t end = 0, need = 0;
            if (GzipInflater_Run(g, in, &produced, &end, &need)) {
                char text[256];
                GzipInflater_ErrorText(g, text);
                std::printf("%s\n", text);
                CT_CHECK(false, 5065);
            }
            total += produced;
            if (!out) outPos += produced;
            if (end) break;
            if (need) {
                uint8_t *place;
                uint64_t room;
                GzipInflater_GetInputSpace(g, &place, &room);
                uint64_t n = rngScaled(s, 1000) + 64;
                if (n > room) n = room;
                if (n > compressed.size() - pushed) n = compressed.size() - pushed;
                if (n) std::memcpy(place, compressed.data() + pushed, n);
                GzipInflater_CommitInput(g, n);
                pushed += n;
                continue;
            }
            if (!out && g->outRoom == 0) {
                CT_CHECK(outPos < reference.size(), 5072);  // more output than the reference
                nextChunk();
            }
        }
        if (in) {
            CT_CHECK(std::feof(in) || std::fgetc(in) == EOF, 5094);
            std::fclose(in);
        } else {
            CT_CHECK(pushed == compressed.size(), 5098);
        }
        std::vector<uint8_t> result;
        if (out) {
            std::fclose(out);
            readWhole(outName.c_str(), result);
            ::unlink(outName.c_str());
        } else {
            result.assign(array.begin(), array.begin() + long(outPos));
        }
        CT_CHECK(total == result.size(), 5106);
        CT_CHECK(result.size() == reference.size(), 5109);
        CT_CHECK(result == reference, 5112);
        GzipInflater_Destroy(&g);
    }
    std::printf("GzipIO:OK\n");
}

void GzipIO_TestRandomFiles(void) {
    uint32_t s = kRandomFilesSeed;
    static const int lo[5] = {1, 11, 101, 1001, 10001};
    static const int hi[5] = {10, 100, 1000, 10000, 100000};
    const char *junk = "gziojunk.txt", *junkGz = "gziojunk.txt.gz";
    for (int i = 0; i < kRandomFilePasses; ++i) {
        std::printf("%12u\n", s);
        rngStep(s);
        int alphabet = alphabetFor(i, s);
        for (int binary = 0; binary <= 1; ++binary) {
            WriteRandomTestFile(junk, &s, alphabet, binary, lo[i % 5], hi[i % 5]);
            if (exists(junkGz)) ::unlink(junkGz);
            const char *const gzip[] = {"gzip", junk, nullptr};
            runProgram(gzip);
            if (!exists(junkGz))
                std::printf("Warning: gzip failed to compress the file: %s\n", junk);
            else
                GzipIO_Test(junkGz, kRandomFileLoops);
        }
        ::unlink(junkGz);
    }
}

void SymbolCounter_RandomFill(SymbolCounter *c, int k, uint64_t *sum, uint32_t *state) {
    CT_CHECK(SymbolCounter_Reset(c, 255) == 0, 3261);
    uint64_t total = 0;
    for (int i = 0; i < k && i < 256; ++i) {
        int32_t sym = int32_t(rngStep(*state) % 256);
        while (c->counts[sym]) sym = (sym + 1) % 256;
        c->list[++c->distinct] = sym;
        uint32_t count = rngStep(*state) % 32000;
        c->counts[sym] = count < 2 ? 1 : count;
        total += c->counts[sym];
    }
    if (sum) *sum = total;
}

void HuffTree01_PrintCodeTable(const HuffTree01 *t) {
    std::printf("Len Cnt\n");
    int sum = 0;
    for (int l = 1; l <= t->maxLength; ++l) {
        std::printf("%3i %3i\n", l, t->lengthCounts[l]);
        sum += t->lengthCounts[l];
    }
    std::printf("    %3i\n", sum);
    std::printf("%4s %3s %10s %2s %10s %4s\n", "Orig", "Chr", " Frequency", "Ln", "HuffCode", "Bits");
    for (int32_t s = 0; s <= t->maxSymbol; ++s) {
        char chr[16];
        if (s > 32 && s < 127)
            std::snprintf(chr, sizeof chr, "  %c", char(s));
        else
            std::snprintf(chr, sizeof chr, "%d", s);
        std::printf("%4i %3s %10u %2u %10u _", s, chr, unsigned(t->freq[s]), t->len[s], t->code[s]);
        for (uint32_t b = 0; b < t->len[s]; ++b) std::printf("%c", (t->code[s] >> b) & 1 ? '1' : '0');
        std::printf("\n");
        CT_CHECK((t->len[s] != 0) == (t->freq[s] != 0) || s <= 2, 1284);
    }
}

void HuffTree01_TestBasicDecode(const char *name, int pass, int print) {
    HuffTree01 *t = nullptr;
    SymbolCounter *c = nullptr;
    CT_CHECK(HuffTree01_Create(&t) == 0, 3062);
    CT_CHECK(SymbolCounter_Create(&c, 255) == 0, 3066);
    std::vector<uint8_t> bytes;
    CT_CHECK(readWhole(name, bytes), 3070);
    uint64_t costSum = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        SymbolCounter_Add(c, bytes[i]);
        if ((i + 1) % kCountInterval == 0) {
            CT_CHECK(HuffTree01_CalcOptimalCodes(t, c->counts, 255, 15, nullptr, 0) == 0, 3077);
            costSum += t->totalCost;
            CT_CHECK(SymbolCounter_Reset(c, 255) == 0, 3080);
        }
    }
    CT_CHECK(HuffTree01_CalcOptimalCodes(t, c->counts, 255, 15, nullptr, 0) == 0, 3088);
    if (print) std::printf("%10u %10u : %10u\n", unsigned(pass), unsigned((costSum + t->totalCost) / 8), unsigned(bytes.size()));
    std::vector<uint8_t> encoded(bytes.size() * 2 + 16);
    uint64_t n = HuffTree01_EncodeBytes(t, bytes.data(), bytes.size(), encoded.data(), nullptr);
    CT_CHECK(n <= encoded.size(), 3097);
    for (uint32_t root = 1; root <= 14; ++root) {
        t->rootBits = root;
        CT_CHECK(HuffTree01_SetupDecode(t, nullptr, 256, 256, nullptr, nullptr, 0) == 0, 3033);
        std::vector<uint8_t> decoded(bytes.size() + 1);
        int32_t count = int32_t(bytes.size());
        CT_CHECK(HuffTree01_DecodeBytes(t, encoded.data(), uint32_t(n), decoded.data(), &count) == 0, 2785);
        for (size_t i = 0; i + 257 < bytes.size(); ++i) {
            if (decoded[i] != bytes[i]) {
                std::printf("%10u\n", unsigned(i));
                CT_CHECK(false, 3046);
            }
        }
    }
    SymbolCounter_Destroy(&c);
    HuffTree01_Destroy(&t);
}

void HuffTree01_TestCalcOptimalCodes(void) {
    std::printf("Testing HuffTree01 (CalcOptimalCodes) ...\n");
    FILE *log = std::fopen("hufflog.txt", "w");
    CT_CHECK(log != nullptr, 3406);
    HuffTree01 *t = nullptr;
    SymbolCounter *c = nullptr;
    CT_CHECK(HuffTree01_Create(&t) == 0, 3410);
    CT_CHECK(SymbolCounter_CreateEmpty(&c) == 0, 3413);
    uint32_t s = kSelfTestSeed;
    for (int pass = 0; pass < 10; ++pass) {
        std::printf("%10u %10u\n", unsigned(pass), s);
        std::fprintf(log, "%10u %10u\n", unsigned(pass), s);
        std::fflush(log);
        int k = int(rngStep(s) % 256) + 1;
        uint64_t sum = 0;
        SymbolCounter_RandomFill(c, k, &sum, &s);
        CT_CHECK(HuffTree01_CalcOptimalCodes(t, c->counts, 255, 15, nullptr, 0) == 0, 3313);
        for (int sym = 0; sym < 256; ++sym) {
            bool ok = (t->len[sym] != 0) == (c->counts[sym] != 0) || (k == 1 && sym <= 2 && t->len[sym] == 1);
            if (!ok) {
                HuffTree01_PrintCodeTable(t);
                CT_CHECK(false, 3324);
            }
        }
        for (int a = 0; a < 256; ++a)
            for (int b = a + 1; b < 256; ++b) {
                if (!t->len[a] || !t->len[b]) continue;
                uint32_t l = t->len[a] < t->len[b] ? t->len[a] : t->len[b];
                uint32_t mask = (1u << l) - 1;
                CT_CHECK((t->code[a] & mask) != (t->code[b] & mask), 3300);
            }
        if (t->totalCost > 8 * sum) {
            HuffTree01_PrintCodeTable(t);
            CT_CHECK(false, 3331);
        }
        for (uint32_t root = 1; root <= 14; ++root) {
            t->rootBits = root;
            CT_CHECK(HuffTree01_SetupDecode(t, nullptr, 256, 256, nullptr, nullptr, 0) == 0, 3469);
            CT_CHECK(HuffTree01_CheckSymbolDecoding(t, c) == 0, 3383);
        }
    }
    std::fprintf(log, "Complete\n");
    std::fclose(log);
    ::unlink("hufflog.txt");
    SymbolCounter_Destroy(&c);
    HuffTree01_Destroy(&t);
    std::printf("HuffTree01 (CalcOptimalCodes):OK\n");
}

void BitBuffer01_Test(void) {
    std::printf("Testing BitBuffer01 ...\n");
    uint32_t s = kSelfTestSeed;
    uint8_t source[kBitTestBytes];
    for (auto &b : source) b = uint8_t(rngStep(s));
    constexpr int kBits = kBitTestBytes * 8;
    int recorded[kBits];
    uint8_t copy[kBitTestBytes];
    std::memcpy(copy, source, sizeof copy);
    BitBuffer01 b;
    BitBuffer01_Init(&b, copy, kBitTestBytes, kBitTestBytes);
    for (int i = 0; i < kBits; ++i) {
        if (BitBuffer01_Position(&b) + 1 != uint64_t(i) + 1) {
            std::printf("i1 : %8u : i2 : %8u\n", unsigned(BitBuffer01_Position(&b) + 1), unsigned(i + 1));
            CT_CHECK(false, 328);
        }
        int isShort = 0;
        uint32_t v = 0;
        BitBuffer01_ReadBits(&b, &isShort, &v, 1);
        CT_CHECK(!isShort, 331);
        recorded[i] = int(v);
    }
    uint8_t data[kBitTestBytes];
    for (int cap = 1; cap <= kBitTestBytes; ++cap) {
        for (int period = 1; period <= 8 * cap; ++period) {
            BitBuffer01_Init(&b, data, 0, uint64_t(cap));
            uint64_t fed = 0;
            for (int i = 0; i < kBits; ++i) {
                if (i % period == 0) {
                    BitBuffer01_Compact(&b);
                    fed += BitBuffer01_Append(&b, source + fed, kBitTestBytes - fed);
                }
                int isShort = 0;
                uint32_t v = 0;
                BitBuffer01_ReadBits(&b, &isShort, &v, 1);
                if (isShort) {
                    BitBuffer01_Compact(&b);
                    fed += BitBuffer01_Append(&b, source + fed, kBitTestBytes - fed);
                    isShort = 0;
                    BitBuffer01_ReadBits(&b, &isShort, &v, 1);
                    CT_CHECK(!isShort, 367);
                }
                CT_CHECK(int(v) == recorded[i], 371);
            }
            int isShort = 0;
            uint32_t v = 0;
            BitBuffer01_ReadBits(&b, &isShort, &v, 1);
            CT_CHECK(isShort, 376);
            CT_CHECK(fed == kBitTestBytes, 382);
        }
    }
    BitBuffer01_Init(&b, copy, kBitTestBytes, kBitTestBytes);
    for (int p = 0; p < kBits; ++p) {
        for (int again = 0; again < 2; ++again) {
            BitBuffer01_SetPosition(&b, uint64_t(p));
            if (BitBuffer01_Position(&b) != uint64_t(p)) {
                std::printf("i1 : %8u : i2 : %8u\n", unsigned(BitBuffer01_Position(&b)), unsigned(p));
                CT_CHECK(false, 394);
            }
            int isShort = 0;
            uint32_t v = 0;
            BitBuffer01_ReadBits(&b, &isShort, &v, 1);
            CT_CHECK(!isShort && int(v) == recorded[p], 412);
        }
        // a run of up to 17 bits from the middle of the data
        int k = 1 + p % 17;
        if (p + k <= kBits) {
            BitBuffer01_SetPosition(&b, uint64_t(p));
            int isShort = 0;
            uint32_t v = 0;
            BitBuffer01_ReadBits(&b, &isShort, &v, uint32_t(k));
            CT_CHECK(!isShort, 440);
            for (int j = 0; j < k; ++j) CT_CHECK(int((v >> j) & 1) == recorded[p + j], 458);
        }
    }
    std::printf("BitBuffer01:OK\n");
}

namespace {
// Moves up to n bytes from a byte-aligned bit buffer into the ring.
uint64_t storedCopy(CyclicBuffer01 *r, BitBuffer01 *in, uint64_t n) {
    uint64_t avail = in->bitCount / 8 + (in->length - in->readIndex);
    if (n > avail) n = avail;
    if (n > r->free) n = r->free;
    for (uint64_t i = 0; i < n; ++i) {
        int isShort = 0;
        uint32_t v = 0;
        BitBuffer01_ReadBits(in, &isShort, &v, 8);
        CyclicBuffer01_PutByte(r, uint8_t(v));
    }
    return n;
}

void checkDelivered(const uint8_t *out, const uint8_t *ref, uint64_t from, uint64_t to, int number) {
    CT_CHECK(std::memcmp(out + from, ref + from, size_t(to - from)) == 0, number);
}
}  // namespace

void CyclicBuffer01_TestStream(void) {
    uint32_t s = kSelfTestSeed;
    for (int pass = 0; pass < kStreamPasses; ++pass) {
        CyclicBuffer01 *r = nullptr;
        CT_CHECK(CyclicBuffer01_Create(&r, rngScaled(s, 100)) == 0, 716);
        uint8_t source[kStreamBytes], out[kStreamBytes], data[kStreamBytes];
        for (auto &b : source) b = uint8_t(rngStep(s));
        BitBuffer01 in;
        BitBuffer01_Init(&in, data, 0, kStreamBytes);
        uint64_t fed = 0, outPos = 0;
        for (int guard = 0; outPos < kStreamBytes && guard < 1000000; ++guard) {
            for (int j = 0; j < 3; ++j) {
                if (r->free == 0) break;
                if (storedCopy(r, &in, 1) == 0) break;
            }
            storedCopy(r, &in, rngScaled(s, 100));
            if (r->free == 0) {
                uint64_t n = 0;
                CyclicBuffer01_Flush(r, nullptr, out + outPos, kStreamBytes - outPos, &n);
                checkDelivered(out, source, outPos, outPos + n, 764);
                outPos += n;
            }
            if (in.bitCount == 0 && in.readIndex == in.length) {
                BitBuffer01_Compact(&in);
                uint64_t k = rngScaled(s, 100);
                if (k > kStreamBytes - fed) k = kStreamBytes - fed;
                fed += BitBuffer01_Append(&in, source + fed, k);
                uint64_t n = 0;
                CyclicBuffer01_Flush(r, nullptr, out + outPos, kStreamBytes - outPos, &n);
                checkDelivered(out, source, outPos, outPos + n, 778);
                outPos += n;
            }
        }
        uint64_t n = 0;
        CyclicBuffer01_Flush(r, nullptr, out + outPos, kStreamBytes - outPos, &n);
        outPos += n;
        CT_CHECK(outPos == kStreamBytes, 784);
        checkDelivered(out, source, 0, outPos, 784);
        CyclicBuffer01_Destroy(&r);
    }
}

void CyclicBuffer01_Test(void) {
    std::printf("Testing CyclicBuffer01 ...\n");
    CyclicBuffer01_TestStream();
    static const double probs[5] = {0, 0.25, 0.5, 0.75, 1};
    std::vector<uint32_t> sizes;
    for (uint32_t z = 4; z <= 10; ++z) sizes.push_back(z);
    for (uint32_t z = 20; z <= 100; z += 10) sizes.push_back(z);
    sizes.push_back(350), sizes.push_back(600), sizes.push_back(850);
    uint32_t s = kSelfTestSeed;
    for (double litProb : probs)
        for (double flushProb : probs)
            for (uint32_t size : sizes) {
                CT_CHECK(size >= 4, 861);
                uint64_t total = 100ull * size, written = 0, outPos = 0;
                std::vector<uint8_t> ref(total), out(total);
                CyclicBuffer01 *r = nullptr;
                CT_CHECK(CyclicBuffer01_Create(&r, size) == 0, 861);
                auto flush = [&](uint64_t room) {
                    if (room > total - outPos) room = total - outPos;
                    uint64_t n = 0;
                    CyclicBuffer01_Flush(r, nullptr, out.data() + outPos, room, &n);
                    checkDelivered(out.data(), ref.data(), outPos, outPos + n, 916);
                    outPos += n;
                };
                while (written < total) {
                    if (written == 0 || rngUniform(s) < litProb) {
                        uint8_t b = uint8_t(rngStep(s));
                        CyclicBuffer01_PutByte(r, b);
                        ref[written++] = b;
                    } else {
                        uint64_t maxDist = written < size - 1 ? written : size - 1;
                        uint32_t dist = uint32_t(rngUniform(s) * maxDist) + 1;
                        if (dist > maxDist) dist = uint32_t(maxDist);
                        uint32_t len = 3 + uint32_t(rngUniform(s) * (size - 4));
                        if (len > size - 1) len = size - 1;
                        if (len > total - written) len = uint32_t(total - written);
                        for (uint32_t i = 0; i < len; ++i, ++written) ref[written] = ref[written - dist];
                        CyclicBuffer01_Copy(r, len, dist);
                        if (r->pendingState != 0) flush(r->size - r->free);
                    }
                    if (r->free == 0 || rngUniform(s) < flushProb) flush(rngScaled(s, size));
                }
                for (int guard = 0; (r->free != r->size || r->pendingState) && guard < 1000; ++guard) flush(total);
                CT_CHECK(outPos == total, 916);
                CyclicBuffer01_Destroy(&r);
            }
    std::printf("CyclicBuffer01:OK\n");
}

void compressiontools_SelfTest(void) {
    std::printf("ENDIAN = LITTLE\n");
    BitBuffer01_Test();
    CyclicBuffer01_Test();
    std::printf("Testing HuffTree01 (BasicDecode) ...\n");
    uint32_t s = kSelfTestSeed;
    for (int i = 0; i < kBasicDecodePasses; ++i) {
        rngStep(s);
        int alphabet = alphabetFor(i, s);
        WriteRandomTestFile("testdecode.txt", &s, alphabet, 1, 257, 1256);
        HuffTree01_TestBasicDecode("testdecode.txt", i, i <= 10 || i % 50 == 0);
        ::unlink("testdecode.txt");
    }
    std::printf("HuffTree01 (BasicDecode):OK\n");
    HuffTree01_TestCalcOptimalCodes();
    GzipIO_TestRandomFiles();
}

void compressiontools_TestGzio(const char *gzipFileName, int maxMainLoops) {
    if (!gzipFileName && maxMainLoops <= 0)
        compressiontools_SelfTest();
    else if (!gzipFileName)
        GzipIO_Test("gziotestfile.txt.gz", maxMainLoops);
    else
        GzipIO_Test(gzipFileName, maxMainLoops > 0 ? maxMainLoops : kDefaultGzioLoops);
}
