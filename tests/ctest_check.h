/* ctest_check: the check macro of the public-interface test programs. A
 * failed check prints its file, line and condition and counts; a program
 * ends with `return fails != 0;` (after printing the count if it likes). */
#ifndef QLVO_CTEST_CHECK_H
#define QLVO_CTEST_CHECK_H
#include <stdio.h>

static int fails = 0;
#define CHECK(cond)                                                         \
    do {                                                                    \
        if (!(cond)) {                                                      \
            printf("%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++fails;                                                        \
        }                                                                   \
    } while (0)

#endif
