/* Writing a problem through the public header, as a caller does: afiro read,
 * written with hexadecimal numbers and read back with the same data; its dual
 * written and read back with the dual's sizes; no problem loaded refused. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "qlvo.h"
#include "ctest_check.h"

int main(void) {
    QLVOprob p = NULL, q = NULL;
    double a[32], b[32];
    int j, same = 1;
    char dir[] = "/tmp/mpswritecXXXXXX", file[128], dual[128], cmd[160];

    if (!mkdtemp(dir)) return 1;
    snprintf(file, sizeof file, "%s/afiro_copy", dir);
    snprintf(dual, sizeof dual, "%s/afiro_dual.mps", dir);
    CHECK(QLVOinit(NULL) == 0);
    CHECK(QLVOcreateprob(&p) == 0);
    CHECK(QLVOcreateprob(&q) == 0);
    CHECK(QLVOwriteprob(p, file, "") != 0); /* nothing loaded yet */
    CHECK(QLVOreadprob(p, QLVO_TEST_DATA_DIR "/models/netlib/afiro", "") == 0);
    CHECK(QLVOwriteprob(p, file, "x") == 0); /* the default extension .mps is added */
    CHECK(QLVOreadprob(q, file, "") == 0);
    CHECK(QLVOgetobj(p, a, 0, 31) == 0 && QLVOgetobj(q, b, 0, 31) == 0);
    for (j = 0; j < 32; ++j) same &= memcmp(&a[j], &b[j], sizeof a[j]) == 0;
    CHECK(QLVOgetub(p, a, 0, 31) == 0 && QLVOgetub(q, b, 0, 31) == 0);
    for (j = 0; j < 32; ++j) same &= memcmp(&a[j], &b[j], sizeof a[j]) == 0;
    CHECK(QLVOgetrhs(p, a, 0, 26) == 0 && QLVOgetrhs(q, b, 0, 26) == 0);
    for (j = 0; j < 27; ++j) same &= memcmp(&a[j], &b[j], sizeof a[j]) == 0;
    CHECK(same);
    CHECK(QLVOwritedualprob(p, dual, "") == 0);
    CHECK(QLVOreadprob(q, dual, "") == 0);
    CHECK(QLVOgetrhs(q, a, 0, 31) == 0); /* 32 dual rows, one per primal column */
    CHECK(QLVOgetrhs(q, a, 0, 32) != 0);
    CHECK(QLVOdestroyprob(p) == 0);
    CHECK(QLVOdestroyprob(q) == 0);
    CHECK(QLVOfree() == 0);
    snprintf(cmd, sizeof cmd, "rm -rf '%s'", dir);
    if (system(cmd) != 0) ++fails;
    return fails == 0 ? 0 : 1;
}
