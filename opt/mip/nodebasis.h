// nodebasis: the packed basis that tree nodes, node-problem snapshots and the
// heuristics keep: a stream of 32-bit words, the code width (2 or 4 bits) in
// the low byte of word 0, then one code per row (1..R) and per column
// (1..C). Narrow codes: 1 basic, 2 at upper bound, 3 non-basic at a value of
// its own, 0 at lower bound; the wide form adds 4 for status bit 0x8 and is
// written while the search has a quadratic objective.
// Callers: node bookkeeping of the search, node management, heuristics.
// Owns nothing.
#pragma once
#include <cstdint>

constexpr int32_t kPackedNarrow = 2;  // code width without quadratic objective
constexpr int32_t kPackedWide = 4;    // code width with quadratic objective
constexpr int32_t kPackedStatusMask = 0x10E;  // status bits a packed basis carries

// Words of the stream (width word included) plus 3: the room a holder reserves.
int glob_PackedBasisWords(int R, int C, int wide);
// Packs the statuses (arrays indexed from 1) into out.
void glob_PackBasis(int R, int C, uint32_t *out, const int32_t *rowStatus, const int32_t *colStatus, int wide);
// Unpacks into the statuses: only the bits under kPackedStatusMask change.
void glob_UnpackBasis(int R, int C, const uint32_t *packed, int32_t *rowStatus, int32_t *colStatus);
