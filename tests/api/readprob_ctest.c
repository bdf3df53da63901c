/* Reading a problem file through the public header, as a caller does: afiro
 * found by its bare name, its sizes and data read back through the queries; a
 * missing file refused with 32; a NULL name refused without a message. */
#include <stdio.h>
#include <string.h>

#include "qlvo.h"
#include "ctest_check.h"

int main(void) {
    QLVOprob p = NULL;
    double obj[32], lb[32], ub[32], rhs[27];
    int start[33], ind[83], n = -1, j;
    double val[83], objSum = 0;
    char types[28] = {0}, text[512] = {0};

    CHECK(QLVOreadprob(NULL, "afiro", "") != 0);
    CHECK(QLVOinit(NULL) == 0);
    CHECK(QLVOcreateprob(&p) == 0);
    CHECK(QLVOreadprob(p, QLVO_TEST_DATA_DIR "/models/netlib/afiro", "") == 0);
    CHECK(QLVOgetcols(p, start, ind, val, 83, &n, 0, 31) == 0 && n == 83);
    CHECK(QLVOgetobj(p, obj, 0, 31) == 0);
    for (j = 0; j < 32; ++j) objSum += obj[j];
    CHECK(obj[1] == -0.4 && obj[31] == 10.0);
    CHECK(objSum > 8.1999 && objSum < 8.2001);
    CHECK(QLVOgetlb(p, lb, 0, 31) == 0 && lb[0] == 0.0);
    CHECK(QLVOgetub(p, ub, 0, 31) == 0 && ub[0] == 1e20);
    CHECK(QLVOgetrhs(p, rhs, 0, 26) == 0 && rhs[2] == 80.0 && rhs[0] == 0.0);
    CHECK(QLVOgetrowtype(p, types, 0, 26) == 0 && types[0] == 'E' && types[2] == 'L');
    CHECK(QLVOreadprob(p, QLVO_TEST_DATA_DIR "/models/netlib/no_such_model", "") == 32);
    CHECK(QLVOgetlasterror(p, text) == 0 && strstr(text, "File not found") != NULL);
    CHECK(QLVOreadprob(p, NULL, "") == 32);
    CHECK(QLVOdestroyprob(p) == 0);
    CHECK(QLVOfree() == 0);
    if (fails) printf("%d checks failed\n", fails);
    return fails ? 1 : 0;
}
