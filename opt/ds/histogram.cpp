// histogram: see histogram.h.
#include "ds/histogram.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr int kSubBins = 3;                  // k after every reset
constexpr double kCentreShift = 1e-10;       // a first value sits just above the centre of the range
constexpr double kMaxBinsPerValue = 10000;   // one value widens the range by at most this many root bins
constexpr double kWholeBinTolCap = 1e-9;     // a gap this close to whole root bins counts as whole
constexpr double kWholeBinTolShare = 1e-3;   // ... or this share of the base width, when smaller
constexpr double kRootSnap = 5e-8;           // root-bin index snapping
constexpr double kSubSnap = 5e-6;            // sub-bin index snapping in refined nodes
constexpr double kNearAbs = 1e-13;           // nearly equal: absolute difference
constexpr double kNearLo = 0.9999999999999, kNearHi = 1.0000000000001;  // nearly equal: ratio
constexpr double kEdgeTol = 1e-9;            // cursor: a bin edge this close to the limit lies on it
constexpr double kMinSpread = 1e-6;          // refinement needs at least this variance

double Floor(double t) { return std::floor(t); }

// ---- range histogram ------------------------------------------------------------------
void FreeChild(zq_AdaptiveHistogram **c) { zq_AdaptiveHistogram_Destroy(c); }

void RangeFreeArrays(zq_RangeHistogram *r) {
    if (r->children)
        for (int j = 1; j <= r->binCount; ++j) FreeChild(&r->children[j]);
    oarr_free(&r->children);
    oarr_free(&r->binCounts);
    r->binCount = 0;
}

void RangeSetRange(zq_RangeHistogram *r, double low, double lastLow) {
    r->low = low;
    r->lastLow = lastLow;
    if (r->binCount < 2) {
        r->scale = 0;
        r->binWidth = 0;
        r->offset = 1;
    } else {
        r->scale = (r->binCount - 1) / (lastLow - low);
        r->binWidth = 1 / r->scale;
        r->offset = 1 - low * r->scale;
    }
    r->sum = r->sumOfSquares = 0;
    r->sampleCount = 0;
}

// Re-anchors refined bins, frees children of unrefined ones, zeroes the other counts.
int RangeRefreshBins(zq_RangeHistogram *r) {
    int rc = 0;
    for (int j = 1; j <= r->binCount; ++j) {
        if (r->children && (r->children[j] || r->binCounts[j] < 0)) {
            if (zq_RangeHistogram_RefineBin(r, j, r->binCounts[j] < 0 ? -r->binCounts[j] : 0) != 0) rc = 1;
            if (!r->children[j]) r->binCounts[j] = 0;
        } else {
            r->binCounts[j] = 0;
        }
    }
    return rc;
}

// Grows a node to m bins, new counts (and child slots) zero. 0 or 1.
int RangeGrow(zq_RangeHistogram *r, int m) {
    if (r->binCount >= m) return 0;
    OArr<int> counts;
    if (oarr_alloc_int(m, OARR_MODE_REPLACE, &counts) != 0) return 1;
    std::memset(counts.block(), 0, static_cast<std::size_t>(m) * sizeof(int));
    OArr<zq_AdaptiveHistogram *> kids;
    if (r->children) {
        if (oarr_alloc(m, OARR_MODE_REPLACE, &kids) != 0) {
            oarr_free(&counts);
            return 1;
        }
        std::memset(kids.block(), 0, static_cast<std::size_t>(m) * sizeof(void *));
        oarr_copy(r->binCount, &r->children, m, &kids);
        oarr_free(&r->children);
        r->children = kids;
    }
    oarr_copy_int(r->binCount, &r->binCounts, m, &counts);
    oarr_free(&r->binCounts);
    r->binCounts = counts;
    r->binCount = m;
    return 0;
}

