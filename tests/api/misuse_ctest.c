/* Misuse of the main-road exports, one table: NULL handles, NULL arrays with
 * positive counts, negative and out-of-range counts and indices, calls on a
 * problem that holds nothing. Each row runs in a child process (a crash is
 * that row's failure, not the end of the table) and either must be refused
 * (non-zero result and a non-empty last error: the problem's, or the global
 * environment's for a NULL handle) or may do what its contract says (a result
 * of 0 is then fine, a non-zero one still needs its last error). */
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "qlvo.h"
#include "ctest_check.h"

enum { REFUSE, CONTRACT };
enum { ON_P, ON_Q, ON_GLOBAL }; /* whose last error explains a refusal */

static QLVOprob p; /* a small LP: 2 rows, 2 columns */
static QLVOprob q; /* a problem that holds nothing */
static int iv[8], idx[8] = {0, 1}, bad_idx[8] = {9, -3}, n;
static double dv[8], vals[8] = {1, 2, 3, 4};
static char cv[1024], types[8] = {'L', 'G'};
static const int start[] = {0, 2, 4}, rows[] = {0, 1, 0, 1};

#define ROW(expect, who, call) {#call, expect, who}
struct Row {
    const char *text;
    int expect, who;
};

/* The calls, in the order of the table below. */
static int call(int k) {
    switch (k) {
        /* NULL handles */
        case 0: return QLVOreadprob(NULL, "x", "");
        case 1: return QLVOwriteprob(NULL, "x", "");
        case 2: return QLVOloadlp(NULL, "n", 2, 2, types, vals, NULL, vals, start, NULL, rows, vals, vals, vals);
        case 3: return QLVOaddrows(NULL, 1, 0, types, vals, NULL, NULL, NULL, NULL);
        case 4: return QLVOaddcols(NULL, 1, 0, vals, NULL, NULL, NULL, vals, vals);
        case 5: return QLVOdelrows(NULL, 1, idx);
        case 6: return QLVOdelcols(NULL, 1, idx);
        case 7: return QLVOchgcoef(NULL, 0, 0, 1.0);
        case 8: return QLVOchgobj(NULL, 1, idx, vals);
        case 9: return QLVOchgbounds(NULL, 1, idx, "U", vals);
        case 10: return QLVOchgrhs(NULL, 1, idx, vals);
        case 11: return QLVOchgobjsense(NULL, 1);
        case 12: return QLVOlpoptimize(NULL, "");
        case 13: return QLVOmipoptimize(NULL, "");
        case 14: return QLVOgetlpsol(NULL, dv, NULL, NULL, NULL);
        case 15: return QLVOgetbasis(NULL, iv, iv);
        case 16: return QLVOloadbasis(NULL, iv, iv);
        case 17: return QLVOgetintattrib(NULL, QLVO_ROWS, iv);
        case 18: return QLVOsetintcontrol(NULL, QLVO_LPITERLIMIT, 5);
        case 19: return QLVOgetdblcontrol(NULL, QLVO_FEASTOL, dv);
        case 20: return QLVOgetobj(NULL, dv, 0, 1);
        case 21: return QLVOgetcols(NULL, iv, iv, dv, 4, &n, 0, 1);
        case 22: return QLVOgetindex(NULL, 1, "R1", iv);
        case 23: return QLVOgetlasterror(NULL, cv);
        case 24: return QLVOcopyprob(NULL, p, "c");
        case 25: return QLVOunloadprob(NULL);
        /* NULL arrays with positive counts */
        case 26: return QLVOloadlp(q, "n", 2, 2, NULL, vals, NULL, vals, start, NULL, rows, vals, vals, vals);
        case 27: return QLVOloadlp(q, "n", 2, 2, types, vals, NULL, vals, start, NULL, NULL, NULL, vals, vals);
        case 28: return QLVOaddrows(p, 1, 1, NULL, vals, NULL, start, idx, vals);
        case 29: return QLVOaddcols(p, 1, 1, vals, start, NULL, NULL, vals, vals);
        case 30: return QLVOdelrows(p, 1, NULL);
        case 31: return QLVOdelcols(p, 1, NULL);
        case 32: return QLVOchgobj(p, 1, NULL, NULL);
        case 33: return QLVOchgbounds(p, 1, NULL, NULL, NULL);
        case 34: return QLVOchgrhs(p, 1, NULL, NULL);
        case 35: return QLVOchgrowtype(p, 1, NULL, NULL);
        case 36: return QLVOchgcoltype(p, 1, NULL, NULL);
        case 37: return QLVOchgmcoef(p, 1, NULL, NULL, NULL);
        case 38: return QLVOgetobj(p, NULL, 0, 1);
        case 39: return QLVOgetrhs(p, NULL, 0, 1);
        case 40: return QLVOgetintattrib(p, QLVO_ROWS, NULL);
        case 41: return QLVOgetdblcontrol(p, QLVO_FEASTOL, NULL);
        case 42: return QLVOgetindex(p, 1, "R1", NULL);
        case 43: return QLVOgetcoef(p, 0, 0, NULL);
        case 44: return QLVOgetcols(p, NULL, NULL, NULL, 0, &n, 0, 1); /* a size query */
        case 45: return QLVOgetbasis(p, NULL, NULL);                    /* both arrays optional */
        case 46: return QLVOgetlpsol(p, NULL, NULL, NULL, NULL);        /* all optional */
        /* negative and out-of-range counts */
        case 47: return QLVOloadlp(q, "n", -1, 2, types, vals, NULL, vals, start, NULL, rows, vals, vals, vals);
        case 48: return QLVOaddrows(p, -1, 0, types, vals, NULL, NULL, NULL, NULL);
        case 49: return QLVOaddcols(p, 1, -4, vals, start, rows, vals, vals, vals);
        case 50: return QLVOdelrows(p, -1, idx);
        case 51: return QLVOchgobj(p, -2, idx, vals);
        case 52: return QLVOchgbounds(p, -1, idx, "U", vals);
        case 53: return QLVOchgrhs(p, -1, idx, vals);
        case 54: return QLVOchgmcoef(p, -1, idx, idx, vals);
        case 55: return QLVOgetobj(p, dv, -1, 1);
        case 56: return QLVOgetobj(p, dv, 0, 99);
        case 57: return QLVOgetrhs(p, dv, 1, 0); /* an empty range: nothing to copy */
        case 58: return QLVOgetcols(p, iv, iv, dv, -1, &n, 0, 1); /* no room: the count only */
        case 59: return QLVOgetnames(p, 1, cv, 0, 9);
        case 60: return QLVOaddcols(p, 1, 2, vals, start, rows, vals, vals, vals); /* starts past ncoeffs... */
        /* out-of-range indices and values */
        case 61: return QLVOchgcoef(p, 99, 0, 1.0);
        case 62: return QLVOchgcoef(p, 0, -5, 1.0);
        case 63: return QLVOchgobj(p, 1, bad_idx, vals);
        case 64: return QLVOchgbounds(p, 1, bad_idx, "U", vals);
        case 65: return QLVOchgbounds(p, 1, idx, "Z", vals);
        case 66: return QLVOchgrhs(p, 1, bad_idx + 1, vals);
        case 67: return QLVOchgrowtype(p, 1, idx, "Z");
        case 68: return QLVOchgcoltype(p, 1, bad_idx, "I");
        case 69: return QLVOchgcoltype(p, 1, idx, "Q");
        case 70: return QLVOdelrows(p, 1, bad_idx);
        case 71: return QLVOdelcols(p, 1, bad_idx);
        case 72: return QLVOgetcoef(p, 9, 0, dv);
        case 73: return QLVOgetindex(p, 7, "R1", iv);
        case 74: return QLVOchgobjsense(p, 5);
        case 75: return QLVOgetintcontrol(p, 12345, iv);
        case 76: return QLVOsetintcontrol(p, 12345, 1);
        case 77: return QLVOgetdblattrib(p, QLVO_ROWS, dv);
        case 78: return QLVOsetintcontrol(p, QLVO_LPITERLIMIT, -1);
        case 79: return QLVOaddrows(p, 1, 0, "Z", vals, NULL, NULL, NULL, NULL);
        case 80: return QLVOaddcols(p, 1, 1, vals, start, bad_idx, vals, vals, vals);
        case 81: return QLVOwriteprob(p, "/no/such/folder/x", "");
        case 82: return QLVOreadprob(p, "/no/such/folder/x", "");
        case 83: {
            int st[2] = {7, 7};
            return QLVOloadbasis(p, st, st);
        }
        case 84: return QLVOsetstrcontrol(p, QLVO_LPITERLIMIT, "x");
        /* calls on a problem that holds nothing */
        case 85: return QLVOlpoptimize(q, "");
        case 86: return QLVOmipoptimize(q, "");
        case 87: return QLVOgetbasis(q, iv, iv);
        case 88: return QLVOwriteprob(q, "/tmp/qlvo_misuse_empty", "");
        case 89: return QLVOchgcoef(q, 0, 0, 1.0);
        case 90: return QLVOaddrows(q, 1, 0, types, vals, NULL, NULL, NULL, NULL);
        case 91: return QLVOgetobj(q, dv, 0, 0);
        case 92: return QLVOcopyprob(p, q, "c");
        case 93: return QLVOpostsolve(q);
        default: return INT_MIN;
    }
}

