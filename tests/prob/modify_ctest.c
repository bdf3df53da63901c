/* Problem modifications through the public header, as a caller makes them:
 * coefficient changes seen before and after the flush, a range on a G row,
 * integer bounds rounded, rows added through the 64-bit form, a basis loaded
 * and read back, and a basis of the wrong length or a missing array refused. */
#include <stdio.h>
#include <string.h>

#include "qlvo.h"

static int fails = 0;
#define CHECK(cond)                                                         \
    do {                                                                    \
        if (!(cond)) {                                                      \
            printf("%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++fails;                                                        \
        }                                                                   \
    } while (0)

int main(void) {
    /* min x + 2y  s.t.  x + y >= 2 (G), x - y <= 3 (L); x in [0.2, 2.7] integer, y >= 0. */
    const double rhs[] = {2, 3}, obj[] = {1, 2}, lb[] = {0, 0}, ub[] = {4, 1e20};
    const int start[] = {0, 2, 4}, rind[] = {0, 1, 0, 1}, gcol[] = {0};
    const double val[] = {1, 1, 1, -1};
    QLVOprob p = NULL;
    double coef = 0, out[3];
    int rows[3], cols[2];
    char types[4] = {0};

    CHECK(QLVOinit(NULL) == 0);
    CHECK(QLVOcreateprob(&p) == 0);
    CHECK(QLVOloadglobal(p, "modify", 2, 2, "GL", rhs, NULL, obj, start, NULL, rind, val, lb, ub, 1, 0, "I", gcol,
                         NULL, NULL, NULL, NULL, NULL) == 0);

    /* A pending coefficient answers the query; the flush puts it into the matrix. */
    CHECK(QLVOchgcoef(p, 0, 1, 5) == 0);
    CHECK(QLVOgetcoef(p, 0, 1, &coef) == 0 && coef == 5);
    CHECK(QLVOflushmcoeffbuffer(p) == 0);
    CHECK(QLVOgetcoef(p, 0, 1, &coef) == 0 && coef == 5);

    /* Range 3 on the G row with right-hand side 2: 2 <= a <= 5. */
    {
        const int r0 = 0;
        const double three = 3;
        CHECK(QLVOchgrhsrange(p, 1, &r0, &three) == 0);
        CHECK(QLVOgetrhs(p, out, 0, 0) == 0 && out[0] == 5);
        CHECK(QLVOgetrhsrange(p, out, 0, 0) == 0 && out[0] == 3);
    }
    /* Integer bounds [0.2, 2.7] become [1, 2]. */
    {
        const int c[] = {0, 0};
        const double b[] = {0.2, 2.7};
        CHECK(QLVOchgbounds(p, 2, c, "LU", b) == 0);
        CHECK(QLVOgetlb(p, out, 0, 0) == 0 && out[0] == 1);
        CHECK(QLVOgetub(p, out, 0, 0) == 0 && out[0] == 2);
    }
    /* One E row through the 64-bit form. */
    {
        const long long s64[] = {0};
        const int ci[] = {0, 1};
        const double cv[] = {1, 1}, r[] = {1};
        CHECK(QLVOaddrows64(p, 1, 2, "E", r, NULL, s64, ci, cv) == 0);
        CHECK(QLVOgetrowtype(p, types, 0, 2) == 0 && memcmp(types, "RLE", 3) == 0);
    }
    /* The slack basis reads back as loaded. */
    {
        const int rs[] = {1, 1, 1}, cs[] = {0, 0};
        CHECK(QLVOloadbasis(p, rs, cs) == 0);
        CHECK(QLVOgetbasis(p, rows, cols) == 0);
        CHECK(rows[0] == 1 && rows[1] == 1 && rows[2] == 1 && cols[0] == 0 && cols[1] == 0);
        CHECK(QLVOloadbasis_witharraysizes(p, rs, 3, cs, 2) == 0);
        CHECK(QLVOloadbasis_witharraysizes(p, rs, 2, cs, 2) != 0); /* one row code short */
        CHECK(QLVOloadbasis(p, NULL, cs) != 0);
    }
    /* Objective sense: only 1 and -1. */
    CHECK(QLVOchgobjsense(p, 2) == 32);
    CHECK(QLVOchgobjsense(p, -1) == 0);

    CHECK(QLVOdestroyprob(p) == 0);
    CHECK(QLVOfree() == 0);
    if (fails) printf("%d checks failed\n", fails);
    return fails != 0;
}
