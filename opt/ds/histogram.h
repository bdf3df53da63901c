// histogram: adaptive-bin histograms of a stream of doubles whose range is not
// known in advance, the fixed-range node histograms they are built from, and
// the traversals that read them in value order (cursor, bin counts, quantile
// intervals, refinement, tree statistics).
//
// zq_AdaptiveHistogram: N root bins of k = subBins base widths w each; the
// range is fixed by the first value (centred on it, or starting at an origin)
// and grows by whole root bins in either direction (at most 10000 per value).
// Root bin n covers [low + (n-1) k w, low + n k w) and is held by a node, a
// zq_RangeHistogram of k sub-bins of width w, set up on first use for the
// current range (validNodes). A sub-bin can be refined into a child adaptive
// histogram with a finer base width (binCounts[j] = -d), so resolution is
// added where values crowd. Nodes survive resets and range changes.
// zq_RangeHistogram: m bins over [low, lastLow + binWidth); values below low
// count in bin 1, values at or above lastLow in bin m.
// zq_HistogramCursor: a fixed-depth (20 levels) stack held by the caller that
// delivers the leaf bins (lower edge, upper edge, count) in either direction,
// descending into refined sub-bins; a walk allocates nothing.
//
// Entry points: zq_AdaptiveHistogram_Create / _Destroy / _Reset / _SetBinCount /
// _Widen / _AddSample / _ComputeScale / _NodeRange / _PrepareNode / _ClearCounts
// / _CountBins / _Quantile / _RefineAtCursor / _RefineDense / _TreeStats;
// zq_RangeHistogram_Create / _Destroy / _Reset / _AddSample / _RefineBin /
// _TreeStats; zq_HistogramCursor_Begin / _Next / _Peek.
// Callers: lock-latency tracking of the thread-sync layer, the constraint-
// branching statistics. Owns: each histogram its node table, nodes, their
// arrays and all child histograms, recursively (plain heap). Operations return
// 0, or 1 on failure (allocation failures leave the histogram usable).
#pragma once

#include <cstdint>

#include "ds/bitarray.h"
#include "ds/offset_array.h"

struct zq_AdaptiveHistogram;

struct zq_RangeHistogram {
    int binCount;     // m
    int sampleCount;
    double low;       // lower edge of bin 1
    double lastLow;   // lower edge of bin m
    double scale;     // (m - 1) / (lastLow - low); 0 when m < 2
    double offset;    // 1 - low * scale; 1 when m < 2
    double binWidth;  // 1 / scale; 0 when m < 2
    double sum, sumOfSquares;
    OArr<int> binCounts;  // -d marks a bin refined into a child with d sub-widths
    OArr<zq_AdaptiveHistogram *> children;  // null, or one child slot per bin
};

struct zq_AdaptiveHistogram {
    int binCount;     // N root bins
    int sampleCount;
    int subBins;      // k (3 after every reset)
    int hasOrigin;
    double origin;
    double baseWidth;  // w
    double low;        // lower edge of root bin 1
    double high;       // top of the range minus w; high < low: no range yet
    double scale;      // N / (high + w - low)
    double offset;     // 1 - low * scale
    double rootBinWidth;
    double sum, sumOfSquares;
    OArr<zq_RangeHistogram *> nodes;  // node of each root bin, null until needed
    zq_BitArray *validNodes;          // bit n: node n is set up for the current range
};

// ---- adaptive histogram -----------------------------------------------------------------
int zq_AdaptiveHistogram_Create(zq_AdaptiveHistogram **h, double baseWidth, const double *origin);
void zq_AdaptiveHistogram_Destroy(zq_AdaptiveHistogram **h);
void zq_AdaptiveHistogram_Reset(zq_AdaptiveHistogram *h, double baseWidth, const double *origin);
int zq_AdaptiveHistogram_SetBinCount(zq_AdaptiveHistogram *h, int n);
// Makes the range cover x. flag: 1 too far above / collapsed, -1 too far below.
int zq_AdaptiveHistogram_Widen(zq_AdaptiveHistogram *h, double x, int *flag);
// Records x. On 1 the flag says why: 1 / -1 too far above / below (or no
// node possible), 0 bin index out of range or an allocation failure.
int zq_AdaptiveHistogram_AddSample(zq_AdaptiveHistogram *h, double x, int *flag);
int zq_AdaptiveHistogram_ComputeScale(int n, double low, double high, double baseWidth, double *scale, double *offset,
                                      double *rootBinWidth, int *flag);
