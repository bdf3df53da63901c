// Tests of the gzip reader: buffers, decode tables, whole public models against
// the system gzip, every compression level, push mode one byte at a time,
// damaged files and a bounded mutation loop.
#include <dirent.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "io/compressiontools.h"
#include "io_test_util.h"

using namespace iotest;

namespace {

struct Decoded {
    bool ok = false;
    bool ended = false;
    std::vector<uint8_t> bytes;
    std::string error;
};

// Reads a .gz file through GzipIO in reads of `chunk` bytes.
Decoded decodeFile(const std::string &path, size_t chunk) {
    Decoded d;
    GzipIO *r = GzipIO_OpenRead(path.c_str());
    if (!r) return d;
    std::vector<uint8_t> buf(chunk);
    for (;;) {
        uint64_t got = 0;
        if (GzipIO_Read(r, buf.data(), chunk, &got) != 0) {
            char text[256];
            GzipIO_ErrorText(r, text);
            d.error = text;
            GzipIO_Close(r);
            return d;
        }
        d.bytes.insert(d.bytes.end(), buf.begin(), buf.begin() + long(got));
        if (GzipIO_Eof(r)) break;
        if (got < chunk) {  // a short read must come with the end flag
            d.error = "short read without end";
            GzipIO_Close(r);
            return d;
        }
    }
    d.ok = true;
    d.ended = true;
    GzipIO_Close(r);
    return d;
}

// Decodes bytes in push mode: `push` input bytes at a time, output into a buffer
// handed over `out` bytes at a time (0: count only). Bounded number of runs.
Decoded decodePush(const std::vector<uint8_t> &gz, uint64_t inCap, uint32_t ring, size_t push, size_t out) {
    Decoded d;
    GzipInflater *g = nullptr;
    if (GzipInflater_Create(&g, inCap, ring)) return d;
    std::vector<uint8_t> buf(out ? out : 1);
    size_t fed = 0;
    uint64_t total = 0;
    if (out) GzipInflater_SetOutput(g, nullptr, buf.data(), out);
    for (long runs = 0; runs < 50000000; ++runs) {
        uint64_t produced = 0;
        int32_t end = 0, need = 0;
        if (GzipInflater_Run(g, nullptr, &produced, &end, &need)) {
            char text[256];
            GzipInflater_ErrorText(g, text);
            d.error = text;
            break;
        }
        total += produced;
        if (out) {
            d.bytes.insert(d.bytes.end(), buf.begin(), buf.begin() + long(out - g->outRoom));
            GzipInflater_SetOutput(g, nullptr, buf.data(), out);
        }
        if (end) {
            d.ok = d.ended = true;
            break;
        }
        if (need) {
            if (fed == gz.size()) {
                d.error = "input exhausted";
                break;
            }
            uint8_t *place;
            uint64_t room;
            GzipInflater_GetInputSpace(g, &place, &room);
            size_t n = std::min<size_t>({push, size_t(room), gz.size() - fed});
            if (n) std::memcpy(place, gz.data() + fed, n);
            GzipInflater_CommitInput(g, n);
            fed += n;
        }
    }
    if (!out) d.bytes.resize(total);
    GzipInflater_Destroy(&g);
    return d;
}

std::vector<uint8_t> gunzipSystem(const std::string &path) {
    std::string out = scratch("ref.bin");
    std::vector<uint8_t> bytes;
    if (runProgram({"gzip", "-dc", path}, "", out) == 0) bytes = readFile(out);
    ::unlink(out.c_str());
    return bytes;
}

std::vector<uint8_t> gzipSystem(const std::vector<uint8_t> &plain, int level) {
    std::string in = scratch("plain.bin"), out = scratch("plain.bin.gz");
    writeFile(in, plain.data(), plain.size());
    std::vector<uint8_t> gz;
    if (runProgram({"gzip", "-c", "-" + std::to_string(level)}, in, out) == 0) gz = readFile(out);
    ::unlink(in.c_str());
    ::unlink(out.c_str());
    return gz;
}

// Text with long repeats, short repeats and noise, then a binary tail.
std::vector<uint8_t> mixedData(size_t n, uint32_t seed) {
    Rng rng(seed);
    std::vector<uint8_t> v;
    v.reserve(n);
    const char *words[] = {"ROWS", "COLUMNS", "RHS", "BOUNDS", " UP BND ", " X01 ", " R09 ", "1.5", "-2.25e+03", "\n"};
    while (v.size() < n * 3 / 4) {
        uint32_t r = rng.next();
        if (r % 7 == 0 && v.size() > 40000) {  // far back-reference material
            size_t from = v.size() - 32768 + r % 1000, len = 20 + r % 300;
            for (size_t i = 0; i < len; ++i) v.push_back(v[from + i]);
        } else {
            const char *w = words[r % 10];
            v.insert(v.end(), w, w + std::strlen(w));
            if (r % 5 == 0) v.push_back(uint8_t('0' + r % 10));
        }
    }
    while (v.size() < n) v.push_back(uint8_t(rng.next() >> 13));
    v.resize(n);
    return v;
}

std::vector<uint8_t> emptyMemberStored() {
    // header, one final stored block with LEN 0, CRC 0, ISIZE 0
    return {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3, 0x01, 0x00, 0x00, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0};
}

std::string writeScratchGz(const std::string &name, const std::vector<uint8_t> &bytes) {
    std::string p = scratch(name);
    writeFile(p, bytes.data(), bytes.size());
    return p;
}

}  // namespace

