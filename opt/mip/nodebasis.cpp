// nodebasis: packed bases (see nodebasis.h).
#include "mip/nodebasis.h"

#include <cstring>

namespace {
constexpr int kHeaderBits = 8;       // the width byte that opens the stream
constexpr int kWordBits = 32;
constexpr int kRoomExtra = 39;       // rounds the stream up to whole words, header included
constexpr int kHolderSpare = 3;      // two count words and one spare word of a node item
constexpr uint32_t kWidthMask = 0xF; // readers take the width from the low four bits
constexpr int32_t kBasic = 0x2, kAtUpper = 0x4, kWideBit = 0x8, kAtValue = 0x100;
constexpr uint32_t kCodeLower = 0, kCodeBasic = 1, kCodeUpper = 2, kCodeValue = 3, kCodeWide = 4;

uint32_t code_of(int32_t st, int wide) {
    uint32_t c = (st & kBasic) ? kCodeBasic : (st & kAtUpper) ? kCodeUpper : (st & kAtValue) ? kCodeValue : kCodeLower;
    if (wide && (st & kWideBit)) c |= kCodeWide;
    return c;
}

int32_t bits_of(uint32_t c) {
    static const int32_t kBits[] = {0, kBasic, kAtUpper, kAtValue};
    return kBits[c & 3] | ((c & kCodeWide) ? kWideBit : 0);
}
}  // namespace

int glob_PackedBasisWords(int R, int C, int wide) {
    const int k = wide ? kPackedWide : kPackedNarrow;
    return (k * (R + C) + kRoomExtra) / kWordBits + kHolderSpare;
}

void glob_PackBasis(int R, int C, uint32_t *out, const int32_t *rowStatus, const int32_t *colStatus, int wide) {
    const int k = wide ? kPackedWide : kPackedNarrow;
    const int words = glob_PackedBasisWords(R, C, wide) - kHolderSpare;
    std::memset(out, 0, sizeof(uint32_t) * static_cast<size_t>(words));
    out[0] = static_cast<uint32_t>(k);
    int64_t bit = kHeaderBits;
    auto put = [&](int32_t st) {
        out[bit / kWordBits] |= code_of(st, wide) << (bit % kWordBits);
        bit += k;
    };
    for (int i = 1; i <= R; ++i) put(rowStatus[i]);
    for (int j = 1; j <= C; ++j) put(colStatus[j]);
}

void glob_UnpackBasis(int R, int C, const uint32_t *packed, int32_t *rowStatus, int32_t *colStatus) {
    const int k = static_cast<int>(packed[0] & kWidthMask);
    const uint32_t mask = (1u << k) - 1;
    int64_t bit = kHeaderBits;
    auto get = [&](int32_t &st) {
        const uint32_t c = (packed[bit / kWordBits] >> (bit % kWordBits)) & mask;
        st = (st & ~kPackedStatusMask) | bits_of(c);
        bit += k;
    };
    for (int i = 1; i <= R; ++i) get(rowStatus[i]);
    for (int j = 1; j <= C; ++j) get(colStatus[j]);
}
