/* consumer: a caller built outside the project against an installed (or
 * added) Quelvo, with nothing but the library's public headers. Maximises
 *   3x + 2y  subject to  x + y <= 4,  x + 3y <= 6,  0 <= x <= 3,  y >= 0
 * (optimum 11 at x = 3, y = 1) and checks the status and the objective.
 * Exit code 0 when all is as expected. */
#include <math.h>
#include <stdio.h>

#include <qlvo.h>

int main(void) {
    const char rowtype[] = {'L', 'L'};
    const double rhs[] = {4, 6}, obj[] = {3, 2}, lb[] = {0, 0}, ub[] = {3, 1e20};
    const int start[] = {0, 2, 4}, rowind[] = {0, 1, 0, 1};
    const double value[] = {1, 1, 1, 3};
    double objval = 0, x[2] = {0, 0};
    int status = 0, failed = 0;
    QLVOprob prob = NULL;

    if (QLVOinit(NULL) != 0 || QLVOcreateprob(&prob) != 0) {
        puts("consumer: the library did not start");
        return 1;
    }
    failed |= QLVOloadlp(prob, "consumer", 2, 2, rowtype, rhs, NULL, obj, start, NULL, rowind, value, lb, ub);
    failed |= QLVOchgobjsense(prob, QLVO_OBJ_MAXIMIZE);
    failed |= QLVOlpoptimize(prob, "");
    failed |= QLVOgetintattrib(prob, QLVO_LPSTATUS, &status);
    failed |= QLVOgetdblattrib(prob, QLVO_LPOBJVAL, &objval);
    failed |= QLVOgetsol(prob, x, NULL, NULL, NULL);
    printf("consumer: status %d objective %g x %g y %g\n", status, objval, x[0], x[1]);
    if (failed || status != QLVO_LP_OPTIMAL || fabs(objval - 11) > 1e-9 || fabs(x[0] - 3) > 1e-9 ||
        fabs(x[1] - 1) > 1e-9)
        failed = 1;
    failed |= QLVOdestroyprob(prob);
    failed |= QLVOfree();
    return failed ? 1 : 0;
}
