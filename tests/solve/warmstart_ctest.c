/* Warm starts and scaling through the public header, as a caller does: a
 * second QLVOlpoptimize of a solved problem takes no iteration, a basis from
 * QLVOgetbasis loaded into a fresh copy with QLVOloadbasis starts the solve at
 * the optimum, the problem is scaled after a solve (QLVOgetscale) while
 * QLVOgetobj and QLVOgetrhs give back what was loaded, and SCALING 0 leaves
 * it unscaled. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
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

#define ROWS 27 /* afiro */
#define COLS 32
#define AFIRO_OPTIMUM (-464.7531429)

static void read_afiro(QLVOprob p) {
    char path[1024];
    snprintf(path, sizeof path, "%s/models/netlib/afiro", QLVO_TEST_DATA_DIR);
    CHECK(QLVOreadprob(p, path, "") == 0);
}

/* Solves and returns SIMPLEXITER; checks the optimum. */
static int solve(QLVOprob p) {
    int status = 0, iters = -1;
    double obj = 0;
    CHECK(QLVOlpoptimize(p, "") == 0);
    CHECK(QLVOgetintattrib(p, QLVO_LPSTATUS, &status) == 0 && status == 1);
    CHECK(QLVOgetdblattrib(p, QLVO_LPOBJVAL, &obj) == 0);
    CHECK(fabs(obj - AFIRO_OPTIMUM) <= 1e-6);
    CHECK(QLVOgetintattrib(p, QLVO_SIMPLEXITER, &iters) == 0);
    return iters;
}

static int scaled(QLVOprob p) {
    int rs[ROWS], cs[COLS], i, any = 0;
    CHECK(QLVOgetscale(p, rs, cs) == 0);
    for (i = 0; i < ROWS; ++i) any |= rs[i] != 0;
    for (i = 0; i < COLS; ++i) any |= cs[i] != 0;
    return any;
}

int main(void) {
    QLVOprob p = NULL;
    int rows[ROWS], cols[COLS], j;
    double obj0[COLS], rhs0[ROWS], obj1[COLS], rhs1[ROWS];

    CHECK(QLVOinit(NULL) == 0);
    CHECK(QLVOcreateprob(&p) == 0);

    /* Solve, solve again from the optimal basis. */
    read_afiro(p);
    CHECK(QLVOgetobj(p, obj0, 0, COLS - 1) == 0 && QLVOgetrhs(p, rhs0, 0, ROWS - 1) == 0);
    CHECK(!scaled(p));
    CHECK(solve(p) > 0);
    CHECK(scaled(p));
    CHECK(QLVOgetobj(p, obj1, 0, COLS - 1) == 0 && QLVOgetrhs(p, rhs1, 0, ROWS - 1) == 0);
    CHECK(memcmp(obj0, obj1, sizeof obj0) == 0 && memcmp(rhs0, rhs1, sizeof rhs0) == 0);
    CHECK(solve(p) == 0);

    /* The optimal basis loaded into a fresh read. */
    CHECK(QLVOgetbasis(p, rows, cols) == 0);
    read_afiro(p);
    CHECK(QLVOloadbasis(p, rows, cols) == 0);
    CHECK(solve(p) <= 1);

    /* SCALING 0: solved unscaled. */
    read_afiro(p);
    CHECK(QLVOsetintcontrol(p, QLVO_SCALING, 0) == 0);
    CHECK(solve(p) > 0);
    CHECK(!scaled(p));
    CHECK(QLVOgetobj(p, obj1, 0, COLS - 1) == 0);
    for (j = 0; j < COLS; ++j) CHECK(obj1[j] == obj0[j]);

    CHECK(QLVOdestroyprob(p) == 0);
    CHECK(QLVOfree() == 0);
    if (fails) printf("%d checks failed\n", fails);
    return fails ? 1 : 0;
}
