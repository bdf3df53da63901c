/* example: the smallest caller of the library. Initialises the library, shows
 * its version and banner, creates a problem, names it, reads the name back,
 * destroys the problem and releases the library, printing what happened. */
#include <stdio.h>

#include "qlvo.h"

int main(int argc, char **argv) {
    char version[QLVO_VERSION_BUFFER];
    char banner[QLVO_BANNER_BUFFER];
    char name[QLVO_PROBNAME_BUFFER];
    QLVOprob prob = NULL;
    int rc = QLVOinit(NULL);
    printf("QLVOinit returned %d\n", rc);
    if (rc != 0) return 1;
    QLVOgetversion(version);
    QLVOgetbanner(banner);
    printf("version %s\n%s\n", version, banner);
    rc = QLVOcreateprob(&prob);
    printf("QLVOcreateprob returned %d\n", rc);
    if (rc == 0) {
        QLVOsetprobname(prob, argc > 1 ? argv[1] : "example.mps");
        QLVOgetprobname(prob, name);
        printf("problem name: %s\n", name);
        rc = QLVOdestroyprob(prob);
        printf("QLVOdestroyprob returned %d\n", rc);
    }
    rc = QLVOfree();
    printf("QLVOfree returned %d\n", rc);
    return rc != 0;
}