// Places x in a node (step 5 of AddSample from the bin choice on). 0 or 1.
int RangePlace(zq_RangeHistogram *r, double x) {
    const int m = r->binCount;
    int j;
    if (x >= r->lastLow) {
        j = m;
    } else {
        const double t = x * r->scale + r->offset;
        j = static_cast<int>(std::clamp(Floor(t), 1.0, static_cast<double>(m)));
        const double up = std::ceil(t);
        if (r->children && up > j && up - t <= kSubSnap) {
            j = static_cast<int>(up);
            if (j > m) return 1;
        }
    }
    while (r->children && r->children[j]) {
        if (r->children[j]->low <= x) {
            int scratch = 0;
            return zq_AdaptiveHistogram_AddSample(r->children[j], x, &scratch);
        }
        if (--j < 1) return 1;
    }
    r->sum += x;
    r->sumOfSquares += x * x;
    ++r->sampleCount;
    ++r->binCounts[j];
    return 0;
}

void ClearTreeCounts(zq_RangeHistogram *r) {
    r->sum = r->sumOfSquares = 0;
    r->sampleCount = 0;
    for (int j = 1; j <= r->binCount; ++j) {
        if (r->children && r->children[j]) zq_AdaptiveHistogram_ClearCounts(r->children[j]);
        if (r->binCounts[j] > 0) r->binCounts[j] = 0;  // a refinement mark (-d) stays
    }
}

// ---- adaptive histogram ------------------------------------------------------------------
int AddedBins(double m, double w) {
    const double tol = std::min(w * kWholeBinTolShare, kWholeBinTolCap), f = Floor(m), c = std::ceil(m);
    if (m - f <= tol) return static_cast<int>(f) + 2;
    if (c - m <= tol) return static_cast<int>(c) + 2;
    return static_cast<int>(f) + 1;
}

int Grow(zq_AdaptiveHistogram *h, int a) {
    const int n = h->binCount + a;
    if (zq_AdaptiveHistogram_SetBinCount(h, n) != 0) return 1;
    return zq_BitArray_SetSize(h->validNodes, n);
}

}  // namespace

int zq_NearlyEqual(double a, double b) {
    if (a == b || std::fabs(a - b) <= kNearAbs) return 1;
    if ((a < 0) != (b < 0)) return 0;
    const double fa = std::fabs(a), fb = std::fabs(b);
    if (fb < 1 ? !(fa <= fb * 1.7976931348623157e308) : !(fa >= fb * 2.2250738585072014e-308)) return 0;
    const double q = a / b;
    return q >= kNearLo && q <= kNearHi;
}

// ---- range histogram ------------------------------------------------------------------------
int zq_RangeHistogram_Create(zq_RangeHistogram **h, int bins, double low, double lastLow) {
    auto *r = static_cast<zq_RangeHistogram *>(oarr_heap_alloc(sizeof(zq_RangeHistogram), true));
    *h = nullptr;
    if (!r) return 1;
    if (bins > 0 && RangeGrow(r, bins) != 0) {
        oarr_heap_free(r);
        return 1;
    }
    RangeSetRange(r, low, lastLow);
    *h = r;
    return 0;
}

void zq_RangeHistogram_Destroy(zq_RangeHistogram **h) {
    if (!h || !*h) return;
    RangeFreeArrays(*h);
    oarr_heap_free(*h);
    *h = nullptr;
}

void zq_RangeHistogram_Reset(zq_RangeHistogram *r, double low, double lastLow) {
    RangeSetRange(r, low, lastLow);
    RangeRefreshBins(r);
}

int zq_RangeHistogram_AddSample(zq_RangeHistogram *r, double x) { return r->binCount < 1 ? 1 : RangePlace(r, x); }

