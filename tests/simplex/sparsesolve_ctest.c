/* The sparse transformations through the public header: on the slack basis
 * of a freshly read model FTRAN and BTRAN give back a unit vector; calls
 * before QLVOinit, on a NULL problem or without arrays are refused. */
#include <stdio.h>

#include "qlvo.h"
#include "ctest_check.h"

int main(void) {
    QLVOprob p = NULL;
    double val[27] = {0};
    int ind[27] = {0}, n = 1;
    val[3] = 1.0;
    ind[0] = 3;
    CHECK(QLVOsparseftran(NULL, val, ind, &n) == 255); /* before QLVOinit */
    CHECK(QLVOinit(NULL) == 0);
    CHECK(QLVOsparseftran(NULL, val, ind, &n) == 32);
    CHECK(QLVOcreateprob(&p) == 0);
    CHECK(QLVOreadprob(p, QLVO_TEST_DATA_DIR "/models/netlib/afiro", "") == 0);
    CHECK(QLVOsparseftran(p, val, ind, &n) == 0);
    CHECK(n == 1 && ind[0] == 3 && (val[3] == 1.0 || val[3] == -1.0));
    CHECK(QLVOsparsebtran(p, val, ind, &n) == 0);
    CHECK(n == 1 && ind[0] == 3 && val[3] == 1.0);
    CHECK(QLVOsparsebtran(p, NULL, ind, &n) == 32);
    CHECK(QLVOdestroyprob(p) == 0);
    CHECK(QLVOfree() == 0);
    if (fails) printf("%d checks failed\n", fails);
    return fails != 0;
}
