/* The entry frame as a caller sees it through the public header: the guard
 * before QLVOinit, checked mode, the results of failed object and size
 * checks, and the function-id names. */
#include <stdio.h>
#include <string.h>

#include "qlvo.h"
#include "ctest_check.h"

int main(void) {
    QLVOprob p = NULL;
    int v = 0, mode = -1, code = 0, len = 0;
    char name[1100], text[512];
    const char *fname = NULL;
    static const struct {
        int id;
        const char *name;
    } ids[] = {{1, "QLVOcopycallbacks"}, {135, "QLVOaddrows64"}, {718, "QLVOCallbackFcn_lplog"},
               {878, "QLVOdbgmalloc_getheapusage"}, {879, "UNKNOWN"}, {0, "UNKNOWN"}};
    size_t k;

    /* Before QLVOinit: 255 from guarded functions, unguarded ones work. */
    CHECK(QLVOgetintcontrol(NULL, 8001, &v) == 255);
    CHECK(QLVOgetcheckedmode(&mode) == 255 && mode == -1);
    CHECK(QLVOcf_getfunctionname(4, &fname) == 0 && strcmp(fname, "QLVOcreateprob") == 0);

    CHECK(QLVOinit(NULL) == 0);
    CHECK(QLVOgetcheckedmode(&mode) == 0 && mode == 1);
    CHECK(QLVOsetcheckedmode(5) == 0 && QLVOgetcheckedmode(&mode) == 0 && mode == 1);
    CHECK(QLVOsetcheckedmode(0) == 0 && QLVOgetcheckedmode(&mode) == 0 && mode == 0);
    CHECK(QLVOfree() == 0);
    CHECK(QLVOinit(NULL) == 0);
    CHECK(QLVOgetcheckedmode(&mode) == 0 && mode == 1);

    /* One check: 32; several: 1. */
    CHECK(QLVOgetintcontrol(NULL, 8001, &v) == 32);
    CHECK(QLVO_ge_getlasterror(&code, text, sizeof text, &len) == 0);
    CHECK(strstr(text, "You may not pass a NULL QLVOprob as parameter 'prob' of function QLVOgetintcontrol") != NULL);
    CHECK(QLVOgetprobname(NULL, name) == 1);

    CHECK(QLVOcreateprob(&p) == 0);
    CHECK(QLVOsetprobname(p, "caller") == 0);
    CHECK(QLVOgetprobname_witharraysizes(p, name, 1025) == 0 && strcmp(name, "caller") == 0);
    CHECK(QLVOgetprobname_witharraysizes(p, name, 1024) == 1);
    CHECK(QLVOgetlasterror(p, text) == 0);
    CHECK(strstr(text, "Input array '_svalue' to function QLVOgetprobname too small - expected size 1025, "
                       "actual size 1024") != NULL);
    CHECK(QLVOgetprobname_witharraysizes(p, name, -1) == 1); /* a negative size is refused */
    CHECK(QLVOdestroyprob(NULL) == 0);
    CHECK(QLVOdestroyprob(p) == 0);

    CHECK(QLVOoptprob() == 64); /* retired: does nothing */

    for (k = 0; k < sizeof ids / sizeof ids[0]; ++k)
        CHECK(QLVOcf_getfunctionname(ids[k].id, &fname) == 0 && strcmp(fname, ids[k].name) == 0);

    CHECK(QLVOfree() == 0);
    if (fails) printf("%d check(s) failed\n", fails);
    return fails ? 1 : 0;
}