int zq_RangeHistogram_RefineBin(zq_RangeHistogram *r, int j, int d) {
    if (d < 1) {
        if (r->children) FreeChild(&r->children[j]);
        return 0;
    }
    if (!r->children) return 1;
    const double origin = r->low + (j - 1) * r->binWidth;
    if (!r->children[j] && zq_AdaptiveHistogram_Create(&r->children[j], r->binWidth / d, &origin) != 0) return 1;
    zq_AdaptiveHistogram_Reset(r->children[j], r->binWidth / d, &origin);
    return 0;
}

// ---- adaptive histogram ---------------------------------------------------------------------
int zq_AdaptiveHistogram_Create(zq_AdaptiveHistogram **out, double baseWidth, const double *origin) {
    auto *h = static_cast<zq_AdaptiveHistogram *>(oarr_heap_alloc(sizeof(zq_AdaptiveHistogram), true));
    *out = nullptr;
    if (!h) return 1;
    if (zq_BitArray_Create(&h->validNodes, 0) != 0 || zq_AdaptiveHistogram_SetBinCount(h, 1) != 0) {
        zq_AdaptiveHistogram_Destroy(&h);
        return 1;
    }
    zq_AdaptiveHistogram_Reset(h, baseWidth, origin);
    *out = h;
    return 0;
}

void zq_AdaptiveHistogram_Destroy(zq_AdaptiveHistogram **out) {
    if (!out || !*out) return;
    zq_AdaptiveHistogram *h = *out;
    zq_BitArray_Destroy(&h->validNodes);
    zq_AdaptiveHistogram_SetBinCount(h, 0);
    oarr_heap_free(h);
    *out = nullptr;
}

void zq_AdaptiveHistogram_Reset(zq_AdaptiveHistogram *h, double baseWidth, const double *origin) {
    h->hasOrigin = origin != nullptr;
    h->origin = origin ? *origin : 0;
    h->baseWidth = baseWidth;
    h->subBins = kSubBins;
    h->low = 0;
    h->high = -1;
    h->scale = h->offset = h->rootBinWidth = h->sum = h->sumOfSquares = 0;
    h->sampleCount = 0;
    zq_BitArray_ClearAll(h->validNodes);
    int to = 1;
    for (int n = 1; n <= h->binCount; ++n) {
        if (!h->nodes[n]) continue;
        zq_RangeHistogram *r = h->nodes[n];
        h->nodes[n] = nullptr;
        h->nodes[to++] = r;
    }
    if (h->hasOrigin) zq_AdaptiveHistogram_Widen(h, 0, nullptr);
}

int zq_AdaptiveHistogram_SetBinCount(zq_AdaptiveHistogram *h, int n) {
    if (n <= 0) {
        for (int i = 1; i <= h->binCount; ++i) zq_RangeHistogram_Destroy(&h->nodes[i]);
        oarr_free(&h->nodes);
        h->binCount = 0;
        return 0;
    }
    if (n <= h->binCount) return 0;
    OArr<zq_RangeHistogram *> table;
    if (oarr_alloc(n, OARR_MODE_REPLACE, &table) != 0) return 1;
    std::memset(table.block(), 0, static_cast<std::size_t>(n) * sizeof(void *));
    if (zq_BitArray_Reserve(h->validNodes, n, 1) != 0) {
        oarr_free(&table);
        return 1;
    }
    oarr_copy(h->binCount, &h->nodes, n, &table);
    oarr_free(&h->nodes);
    h->nodes = table;
    h->binCount = n;
    return 0;
}

int zq_AdaptiveHistogram_ComputeScale(int n, double low, double high, double baseWidth, double *scale, double *offset,
                                      double *rootBinWidth, int *flag) {
    if (zq_NearlyEqual(low, high + baseWidth)) {
        if (flag) *flag = 1;
        return 1;
    }
    *scale = n / (high + baseWidth - low);
    *rootBinWidth = 1 / *scale;
    *offset = 1 - low * *scale;
    return 0;
}

