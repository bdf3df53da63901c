/* Written files solved by the library itself, through the public header: for
 * a few netlib models the hexadecimal copy reaches the original's optimum and
 * the written dual (a maximisation) reaches it too. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "qlvo.h"

static int fails = 0;
#define CHECK(cond)                                                         \
    do {                                                                    \
        if (!(cond)) {                                                      \
            printf("%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++fails;                                                        \
        }                                                                   \
    } while (0)

#define REL_TOL 1e-7 /* relative agreement of two optima */

static double solve(QLVOprob p, const char *file) {
    int status = 0;
    double obj = NAN;
    CHECK(QLVOreadprob(p, file, "") == 0);
    CHECK(QLVOlpoptimize(p, "") == 0);
    CHECK(QLVOgetintattrib(p, QLVO_LPSTATUS, &status) == 0 && status == 1);
    QLVOgetdblattrib(p, QLVO_LPOBJVAL, &obj);
    return obj;
}

static int close_to(double a, double b) { return fabs(a - b) <= REL_TOL * (fabs(a) > 1 ? fabs(a) : 1); }

int main(void) {
    static const char *const models[] = {"afiro", "sc50a", "adlittle", "blend", "share2b", "kb2"};
    QLVOprob p = NULL;
    char dir[] = "/tmp/writesolveXXXXXX", src[512], copy[128], dual[128], cmd[160];
    size_t k;

    if (!mkdtemp(dir)) return 1;
    snprintf(copy, sizeof copy, "%s/copy.mps", dir);
    snprintf(dual, sizeof dual, "%s/dual.mps", dir);
    CHECK(QLVOinit(NULL) == 0);
    CHECK(QLVOcreateprob(&p) == 0);
    CHECK(QLVOsetintcontrol(p, QLVO_OUTPUTLOG, 0) == 0);
    for (k = 0; k < sizeof models / sizeof models[0]; ++k) {
        double primal, again, fromDual;
        snprintf(src, sizeof src, "%s/models/netlib/%s.mps.gz", QLVO_TEST_DATA_DIR, models[k]);
        primal = solve(p, src);
        CHECK(QLVOwriteprob(p, copy, "x") == 0);
        CHECK(QLVOwritedualprob(p, dual, "x") == 0);
        again = solve(p, copy);
        fromDual = solve(p, dual);
        if (!close_to(primal, again) || !close_to(primal, fromDual)) {
            printf("%s: optimum %.12g, copy %.12g, dual %.12g\n", models[k], primal, again, fromDual);
            ++fails;
        }
    }
    CHECK(QLVOdestroyprob(p) == 0);
    CHECK(QLVOfree() == 0);
    snprintf(cmd, sizeof cmd, "rm -rf '%s'", dir);
    if (system(cmd) != 0) ++fails;
    return fails == 0 ? 0 : 1;
}