// ---------------------------------------------------------------- bit buffer and ring

TEST(BitBuffer01, CompactKeepsBitPositionRelativeToData) {
    uint8_t data[8] = {0xA5, 0x3C, 0xF0, 0x0F, 0x55, 0xAA, 0x01, 0x80};
    BitBuffer01 b;
    BitBuffer01_Init(&b, data, 8, 8);
    int s = 0;
    uint32_t v = 0;
    BitBuffer01_ReadBits(&b, &s, &v, 8);
    BitBuffer01_ReadBits(&b, &s, &v, 3);  // 3 bits of the second byte consumed
    uint32_t expect = 0;
    BitBuffer01 ref;
    uint8_t copy[8];
    std::memcpy(copy, data, 8);
    BitBuffer01_Init(&ref, copy, 8, 8);
    BitBuffer01_SetPosition(&ref, 11);
    BitBuffer01_ReadBits(&ref, &s, &expect, 13);
    BitBuffer01_Compact(&b);
    EXPECT_EQ(b.length, 7u);
    EXPECT_EQ(BitBuffer01_Position(&b), 3u);
    BitBuffer01_ReadBits(&b, &s, &v, 13);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(v, expect);
}

TEST(BitBuffer01, ShortReadLeavesValue) {
    uint8_t data[1] = {0xFF};
    BitBuffer01 b;
    BitBuffer01_Init(&b, data, 1, 1);
    int s = 0;
    uint32_t v = 77;
    BitBuffer01_ReadBits(&b, &s, &v, 9);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(v, 77u);
}

TEST(CyclicBuffer01, FlushCopyAndPending) {
    CyclicBuffer01 *r = nullptr;
    ASSERT_EQ(CyclicBuffer01_Create(&r, 16), 0);
    uint8_t out[64];
    uint64_t n = 0;
    // empty ring: nothing delivered, pending copy untouched
    r->pendingState = 1, r->pendingLength = 3, r->pendingDistance = 1;
    EXPECT_EQ(CyclicBuffer01_Flush(r, nullptr, out, 64, &n), 0);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(r->pendingState, 1);
    r->pendingState = 0;
    CyclicBuffer01_PutByte(r, 'x');
    CyclicBuffer01_Copy(r, 10, 1);  // ten more x
    EXPECT_EQ(r->free, 5u);
    // a flush smaller than the waiting bytes delivers exactly its capacity
    EXPECT_EQ(CyclicBuffer01_Flush(r, nullptr, out, 4, &n), 0);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(CyclicBuffer01_Flush(r, nullptr, out + 4, 64, &n), 0);
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), 11), std::string(11, 'x'));
    // wrap: 10 bytes put after 11 delivered wrap past the end and come out in order
    for (int i = 0; i < 10; ++i) CyclicBuffer01_PutByte(r, uint8_t('a' + i));
    // a copy that does not fit is pending until a flush frees enough room
    CyclicBuffer01_Copy(r, 8, 10);
    EXPECT_EQ(r->pendingState, 1);
    EXPECT_EQ(CyclicBuffer01_Flush(r, nullptr, out, 2, &n), 0);  // free 8: now it fits
    EXPECT_EQ(r->pendingState, 0);
    EXPECT_EQ(CyclicBuffer01_Flush(r, nullptr, out + 2, 64, &n), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), 18), "abcdefghijabcdefgh");
    CyclicBuffer01_Destroy(&r);
    EXPECT_EQ(r, nullptr);
}