int zq_AdaptiveHistogram_Widen(zq_AdaptiveHistogram *h, double x, int *flag) {
    int scratch = 0;
    if (!flag) flag = &scratch;
    *flag = 0;
    const double w = h->baseWidth, s = h->subBins * w;
    const int N = h->binCount;
    if (h->high < h->low) {
        if (h->hasOrigin) {
            h->low = h->origin;
            h->high = h->origin + N * s - w;
        } else {
            const double c = x - kCentreShift;
            if (N % 2 == 0) {
                h->low = c - s * N / 2;
                h->high = c + s * N / 2 - w;
            } else {
                const double half = s * (N - 1) / 2;
                h->low = c - s / 2 - half;
                h->high = std::max(h->low, c + s / 2 + half - w);
            }
        }
    } else if (x < h->high + w) {
        if (x >= h->low) return 0;
        const double m = (h->low - x) / s;
        if (m > kMaxBinsPerValue) {
            *flag = -1;
            return 1;
        }
        const int a = AddedBins(m, w);
        if (Grow(h, a) != 0) return 1;
        h->low -= a * s;
        for (int i = N + a; i >= a + 1; --i) {
            h->nodes[i] = h->nodes[i - a];
            if (zq_BitArray_Get(h->validNodes, i - a)) zq_BitArray_Set(h->validNodes, i);
            else zq_BitArray_Clear(h->validNodes, i);
        }
        for (int i = 1; i <= a; ++i) {
            h->nodes[i] = nullptr;
            zq_BitArray_Clear(h->validNodes, i);
        }
    } else {
        const double m = (x - (h->high + w)) / s;
        if (m > kMaxBinsPerValue) {
            *flag = 1;
            return 1;
        }
        const int a = AddedBins(m, w);
        if (Grow(h, a) != 0) return 1;
        h->high += a * s;
    }
    return zq_AdaptiveHistogram_ComputeScale(h->binCount, h->low, h->high, w, &h->scale, &h->offset, &h->rootBinWidth,
                                             flag);
}

void zq_AdaptiveHistogram_NodeRange(int n, int k, double baseWidth, double low, double *nodeLow, double *nodeLastLow) {
    *nodeLow = low + (n - 1) * k * baseWidth;
    *nodeLastLow = std::max(*nodeLow, low + n * k * baseWidth - baseWidth);
}

int zq_AdaptiveHistogram_PrepareNode(zq_AdaptiveHistogram *h, int n, int *flag) {
    double lo, last;
    zq_AdaptiveHistogram_NodeRange(n, h->subBins, h->baseWidth, h->low, &lo, &last);
    if (lo >= last) {
        *flag = 1;
        return 1;
    }
    *flag = 0;
    bool fresh = false;
    if (!h->nodes[n]) {
        h->nodes[n] = static_cast<zq_RangeHistogram *>(oarr_heap_alloc(sizeof(zq_RangeHistogram), true));
        if (!h->nodes[n]) return 1;
        h->nodes[n]->lastLow = -1;
        fresh = true;
    }
    zq_RangeHistogram *r = h->nodes[n];
    if (RangeGrow(r, h->subBins) != 0) {
        if (fresh) zq_RangeHistogram_Destroy(&h->nodes[n]);
        return 1;
    }
    RangeSetRange(r, lo, last);
    RangeRefreshBins(r);
    zq_BitArray_Set(h->validNodes, n);
    return 0;
}

