// utils4c_text: small text routines of the utilities module (see utils4c_text.h).
#include "util/utils4c_text.h"

namespace {
// State word used in place of a zero state by the hash step.
constexpr uint32_t kHashStepZeroState = 1234;
}  // namespace

uint32_t zq_utils4c_HashStep(uint32_t *state) {
    uint32_t x = *state;
    if (x == 0) x = kHashStepZeroState;
    x *= 4097u;
    x ^= x >> 22;
    x *= 17u;
    x ^= x >> 9;
    x *= 1025u;
    x ^= x >> 2;
    x *= 129u;
    x ^= x >> 12;
    *state = x;
    return x;
}
