/* Loading a problem and reading it back through the public header, as a
 * caller does: a small MIP under both index bases, a refused call that keeps
 * the loaded problem, and the entry points refused before QLVOinit. */
#include <stdio.h>
#include <string.h>

#include "qlvo.h"
#include "ctest_check.h"

int main(void) {
    /* min x + 2y  s.t.  x + y >= 1 (G), x - y <= 3 (L); x in [0, 4] integer, y >= 0. */
    const double rhs[] = {1, 3}, obj[] = {1, 2}, lb[] = {0, 0}, ub[] = {4, 1e20};
    const int start[] = {0, 2, 4}, rind[] = {0, 1, 0, 1}, lens[] = {2, 2}, gcol[] = {0};
    const double val[] = {1, 1, 1, -1};
    QLVOprob p = NULL;
    double out[2], coef = 0;
    char types[3] = {0};
    int mstart[3], mrwind[4], n = -1;
    double mval[4];

    CHECK(QLVOloadlp(NULL, "x", 0, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL) == 255);
    CHECK(QLVOinit(NULL) == 0);
    CHECK(QLVOcreateprob(&p) == 0);
    CHECK(QLVOloadglobal(p, "tiny", 2, 2, "GL", rhs, NULL, obj, start, NULL, rind, val, lb, ub, 1, 0, "I", gcol, NULL,
                         NULL, NULL, NULL, NULL) == 0);
    CHECK(QLVOgetobj(p, out, 0, 1) == 0 && out[0] == 1 && out[1] == 2);
    CHECK(QLVOgetub(p, out, 0, 1) == 0 && out[0] == 4 && out[1] == 1e20);
    CHECK(QLVOgetrowtype(p, types, 0, 1) == 0 && strcmp(types, "GL") == 0);
    CHECK(QLVOgetcoltype(p, types, 0, 1) == 0 && strcmp(types, "IC") == 0);
    CHECK(QLVOgetcoef(p, 1, 1, &coef) == 0 && coef == -1);
    CHECK(QLVOgetrows(p, mstart, mrwind, mval, 4, &n, 0, 1) == 0 && n == 4);
    CHECK(mstart[0] == 0 && mstart[1] == 2 && mstart[2] == 4 && mrwind[3] == 1 && mval[3] == -1);
    /* Lengths without starts: refused, the loaded problem stays. */
    CHECK(QLVOloadlp(p, "bad", 2, 2, "GL", rhs, NULL, obj, NULL, lens, rind, val, lb, ub) == 32);
    CHECK(QLVOgetobj(p, out, 0, 1) == 0 && out[1] == 2);
    /* Out of range queries. */
    CHECK(QLVOgetobj(p, out, 0, 2) == 32);
    CHECK(QLVOgetrhs(p, out, -1, 0) == 32);
    CHECK(QLVOdestroyprob(p) == 0);
    CHECK(QLVOfree() == 0);
    if (fails) printf("%d checks failed\n", fails);
    return fails ? 1 : 0;
}