static const struct Row table[] = {
    ROW(REFUSE, ON_GLOBAL, readprob NULL), ROW(REFUSE, ON_GLOBAL, writeprob NULL),
    ROW(REFUSE, ON_GLOBAL, loadlp NULL), ROW(REFUSE, ON_GLOBAL, addrows NULL), ROW(REFUSE, ON_GLOBAL, addcols NULL),
    ROW(REFUSE, ON_GLOBAL, delrows NULL), ROW(REFUSE, ON_GLOBAL, delcols NULL), ROW(REFUSE, ON_GLOBAL, chgcoef NULL),
    ROW(REFUSE, ON_GLOBAL, chgobj NULL), ROW(REFUSE, ON_GLOBAL, chgbounds NULL), ROW(REFUSE, ON_GLOBAL, chgrhs NULL),
    ROW(REFUSE, ON_GLOBAL, chgobjsense NULL), ROW(REFUSE, ON_GLOBAL, lpoptimize NULL),
    ROW(REFUSE, ON_GLOBAL, mipoptimize NULL), ROW(REFUSE, ON_GLOBAL, getlpsol NULL),
    ROW(REFUSE, ON_GLOBAL, getbasis NULL), ROW(REFUSE, ON_GLOBAL, loadbasis NULL),
    ROW(REFUSE, ON_GLOBAL, getintattrib NULL), ROW(REFUSE, ON_GLOBAL, setintcontrol NULL),
    ROW(REFUSE, ON_GLOBAL, getdblcontrol NULL), ROW(REFUSE, ON_GLOBAL, getobj NULL),
    ROW(REFUSE, ON_GLOBAL, getcols NULL), ROW(REFUSE, ON_GLOBAL, getindex NULL),
    ROW(REFUSE, ON_GLOBAL, getlasterror NULL), ROW(REFUSE, ON_GLOBAL, copyprob NULL dest),
    ROW(REFUSE, ON_GLOBAL, unloadprob NULL),
    ROW(REFUSE, ON_Q, loadlp NULL row types), ROW(REFUSE, ON_Q, loadlp NULL matrix),
    ROW(REFUSE, ON_P, addrows NULL row types), ROW(REFUSE, ON_P, addcols NULL elements),
    ROW(REFUSE, ON_P, delrows NULL list), ROW(REFUSE, ON_P, delcols NULL list), ROW(REFUSE, ON_P, chgobj NULL),
    ROW(REFUSE, ON_P, chgbounds NULL), ROW(REFUSE, ON_P, chgrhs NULL), ROW(REFUSE, ON_P, chgrowtype NULL),
    ROW(REFUSE, ON_P, chgcoltype NULL), ROW(REFUSE, ON_P, chgmcoef NULL), ROW(REFUSE, ON_P, getobj NULL),
    ROW(REFUSE, ON_P, getrhs NULL), ROW(REFUSE, ON_P, getintattrib NULL out),
    ROW(REFUSE, ON_P, getdblcontrol NULL out), ROW(REFUSE, ON_P, getindex NULL out),
    ROW(REFUSE, ON_P, getcoef NULL out), ROW(CONTRACT, ON_P, getcols size query),
    ROW(CONTRACT, ON_P, getbasis no arrays), ROW(CONTRACT, ON_P, getlpsol no arrays),
    ROW(REFUSE, ON_Q, loadlp ncols - 1), ROW(REFUSE, ON_P, addrows nrows - 1),
    ROW(REFUSE, ON_P, addcols ncoeffs - 4), ROW(REFUSE, ON_P, delrows - 1), ROW(REFUSE, ON_P, chgobj - 2),
    ROW(REFUSE, ON_P, chgbounds - 1), ROW(REFUSE, ON_P, chgrhs - 1), ROW(REFUSE, ON_P, chgmcoef - 1),
    ROW(REFUSE, ON_P, getobj first - 1), ROW(REFUSE, ON_P, getobj last 99), ROW(CONTRACT, ON_P, getrhs last < first),
    ROW(CONTRACT, ON_P, getcols maxcoeffs - 1), ROW(REFUSE, ON_P, getnames last 9),
    ROW(CONTRACT, ON_P, addcols starts within ncoeffs),
    ROW(REFUSE, ON_P, chgcoef row 99), ROW(REFUSE, ON_P, chgcoef column - 5), ROW(REFUSE, ON_P, chgobj column 9),
    ROW(REFUSE, ON_P, chgbounds column 9), ROW(REFUSE, ON_P, chgbounds type Z), ROW(REFUSE, ON_P, chgrhs row - 3),
    ROW(REFUSE, ON_P, chgrowtype Z), ROW(REFUSE, ON_P, chgcoltype column 9), ROW(REFUSE, ON_P, chgcoltype Q),
    ROW(REFUSE, ON_P, delrows row 9), ROW(REFUSE, ON_P, delcols column 9), ROW(REFUSE, ON_P, getcoef row 9),
    ROW(REFUSE, ON_P, getindex type 7), ROW(REFUSE, ON_P, chgobjsense 5), ROW(REFUSE, ON_P, getintcontrol id),
    ROW(REFUSE, ON_P, setintcontrol id), ROW(REFUSE, ON_P, getdblattrib of an int),
    ROW(REFUSE, ON_P, LPITERLIMIT - 1), ROW(REFUSE, ON_P, addrows type Z), ROW(REFUSE, ON_P, addcols row 9),
    ROW(REFUSE, ON_P, writeprob no folder), ROW(REFUSE, ON_P, readprob no file), ROW(REFUSE, ON_P, loadbasis 7),
    ROW(REFUSE, ON_P, setstrcontrol of an int),
    ROW(REFUSE, ON_Q, lpoptimize empty), ROW(REFUSE, ON_Q, mipoptimize empty), ROW(REFUSE, ON_Q, getbasis empty),
    ROW(REFUSE, ON_Q, writeprob empty), ROW(REFUSE, ON_Q, chgcoef empty), ROW(REFUSE, ON_Q, addrows empty),
    ROW(REFUSE, ON_Q, getobj empty), ROW(REFUSE, ON_P, copyprob from empty), ROW(REFUSE, ON_Q, postsolve empty),
};

