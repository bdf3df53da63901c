// compressiontools: the library's gzip reader and its inflater.
//
// GzipIO is what callers use: GzipIO_OpenRead a .gz file, GzipIO_Read decoded
// bytes as often as needed, GzipIO_Close. Under it lies GzipInflater, a
// resumable decoder of one gzip member (RFC 1952 around an RFC 1951 deflate
// stream) that reads a file itself or takes bytes pushed by its caller, and
// delivers into a file, a memory buffer or only a count. Decoded bytes pass
// through a CyclicBuffer01 ring, which is also the back-reference window; the
// input is a BitBuffer01; the Huffman decode tables are HuffTree01 tables.
// HuffTree01 also computes length-limited optimal codes (used by the self-tests
// with a small byte coder), and SymbolCounter counts byte symbols for them.
//
// Callers: the problem's work-file channels in compressed mode, the problem
// text input (which closes the reader), and the self-tests of this module.
// Every length, distance and table size taken from a stream is checked: a bad
// stream gives an error, never an access outside the buffers. The trailer's
// CRC-32 and length are both compared with the data delivered.
// Owns: the reader's file handle, the inflater's input array, ring and trees.
#pragma once
#include <cstdint>
#include <cstdio>

// ---------------------------------------------------------------- bit buffer
struct BitBuffer01 {
    uint8_t *data;       // byte array (owned by whoever embeds the buffer)
    uint64_t readIndex;  // next byte to load into the accumulator
    uint64_t length;     // valid bytes in data
    uint64_t capacity;   // size of data
    uint64_t acc;        // loaded bits not yet consumed, next bit in bit 0
    uint32_t bitCount;   // valid bits in acc (at most 64)
};

void BitBuffer01_Init(BitBuffer01 *b, uint8_t *data, uint64_t length, uint64_t capacity);
void BitBuffer01_Refill(BitBuffer01 *b);
// Bits consumed since the start of data.
uint64_t BitBuffer01_Position(const BitBuffer01 *b);
void BitBuffer01_SetPosition(BitBuffer01 *b, uint64_t p);
void BitBuffer01_Compact(BitBuffer01 *b);
// Copies up to n bytes behind the valid ones; returns the number copied.
uint64_t BitBuffer01_Append(BitBuffer01 *b, const uint8_t *bytes, uint64_t n);
void BitBuffer01_Align(BitBuffer01 *b);
// Reads k (1..32) bits into *value, or sets *isShort and leaves *value.
int BitBuffer01_ReadBits(BitBuffer01 *b, int *isShort, uint32_t *value, uint32_t k);

// ---------------------------------------------------------------- ring
struct CyclicBuffer01 {
    uint32_t size;    // bytes in the ring
    uint32_t free;    // bytes that may be written; size - free wait for delivery
    uint8_t *start;   // owned array
    uint8_t *write;   // next byte goes here
    uint8_t *end;     // start + size
    uint8_t *read;    // first waiting byte
    int32_t pendingState;  // 0 none; 1 a copy is recorded; -1 a flush found too little room
    uint32_t pendingLength;
    uint32_t pendingDistance;
};

int CyclicBuffer01_Create(CyclicBuffer01 **handle, uint32_t size);
void CyclicBuffer01_Destroy(CyclicBuffer01 **handle);
void CyclicBuffer01_PutByte(CyclicBuffer01 *r, uint8_t byte);
// Copies length bytes from distance back (1 <= distance <= size), or records the
// copy as pending when free < length.
void CyclicBuffer01_Copy(CyclicBuffer01 *r, uint32_t length, uint32_t distance);
// Delivers waiting bytes to the buffer (up to capacity), else the file, else
// only counts them; then completes a pending copy that fits. 0, or 1 on a short
// file write (delivered 0).
int CyclicBuffer01_Flush(CyclicBuffer01 *r, FILE *file, uint8_t *buffer, uint64_t capacity, uint64_t *delivered);

// ---------------------------------------------------------------- Huffman tables
struct HuffEntry {
    uint8_t op;      // 0 plain symbol; 1..15 link width; 80+e base with e extra bits; 96 end of block; 192 invalid
    uint8_t bits;    // input bits the entry consumes
    uint16_t pad;
    uint32_t value;  // symbol, base value, or for a link the distance in entries to the next table
};

constexpr uint8_t HUFF_OP_PLAIN = 0;
constexpr uint8_t HUFF_OP_BASE = 80;
constexpr uint8_t HUFF_OP_EOB = 96;
constexpr uint8_t HUFF_OP_INVALID = 192;
constexpr int HUFF_MAX_LENGTH = 15;           // longest code length
constexpr int HUFF_DECODE_ENTRIES = 20000;    // decode storage reserved per tree

