// spx_testsolve: the smallest LP solve over the dual simplex, for tests and
// benchmarks before the solve control takes over: binds the problem to its
// simplex record, scales it by powers of two (geometric means of rows and
// columns), starts from the slack basis, runs dual_simplex and unscales the
// problem again. spx_testsolve_file also reads the model first.
// Callers: tests/simplex, bench/dual_netlib. Owns nothing.
#pragma once
#include <cstdint>

#include "qlvo.h"

struct SpxTestResult {
    int rc = 0;           // 0, or the failing step's code
    char status = 'S';    // qmstat letter of the run
    double objective = 0.0;
    int64_t iterations = 0;
    double seconds = 0.0;  // solve time (reading excluded)
};

// Geometric-mean scaling passes.
constexpr int kSpxScalePasses = 6;

int spx_testsolve(QLVOprob p, int scale, SpxTestResult *res);
int spx_testsolve_file(const char *path, int scale, SpxTestResult *res);
