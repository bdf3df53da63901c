// solfile: the solution header record of a problem and the binary solution
// file written at the end of a solve. See solfile.cpp.
#pragma once
#include <cstdint>
#include <cstdio>

#include "qlvo.h"
#include "util/strutils.h"

constexpr int kSolHeaderFields = 31;

struct SolutionHeader {
    int32_t nrow, ncol, ncut_info_only, kscol, nseq, nrowo, ncolo, kscolo, nseqo, mpsnamelength;
    int32_t iIsLITTLEENDIAN, iIsI64BIT, i_ifgagn, iOptimizationSense, iHasBasis;
    zq_String sBoundName, sMatrixName, sObjectiveName, sRhsName;
    double dIncumbentMipObj, dObjVal, dSumInf;
    int32_t iSolutionSource, iObjectiveRow, iMipInfeas, iPrimalInfeas, iSimplexIter, iIcomStatus;
    int32_t iMajorVersionNo, iVersionNo;
    char qmstat;
};
struct SolutionHeaderSetCounts {
    int32_t counts[kSolHeaderFields];
};

// The header kept for a problem's communication block (created on first use).
SolutionHeader *solhdr_of(QLVOprob p, SolutionHeaderSetCounts **counts);
void solhdr_release(QLVOprob p);
int SolutionHeader_FillFromProblem(QLVOprob p, SolutionHeader *h, SolutionHeaderSetCounts *counts, int *countOut,
                                   int source);
int SolutionHeader_Clear(SolutionHeader *h, SolutionHeaderSetCounts *counts);
int SolutionHeader_Reset(SolutionHeader *h);
// Fills the problem's own header (source 1: an LP solve, 2: a MIP solution).
void solhdr_fill_from_problem(QLVOprob p, int source);

// The 32 header items written from a header (23 fields) to a stream, and read
// back into one (its counters of the 23 fields set). 0, or 1 when the stream
// fell short. countOut (may be null) receives 23.
int solfile_write_header(FILE *stream, const SolutionHeader *h, int *countOut);
int solfile_read_header(FILE *stream, SolutionHeader *h, SolutionHeaderSetCounts *counts, int *countOut);

// Writes the solution file "<problem>.sol" from the problem's current solution.
// basisFlag: the writer was asked for the problem's current dimensions.
void write_solution_file(QLVOprob p, int basisFlag);
// Byte layout of the file.
constexpr int kSolItem = 8;              // every item is 8 bytes
constexpr int kSolHeaderItems = 32;      // header items before the records
constexpr int kSolRecordItems = 8;       // items of one row or column record
constexpr int kSolPage = 32768;          // the file is written in whole pages