int zq_AdaptiveHistogram_AddSample(zq_AdaptiveHistogram *h, double x, int *flag) {
    int scratch = 0;
    if (!flag) flag = &scratch;
    const double w = h->baseWidth;
    if (h->high < h->low || x < h->low || x >= h->high + w) {
        if (zq_AdaptiveHistogram_Widen(h, x, flag) != 0) return 1;
    }
    *flag = 0;
    const int N = h->binCount;
    int n;
    if (x >= h->high) {
        n = N;
    } else {
        const double t = x * h->scale + h->offset;
        if (!(t >= INT_MIN && t <= INT_MAX)) return 1;
        double f = Floor(t);
        if (f < 1) {
            if (t - f > kRootSnap) {
                if (std::ceil(t) - t > kRootSnap) return 1;
                f = std::ceil(t);
            }
            if (f < 1) return 1;
        } else if (std::ceil(t) > f && std::ceil(t) - t <= kRootSnap) {
            f = std::min(std::ceil(t), static_cast<double>(N));
        }
        n = static_cast<int>(f);
    }
    h->sum += x;
    ++h->sampleCount;
    h->sumOfSquares += x * x;
    if (zq_BitArray_SetSize(h->validNodes, N) != 0) return 1;
    for (;;) {
        if (!zq_BitArray_Get(h->validNodes, n)) {
            int noNode = 0;
            if (zq_AdaptiveHistogram_PrepareNode(h, n, &noNode) != 0) {
                if (!noNode) return 1;  // allocation failure, flag 0
                if (--n < 1) {
                    *flag = 1;
                    return 1;
                }
                continue;
            }
        }
        const zq_RangeHistogram *r = h->nodes[n];
        if (x < r->low) {
            if (--n < 1) return 1;
            continue;
        }
        return RangePlace(h->nodes[n], x);
    }
}

void zq_AdaptiveHistogram_ClearCounts(zq_AdaptiveHistogram *h) {
    for (int n = 1; n <= h->binCount; ++n)
        if (h->nodes[n]) ClearTreeCounts(h->nodes[n]);
    h->sampleCount = 0;
    h->sum = h->sumOfSquares = 0;
    zq_BitArray_ClearAll(h->validNodes);
}

// ---- cursor -----------------------------------------------------------------------------------
namespace {

bool NodeValid(const zq_AdaptiveHistogram *h, int n) {
    return n >= 1 && n <= h->binCount && n <= h->validNodes->size && zq_BitArray_Get(h->validNodes, n) && h->nodes[n] &&
           h->nodes[n]->binCount > 0;
}

void StartLevel(zq_HistogramCursor *c, int at, const zq_AdaptiveHistogram *h, double limit, int hasLimit) {
    zq_HistogramCursorLevel &L = c->level[at];
    L.histogram = h;
    L.rootBin = c->direction > 0 ? 1 : h->binCount;
    L.nodeValid = NodeValid(h, L.rootBin);
    L.subBin = !L.nodeValid ? 0 : c->direction > 0 ? 0 : h->nodes[L.rootBin]->binCount + 1;
    L.limit = limit;
    L.hasLimit = hasLimit;
}

bool OnEdge(double a, double b) {
    return std::fabs(a - b) <= kEdgeTol || (b != 0 && a / b >= 1 - kEdgeTol && a / b <= 1 + kEdgeTol);
}

}  // namespace

int zq_HistogramCursor_Next(zq_HistogramCursor *c, double *low, double *high, int *count) {
    const int dir = c->direction;
    if (!dir) return 0;
    while (c->current >= 1) {
        zq_HistogramCursorLevel &L = c->level[c->current];
        const zq_AdaptiveHistogram *h = L.histogram;
        const zq_RangeHistogram *r = L.nodeValid ? h->nodes[L.rootBin] : nullptr;
        const int j = L.subBin + dir;
        if (!r || j < 1 || j > r->binCount) {
            L.rootBin += dir;
            if (L.rootBin < 1 || L.rootBin > h->binCount) {
                --c->current;  // this level is done
                continue;
            }
            L.nodeValid = NodeValid(h, L.rootBin);
            L.subBin = !L.nodeValid ? 0 : dir > 0 ? 0 : h->nodes[L.rootBin]->binCount + 1;
            continue;
        }
        L.subBin = j;
        double lo = r->low + (j - 1) * r->binWidth, hi = lo + r->binWidth;
        if (r->children && r->children[j]) {
            if (c->current < zq_HistogramCursor_MaxLevels) {
                const double limit = L.hasLimit ? std::min(hi, L.limit) : hi;
                ++c->current;
                c->deepest = std::max(c->deepest, c->current);
                StartLevel(c, c->current, r->children[j], limit, 1);
            }
            continue;
        }
        const int n = r->binCounts[j];
        if (L.hasLimit) {
            if (lo >= L.limit) {
                if (!(n > 0 && OnEdge(lo, L.limit))) continue;
                lo = hi = L.limit;
            } else {
                hi = std::min(hi, L.limit);
            }
        }
        if (c->skipEmpty && n <= 0) continue;
        *low = lo;
        *high = hi;
        *count = n;
        return 1;
    }
    return 0;
}

