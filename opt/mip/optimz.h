// optimz: how far a vector of column values is from a feasible solution of
// the problem: bound violations of columns, violations of rows (as bound
// violations of their slacks), integrality violations of the global
// entities. optimz_EvalSolution measures columns and rows; the statistics
// fill the thirteen violation groups of a solution for the solution
// retrieval and the solution pool; mip_value_is_fractional tests one value.
// Vectors are indexed by sequence number (rows 1..ROWS, columns
// kscol..NSEQ); `scaled` says they are in internal units already.
// Callers: MIP solutions, solution retrieval, heuristics, points of known
// solutions. Owns nothing beyond one row buffer per call.
#pragma once
#include <cstdint>

#include "qlvo.h"

constexpr int kViolationGroups = 13;
enum ViolationGroupIndex : int {
    kVgRows = 0, kVgColumns, kVgColumnsCurrent, kVgCutRows, kVgDelayedRows, kVgInteger, kVgBinary,
    kVgSemi, kVgSemiInteger, kVgPartial, kVgSos1, kVgSos2, kVgEntities
};

struct ViolationGroup {
    double max;        // largest measured violation
    double total;      // sum of all measured violations
    double infsum;     // sum of the violations beyond the group's tolerance
    int32_t worst;     // index of the largest
    int32_t worstpos;  // second form of that index, -1 when none
    int32_t infcount;  // violations beyond the tolerance
};

struct SolutionViolationStats {
    int32_t nrows, firstcol, lastcol, ncuts, nents, nsets, ncutids;
    ViolationGroup groups[kViolationGroups];
};

// Group bits of optimz_CalcSolutionStats.
constexpr int kStatsRows = 0x1, kStatsColumns = 0x2 | 0x4, kStatsCutRows = 0x8, kStatsDelayed = 0x10,
              kStatsEntities = 0x20 | 0x40 | 0x80 | 0x400 | 0x800 | 0x1000, kStatsAll = 0x1FFF;

// 1 when v (internal units) violates the integrality of column seq.
int mip_value_is_fractional(QLVOprob p, int seq, double v);
// Violation of entity e (1..NGLENT) by x and its group (kVgInteger..kVgSos2).
double optimz_EntityViolation(QLVOprob p, int e, const double *x, int scaled, int *group);
// Column and row violations; every output may be null. 0 or -1.
int optimz_EvalSolution(QLVOprob p, int useorig, int scaled, int workrhs, const double *x, double *colmax,
                        int *colworst, int *colcount, double *colsum, double *rowmax, int *rowworst, int *rowcount,
                        double *rowsum);
// The violation groups of x; 0 or -1.
int optimz_CalcSolutionStats(QLVOprob p, int scaled, const double *x, SolutionViolationStats *stats, int groups,
                             int init, int stopfirst, double *rowbuf, uint8_t *rowflags, int nrowbuf,
                             uint8_t *colflags);
void optimz_CalcEntityStats(QLVOprob p, int scaled, const double *x, SolutionViolationStats *stats, int groups,
                            int init, int stopfirst);
// 0 when both records are equal in every field (a NaN never equal), else 1.
int optimz_SolutionStatsDiffer(const SolutionViolationStats *a, const SolutionViolationStats *b);
