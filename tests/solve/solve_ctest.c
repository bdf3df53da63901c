/* Solving through the public header, as a caller does: bundled netlib models
 * read and solved with QLVOlpoptimize reach their reference objectives, and
 * the solution QLVOgetsol hands out passes an independent check (primal
 * feasibility, dual feasibility, complementary slackness, objective = c'x +
 * constant); infeasible models end infeasible; QLVOmaxim of a model equals
 * minus QLVOminim of its negated objective; the basis has one basic variable
 * per row. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "qlvo.h"

static int fails = 0;
#define CHECK(cond)                                                         \
    do {                                                                    \
        if (!(cond)) {                                                      \
            printf("%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++fails;                                                        \
        }                                                                   \
    } while (0)

#define TOL 1e-6

static double reference(const char *set, const char *model) {
    char path[1024], name[256], value[64];
    FILE *f;
    double r = NAN;
    snprintf(path, sizeof path, "%s/models/%s/REFERENCE.tsv", QLVO_TEST_DATA_DIR, set);
    f = fopen(path, "r");
    if (!f) return r;
    while (fscanf(f, "%255s %63s", name, value) == 2)
        if (strcmp(name, model) == 0) r = strtod(value, NULL);
    fclose(f);
    return r;
}

/* The independent check of the current solution of p (minimisation or maximisation). */
static void check_solution(QLVOprob p, const char *what) {
    int m = 0, n = 0, nz = 0, i, j, k, status = 0;
    double sense = 1, objval = 0, constant = 0, obj;
    double *x, *slack, *dual, *dj, *c, *lb, *ub, *rhs, *range, *val, *act, *yta;
    int *start, *ind;
    char *type;
    QLVOgetintattrib(p, QLVO_ROWS, &m);
    QLVOgetintattrib(p, QLVO_COLS, &n);
    QLVOgetdblattrib(p, QLVO_OBJSENSE, &sense);
    QLVOgetdblattrib(p, QLVO_LPOBJVAL, &objval);
    QLVOgetdblattrib(p, QLVO_OBJRHS, &constant);
    x = calloc(n, sizeof *x), dj = calloc(n, sizeof *dj), c = calloc(n, sizeof *c);
    lb = calloc(n, sizeof *lb), ub = calloc(n, sizeof *ub), yta = calloc(n, sizeof *yta);
    slack = calloc(m + 1, sizeof *slack), dual = calloc(m + 1, sizeof *dual), rhs = calloc(m + 1, sizeof *rhs);
    range = calloc(m + 1, sizeof *range), act = calloc(m + 1, sizeof *act), type = calloc(m + 1, 1);
    start = calloc(n + 1, sizeof *start);
    CHECK(QLVOgetsol(p, x, slack, dual, dj) == 0);
    CHECK(QLVOgetobj(p, c, 0, n - 1) == 0);
    CHECK(QLVOgetlb(p, lb, 0, n - 1) == 0);
    CHECK(QLVOgetub(p, ub, 0, n - 1) == 0);
    CHECK(QLVOgetrhs(p, rhs, 0, m - 1) == 0);
    CHECK(QLVOgetrhsrange(p, range, 0, m - 1) == 0);
    CHECK(QLVOgetrowtype(p, type, 0, m - 1) == 0);
    CHECK(QLVOgetcols(p, start, NULL, NULL, 0, &nz, 0, n - 1) == 0);
    ind = calloc(nz + 1, sizeof *ind);
    val = calloc(nz + 1, sizeof *val);
    CHECK(QLVOgetcols(p, start, ind, val, nz, &nz, 0, n - 1) == 0);
    obj = constant;
    for (j = 0; j < n; ++j) {
        obj += c[j] * x[j];
        for (k = start[j]; k < start[j + 1]; ++k) {
            act[ind[k]] += val[k] * x[j];
            yta[j] += dual[ind[k]] * val[k];
        }
    }
    if (fabs(obj - objval) > 1e-7 * (1 + fabs(obj))) {
        printf("%s: objective %.12g, c'x + constant %.12g\n", what, objval, obj);
        ++fails;
    }
    for (j = 0; j < n; ++j) {
        double t = TOL * (1 + fabs(x[j])), d = sense * dj[j], ct = TOL * (1 + fabs(c[j]));
        if (x[j] < lb[j] - t || x[j] > ub[j] + t) status |= 1;
        if (fabs(dj[j] - (c[j] - yta[j])) > ct) status |= 2;
        if (x[j] > lb[j] + t && d > ct) status |= 4;
        if (x[j] < ub[j] - t && d < -ct) status |= 4;
    }
    for (i = 0; i < m; ++i) {
        double t = TOL * (1 + fabs(rhs[i]) + fabs(act[i])), y = sense * dual[i];
        if (fabs(slack[i] - (rhs[i] - act[i])) > t) status |= 8;
        if (type[i] == 'L' && (slack[i] < -t || y > TOL || (slack[i] > t && fabs(y) > TOL))) status |= 16;
        if (type[i] == 'G' && (slack[i] > t || y < -TOL || (slack[i] < -t && fabs(y) > TOL))) status |= 16;
        if (type[i] == 'E' && fabs(slack[i]) > t) status |= 16;
        if (type[i] == 'R' && (slack[i] < -t || slack[i] > range[i] + t)) status |= 16;
    }
    if (status) {
        printf("%s: solution check failed (bits %d: 1 bounds, 2 reduced costs, 4 dual feasibility, 8 slacks, 16 rows)\n",
               what, status);
        ++fails;
    }
    free(x), free(slack), free(dual), free(dj), free(c), free(lb), free(ub), free(rhs), free(range);
    free(val), free(act), free(yta), free(type), free(start), free(ind);
}

