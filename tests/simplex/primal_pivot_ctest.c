/* Pivoting by hand through the public header, as a caller does: on afiro's
 * slack basis the basis header lists the row slacks, a column with a leaving
 * candidate enters in its place, the header shows the swap, and the refusals
 * (an index out of range, a basic entering variable, a leaving variable that
 * is not basic) come back as errors. */
#include <stdio.h>

#include "qlvo.h"
#include "ctest_check.h"

enum { kRows = 27, kCols = 32 };

int main(void) {
    QLVOprob p = NULL;
    int order[kRows], after[kRows], mout[4], npiv = -1, i, in = -1, changed = 0;
    double dout[kRows + kCols], obj = 0;

    CHECK(QLVOinit(NULL) == 0);
    CHECK(QLVOcreateprob(&p) == 0);
    CHECK(QLVOreadprob(p, QLVO_TEST_DATA_DIR "/models/netlib/afiro", "") == 0);
    CHECK(QLVOgetpivotorder(p, order) == 0);
    for (i = 0; i < kRows; ++i) CHECK(order[i] == i);
    /* The first column with a leaving candidate. */
    for (i = kRows; i < kRows + kCols && in < 0; ++i) {
        npiv = 0;
        CHECK(QLVOgetpivots(p, i, mout, dout, &obj, &npiv, 4) == 0);
        if (npiv >= 1 && mout[0] != i) in = i;
    }
    CHECK(in >= kRows);
    if (in >= kRows) {
        CHECK(QLVOpivot(p, in, mout[0]) == 0);
        CHECK(QLVOgetpivotorder(p, after) == 0);
        for (i = 0; i < kRows; ++i)
            if (after[i] != order[i]) {
                ++changed;
                CHECK(order[i] == mout[0] && after[i] == in);
            }
        CHECK(changed == 1);
    }
    CHECK(QLVOpivot(p, -1, 0) != 0);
    CHECK(QLVOpivot(p, kRows + kCols, 0) != 0);
    if (in >= kRows) CHECK(QLVOpivot(p, in, in) != 0); /* now basic */
    CHECK(QLVOpivot(p, kRows + 1, kRows + 2) != 0);
    CHECK(QLVOdestroyprob(p) == 0);
    CHECK(QLVOfree() == 0);
    return fails != 0;
}
