/* Misuse and bad values through the public header: no call returns 0 without
 * doing its work, every refusal leaves a last error that says why (also when
 * the message is switched off), and nothing crashes. One block per fault. */
#include <float.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "qlvo.h"
#include "ctest_check.h"

static char lasterr[QLVO_LASTERROR_BUFFER];

/* A refusal: a non-zero result and a last error that is not empty. */
static int refused(QLVOprob p, int rc) {
    lasterr[0] = 0;
    if (rc == 0) return 0;
    return QLVOgetlasterror(p, lasterr) == 0 && lasterr[0] != 0;
}

/* A small LP: min x + 2y, c1: x + y <= 4, c2: x - y >= -2, 0 <= x,y <= 10. */
static int load_small(QLVOprob p) {
    static const char types[] = {'L', 'G'};
    static const double rhs[] = {4, -2}, obj[] = {1, 2}, lb[] = {0, 0}, ub[] = {10, 10};
    static const int start[] = {0, 2, 4};
    static const int ind[] = {0, 1, 0, 1};
    static const double val[] = {1, 1, 1, -1};
    return QLVOloadlp(p, "small", 2, 2, types, rhs, NULL, obj, start, NULL, ind, val, lb, ub);
}

static int count(QLVOprob p, int id) {
    int v = -1;
    return QLVOgetintattrib(p, id, &v) == 0 ? v : -1;
}

/* Message lines delivered to the problem's message callback. */
static char heard[4096];
static void hear(QLVOprob p, void *data, const char *msg, int len, int type) {
    (void)p, (void)data, (void)type;
    if (msg && strlen(heard) + (size_t)len + 2 < sizeof heard) {
        strncat(heard, msg, (size_t)len);
        strcat(heard, "\n");
    }
}

static long file_size(const char *name) {
    struct stat st;
    return stat(name, &st) == 0 ? (long)st.st_size : -1;
}

