/* The problem object through the public header, as a caller uses it: entry
 * points refused before QLVOinit, reference-counted init and free, creation
 * and destruction in numbers, names and the caller's buffer sizes. */
#include <stdio.h>
#include <string.h>

#include "qlvo.h"
#include "ctest_check.h"

#define MANY 300

int main(void) {
    QLVOprob p = NULL, many[MANY];
    char name[QLVO_PROBNAME_BUFFER + 16];
    char text[QLVO_LASTERROR_BUFFER + 16];
    char banner[QLVO_BANNER_BUFFER];
    char version[QLVO_VERSION_BUFFER];
    const char *type = NULL;
    void *const *table = NULL;
    int i;

    /* Before QLVOinit every guarded entry point answers 255. */
    CHECK(QLVOcreateprob(&p) == 255);
    CHECK(QLVOdestroyprob(p) == 255);
    CHECK(QLVOgetprobname(p, name) == 255);
    CHECK(QLVOgetbanner(banner) == 255);
    CHECK(QLVOchdir(".") == 255);
    CHECK(QLVOgetversion(version) == 0);
    CHECK(QLVOgetinterfaces(&table) == 0 && table != NULL);

    CHECK(QLVOinit(NULL) == 0);
    CHECK(QLVOinit(NULL) == 0);
    CHECK(QLVOfree() == 0);
    CHECK(QLVOcreateprob(&p) == 0 && p != NULL);
    CHECK(QLVOgetobjecttypename(p, &type) == 0 && strcmp(type, "QLVOprob") == 0);

    /* Names: a known extension is cut; the caller's buffer is never overrun. */
    CHECK(QLVOsetprobname(p, "model.lp.mps") == 0);
    memset(name, 'Z', sizeof name);
    CHECK(QLVOgetprobname(p, name) == 0 && strcmp(name, "model") == 0);
    {
        char longname[3000];
        memset(longname, 'n', sizeof longname - 1);
        longname[sizeof longname - 1] = '\0';
        CHECK(QLVOsetprobname(p, longname) == 0);
        memset(name, 'Z', sizeof name);
        CHECK(QLVOgetprobname(p, name) == 0);
        CHECK(strlen(name) == QLVO_PROBNAME_BUFFER - 1 && name[QLVO_PROBNAME_BUFFER] == 'Z');
    }
    memset(text, 'Z', sizeof text);
    CHECK(QLVOgetlasterror(p, text) == 0 && text[QLVO_LASTERROR_BUFFER] == 'Z');
    CHECK(QLVOinterrupt(p, 9) == 0);
    CHECK(QLVOunloadprob(p) == 0);
    CHECK(QLVOdestroyprob(p) == 0);

    /* Many creations and destructions, and many problems alive at once; the
     * last ones are left to QLVOfree. */
    for (i = 0; i < 10000; ++i) {
        QLVOprob q = NULL;
        if (QLVOcreateprob(&q) != 0 || QLVOdestroyprob(q) != 0) {
            ++fails;
            break;
        }
    }
    for (i = 0; i < MANY; ++i) CHECK(QLVOcreateprob(&many[i]) == 0);
    for (i = 0; i < MANY; i += 2) CHECK(QLVOdestroyprob(many[i]) == 0);
    CHECK(QLVOgetbanner(banner) == 0 && strncmp(banner, "BRAE Quelvo-Optimizer", 21) == 0);
    CHECK(QLVOfree() == 0);

    /* After the full release the guard refuses again; a new init works. */
    CHECK(QLVOcreateprob(&p) == 255);
    CHECK(QLVOinit("") == 0);
    CHECK(QLVOcreateprob(&p) == 0);
    CHECK(QLVOdestroyprob(p) == 0);
    CHECK(QLVOfree() == 0);
    CHECK(QLVOfree() == 0);
    return fails != 0;
}
