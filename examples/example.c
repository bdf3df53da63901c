/* example: a small caller of the library. Initialises the library, reads the
 * model named on the command line (default: the bundled afiro, which the
 * build copies to models/ beside the executable, so the example runs from any
 * working folder), solves it as
 * an LP, or as a MIP when it has integer columns or sets, prints the solver's
 * log as it goes, then the status, the objective and the first values of the
 * solution, and releases everything.
 *
 * Until the MIP search is part of the library a MIP is solved as its LP
 * relaxation; the example says so when it meets one. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "qlvo.h"

#define SHOWN 10 /* values printed of each array */
#define BUNDLED_MODEL "models/afiro.mps.gz" /* the default model, relative to the executable's folder */

/* The bundled model's path beside the running executable (from /proc/self/exe,
 * else from argv0), written into path (size bytes). */
static const char *bundled_model(const char *argv0, char *path, size_t size) {
    ssize_t n = readlink("/proc/self/exe", path, size - 1);
    char *slash;
    if (n > 0) {
        path[n] = '\0';
    } else {
        snprintf(path, size, "%s", argv0);
    }
    slash = strrchr(path, '/');
    if (slash == NULL) {
        snprintf(path, size, "%s", BUNDLED_MODEL);
    } else if ((size_t)(slash + 1 - path) + sizeof BUNDLED_MODEL <= size) {
        memcpy(slash + 1, BUNDLED_MODEL, sizeof BUNDLED_MODEL);
    }
    return path;
}

static const char *lp_status_text(int status) {
    switch (status) {
        case QLVO_LP_OPTIMAL: return "optimal";
        case QLVO_LP_INFEAS: return "infeasible";
        case QLVO_LP_CUTOFF: return "cut off";
        case QLVO_LP_UNFINISHED: return "unfinished";
        case QLVO_LP_UNBOUNDED: return "unbounded";
        case QLVO_LP_CUTOFF_IN_DUAL: return "cut off in dual";
        case QLVO_LP_UNSOLVED: return "unsolved";
        default: return "not solved";
    }
}

static void print_values(const char *what, const double *v, int n) {
    int i;
    printf("%s:", what);
    for (i = 0; i < n && i < SHOWN; ++i) printf(" %g", v[i]);
    printf(n > SHOWN ? " ...\n" : "\n");
}

int main(int argc, char **argv) {
    char bundled[4096];
    const char *model = argc > 1 ? argv[1] : bundled_model(argv[0], bundled, sizeof bundled);
    char banner[QLVO_BANNER_BUFFER];
    char name[QLVO_PROBNAME_BUFFER];
    char error[QLVO_LASTERROR_BUFFER];
    QLVOprob prob = NULL;
    int rows = 0, cols = 0, entities = 0, sets = 0, status = 0, iterations = 0, rc;
    double objective = 0;
    double *x = NULL, *slack = NULL, *dual = NULL, *dj = NULL;

    if (QLVOinit(NULL) != 0) {
        puts("QLVOinit failed");
        return 1;
    }
    QLVOgetbanner(banner);
    printf("%s\n", banner);
    QLVOenablemessages(1); /* the solver's log goes to the console */
    if (QLVOcreateprob(&prob) != 0) {
        puts("QLVOcreateprob failed");
        QLVOfree();
        return 1;
    }
    if (QLVOreadprob(prob, model, "") != 0) {
        QLVOgetlasterror(prob, error);
        printf("could not read %s: %s\n", model, error);
        QLVOdestroyprob(prob);
        QLVOfree();
        return 1;
    }
    QLVOgetprobname(prob, name);
    QLVOgetintattrib(prob, QLVO_ROWS, &rows);
    QLVOgetintattrib(prob, QLVO_COLS, &cols);
    QLVOgetintattrib(prob, QLVO_MIPENTS, &entities);
    QLVOgetintattrib(prob, QLVO_SETS, &sets);
    if (entities > 0 || sets > 0) {
        printf("%s has %d integer columns and %d sets: a MIP. The MIP search is not part of this build;\n"
               "solving its LP relaxation.\n", name, entities, sets);
        rc = QLVOmipoptimize(prob, "l");
    } else {
        rc = QLVOlpoptimize(prob, "");
    }
    if (rc != 0) {
        QLVOgetlasterror(prob, error);
        printf("the solve failed: %s\n", error);
    }
    QLVOgetintattrib(prob, QLVO_LPSTATUS, &status);
    QLVOgetintattrib(prob, QLVO_SIMPLEXITER, &iterations);
    QLVOgetdblattrib(prob, QLVO_LPOBJVAL, &objective);
    printf("\n%s: %d rows, %d columns; status %d (%s) after %d iterations\n", name, rows, cols, status,
           lp_status_text(status), iterations);
    if (status == QLVO_LP_OPTIMAL) {
        printf("objective %.10g\n", objective);
        x = malloc(sizeof(double) * (cols > 0 ? cols : 1));
        dj = malloc(sizeof(double) * (cols > 0 ? cols : 1));
        slack = malloc(sizeof(double) * (rows > 0 ? rows : 1));
        dual = malloc(sizeof(double) * (rows > 0 ? rows : 1));
        if (x && dj && slack && dual && QLVOgetsol(prob, x, slack, dual, dj) == 0) {
            print_values("values", x, cols);
            print_values("reduced costs", dj, cols);
            print_values("slacks", slack, rows);
            print_values("duals", dual, rows);
        }
        free(x);
        free(dj);
        free(slack);
        free(dual);
    }
    QLVOdestroyprob(prob);
    QLVOfree();
    return rc == 0 ? 0 : 1;
}