int zq_HistogramCursor_Begin(const zq_AdaptiveHistogram *h, double *low, double *high, int *count, int direction,
                             int skipEmpty, zq_HistogramCursor *c) {
    std::memset(c, 0, sizeof *c);
    if (!direction) return 0;
    c->direction = direction > 0 ? 1 : -1;
    c->skipEmpty = skipEmpty;
    c->root = h;
    c->current = c->deepest = 1;
    StartLevel(c, 1, h, 0, 0);
    return zq_HistogramCursor_Next(c, low, high, count);
}

int zq_HistogramCursor_Peek(const zq_HistogramCursor *c, double *value) {
    for (int at = c->current; at >= 1; --at) {
        const zq_HistogramCursorLevel &L = c->level[at];
        const zq_AdaptiveHistogram *h = L.histogram;
        const int n = L.rootBin + c->direction;
        if (n < 1 || n > h->binCount) continue;
        *value = h->low + (n - 1) * h->subBins * h->baseWidth;
        return 1;
    }
    return 0;
}

void zq_AdaptiveHistogram_CountBins(const zq_AdaptiveHistogram *h, int a, int b, int *n) {
    *n = 0;
    if (a > b) return;
    zq_HistogramCursor c;
    double lo, hi;
    int cnt;
    for (int more = zq_HistogramCursor_Begin(h, &lo, &hi, &cnt, 1, a > 0, &c); more;
         more = zq_HistogramCursor_Next(&c, &lo, &hi, &cnt))
        if (cnt >= a && cnt <= b) ++*n;
}

void zq_AdaptiveHistogram_Quantile(const zq_AdaptiveHistogram *h, double *from, double *to, int *reached,
                                   int direction, double fraction) {
    *reached = 0;
    if (!direction) {
        *from = *to = h->low;
        return;
    }
    const int t = fraction < 0 ? 0 : fraction > 1 ? h->sampleCount : static_cast<int>(h->sampleCount * fraction);
    const double top = h->high + h->baseWidth;
    if (direction > 0) *from = top;
    else *to = h->low;
    zq_HistogramCursor c;
    double lo, hi;
    int cnt, sum = 0;
    for (int more = zq_HistogramCursor_Begin(h, &lo, &hi, &cnt, direction, 1, &c); more;
         more = zq_HistogramCursor_Next(&c, &lo, &hi, &cnt)) {
        if (sum == 0) {
            if (direction > 0) *from = lo;
            else *to = hi;
        }
        sum += cnt;
        if (sum >= t) {
            if (direction > 0) *to = hi;
            else *from = lo;
            *reached = sum;
            return;
        }
    }
    if (direction > 0) *to = top;
    else *from = h->low;
    *reached = sum;
}

