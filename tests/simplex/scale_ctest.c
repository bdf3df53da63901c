/* The scaling exports through the public header, as a caller uses them:
 * exponents set on afiro read back unchanged, coefficients still read back
 * unscaled (queries undo the factors exactly), zero exponents restoring it, and
 * both functions refused on a problem with nothing loaded. */
#include <stdio.h>

#include "qlvo.h"
#include "ctest_check.h"

int main(void) {
    QLVOprob p = NULL, empty = NULL;
    int rs[27], cs[32], rs2[27], cs2[32], zr[27] = {0}, zc[32] = {0};
    int start[2], ind[16], n = 0, i, same = 1;
    double before[16], after[16], back[16];

    CHECK(QLVOinit(NULL) == 0);
    CHECK(QLVOcreateprob(&p) == 0);
    CHECK(QLVOreadprob(p, QLVO_TEST_DATA_DIR "/models/netlib/afiro", "") == 0);
    for (i = 0; i < 27; ++i) rs[i] = i % 3 - 1;
    for (i = 0; i < 32; ++i) cs[i] = i % 4 - 2;
    CHECK(QLVOgetcols(p, start, ind, before, 16, &n, 0, 0) == 0 && n > 0);
    CHECK(QLVOscale(p, rs, cs) == 0);
    CHECK(QLVOgetscale(p, rs2, cs2) == 0);
    for (i = 0; i < 27; ++i) same = same && rs2[i] == rs[i];
    for (i = 0; i < 32; ++i) same = same && cs2[i] == cs[i];
    CHECK(same);
    CHECK(QLVOgetcols(p, start, ind, after, 16, &n, 0, 0) == 0);
    for (i = 0; i < n; ++i) CHECK(after[i] == before[i]);
    CHECK(QLVOscale(p, zr, zc) == 0);
    CHECK(QLVOgetcols(p, start, ind, back, 16, &n, 0, 0) == 0);
    for (i = 0; i < n; ++i) CHECK(back[i] == before[i]);
    CHECK(QLVOcreateprob(&empty) == 0);
    CHECK(QLVOgetscale(empty, rs2, cs2) != 0);
    CHECK(QLVOscale(empty, rs, cs) != 0);
    CHECK(QLVOdestroyprob(empty) == 0);
    CHECK(QLVOdestroyprob(p) == 0);
    CHECK(QLVOfree() == 0);
    if (fails) printf("%d checks failed\n", fails);
    return fails != 0;
}