// ---------------------------------------------------------------- decode tables

namespace {
struct TableCase {
    std::vector<uint32_t> lengths;
    uint32_t root;
    int result;
    uint32_t rootOut;
    int levels;  // table levels reached by the longest code (0: no table)
};
}  // namespace

TEST(HuffTree01, DecodeTableShapes) {
    const TableCase cases[] = {
        {{1, 2, 3, 3}, 1, 0, 1, 3}, {{1, 2, 3, 3}, 3, 0, 3, 1}, {{2, 2, 2, 2}, 1, 0, 2, 1},
        {{1}, 6, 0, 1, 1},          {{1, 1, 1}, 4, 1, 0, 0},    {{0, 0, 0}, 7, 0, 0, 0},
    };
    for (const auto &c : cases) {
        std::vector<HuffEntry> storage(HUFF_DECODE_ENTRIES + 1);
        std::vector<uint32_t> work(300);
        HuffEntry *start = nullptr;
        uint32_t root = c.root;
        int32_t used = 0;
        int r = HuffTree01_BuildDecodeTable(c.lengths.data(), int32_t(c.lengths.size()), int32_t(c.lengths.size()),
                                            nullptr, nullptr, 0, &start, &root, storage.data(),
                                            HUFF_DECODE_ENTRIES + 1, &used, work.data());
        EXPECT_EQ(r, c.result);
        if (r) continue;
        EXPECT_EQ(root, c.rootOut);
        if (c.levels == 0) {
            EXPECT_EQ(start, nullptr);
            continue;
        }
        if (c.lengths.size() == 1) {  // one code of length 1: second entry invalid
            EXPECT_EQ(start[0].op, HUFF_OP_PLAIN);
            EXPECT_EQ(start[1].op, HUFF_OP_INVALID);
        }
        // every symbol decodes from its canonical code in exactly its length
        uint32_t code = 0, prev = 0;
        std::vector<std::pair<uint32_t, uint32_t>> order;
        for (uint32_t l = 1; l <= 15; ++l)
            for (uint32_t s = 0; s < c.lengths.size(); ++s)
                if (c.lengths[s] == l) order.push_back({s, l});
        int maxLevels = 0;
        for (size_t k = 0; k < order.size(); ++k) {
            if (k) code = (code + 1) << (order[k].second - prev);
            prev = order[k].second;
            uint32_t rev = 0;
            for (uint32_t i = 0; i < prev; ++i) rev |= ((code >> i) & 1) << (prev - 1 - i);
            uint64_t acc = rev;
            const HuffEntry *p = start + (acc & ((1u << root) - 1));
            uint32_t consumed = 0;
            int levels = 1;
            while (p->op >= 1 && p->op <= 15) {
                acc >>= p->bits, consumed += p->bits;
                p = p + p->value + (acc & ((1u << p->op) - 1));
                ++levels;
            }
            consumed += p->bits;
            EXPECT_EQ(p->op, HUFF_OP_PLAIN);
            EXPECT_EQ(p->value, order[k].first);
            EXPECT_EQ(consumed, order[k].second);
            maxLevels = std::max(maxLevels, levels);
        }
        EXPECT_EQ(maxLevels, c.levels);
    }
}

