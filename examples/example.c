/* example: the smallest caller of the library. Initialises the library and
 * releases it again, printing what happened. */
#include <stdio.h>

#include "qlvo.h"

int main(int argc, char **argv) {
    (void)argc;
    (void)argv;
    int rc = QLVOinit(NULL);
    printf("QLVOinit returned %d\n", rc);
    if (rc != 0) return 1;
    rc = QLVOfree();
    printf("QLVOfree returned %d\n", rc);
    return rc != 0;
}