int main(void) {
    QLVOprob p = NULL, q = NULL;
    char dir[64], file[128], cwd[512];
    const double inf = INFINITY, nan = NAN;
    const char *tn = NULL;
    int i, v;
    double d;

    CHECK(QLVOinit(NULL) == 0);
    CHECK(QLVOcreateprob(&p) == 0);
    CHECK(QLVOcreateprob(&q) == 0);
    snprintf(dir, sizeof dir, "/tmp/qlvo_badinput_%d", (int)getpid());
    mkdir(dir, 0700);

    /* writes through NULL outputs, NULL handles */
    CHECK(QLVOcreateprob(NULL) != 0);
    CHECK(QLVOdestroyprob(NULL) == 0); /* as documented: nothing to do */
    {
        static unsigned char junk[4096]; /* memory that holds no object of any kind */
        memset(junk, 0x5A, sizeof junk);
        CHECK(QLVOgetobjecttypename(junk, &tn) != 0);
        CHECK(QLVOgetobjecttypename(NULL, &tn) != 0);
    }
    CHECK(load_small(p) == 0);
    CHECK(refused(p, QLVOgetindex(p, 1, "R09", NULL)));

    /* the NULL-object refusal does not depend on the message being shown */
    CHECK(QLVOsetmessagestatus(p, 1057, 0) == 0);
    CHECK(QLVOsetmessagestatus(p, 787, 0) == 0);
    CHECK(QLVOcopycontrols(p, NULL) != 0);
    CHECK(QLVOcopyprob(p, NULL, "x") != 0);
    CHECK(QLVOcopycontrols(NULL, p) != 0);
    CHECK(QLVOsetmessagestatus(p, 787, 1) == 0);
    CHECK(QLVOsetmessagestatus(p, 1057, 1) == 0);

    /* unknown control id: the message says so, not "out of range" */
    CHECK(refused(p, QLVOsetintcontrol(p, 4242, 4242)));
    CHECK(strstr(lasterr, "out of range") == NULL);

    /* settings outside their domain are refused and left unchanged */
    {
        static const struct {
            int id, value;
        } bad_int[] = {{QLVO_MPSNAMELENGTH, INT_MAX}, {QLVO_MPSNAMELENGTH, -8}, {QLVO_LPITERLIMIT, -5},
                       {QLVO_CSTYLE, 7}, {QLVO_MPSFORMAT, 9}, {QLVO_KEEPNROWS, INT_MIN}};
        static const struct {
            int id;
            double value;
        } bad_dbl[] = {{QLVO_MATRIXTOL, -1}, {QLVO_FEASTOL, -1}};
        for (i = 0; i < (int)(sizeof bad_int / sizeof bad_int[0]); ++i) {
            int before = 0, after = 1;
            CHECK(QLVOgetintcontrol(p, bad_int[i].id, &before) == 0);
            CHECK(refused(p, QLVOsetintcontrol(p, bad_int[i].id, bad_int[i].value)));
            CHECK(QLVOgetintcontrol(p, bad_int[i].id, &after) == 0 && after == before);
        }
        for (i = 0; i < (int)(sizeof bad_dbl / sizeof bad_dbl[0]); ++i) {
            double before = 0, after = 1;
            CHECK(QLVOgetdblcontrol(p, bad_dbl[i].id, &before) == 0);
            CHECK(refused(p, QLVOsetdblcontrol(p, bad_dbl[i].id, bad_dbl[i].value)));
            CHECK(QLVOgetdblcontrol(p, bad_dbl[i].id, &after) == 0 && after == before);
        }
        CHECK(refused(p, QLVOsetdblcontrol(p, QLVO_MATRIXTOL, nan)));
        CHECK(QLVOsetintcontrol(p, QLVO_MPSNAMELENGTH, 64) == 0); /* inside: accepted */
        CHECK(QLVOsetdblcontrol(p, QLVO_FEASTOL, 1e-7) == 0);
    }

    /* read-only attribute */
    CHECK(refused(p, QLVOsetdblattrib(p, QLVO_LPOBJVAL, 1.0)));

    /* copy from an empty source: 87 */
    {
        QLVOprob e = NULL;
        CHECK(QLVOcreateprob(&e) == 0);
        CHECK(refused(q, QLVOcopyprob(q, e, "c")));
        CHECK(strstr(lasterr, "87") != NULL || strstr(lasterr, "o problem") != NULL);
        CHECK(QLVOdestroyprob(e) == 0);
    }

    /* before any solve the basis is the slack basis: B = I, rows basic, columns at a bound */
    {
        double work[2] = {1, 0};
        int rs[2] = {9, 9}, cs[2] = {9, 9}, piv[2] = {9, 9};
        CHECK(load_small(p) == 0);
        CHECK(QLVObtran(p, work) == 0 && work[0] == 1 && work[1] == 0);
        CHECK(QLVOgetbasis(p, rs, cs) == 0 && rs[0] == 1 && rs[1] == 1 && cs[0] == 0 && cs[1] == 0);
        CHECK(QLVOgetpivotorder(p, piv) == 0 && piv[0] == 0 && piv[1] == 1);
        CHECK(QLVObtran(p, NULL) != 0);
        CHECK(QLVOunloadprob(p) == 0);
        CHECK(refused(p, QLVObtran(p, work)));
        CHECK(refused(p, QLVOgetbasis(p, rs, cs)));
        CHECK(refused(p, QLVOgetpivotorder(p, piv)));
        CHECK(load_small(p) == 0);
    }

    /* index -1 is the objective constant, -2 no column; an empty problem's postsolve */
    {
        int idx = -1;
        double o = 1, c = 0;
        CHECK(QLVOchgobj(p, 1, &idx, &o) == 0);
        CHECK(QLVOgetdblattrib(p, QLVO_OBJRHS, &c) == 0 && c == -1.0);
        idx = -2;
        CHECK(refused(p, QLVOchgobj(p, 1, &idx, &o)));
        CHECK(refused(q, QLVOpostsolve(q)));
    }

    /* element numbers in the index messages are the caller's positions */
    {
        int idx[3] = {0, 1, 9};
        double r[3] = {1, 2, 3};
        CHECK(refused(p, QLVOchgrhs(p, 3, idx, r)));
        CHECK(strstr(lasterr, "-1") == NULL);
        CHECK(strstr(lasterr, "9") != NULL);
        CHECK(strstr(lasterr, "2") != NULL); /* element 2 of the caller's array */
    }

    /* positions of an addition count from _mstart[0]: the element arrays hold
     * ncoeffs entries, nothing is read past them; a start outside is refused */
    {
        const int start[] = {5, 6}, bad[] = {5, 8};
        const int ind[] = {1, 0};
        const double val[] = {2.5, 4.0}, o[] = {0, 0}, l[] = {0, 0}, u[] = {1, 1};
        const char t[] = {'L', 'L'};
        const double b[] = {1, 1};
        int st[3], rw[2], n = 0;
        double v[2];
        CHECK(QLVOaddcols(p, 2, 2, o, start, ind, val, l, u) == 0);
        CHECK(QLVOgetcols(p, st, rw, v, 2, &n, 2, 3) == 0 && n == 2);
        CHECK(rw[0] == 1 && v[0] == 2.5 && rw[1] == 0 && v[1] == 4.0);
        CHECK(QLVOaddrows(p, 2, 2, t, b, NULL, start, ind, val) == 0);
        CHECK(QLVOgetrows(p, st, rw, v, 2, &n, 2, 3) == 0 && n == 2);
        CHECK(rw[0] == 1 && v[0] == 2.5 && rw[1] == 0 && v[1] == 4.0);
        CHECK(refused(p, QLVOaddcols(p, 2, 2, o, bad, ind, val, l, u)));
        CHECK(refused(p, QLVOaddrows(p, 2, 2, t, b, NULL, bad, ind, val)));
        CHECK(count(p, QLVO_COLS) == 4 && count(p, QLVO_ROWS) == 4);
    }
    /* an empty row and an empty column need no start array */
    {
        const double o[] = {0}, l[] = {0}, u[] = {1};
        const char t[] = {'L'};
        const double b[] = {1};
        CHECK(QLVOaddcols(p, 1, 0, o, NULL, NULL, NULL, l, u) == 0);
        CHECK(QLVOaddrows(p, 1, 0, t, b, NULL, NULL, NULL, NULL) == 0);
        CHECK(count(p, QLVO_COLS) == 5 && count(p, QLVO_ROWS) == 5);
    }

    /* non-finite matrix and objective coefficients are refused */
    {
        const int start[] = {0, 1};
        const int ind[] = {0};
        const double vinf[] = {INFINITY}, o[] = {0}, l[] = {0}, u[] = {1};
        CHECK(refused(p, QLVOchgcoef(p, 0, 0, inf)));
        CHECK(refused(p, QLVOchgcoef(p, 0, 0, nan)));
        CHECK(refused(p, QLVOaddcols(p, 1, 1, o, start, ind, vinf, l, u)));
        CHECK(refused(p, QLVOaddcols(p, 1, 0, vinf, NULL, NULL, NULL, l, u)));
        {
            int j = 0;
            CHECK(refused(p, QLVOchgobj(p, 1, &j, vinf)));
        }
        CHECK(QLVOchgcoef(p, 0, 0, 3.0) == 0);
        {
            static const char types[] = {'L'};
            static const double rhs[] = {4}, ob[] = {1}, lb[] = {0}, ub[] = {10};
            static const int st[] = {0, 1};
            static const int rw[] = {0};
            const double bad[] = {nan};
            CHECK(refused(q, QLVOloadlp(q, "n", 1, 1, types, rhs, NULL, ob, st, NULL, rw, bad, lb, ub)));
            CHECK(refused(q, QLVOloadlp(q, "n", 1, 1, types, rhs, NULL, bad, st, NULL, rw, ob, lb, ub)));
            CHECK(count(q, QLVO_COLS) == 0);
        }
    }

    /* writing: the LP form is refused, a missing name takes the problem's name */
    CHECK(load_small(p) == 0);
    snprintf(file, sizeof file, "%s/out", dir);
    CHECK(refused(p, QLVOwriteprob(p, file, "l")));
    CHECK(refused(p, QLVOwritedualprob(p, file, "l")));
    CHECK(getcwd(cwd, sizeof cwd) != NULL);
    CHECK(chdir(dir) == 0);
    CHECK(QLVOwriteprob(p, NULL, "") == 0);
    CHECK(file_size(".mps") < 0);
    CHECK(file_size("small.mps") > 0);
    unlink("small.mps");
    unlink(".mps");
    CHECK(chdir(cwd) == 0);

    /* an integral root LP: the search completes at once with the LP bound */
    {
        int col = 0;
        char type = 'I';
        double lpobj = 0, bound = 0;
        heard[0] = 0;
        CHECK(QLVOchgcoltype(p, 1, &col, &type) == 0);
        CHECK(QLVOaddcbmessage(p, hear, NULL, 0) == 0);
        CHECK(QLVOmipoptimize(p, "") == 0);
        CHECK(QLVOgetintattrib(p, QLVO_MIPSTATUS, &v) == 0 && v == 6);
        CHECK(QLVOgetdblattrib(p, QLVO_LPOBJVAL, &lpobj) == 0);
        CHECK(QLVOgetdblattrib(p, QLVO_BESTBOUND, &bound) == 0 && bound == lpobj);
        CHECK(strstr(heard, "Search completed") != NULL);
        CHECK(QLVOremovecbmessage(p, hear, NULL) == 0);
    }

    /* control assignments from text */
    CHECK(QLVOparsecontrols(p, "FEASTOL=1e-5, LPITERLIMIT=77") == 0);
    CHECK(QLVOgetintcontrol(p, QLVO_LPITERLIMIT, &v) == 0 && v == 77);
    CHECK(QLVOgetdblcontrol(p, QLVO_FEASTOL, &d) == 0 && d == 1e-5);
    CHECK(QLVOparsecontrols(NULL, "FEASTOL=1e-5") != 0);
    CHECK(refused(p, QLVOparsecontrols(p, "LPITERLIMIT=-5"))); /* outside its domain */
    CHECK(QLVOgetintcontrol(p, QLVO_LPITERLIMIT, &v) == 0 && v == 77);

    CHECK(QLVOdestroyprob(q) == 0);
    CHECK(QLVOdestroyprob(p) == 0);
    CHECK(QLVOfree() == 0);
    rmdir(dir);
    if (fails) printf("%d checks failed\n", fails);
    return fails != 0;
}