TEST(HuffTree01, StorageLimitIsChecked) {
    // A single code of length 15 would need a root table of 32768 entries.
    std::vector<uint32_t> lengths(30, 0);
    lengths[3] = 15;
    std::vector<HuffEntry> storage(HUFF_DECODE_ENTRIES + 1);
    std::vector<uint32_t> work(300);
    HuffEntry *start = nullptr;
    uint32_t root = 6;
    int32_t used = 0;
    EXPECT_EQ(HuffTree01_BuildDecodeTable(lengths.data(), 30, 0, nullptr, nullptr, 0, &start, &root, storage.data(),
                                          HUFF_DECODE_ENTRIES + 1, &used, work.data()),
              1);
}

// ---------------------------------------------------------------- the reader on real files

TEST(GzipIO, PublicModelsMatchSystemGzip) {
    if (!haveGzip()) GTEST_SKIP() << "no gzip";
    // The shared model folder beside the checkout; a worktree one level deeper
    // finds it from its own test data folder.
    std::string base = QLVO_SHARED_DATA_DIR;
    if (!fileExists(base)) base = std::string(QLVO_TEST_DATA_DIR) + "/../../../../shared/data";
    int files = 0;
    for (const char *set : {"netlib", "miplib3", "infeas"}) {
        std::string dir = base + "/" + set;
        DIR *d = ::opendir(dir.c_str());
        if (!d) continue;
        while (dirent *e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name.size() < 4 || name.substr(name.size() - 3) != ".gz") continue;
            std::string path = dir + "/" + name;
            Decoded got = decodeFile(path, 65536);
            ASSERT_TRUE(got.ok) << path << ": " << got.error;
            std::vector<uint8_t> ref = gunzipSystem(path);
            ASSERT_EQ(got.bytes.size(), ref.size()) << path;
            ASSERT_TRUE(got.bytes == ref) << path;
            ++files;
        }
        ::closedir(d);
    }
    if (files == 0) GTEST_SKIP() << "shared data not present";
}

TEST(GzipIO, EveryCompressionLevel) {
    if (!haveGzip()) GTEST_SKIP() << "no gzip";
    std::vector<uint8_t> plain = mixedData(600000, 7);
    for (int level = 1; level <= 9; ++level) {
        std::vector<uint8_t> gz = gzipSystem(plain, level);
        ASSERT_FALSE(gz.empty());
        std::string p = writeScratchGz("level.gz", gz);
        Decoded got = decodeFile(p, 4096 + level * 1000);
        ::unlink(p.c_str());
        ASSERT_TRUE(got.ok) << "level " << level << ": " << got.error;
        EXPECT_TRUE(got.bytes == plain) << "level " << level;
        // push mode with a small ring and a small input buffer
        Decoded pushed = decodePush(gz, 1200, GZIP_WINDOW + 7 * uint32_t(level - 1), 977, 3001);  // rings just above the window
        ASSERT_TRUE(pushed.ok) << "level " << level << ": " << pushed.error;
        EXPECT_TRUE(pushed.bytes == plain) << "level " << level;
    }
}

