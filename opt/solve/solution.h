// solution: the solution cursor and the getters of a problem's solution. See
// solution.cpp.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "qlvo.h"

// A walk over the rows and then the columns of one solution (the LP solution
// in memory, or the solution file "<problem>.sol"), one item at a time, in
// the problem's own units and the caller's sign conventions. Owned by its
// user; sp_cursor_close releases what it holds.
struct SolutionCursor {
    double value = 0.0;       // row: slack; column: value
    double dual = 0.0;        // row: dual; column: reduced cost
    double cost = 0.0;        // column: objective coefficient; row: 0
    double lowerLimit = 0.0;  // row: limits of the activity; column: bounds
    double upperLimit = 0.0;
    double rhs = 0.0;         // row: the limit the activity is measured against
    double activity = 0.0;    // row: rhs - value
    int inColumns = 0;        // 0 on rows, 1 on columns
    int position = 0;         // 1-based among the rows or the columns
    std::string name;         // with names asked for
    int nameCapacity = 0;     // characters the name buffer holds
    char status[3] = {0, 0, 0};  // "LL", "UL", "BS", "SB", "EQ" or "**"
    int rowType = 0;          // row: its type word; column: 0
    int flags = 0;            // low status bits, the exponent from bit 16, 0x40 infeasible, 0x100 no basis
    char typeLetter = 0;      // 'E', 'G', 'L', 'N', '?' or 'C'
    int typeRank = 0;         // 4 E, 3 G, 2 L, 1 N, 0 other
    int scaleExponent = 0;
    int fromFile = 0, isMip = 0, withNames = 0, rangingSigns = 0, internalForm = 0;
    int savedPresolveState = 0;
    int seq = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
    int senseCode = 1;  // 1 minimise, 2 maximise (file duals)
    double rowSign = 0.0, columnSign = 0.0;  // sign factors of duals and reduced costs
    std::FILE *file = nullptr;
};

// Opens a cursor (kind: 1 LP solution, 2 MIP solution, 0 the best
// available) and stands it on its first item: 1, or 0 when there is none or
// on failure (*error 1, the problem's error code says why). Call
// sp_cursor_close whatever it returned.
int sp_cursor_open(QLVOprob p, SolutionCursor *c, int onOriginal, int fromFile, int kind, int withNames,
                   int internalForm, int rangingSigns, int *error);
// 1 on the next item; 0 at the end, or on a read failure with *error 1.
int sp_cursor_next(QLVOprob p, SolutionCursor *c, int *error);
void sp_cursor_close(QLVOprob p, SolutionCursor *c);
// Walks a cursor into the arrays that are not null (entry position - 1).
void solution_copy_to_arrays(QLVOprob p, double *x, double *slack, double *dual, double *dj, int onOriginal,
                             int fromFile, int kind, int internalForm);
// One row (type 1) or column value of the LP solution, and its dual or
// reduced cost; of the stored MIP solution. Each output may be null.
int QLVOgetlpsolvalue_internal(QLVOprob p, int type, int index, double *value, double *dual);
int QLVOgetmipsolvalue_internal(QLVOprob p, int type, int index, double *value);

// Each writes only the arrays that are not null: column values and reduced
// costs (one per column), slacks and duals (one per row). Returns the
// problem's error code (message 374 without a solution).
int QLVOgetsol_internal(QLVOprob p, double *x, double *slack, double *dual, double *dj);
int QLVOgetlpsol_internal(QLVOprob p, double *x, double *slack, double *dual, double *dj);
int QLVOgetpresolvesol_internal(QLVOprob p, double *x, double *slack, double *dual, double *dj);
// The stored MIP solution (mip/mipsol): column values and slacks.
int QLVOgetmipsol_internal(QLVOprob p, double *x, double *slack);
// Checksums of the strings sLastGetLpCheckSum (CRC of the doubles, zeros of
// either sign alike) and sLastGetLpCheckSum_Trunc (CRC of each value cut to
// seven significant digits); 4294967295 for a null array or a result of 0.
uint32_t solution_full_checksum(const double *a, int n);
uint32_t solution_trunc_checksum(const double *a, int n);
