// densebasis: a self-contained bounded simplex on a small dense tableau (a
// few rows, their slacks and a few structural columns, bounds on every
// variable), solved by dual simplex iterations. The bound-tightening state
// keeps two slots for such objects and releases them with its covers.
// Entry points: densebasis_create/destroy/reset/copy/load_basis/dual_simplex.
// Owns: its record and arrays (C runtime allocator). Prints its two messages
// to standard output.
#pragma once
#include <cstdint>

struct DenseBasis {
    int32_t m = 0, n = 0, N = 0;    // rows, structurals, m + n
    int32_t mmax = 0, nmax = 0;     // capacities
    double *x = nullptr, *c = nullptr, *lb = nullptr, *ub = nullptr;
    double **T = nullptr;           // mmax rows of mmax + nmax
    int32_t *status = nullptr;      // 1 basic, 2 at lower, 4 at upper, 0 free at 0
    int32_t *basic = nullptr;       // basic variable of each row
    double objective = 0;
    int32_t result = 0;             // 0 set up, 1 optimal, 2 infeasible, 3 loaded/limit, -1 failure
    int32_t iterations = 0, itlimit = 0;
    double primaltol = 0, dualtol = 0, pivottol = 0, infinity = 0;
    double *block = nullptr;        // storage of T
};

int densebasis_create(DenseBasis **out, int mmax, int nmax);
void densebasis_destroy(DenseBasis **b);
void densebasis_reset(DenseBasis *b, int m, int n);
void densebasis_copy(DenseBasis *dst, const DenseBasis *src);
void densebasis_load_basis(DenseBasis *b);
int densebasis_dual_simplex(DenseBasis *b);
