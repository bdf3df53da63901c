/* Dimensions read through the typed attribute access; after QLVOunloadprob the problem has no rows, columns or elements and the
 * data queries refuse to read the arrays that went with them. */
#include <stdio.h>

#include "qlvo.h"

int main(void) {
    QLVOprob prob = NULL;
    int fails = 0;
    const char rowtype[2] = {'L', 'G'};
    const double rhs[2] = {4, 1}, obj[2] = {1, 2}, dmatval[4] = {1, 1, 1, -1};
    const double lb[2] = {0, 0}, ub[2] = {10, 10};
    const int mstart[3] = {0, 2, 4}, mrwind[4] = {0, 1, 0, 1};
    double out[2] = {0, 0};
    if (QLVOinit(NULL) != 0 || QLVOcreateprob(&prob) != 0) return 1;
    if (QLVOloadlp(prob, "two", 2, 2, rowtype, rhs, NULL, obj, mstart, NULL, mrwind, dmatval, lb, ub) != 0) {
        puts("load failed");
        ++fails;
    }
    if (QLVOgetobj(prob, out, 0, 1) != 0 || out[1] != 2) {
        puts("objective not read back");
        ++fails;
    }
    {
        int rows = -1, cols = -1;
        if (QLVOgetintattrib(prob, QLVO_ROWS, &rows) != 0 || QLVOgetintattrib(prob, QLVO_COLS, &cols) != 0 ||
            rows != 2 || cols != 2) {
            puts("dimensions not read through the attributes");
            ++fails;
        }
        if (QLVOsetintcontrol(prob, QLVO_ROWS, 5) == 0) {
            puts("an attribute was set as a control");
            ++fails;
        }
    }
    QLVOunloadprob(prob);
    if (QLVOgetobj(prob, out, 0, 1) == 0) {
        puts("objective read from an unloaded problem");
        ++fails;
    }
    QLVOdestroyprob(prob);
    QLVOfree();
    return fails != 0;
}
