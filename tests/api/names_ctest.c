/* Names through the public header, as a caller uses them: stand-alone name
 * lists (create, add, read, find, copy, refusals, destroy), a problem's
 * read-only name views, and the name functions' answers on a problem that
 * holds no data yet. */
#include <stdio.h>
#include <string.h>

#include "qlvo.h"
#include "ctest_check.h"

int main(void) {
    QLVOnamelist list = NULL, copy = NULL, view = NULL;
    QLVOprob prob = NULL;
    char buf[64];
    int n = -1, idx = -2, need = 0, code = 0, len = 0;
    const char *name = "keep";

    CHECK(QLVO_nml_create(&list) == 255); /* before QLVOinit */
    CHECK(QLVOinit(NULL) == 0);

    /* A stand-alone list. */
    CHECK(QLVO_nml_create(&list) == 0 && list != NULL);
    CHECK(QLVO_nml_getnamecount(list, &n) == 0 && n == 0);
    CHECK(QLVO_nml_getnames(list, 0, buf, sizeof buf, NULL, 0, 0) == 1); /* empty list */
    CHECK(QLVO_nml_addnames(list, "one\0two\0three", 0, 2) == 0);
    CHECK(QLVO_nml_findname(list, "two", &idx) == 0 && idx == 1);
    CHECK(QLVO_nml_getnames(list, 0, NULL, 0, &need, 0, 2) == 0 && need == 14);
    CHECK(QLVO_nml_getnames(list, 0, buf, sizeof buf, &need, 0, 2) == 0);
    CHECK(memcmp(buf, "one\0two\0three\0", 14) == 0);
    CHECK(QLVO_nml_getnames(list, 4, buf, sizeof buf, &need, 1, 2) == 0 && need == 8);
    CHECK(memcmp(buf, "two\0thr\0", 8) == 0);
    CHECK(QLVO_nml_addnames(list, "one", 3, 3) == 1); /* clashes with name 0 */
    CHECK(QLVO_nml_getlasterror(list, &code, NULL, 0, &len) == 0 && len > 1);
    CHECK(QLVO_nml_getlasterror(list, NULL, buf, sizeof buf, &len) == 0 && strstr(buf, "Duplicate") != NULL);
    CHECK(QLVO_nml_addnames(list, "x", 5, 5) == 1); /* beyond the end */
    CHECK(QLVO_nml_removenames(list, 0, 0) == 0);
    CHECK(QLVO_nml_getnamecount(list, &n) == 0 && n == 2);
    CHECK(QLVO_nml_create(&copy) == 0);
    CHECK(QLVO_nml_copynames(copy, list) == 0);
    CHECK(QLVO_nml_findname(copy, "three", &idx) == 0 && idx == 1);
    CHECK(QLVO_nml_destroy(copy) == 0);
    CHECK(QLVO_nml_destroy(NULL) == 32);

    /* A problem's views and name functions before any data is loaded. */
    CHECK(QLVOcreateprob(&prob) == 0);
    CHECK(QLVOgetnamelistobject(prob, 4, &view) == 32); /* message 508 */
    CHECK(QLVOgetnamelistobject(prob, 1, &view) == 0 && view != NULL);
    CHECK(QLVO_nml_getnamecount(view, &n) == 0 && n == 0);
    CHECK(QLVO_nml_addnames(view, "r", 0, 0) == 1); /* read-only */
    CHECK(QLVO_nml_destroy(view) == 0);              /* changes nothing */
    CHECK(QLVO_nml_getnamecount(view, &n) == 0 && n == 0);
    CHECK(QLVO_nml_copynames(list, view) == 0);      /* empties list */
    CHECK(QLVO_nml_getnamecount(list, &n) == 0 && n == 0);
    CHECK(QLVOaddnames(prob, 1, "r", 0, 0) == 32);   /* no problem loaded: 87 */
    CHECK(QLVOgetindex(prob, 1, "r", &idx) == 32 && idx == -1);
    CHECK(QLVOresetnames(prob, 1) == 0);
    CHECK(QLVOgetnamepointer(prob, 9, &name, 0) == 0 && strcmp(name, "keep") == 0);
    CHECK(QLVOgetnamelist(prob, 1, NULL, 0, &need, 0, 0) == 32);
    CHECK(QLVOgetnames(NULL, 1, buf, 0, 0) == 1);     /* two checks (problem, buffer): 1 */
    CHECK(QLVOgetindex(NULL, 1, "r", &idx) == 32);    /* one check: 32 */
    CHECK(QLVOdestroyprob(prob) == 0);

    CHECK(QLVO_nml_destroy(list) == 0);
    CHECK(QLVOfree() == 0);
    if (fails) printf("%d check(s) failed\n", fails);
    return fails ? 1 : 0;
}