struct HuffTree01 {
    int32_t maxSymbol;
    int32_t maxLength;
    uint64_t totalCost;
    int32_t entriesUsed;
    uint32_t rootBits;
    int32_t heapLength;
    int32_t heapEnd;
    int32_t largestCoded;
    int32_t lengthCounts[16];
    const int32_t *extraBits;
    int32_t firstExtra;
    // frequency / code / length group
    uint64_t *freq;
    uint32_t *code;
    uint32_t *len;
    int32_t symCapacity;
    // decode storage
    HuffEntry *table;
    int32_t tableCapacity;
    HuffEntry *tableStart;  // root table, null when the code is empty
    // construction group
    int32_t *depth;
    int32_t *heap;
    int32_t heapCapacity;
    // work list
    uint32_t *work;
    int32_t workCapacity;
};

// Array groups named to HuffTree01_Reserve.
enum HuffTree01_Array { HUFF_ARRAY_FREQ = 1, HUFF_ARRAY_TABLE = 2, HUFF_ARRAY_HEAP = 3, HUFF_ARRAY_WORK = 4 };

int HuffTree01_Create(HuffTree01 **handle);
void HuffTree01_Destroy(HuffTree01 **handle);
int HuffTree01_Reserve(HuffTree01 *t, int32_t count, int array, int *recognised);
int HuffTree01_CalcOptimalCodes(HuffTree01 *t, const uint64_t *freq, int32_t maxSymbol, int32_t maxLength,
                                const int32_t *extraBits, int32_t firstExtra);
void HuffTree01_BuildTree(HuffTree01 *t);
int32_t HuffTree01_LimitLengths(HuffTree01 *t);
// Builds decode tables for `count` code lengths. Symbols below `plainCount` are
// plain (256 and up: end of block); symbol s >= plainCount is base[s-plainCount]
// with extra[s-plainCount] extra bits (an extra of 255 or a symbol past
// `baseCount` bases decodes as invalid). 0, or 1 when the lengths over-subscribe
// the code space, a length exceeds 15 or the tables would not fit the storage.
int HuffTree01_BuildDecodeTable(const uint32_t *lengths, int32_t count, int32_t plainCount, const uint32_t *base,
                                const uint8_t *extra, int32_t baseCount, HuffEntry **tableStart, uint32_t *rootBits,
                                HuffEntry *storage, int32_t capacity, int32_t *entriesUsed, uint32_t *work);
// Reserves storage and builds the tree's decode table (its own lengths, all
// plain, when lengths is null).
int HuffTree01_SetupDecode(HuffTree01 *t, const uint32_t *lengths, int32_t count, int32_t plainCount,
                           const uint32_t *base, const uint8_t *extra, int32_t baseCount);
uint64_t HuffTree01_EncodeBytes(const HuffTree01 *t, const uint8_t *bytes, uint64_t count, uint8_t *out,
                                uint64_t *countOut);
// Decodes all but the last 257 of `symbolCount` symbols (at least one). 0, or 1
// when a non-plain entry is met (the self-tests turn that into a failure).
int HuffTree01_DecodeBytes(const HuffTree01 *t, const uint8_t *encoded, uint32_t length, uint8_t *out,
                           int32_t *symbolCount);

struct SymbolCounter {
    int32_t maxSymbol;
    uint32_t distinct;
    uint64_t *counts;
    int32_t countCapacity;
    int32_t *list;  // symbols in first-counted order, from position 1
    int32_t listCapacity;
};
int SymbolCounter_CreateEmpty(SymbolCounter **handle);
int SymbolCounter_Create(SymbolCounter **handle, int32_t maxSymbol);
int SymbolCounter_Reset(SymbolCounter *c, int32_t maxSymbol);
void SymbolCounter_Destroy(SymbolCounter **handle);
void SymbolCounter_Add(SymbolCounter *c, int32_t symbol);
// 0, or 1 when a counted symbol does not decode back to itself at some offset.
int HuffTree01_CheckSymbolDecoding(const HuffTree01 *t, const SymbolCounter *c);

// ---------------------------------------------------------------- gzip member
struct GzipHeader {
    uint8_t id1, id2, cm, flg;
    uint32_t ftext, fhcrc, fextra, fname, fcomment;
    uint16_t crc16;
    uint16_t xlen;
    uint8_t si1, si2;
    uint16_t subLen;
    uint8_t *subData;
    char *name;
    char *comment;
    uint32_t mtime;
    uint8_t xfl, os;
    int64_t mtimeValue;
    char *mtimeText;
};
void GzipHeader_Reset(GzipHeader *h);

