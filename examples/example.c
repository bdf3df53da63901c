/* example: a small caller of the library. Initialises the library, reads the
 * model named on the command line (default: the bundled afiro) with
 * QLVOreadprob, prints its dimensions and objective coefficients, and
 * releases everything. The problem's messages also go to example.log. */
#include <stdio.h>
#include <stdlib.h>

#include "qlvo.h"

int main(int argc, char **argv) {
    const char *model = argc > 1 ? argv[1] : "examples/models/afiro";
    char banner[QLVO_BANNER_BUFFER];
    char name[QLVO_PROBNAME_BUFFER];
    char error[QLVO_LASTERROR_BUFFER];
    QLVOprob prob = NULL;
    int rows = 0, cols = 0, elems = 0, i;
    double constant = 0;
    double *obj;

    if (QLVOinit(NULL) != 0) {
        puts("QLVOinit failed");
        return 1;
    }
    QLVOgetbanner(banner);
    printf("%s\n", banner);
    if (QLVOcreateprob(&prob) != 0) {
        puts("QLVOcreateprob failed");
        QLVOfree();
        return 1;
    }
    QLVOsetlogfile(prob, "example.log");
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
    QLVOgetintattrib(prob, QLVO_ELEMS, &elems);
    QLVOgetdblattrib(prob, QLVO_OBJRHS, &constant);
    printf("problem %s: %d rows, %d columns, %d elements, objective constant %g\n", name, rows, cols, elems,
           constant);
    obj = malloc(sizeof(double) * (cols > 0 ? cols : 1));
    if (obj && cols > 0 && QLVOgetobj(prob, obj, 0, cols - 1) == 0) {
        printf("objective coefficients:");
        for (i = 0; i < cols && i < 10; ++i) printf(" %g", obj[i]);
        printf(cols > 10 ? " ...\n" : "\n");
    }
    free(obj);
    QLVOdestroyprob(prob);
    QLVOfree();
    return 0;
}