TEST(GzipIO, OneByteAtATimeAndReadSizes) {
    std::vector<uint8_t> gz = readFile(std::string(QLVO_TEST_DATA_DIR) + "/afiro.mps.gz");
    ASSERT_FALSE(gz.empty());
    Decoded whole = decodeFile(std::string(QLVO_TEST_DATA_DIR) + "/afiro.mps.gz", 1 << 20);
    ASSERT_TRUE(whole.ok) << whole.error;
    EXPECT_EQ(whole.bytes.size(), 3327u);
    Decoded bytewise = decodePush(gz, 64, GZIP_WINDOW, 1, 1);
    ASSERT_TRUE(bytewise.ok) << bytewise.error;
    EXPECT_TRUE(bytewise.bytes == whole.bytes);
    Decoded counted = decodePush(gz, 64, GZIP_WINDOW, 7, 0);
    ASSERT_TRUE(counted.ok) << counted.error;
    EXPECT_EQ(counted.bytes.size(), whole.bytes.size());
    // a read that ends exactly at the last byte sets the end flag in the same call
    GzipIO *r = GzipIO_OpenRead((std::string(QLVO_TEST_DATA_DIR) + "/afiro.mps.gz").c_str());
    ASSERT_NE(r, nullptr);
    std::vector<uint8_t> buf(3327);
    uint64_t got = 99;
    EXPECT_EQ(GzipIO_Read(r, buf.data(), 0, &got), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(GzipIO_Read(r, buf.data(), 3327, &got), 0);
    EXPECT_EQ(got, 3327u);
    EXPECT_EQ(GzipIO_Eof(r), 1);
    EXPECT_EQ(GzipIO_Read(r, buf.data(), 10, &got), 0);
    EXPECT_EQ(got, 0u);
    GzipIO_Close(r);
}

TEST(GzipIO, SmallMembers) {
    Decoded d = decodePush(emptyMemberStored(), 64, GZIP_WINDOW, 100, 16);
    EXPECT_TRUE(d.ok) << d.error;
    EXPECT_TRUE(d.bytes.empty());
    if (haveGzip()) {
        for (size_t n : {size_t(0), size_t(1), size_t(9), size_t(70000)}) {
            std::vector<uint8_t> plain = mixedData(n, uint32_t(n + 1));
            std::vector<uint8_t> gz = gzipSystem(plain, 6);
            Decoded got = decodePush(gz, 100, GZIP_WINDOW, 33, 1000);
            ASSERT_TRUE(got.ok) << n << ": " << got.error;
            EXPECT_TRUE(got.bytes == plain) << n;
        }
    }
}

namespace {
struct DamageCase {
    const char *name;
    std::vector<uint8_t> bytes;
    const char *error;  // expected error text; null: any error
};
}  // namespace

TEST(GzipIO, DamagedFilesGiveTheirErrors) {
    std::vector<uint8_t> good = readFile(std::string(QLVO_TEST_DATA_DIR) + "/afiro.mps.gz");
    ASSERT_GT(good.size(), 100u);
    std::vector<uint8_t> truncated(good.begin(), good.begin() + long(good.size() / 2));
    std::vector<uint8_t> badCrc = good;
    badCrc[badCrc.size() - 8] ^= 0x01;
    std::vector<uint8_t> badSize = good;
    badSize[badSize.size() - 4] ^= 0x01;
    std::vector<uint8_t> flipped = good;
    flipped[good.size() / 2] ^= 0x10;
    std::vector<uint8_t> notGz = good;
    notGz[0] = 'M';
    std::vector<uint8_t> badMethod = good;
    badMethod[2] = 7;
    std::vector<uint8_t> twoSubfields = {0x1f, 0x8b, 8, 4, 0, 0, 0, 0, 0, 3, 10, 0, 'A', 'B', 2, 0, 1, 2, 'C', 'D', 0, 0};
    const std::vector<uint8_t> empty = emptyMemberStored();
    twoSubfields.insert(twoSubfields.end(), empty.begin() + 10, empty.end());
    std::vector<uint8_t> badStored = emptyMemberStored();
    badStored[13] = 0xfe;
    std::vector<uint8_t> btype3 = emptyMemberStored();
    btype3[10] = 0x07;
    const DamageCase cases[] = {
        {"truncated", truncated, "4583:Unexpected end-of-file in input file"},
        {"wrong CRC", badCrc, "4816:Corrupt file or file trailer"},
        {"wrong size", badSize, "4816:Corrupt file or file trailer"},
        {"flipped bit", flipped, nullptr},
        {"not gzip", notGz, "3815:File is not gzipped (ID1 !=  31)."},
        {"method", badMethod, "3815:File is not gzipped (Compression Method != 8)."},
        {"two subfields", twoSubfields, "3721:Corrupt data encountered in header."},
        {"stored length", badStored, "4657:Corrupt non-compressed block length spec"},
        {"block type 3", btype3, "4641:Corrupt block header"},
    };
    for (const auto &c : cases) {
        std::string p = writeScratchGz("damaged.gz", c.bytes);
        Decoded got = decodeFile(p, 1 << 16);
        ::unlink(p.c_str());
        EXPECT_FALSE(got.ok) << c.name;
        if (c.error)
            EXPECT_EQ(got.error, c.error) << c.name;
        else
            EXPECT_FALSE(got.error.empty()) << c.name;
    }
}

TEST(GzipIO, ReferenceBeforeTheStartIsRejected) {
    // Fixed block: literal 'a', then length 3 at distance 2 (only one byte exists).
    // Bits: BFINAL 1, BTYPE 01; literal 'a' (0x61): code 0x30+0x61 in 8 bits;
    // length 3: symbol 257, 7-bit code 0000001; distance 2: 5-bit code 00001.
    std::vector<bool> bits;
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) bits.push_back((v >> i) & 1);
    };
    auto putCode = [&](uint32_t code, int n) {  // Huffman codes go most significant bit first
        for (int i = n - 1; i >= 0; --i) bits.push_back((code >> i) & 1);
    };
    put(1, 1);
    put(1, 2);
    putCode(0x30 + 'a', 8);
    putCode(1, 7);
    putCode(1, 5);
    putCode(0, 7);  // end of block
    std::vector<uint8_t> gz = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3};
    uint8_t cur = 0;
    for (size_t i = 0; i < bits.size(); ++i) {
        cur |= uint8_t(bits[i] << (i % 8));
        if (i % 8 == 7) gz.push_back(cur), cur = 0;
    }
    if (bits.size() % 8) gz.push_back(cur);
    for (int i = 0; i < 8; ++i) gz.push_back(0);
    Decoded d = decodePush(gz, 64, GZIP_WINDOW, 1000, 100);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.error, "4579:Abnormal exit from block decoding:Distance reaches before the start of the data");
}