namespace {
// Steps 2 to 6 of RefineAtCursor on the cursor's current level. -1 when the
// node has no bins or d <= 0 (nothing to do), else 0 refined / 1 refused.
int RefineCurrent(int d, zq_HistogramCursor *c) {
    if (c->current >= zq_HistogramCursor_MaxLevels) return 1;
    zq_HistogramCursorLevel &L = c->level[c->current];
    if (!L.nodeValid) return 1;
    const zq_AdaptiveHistogram *h = L.histogram;
    zq_RangeHistogram *r = h->nodes[L.rootBin];
    if (h->sampleCount > 1) {
        const double m = h->sum * h->sum / h->sampleCount;
        if (zq_NearlyEqual(h->sumOfSquares, m) || (h->sumOfSquares - m) / (h->sampleCount - 1) < kMinSpread) return 1;
    }
    double v = 0;
    const int hasNext = zq_HistogramCursor_Peek(c, &v);
    if (r->binCount < 1 || d <= 0) return -1;
    const int j = L.subBin;
    if (hasNext && c->direction > 0 && v <= r->low + (j - 1) * r->binWidth) return 1;
    if (!r->children) {
        if (oarr_alloc(r->binCount, OARR_MODE_REPLACE, &r->children) != 0) return 1;
        std::memset(r->children.block(), 0, static_cast<std::size_t>(r->binCount) * sizeof(void *));
    }
    if (zq_RangeHistogram_RefineBin(r, j, d) != 0) return 1;
    r->binCounts[j] = -d;
    return 0;
}
}  // namespace

int zq_AdaptiveHistogram_RefineAtCursor(int d, zq_HistogramCursor *c) {
    const int rc = RefineCurrent(d, c);
    return rc == 1 ? 1 : 0;
}

int zq_AdaptiveHistogram_RefineDense(zq_AdaptiveHistogram *h, int minCount, int d, int *refined) {
    *refined = 0;
    zq_HistogramCursor c;
    double lo, hi;
    int cnt;
    for (int more = zq_HistogramCursor_Begin(h, &lo, &hi, &cnt, 1, 1, &c); more;
         more = zq_HistogramCursor_Next(&c, &lo, &hi, &cnt)) {
        if (cnt <= minCount) continue;
        const int rc = RefineCurrent(d, &c);
        if (rc == 1) return 0;
        ++*refined;
    }
    if (*refined > 0) {
        zq_AdaptiveHistogram_ClearCounts(h);
        return 1;
    }
    return 0;
}

void zq_AdaptiveHistogram_TreeStats(const zq_AdaptiveHistogram *h, int recurse, int depth, int *histograms, int *nodes,
                                    int *bins, int *leafBins, int *maxDepth) {
    *histograms = 1;
    *bins = h->binCount;
    *leafBins = 0;
    *nodes = 0;
    *maxDepth = std::max(1, depth);
    for (int n = 1; n <= h->binCount; ++n) {
        if (!h->nodes[n]) continue;
        ++*nodes;
        if (!recurse) continue;
        int ch, nd, bn, lf, md;
        zq_RangeHistogram_TreeStats(h->nodes[n], recurse, depth + 1, &ch, &nd, &bn, &lf, &md);
        *histograms += ch;
        *nodes += nd;
        *bins += bn;
        *leafBins += lf;
        *maxDepth = std::max(*maxDepth, md);
    }
}

void zq_RangeHistogram_TreeStats(const zq_RangeHistogram *r, int recurse, int depth, int *childHistograms, int *nodes,
                                 int *bins, int *leafBins, int *maxDepth) {
    *childHistograms = *nodes = *bins = *leafBins = 0;
    *maxDepth = std::max(1, depth);
    for (int j = 1; j <= r->binCount; ++j) {
        const zq_AdaptiveHistogram *child = r->children ? r->children[j] : nullptr;
        if (!child) {
            ++*leafBins;
            continue;
        }
        if (!recurse) {
            ++*childHistograms;
            continue;
        }
        int hs, nd, bn, lf, md;
        zq_AdaptiveHistogram_TreeStats(child, recurse, depth + 1, &hs, &nd, &bn, &lf, &md);
        *childHistograms += hs;
        *nodes += nd;
        *bins += bn;
        *leafBins += lf;
        *maxDepth = std::max(*maxDepth, md);
    }
}