static void solve_model(QLVOprob p, const char *set, const char *model, int wantStatus) {
    char path[1024];
    int status = 0;
    double obj = 0, ref;
    snprintf(path, sizeof path, "%s/models/%s/%s", QLVO_TEST_DATA_DIR, set, model);
    CHECK(QLVOreadprob(p, path, "") == 0);
    CHECK(QLVOlpoptimize(p, "") == 0);
    CHECK(QLVOgetintattrib(p, QLVO_LPSTATUS, &status) == 0);
    if (status != wantStatus) {
        printf("%s: LPSTATUS %d, expected %d\n", model, status, wantStatus);
        ++fails;
    }
    if (wantStatus != 1) return;
    QLVOgetdblattrib(p, QLVO_LPOBJVAL, &obj);
    ref = reference(set, model);
    if (!(fabs(obj - ref) <= 1e-7 * (fabs(ref) > 1 ? fabs(ref) : 1))) {
        printf("%s: objective %.12g, reference %.12g\n", model, obj, ref);
        ++fails;
    }
    check_solution(p, model);
}

int main(void) {
    QLVOprob p = NULL;
    const char *optimal[] = {"afiro", "sc50a", "sc50b", "adlittle", "kb2", "sc105", "recipe", "share2b", "blend"};
    const char *infeasible[] = {"galenet", "itest2", "itest6", "woodinfe"};
    size_t k;
    int rows[27], cols[32], basic = 0, i, j;
    double minimum = 0, maximum = 0, obj[32], dual[27], y[27];

    CHECK(QLVOlpoptimize(NULL, "") != 0);
    CHECK(QLVOinit(NULL) == 0);
    CHECK(QLVOcreateprob(&p) == 0);
    for (k = 0; k < sizeof optimal / sizeof *optimal; ++k) solve_model(p, "netlib", optimal[k], 1);
    for (k = 0; k < sizeof infeasible / sizeof *infeasible; ++k) solve_model(p, "infeas", infeasible[k], 2);

    /* Maximising the negated objective gives minus the minimum. */
    solve_model(p, "netlib", "afiro", 1);
    CHECK(QLVOminim(p, NULL) == 0);
    QLVOgetdblattrib(p, QLVO_LPOBJVAL, &minimum);
    CHECK(QLVOgetobj(p, obj, 0, 31) == 0);
    {
        /* Negate through a fresh load of the same data. */
        int start[33], ind[83], nz = 0;
        double val[83], lb[32], ub[32], rhs[27], range[27];
        char type[27];
        CHECK(QLVOgetcols(p, start, ind, val, 83, &nz, 0, 31) == 0);
        CHECK(QLVOgetlb(p, lb, 0, 31) == 0 && QLVOgetub(p, ub, 0, 31) == 0);
        CHECK(QLVOgetrhs(p, rhs, 0, 26) == 0 && QLVOgetrhsrange(p, range, 0, 26) == 0);
        CHECK(QLVOgetrowtype(p, type, 0, 26) == 0);
        for (j = 0; j < 32; ++j) obj[j] = -obj[j];
        CHECK(QLVOloadlp(p, "negated", 32, 27, type, rhs, range, obj, start, NULL, ind, val, lb, ub) == 0);
        CHECK(QLVOmaxim(p, "") == 0);
        QLVOgetdblattrib(p, QLVO_LPOBJVAL, &maximum);
        CHECK(fabs(maximum + minimum) <= 1e-9 * fabs(minimum));
        check_solution(p, "afiro negated, maximised");
    }

    /* One basic variable per row; BTRAN refuses a null vector; FTRAN of zero is zero. */
    CHECK(QLVOgetbasis(p, rows, cols) == 0);
    for (i = 0; i < 27; ++i) basic += rows[i] == 1;
    for (j = 0; j < 32; ++j) basic += cols[j] == 1;
    CHECK(basic == 27);
    CHECK(QLVOgetsol(p, NULL, NULL, dual, NULL) == 0);
    CHECK(QLVObtran(p, NULL) != 0);
    for (i = 0; i < 27; ++i) y[i] = 0.0;
    CHECK(QLVOftran(p, y) == 0);
    for (i = 0; i < 27; ++i) CHECK(y[i] == 0.0);

    /* A sized entry with the problem's own lengths reads the same duals. */
    CHECK(QLVOgetsol_witharraysizes(p, NULL, 0, NULL, 0, y, 27, NULL, 0) == 0);
    for (i = 0; i < 27; ++i) CHECK(y[i] == dual[i]);

    CHECK(QLVOdestroyprob(p) == 0);
    CHECK(QLVOfree() == 0);
    if (fails) printf("%d checks failed\n", fails);
    return fails ? 1 : 0;
}