TEST(GzipIO, MutationFuzzFindsNoCrash) {
    std::vector<uint8_t> good = readFile(std::string(QLVO_TEST_DATA_DIR) + "/afiro.mps.gz");
    ASSERT_FALSE(good.empty());
    Rng rng(20261217);
    int failures = 0;
    const int kRounds = 10000;  // bounded: a second or two, also under the sanitizers
    for (int round = 0; round < kRounds; ++round) {
        std::vector<uint8_t> m = good;
        int edits = 1 + int(rng.next() % 4);
        for (int k = 0; k < edits; ++k) {
            uint32_t r = rng.next();
            size_t at = 10 + r % (m.size() - 10);  // keep the header mostly intact
            switch (r >> 28) {
                case 0: m.resize(at); break;
                case 1: m[at] = uint8_t(rng.next()); break;
                case 2: m.insert(m.begin() + long(at), uint8_t(rng.next())); break;
                default: m[at] ^= uint8_t(1u << (rng.next() % 8)); break;
            }
            if (m.size() <= 10) m = good;
        }
        Decoded d = decodePush(m, 64 + rng.next() % 2000, GZIP_WINDOW + rng.next() % 1000, 1 + rng.next() % 300,
                               rng.next() % 2 ? 1 + rng.next() % 5000 : 0);
        if (!d.ok) ++failures;
    }
    EXPECT_GT(failures, kRounds / 2);  // damage is noticed (the trailer check catches the rest)
}

// ---------------------------------------------------------------- optimal codes

TEST(HuffTree01, LoneSymbolsGetAPartner) {
    struct Case {
        std::vector<uint64_t> freq;
        std::vector<int> coded;
    } cases[] = {
        {{0, 0, 0, 0, 0, 9}, {0, 5}},
        {{9, 0, 0, 0}, {0, 1}},
        {{0, 9, 0, 0}, {1, 2}},
        {{0, 0, 0, 0}, {0, 1}},
    };
    for (const auto &c : cases) {
        HuffTree01 *t = nullptr;
        ASSERT_EQ(HuffTree01_Create(&t), 0);
        ASSERT_EQ(HuffTree01_CalcOptimalCodes(t, c.freq.data(), int32_t(c.freq.size()) - 1, 15, nullptr, 0), 0);
        std::vector<int> coded;
        for (int s = 0; s <= int32_t(c.freq.size()); ++s)
            if (t->len[s]) {
                coded.push_back(s);
                EXPECT_EQ(t->len[s], 1u);
            }
        EXPECT_EQ(coded, c.coded);
        HuffTree01_Destroy(&t);
    }
}

