// utils4c_text: small text routines of the utilities module.
// Trimming, padding and editing of NUL-terminated texts; splitting, joining and
// identifier scanning; unique names against a name index; integers, doubles and
// number lists as text; a printable 6-bit byte encoding; random words; a text
// range bar; the library's 32-bit hash step generator; command-line words,
// MPS-style fields and option report lines.
// Callers: readers and writers, the thread-synchronisation layer, the parameter
// manager, the call recorder, the solution pool, the console, the self tests.
// Owns nothing: every routine works on caller buffers; the few that allocate
// (malloc/realloc) hand the block to the caller.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct zq_I1xStrHashTable;

// ---- hash step -------------------------------------------------------------
// Advances the caller's 32-bit state (0 counts as 1234) and returns the new
// state: shifts and odd multiplications in unsigned 32-bit arithmetic.
uint32_t zq_utils4c_HashStep(uint32_t *state);
