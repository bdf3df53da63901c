/* The library initialises and releases itself through the public header,
 * reference-counted. */
#include <stdio.h>

#include "qlvo.h"

int main(void) {
    int fails = 0;
    if (QLVOinit(NULL) != 0) { puts("first QLVOinit failed"); ++fails; }
    if (QLVOinit(NULL) != 0) { puts("second QLVOinit failed"); ++fails; }
    if (QLVOfree() != 0) { puts("first QLVOfree failed"); ++fails; }
    if (QLVOfree() != 0) { puts("second QLVOfree failed"); ++fails; }
    return fails != 0;
}