void zq_AdaptiveHistogram_NodeRange(int n, int k, double baseWidth, double low, double *nodeLow, double *nodeLastLow);
int zq_AdaptiveHistogram_PrepareNode(zq_AdaptiveHistogram *h, int n, int *flag);
// Zeroes every count of the tree; range and refinements stay.
void zq_AdaptiveHistogram_ClearCounts(zq_AdaptiveHistogram *h);
// 1 when a and b are nearly equal (absolute 1e-13 or ratio within 1e-13).
int zq_NearlyEqual(double a, double b);

// ---- fixed-range histogram ------------------------------------------------------------------
int zq_RangeHistogram_Create(zq_RangeHistogram **h, int bins, double low, double lastLow);
void zq_RangeHistogram_Destroy(zq_RangeHistogram **h);
void zq_RangeHistogram_Reset(zq_RangeHistogram *h, double low, double lastLow);
int zq_RangeHistogram_AddSample(zq_RangeHistogram *h, double x);
// d < 1 frees bin j's child; else (re)anchors it at the bin with base width binWidth / d.
int zq_RangeHistogram_RefineBin(zq_RangeHistogram *h, int j, int d);

// ---- traversal --------------------------------------------------------------------------------
constexpr int zq_HistogramCursor_MaxLevels = 20;

struct zq_HistogramCursorLevel {
    const zq_AdaptiveHistogram *histogram;
    int rootBin;      // current root bin
    int subBin;       // current sub-bin of its node
    double limit;     // upper edge of the parent's bin (values at or above it lie outside)
    int hasLimit;
    int nodeValid;    // the current root bin's node is set up
};

struct zq_HistogramCursor {
    zq_HistogramCursorLevel level[zq_HistogramCursor_MaxLevels + 1];  // 1-based
    int current;    // current level
    int deepest;    // deepest level in use
    int direction;  // +1 ascending, -1 descending, 0 none
    int skipEmpty;  // deliver only bins with a positive count
    const zq_AdaptiveHistogram *root;
};

// 1 with the first leaf bin in the direction, else 0.
int zq_HistogramCursor_Begin(const zq_AdaptiveHistogram *h, double *low, double *high, int *count, int direction,
                             int skipEmpty, zq_HistogramCursor *c);
// 1 with the next leaf bin, 0 at the end.
int zq_HistogramCursor_Next(zq_HistogramCursor *c, double *low, double *high, int *count);
// 1 with the lower edge of the root bin after the current one at the innermost
// level that has one, else 0.
int zq_HistogramCursor_Peek(const zq_HistogramCursor *c, double *value);

// Leaf bins with a <= count <= b (empty bins skipped when a > 0); 0 when a > b.
void zq_AdaptiveHistogram_CountBins(const zq_AdaptiveHistogram *h, int a, int b, int *n);
// [from, to]: from the first non-empty bin at the chosen end to the bin where at
// least the fraction of all values has been passed; reached = values passed.
void zq_AdaptiveHistogram_Quantile(const zq_AdaptiveHistogram *h, double *from, double *to, int *reached,
                                   int direction, double fraction);
// Refines the current leaf bin of the cursor's deepest level into d sub-widths. 0 or 1.
int zq_AdaptiveHistogram_RefineAtCursor(int d, zq_HistogramCursor *c);
// Refines every leaf bin with more than minCount values; 1 (counts cleared) when
// at least one was refined, else 0.
int zq_AdaptiveHistogram_RefineDense(zq_AdaptiveHistogram *h, int minCount, int d, int *refined);
void zq_AdaptiveHistogram_TreeStats(const zq_AdaptiveHistogram *h, int recurse, int depth, int *histograms, int *nodes,
                                    int *bins, int *leafBins, int *maxDepth);
void zq_RangeHistogram_TreeStats(const zq_RangeHistogram *r, int recurse, int depth, int *childHistograms, int *nodes,
                                 int *bins, int *leafBins, int *maxDepth);