/* Child: runs row k on fresh problems; exit 0 when the row holds, else a code. */
static int run_row(int k) {
    char text[QLVO_LASTERROR_BUFFER] = {0};
    int rc, code = 0, len = 0;
    const int who = table[k].who;
    rc = call(k);
    if (rc == 0) return table[k].expect == REFUSE ? 2 : 0;
    if (who == ON_GLOBAL)
        QLVO_ge_getlasterror(&code, text, sizeof text, &len);
    else
        QLVOgetlasterror(who == ON_P ? p : q, text);
    return text[0] ? 0 : 3;
}

static int load_small(QLVOprob prob) {
    static const char t[] = {'L', 'G'};
    static const double rhs[] = {4, -2}, obj[] = {1, 2}, lb[] = {0, 0}, ub[] = {10, 10};
    static const double val[] = {1, 1, 1, -1};
    return QLVOloadlp(prob, "small", 2, 2, t, rhs, NULL, obj, start, NULL, rows, val, lb, ub);
}

int main(void) {
    const int rowsInTable = (int)(sizeof table / sizeof table[0]);
    int k;
    CHECK(call(rowsInTable) == INT_MIN); /* the table and the calls agree in length */
    CHECK(QLVOinit(NULL) == 0);
    CHECK(QLVOcreateprob(&p) == 0 && QLVOcreateprob(&q) == 0);
    CHECK(QLVOsetintcontrol(p, QLVO_OUTPUTLOG, 0) == 0 && QLVOsetintcontrol(q, QLVO_OUTPUTLOG, 0) == 0);
    CHECK(load_small(p) == 0);
    fflush(stdout);
    for (k = 0; k < rowsInTable; ++k) {
        int status = 0;
        const pid_t child = fork();
        if (child == 0) {
            alarm(20);
            _exit(run_row(k));
        }
        if (child < 0 || waitpid(child, &status, 0) != child) {
            printf("%s: could not run\n", table[k].text);
            ++fails;
            continue;
        }
        if (WIFSIGNALED(status)) {
            printf("%s: crashed (signal %d)\n", table[k].text, WTERMSIG(status));
            ++fails;
        } else if (WEXITSTATUS(status) == 2) {
            printf("%s: returned 0 where a refusal is due\n", table[k].text);
            ++fails;
        } else if (WEXITSTATUS(status) == 3) {
            printf("%s: refused without a last error\n", table[k].text);
            ++fails;
        } else if (WEXITSTATUS(status) != 0) {
            printf("%s: exit %d\n", table[k].text, WEXITSTATUS(status));
            ++fails;
        }
    }
    CHECK(QLVOdestroyprob(q) == 0 && QLVOdestroyprob(p) == 0);
    CHECK(QLVOfree() == 0);
    if (fails) printf("%d of %d rows failed\n", fails, rowsInTable);
    return fails != 0;
}
