/* The branch-and-bound search through the public interface: small models
   reach a proven optimum, an integer-infeasible model is reported so, and a
   node limit stops with a solution status, never an optimal one. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "qlvo.h"

#define CHECK(c)                                                  \
    do {                                                          \
        if (!(c)) {                                               \
            fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #c); \
            return 1;                                             \
        }                                                         \
    } while (0)

static int ival(QLVOprob p, int id) {
    int v = -1;
    return QLVOgetintattrib(p, id, &v) == 0 ? v : -1;
}
static double dval(QLVOprob p, int id) {
    double v = NAN;
    return QLVOgetdblattrib(p, id, &v) == 0 ? v : NAN;
}

static char heard[8192];
static void hear(QLVOprob p, void *data, const char *msg, int len, int type) {
    (void)p, (void)data, (void)type;
    if (msg && strlen(heard) + (size_t)len + 2 < sizeof heard) {
        strncat(heard, msg, (size_t)len);
        strcat(heard, "\n");
    }
}

static const struct {
    const char *name;
    double optimum;
} kModels[] = {{"p0033", 3089}, {"flugpl", 1201500}, {"stein27", 18}};

static int solve_model(const char *name, double optimum) {
    char path[512];
    snprintf(path, sizeof path, "%s/models/miplib3/%s.mps.gz", QLVO_TEST_DATA_DIR, name);
    QLVOprob p = NULL;
    CHECK(QLVOcreateprob(&p) == 0);
    CHECK(QLVOreadprob(p, path, "") == 0);
    CHECK(QLVOmipoptimize(p, "") == 0);
    const double obj = dval(p, QLVO_MIPOBJVAL), bound = dval(p, QLVO_BESTBOUND);
    const double rel = 1e-4 * fabs(optimum) + 1e-6;
    CHECK(ival(p, QLVO_MIPSTATUS) == QLVO_MIP_OPTIMAL);
    CHECK(fabs(obj - optimum) <= rel);
    CHECK(fabs(bound - obj) <= rel && bound <= obj + 1e-9);
    CHECK(ival(p, QLVO_MIPSOLS) >= 1);
    CHECK(QLVOdestroyprob(p) == 0);
    return 0;
}

/* min x, 2x = 1, x integer in [0, 1]: the LP relaxation is feasible, the
   problem is not. */
static int integer_infeasible(void) {
    static const char types[] = {'E'};
    static const double rhs[] = {1}, obj[] = {1}, lb[] = {0}, ub[] = {1};
    static const int start[] = {0, 1}, ind[] = {0};
    static const double val[] = {2};
    QLVOprob p = NULL;
    CHECK(QLVOcreateprob(&p) == 0);
    CHECK(QLVOloadlp(p, "half", 1, 1, types, rhs, NULL, obj, start, NULL, ind, val, lb, ub) == 0);
    int col = 0;
    char type = 'I';
    CHECK(QLVOchgcoltype(p, 1, &col, &type) == 0);
    heard[0] = 0;
    CHECK(QLVOaddcbmessage(p, hear, NULL, 0) == 0);
    CHECK(QLVOmipoptimize(p, "") == 0);
    CHECK(ival(p, QLVO_MIPSTATUS) == QLVO_MIP_INFEAS);
    CHECK(ival(p, QLVO_MIPSOLS) == 0);
    CHECK(strstr(heard, "Problem is integer infeasible") != NULL);
    CHECK(strstr(heard, "Search completed") != NULL);
    CHECK(QLVOdestroyprob(p) == 0);
    return 0;
}

/* Reads a miplib3 model, sets one control and searches: the search must end
   unfinished (status neither infeasible nor optimal, the bound valid for the
   known optimum, " *** Search unfinished ***"). Returns the problem for more
   checks, or NULL on a failed check. */
static QLVOprob search_unfinished(const char *name, int control, int value, double optimum) {
    char path[512];
    snprintf(path, sizeof path, "%s/models/miplib3/%s.mps.gz", QLVO_TEST_DATA_DIR, name);
    QLVOprob p = NULL;
    if (QLVOcreateprob(&p) != 0 || QLVOreadprob(p, path, "") != 0 || QLVOsetintcontrol(p, control, value) != 0)
        return NULL;
    heard[0] = 0;
    if (QLVOaddcbmessage(p, hear, NULL, 0) != 0 || QLVOmipoptimize(p, "") != 0) return NULL;
    const int status = ival(p, QLVO_MIPSTATUS);
    if (status == QLVO_MIP_INFEAS || status == QLVO_MIP_OPTIMAL) return NULL;
    if (!(dval(p, QLVO_BESTBOUND) <= optimum + 1e-6)) return NULL;
    if (strstr(heard, " *** Search unfinished ***") == NULL) return NULL;
    return p;
}

/* A node limit leaves the search unfinished: status 3 or 4, messages. */
static int node_limit(void) {
    QLVOprob p = search_unfinished("p0033", QLVO_MAXNODE, 5, 3089);
    CHECK(p != NULL);
    const int status = ival(p, QLVO_MIPSTATUS);
    CHECK(status == QLVO_MIP_NO_SOL_FOUND || status == QLVO_MIP_SOLUTION);
    CHECK(ival(p, QLVO_NODES) == 5);
    CHECK(strstr(heard, " *** Maximum nodes ***") != NULL);
    CHECK(QLVOdestroyprob(p) == 0);
    return 0;
}

/* Node LPs stopped by an iteration limit prune nothing: the search ends
   unfinished, never infeasible or optimal. */
static int node_lps_stopped(void) {
    QLVOprob p = search_unfinished("stein27", QLVO_LPITERLIMIT, 300, 18);
    CHECK(p != NULL);
    CHECK(QLVOdestroyprob(p) == 0);
    return 0;
}

int main(void) {
    CHECK(QLVOinit(NULL) == 0);
    for (size_t i = 0; i < sizeof kModels / sizeof kModels[0]; ++i)
        if (solve_model(kModels[i].name, kModels[i].optimum) != 0) {
            fprintf(stderr, "model %s\n", kModels[i].name);
            return 1;
        }
    CHECK(integer_infeasible() == 0);
    CHECK(node_limit() == 0);
    CHECK(node_lps_stopped() == 0);
    QLVOfree();
    return 0;
}
