/* Damaged and unsupported MPS files through the public header: each read
 * either loads the model the file holds or fails with a last error that says
 * why and leaves no problem loaded (every count 0); a solve with no problem
 * loaded is refused. The fixtures sit in tests/data/badinput. */
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "qlvo.h"
#include "ctest_check.h"

#define DIR QLVO_TEST_DATA_DIR "/badinput/"

static int count(QLVOprob p, int id) {
    int v = -1;
    return QLVOgetintattrib(p, id, &v) == 0 ? v : -1;
}

/* A read that must fail: non-zero, a last error holding `says`, nothing loaded. */
static void read_fails(QLVOprob p, const char *file, const char *says) {
    char text[QLVO_LASTERROR_BUFFER] = {0};
    const int rc = QLVOreadprob(p, file, "");
    CHECK(rc != 0);
    CHECK(QLVOgetlasterror(p, text) == 0 && text[0] != 0);
    if (says && !strstr(text, says)) printf("%s: last error \"%s\" lacks \"%s\"\n", file, text, says);
    CHECK(!says || strstr(text, says) != NULL);
    CHECK(count(p, QLVO_ROWS) == 0 && count(p, QLVO_COLS) == 0 && count(p, QLVO_ELEMS) == 0);
}

int main(void) {
    static const struct {
        const char *file, *says;
    } refused[] = {
        {DIR "coef_overflow.mps", "c1"},         /* 1e400 is not a coefficient */
        {DIR "byte_cc.mps", NULL},               /* not an MPS file */
        {DIR "rows_col1.mps", "L  c2"},          /* a row record in column 1 */
        {DIR "unknown_section.mps", "FOOBAR"},   /* unknown section header */
        {DIR "quadobj.mps", "QUADOBJ"},          /* sections not read yet */
        {DIR "qmatrix.mps", "QMATRIX"},
        {DIR "qcmatrix.mps", "QCMATRIX"},
        {DIR "indicators.mps", "INDICATORS"},
        {DIR "formula_known_row.mps", NULL},     /* a formula entry */
        {DIR "formula_unknown_row.mps", NULL},
        {DIR "dup_overflow.mps", "no finite number"}, /* repeats that add up beyond a double */
    };
    QLVOprob p = NULL;
    double obj[4];
    char text[QLVO_LASTERROR_BUFFER], name[64], out[64];
    size_t k;

    CHECK(QLVOinit(NULL) == 0);
    CHECK(QLVOcreateprob(&p) == 0);
    for (k = 0; k < sizeof refused / sizeof refused[0]; ++k) {
        /* from a loaded problem, so that a partial count would show */
        CHECK(QLVOreadprob(p, DIR "two_nrows.mps", "") == 0 && count(p, QLVO_COLS) == 1);
        read_fails(p, refused[k].file, refused[k].says);
    }
    /* no problem loaded: a query and a solve both refuse */
    CHECK(QLVOgetobj(p, obj, 0, 0) != 0);
    CHECK(QLVOlpoptimize(p, "") != 0);
    CHECK(QLVOgetlasterror(p, text) == 0 && text[0] != 0);
    CHECK(QLVOmipoptimize(p, "") != 0);

    /* KEEPNROWS -1 drops the N rows: OBJNAME names no objective row (there is none) */
    {
        QLVOprob q = NULL;
        CHECK(QLVOcreateprob(&q) == 0);
        CHECK(QLVOsetintcontrol(q, QLVO_KEEPNROWS, -1) == 0);
        CHECK(QLVOreadprob(q, DIR "two_nrows.mps", "") == 0);
        CHECK(count(q, QLVO_ROWS) == 1 && count(q, QLVO_COLS) == 1);
        CHECK(QLVOgetstrattrib(q, QLVO_OBJNAME, name) == 0 && strncmp(name, "obj", 3) != 0);
        CHECK(QLVOsetintcontrol(q, QLVO_KEEPNROWS, 0) == 0);
        CHECK(QLVOreadprob(q, DIR "two_nrows.mps", "") == 0);
        CHECK(QLVOgetstrattrib(q, QLVO_OBJNAME, name) == 0 && strncmp(name, "obj", 3) == 0);
        CHECK(QLVOdestroyprob(q) == 0);
    }

    /* repeats that cancel leave no element: written and read back, the counts agree */
    {
        QLVOprob q = NULL;
        char out[64];
        snprintf(out, sizeof out, "/tmp/qlvo_dup_%d.mps", (int)getpid());
        CHECK(QLVOcreateprob(&q) == 0);
        CHECK(QLVOreadprob(p, DIR "dup_cancel.mps", "") == 0 && count(p, QLVO_ELEMS) == 2);
        CHECK(QLVOwriteprob(p, out, "x") == 0);
        CHECK(QLVOreadprob(q, out, "") == 0 && count(q, QLVO_ELEMS) == 2);
        CHECK(QLVOdestroyprob(q) == 0);
        unlink(out);
    }

    /* an unload leaves every count 0 */
    CHECK(QLVOreadprob(p, DIR "two_nrows.mps", "") == 0 && count(p, QLVO_COLS) == 1);
    CHECK(QLVOunloadprob(p) == 0);
    CHECK(count(p, QLVO_ROWS) == 0 && count(p, QLVO_COLS) == 0);

    /* a file name that is no problem file, and no name at all: refused with a reason */
    snprintf(out, sizeof out, "/tmp/qlvo_badinput_%d.lp", (int)getpid());
    {
        FILE *f = fopen(out, "w");
        if (f) {
            fputs("minimize\n obj: x\nsubject to\n c1: x >= 1\nend\n", f);
            fclose(f);
        }
    }
    CHECK(QLVOreadprob(p, out, "") != 0);
    CHECK(QLVOgetlasterror(p, text) == 0 && text[0] != 0);
    unlink(out);

    CHECK(QLVOdestroyprob(p) == 0);
    CHECK(QLVOfree() == 0);
    if (fails) printf("%d checks failed\n", fails);
    return fails != 0;
}