struct GzipInflater {
    const char *errorMessage;
    const char *errorModule;
    uint32_t errorSite;
    uint32_t errorDetail;
    GzipHeader header;
    BitBuffer01 input;  // "EncodeBuff"
    CyclicBuffer01 *ring;
    FILE *outFile;
    uint8_t *outStart;
    uint8_t *outCursor;
    uint64_t outCapacity;
    uint64_t outRoom;
    HuffTree01 *bitLengthTree;
    HuffTree01 *fixedLitTree;
    HuffTree01 *fixedDistTree;
    HuffTree01 *dynLitTree;
    HuffTree01 *dynDistTree;
    uint32_t trailerCrc;
    uint32_t trailerSize;
    uint64_t totalDelivered;
    int32_t headerDone;
    int32_t finalBlock;
    int32_t inBlock;
    int32_t state;  // 0 blocks, -1 emptying the ring after the final block, 1 trailer
    uint32_t storedLeft;
    HuffTree01 *curLit;
    HuffTree01 *curDist;
    uint32_t crc;            // CRC-32 of the bytes delivered (pre- and post-conditioned)
    uint64_t produced;       // bytes decoded into the ring since the header
    int32_t shortCount;      // times the current step found too few bits in this run
    int32_t phase;           // between blocks: 0 block header, 1 LEN, 2 NLEN, 3 table header, 4 code lengths; trailer: 0 CRC, 1 ISIZE
    uint32_t storedLen;      // LEN of the stored block being opened
    uint32_t hlit, hdist;    // counts of the dynamic block being opened
};

constexpr uint64_t GZIPIO_INPUT_CAPACITY = 1000000;  // reader's input buffer ("EncodeBuff")
constexpr uint32_t GZIPIO_RING_SIZE = 4000000;       // reader's ring
constexpr uint32_t GZIP_WINDOW = 32768;              // deflate back-reference window; smallest ring

int GzipInflater_Create(GzipInflater **handle, uint64_t inputCapacity, uint32_t ringSize);
void GzipInflater_Destroy(GzipInflater **handle);
void GzipInflater_SetOutput(GzipInflater *g, FILE *file, uint8_t *buffer, uint64_t capacity);
void GzipInflater_GetInputSpace(GzipInflater *g, uint8_t **place, uint64_t *room);
void GzipInflater_CommitInput(GzipInflater *g, uint64_t n);
int GzipInflater_Run(GzipInflater *g, FILE *input, uint64_t *produced, int32_t *endFlag, int32_t *needInput);
// Writes "%i:%s" (site, message) and ":%s" with the detail text into text (at
// least 256 bytes, may be null). 0 when there is no error, else 1.
int GzipInflater_ErrorText(const GzipInflater *g, char *text);

struct GzipIO {
    FILE *file;
    GzipInflater *inflater;
    int32_t endFlag;
};

GzipIO *GzipIO_OpenRead(const char *path);
int GzipIO_Read(GzipIO *r, void *buffer, uint64_t n, uint64_t *count);
int GzipIO_Eof(const GzipIO *r);
int GzipIO_ErrorText(const GzipIO *r, char *text);
void GzipIO_Close(GzipIO *r);

// ---------------------------------------------------------------- self-tests
// Console "test_gzio": a failed check ends the program with a failure report
// (module "compressiontools" and the check's number); returning means passed.
// They write scratch files in the current folder and run the system gzip
// directly (no command interpreter); copies, moves and removals are made here.
void compressiontools_SelfTest(void);
void GzipIO_TestRandomFiles(void);
void GzipIO_Test(const char *gzipFileName, int loops);
// Runs test_gzio with its two options (either may be null / 0).
void compressiontools_TestGzio(const char *gzipFileName, int maxMainLoops);
void WriteRandomTestFile(const char *name, uint32_t *state, int alphabetSize, int binary, int smallest, int bound);
void HuffTree01_TestBasicDecode(const char *name, int pass, int print);
void HuffTree01_TestCalcOptimalCodes(void);
void HuffTree01_PrintCodeTable(const HuffTree01 *t);
void SymbolCounter_RandomFill(SymbolCounter *c, int k, uint64_t *sum, uint32_t *state);
void BitBuffer01_Test(void);
void CyclicBuffer01_Test(void);
void CyclicBuffer01_TestStream(void);
