// Tests of the text utilities, command-line words and option report lines.
#include <gtest/gtest.h>

#include <cstdint>

#include "util/utils4c_text.h"

namespace {

TEST(HashStep, ReferenceValues) {
    struct Case {
        uint32_t in, out;
    };
    const Case cases[] = {
        {0u, 2336813776u},           // zero counts as 1234
        {1234u, 2336813776u},
        {2336813776u, 3046642243u},
        {3046642243u, 255998516u},
        {1u, 2938272695u},
        {0xFFFFFFFFu, 75334879u},
    };
    for (const Case &c : cases) {
        uint32_t s = c.in;
        EXPECT_EQ(zq_utils4c_HashStep(&s), c.out) << c.in;
        EXPECT_EQ(s, c.out);
    }
}

}  // namespace