TEST(HuffTree01, LimitedCodesRoundTrip) {
    Rng rng(99);
    HuffTree01 *t = nullptr;
    SymbolCounter *counter = nullptr;
    ASSERT_EQ(HuffTree01_Create(&t), 0);
    ASSERT_EQ(SymbolCounter_Create(&counter, 255), 0);
    std::vector<uint8_t> data(20000);
    for (auto &b : data) {  // skewed: long codes that the limit must cut
        uint32_t r = rng.next();
        b = uint8_t(__builtin_ctz(r | 0x80000000u) * 7 + (r >> 29));
        SymbolCounter_Add(counter, b);
    }
    for (int maxLen : {15, 9, 8}) {
        ASSERT_EQ(HuffTree01_CalcOptimalCodes(t, counter->counts, 255, maxLen, nullptr, 0), 0);
        uint64_t kraft = 0, cost = 0;
        for (int s = 0; s < 256; ++s) {
            EXPECT_LE(t->len[s], uint32_t(maxLen));
            EXPECT_EQ(t->len[s] != 0, counter->counts[s] != 0) << s;
            if (t->len[s]) kraft += uint64_t(1) << (15 - t->len[s]);
            cost += counter->counts[s] * t->len[s];
        }
        EXPECT_LE(kraft, uint64_t(1) << 15);
        EXPECT_EQ(t->totalCost, cost);
        for (uint32_t root = 1; root <= 14; ++root) {
            t->rootBits = root;
            ASSERT_EQ(HuffTree01_SetupDecode(t, nullptr, 256, 256, nullptr, nullptr, 0), 0);
            EXPECT_EQ(HuffTree01_CheckSymbolDecoding(t, counter), 0) << root;
            std::vector<uint8_t> enc(data.size() * 2), dec(data.size());
            uint64_t n = HuffTree01_EncodeBytes(t, data.data(), data.size(), enc.data(), nullptr);
            int32_t count = int32_t(data.size());
            ASSERT_EQ(HuffTree01_DecodeBytes(t, enc.data(), uint32_t(n), dec.data(), &count), 0);
            EXPECT_TRUE(std::equal(dec.begin(), dec.end() - 257, data.begin())) << root;
        }
    }
    SymbolCounter_Destroy(&counter);
    HuffTree01_Destroy(&t);
}

// ---------------------------------------------------------------- built-in self-tests

namespace {
// Runs a body inside a fresh scratch folder (the self-tests write into the current folder).
template <typename F>
void inScratchFolder(F body) {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    std::string dir = std::string(cwd) + "/" + scratch("selftest");
    ASSERT_EQ(::mkdir(dir.c_str(), 0777), 0);
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    body();
    ASSERT_EQ(::chdir(cwd), 0);
    DIR *d = ::opendir(dir.c_str());
    while (dirent *e = d ? ::readdir(d) : nullptr)
        if (e->d_name[0] != '.') ::unlink((dir + "/" + e->d_name).c_str());
    if (d) ::closedir(d);
    ::rmdir(dir.c_str());
}
}  // namespace

TEST(GzioSelfTest, AllPassesAndTheNamedFile) {
    if (!haveGzip()) GTEST_SKIP() << "no gzip";
    std::string afiro = std::string(QLVO_TEST_DATA_DIR) + "/afiro.mps.gz";
    inScratchFolder([&] {
        compressiontools_TestGzio(nullptr, 0);
        std::vector<uint8_t> gz = readFile(afiro);
        writeFile("afiro.mps.gz", gz.data(), gz.size());
        compressiontools_TestGzio("afiro.mps.gz", 30);
        EXPECT_TRUE(fileExists("afiro.mps.gz"));
        EXPECT_FALSE(fileExists("afiro.mps"));  // the reference was removed again
        EXPECT_FALSE(fileExists("junk_file.gz"));
    });
}

TEST(GzioSelfTest, BadFileNameFails) {
    EXPECT_DEATH(GzipIO_Test("model.mps", 1), "Bad file name");
}
