// numerics: see numerics.h.
#include "util/numerics.h"

#include <cmath>
#include <utility>

#include "ds/oahashmap.h"
#include "util/utils4c_text.h"

namespace {

constexpr int kCallbackGaps[] = {1023, 511, 255, 127, 63, 31, 15, 7, 3, 1};  // gaps of the utility Shell sorts
constexpr double kDrawScale = 4294967295.0;  // a draw divided by this is uniform on [0, 1]
constexpr std::int32_t kAbsentMarker = static_cast<std::int32_t>(0x80000001u);  // ShufflePartial: no entry yet
constexpr int kMaxFactorial = 20;            // the largest n whose n! fits in 64 bits
constexpr int kMaxIterations = 100;          // series and continued fractions
constexpr double kAccuracy = 3e-7;           // their relative accuracy
constexpr double kTiny = 1e-30;              // smallest magnitude in the Lentz steps

double Uniform01(std::uint32_t *state) { return zq_utils4c_HashStep(state) / kDrawScale; }
double UniformPm1(std::uint32_t *state) { return 2 * Uniform01(state) - 1; }

double StandardNormal(std::uint32_t *state) {
    double p, q, s;
    do {
        p = UniformPm1(state);
        q = UniformPm1(state);
        s = p * p + q * q;
    } while (s >= 1 || s == 0);  // s = 0 has no logarithm: draw again
    return p * std::sqrt(-2 * std::log(s) / s);
}

double SkewStandard(double shape, std::uint32_t *state) {
    const double z0 = StandardNormal(state), z1 = StandardNormal(state);
    return z1 > shape * z0 ? -z0 : z0;
}

double Floor30(double v) { return std::fabs(v) < kTiny ? kTiny : v; }

// ---- indexed heap ----------------------------------------------------------------------------
struct Heap {
    const int *id;
    const double *key;
    int *heap;
    int *pos;
    int count;
    bool before(int a, int b) const { return key[a] < key[b] || (key[a] == key[b] && id[a] > id[b]); }
    static int parent(int p) { return p % 2 == 0 ? p / 2 : p - 1; }
    void put(int p, int e) const {
        heap[p] = e;
        if (pos) pos[id[e]] = p;
    }
    int up(int p, int e) const {
        while (p > 1 && before(e, heap[parent(p)])) {
            put(p, heap[parent(p)]);
            p = parent(p);
        }
        put(p, e);
        return p;
    }
    int down(int c, int e) const {
        for (;;) {
            int child;
            if (c % 2 == 1) {
                child = 2 * c;
                if (child > count) break;
            } else {
                if (c + 1 > count) break;
                child = (2 * c <= count && before(heap[2 * c], heap[c + 1])) ? 2 * c : c + 1;
            }
            if (!before(heap[child], e)) break;
            put(c, heap[child]);
            c = child;
        }
        put(c, e);
        return c;
    }
};

template <class V>
void ShellDesc(double *key, V *val, int n) {
    if (n <= 1) return;
    int gap = 1;
    while (2 * (gap + 1) <= n) gap = 2 * gap + 1;
    for (; gap >= 1; gap = (gap - 1) / 2) {
        for (int i = gap; i < n; ++i) {
            const double k = key[i];
            const V v = val[i];
            int j = i;
            for (; j >= gap && key[j - gap] < k; j -= gap) {
                key[j] = key[j - gap];
                val[j] = val[j - gap];
            }
            key[j] = k;
            val[j] = v;
        }
        if (gap == 1) break;
    }
}

}  // namespace

// ---- combinatorics and sorts -------------------------------------------------------------------
std::uint32_t zq_utils4c_Binomial(int n, unsigned k) {
    const unsigned m = k > static_cast<unsigned>(n) / 2 ? static_cast<unsigned>(n) - k : k;
    double r = 1;
    for (unsigned i = 1; i <= m; ++i) r = std::trunc(r * (n - static_cast<double>(i) + 1) / i);
    return static_cast<std::uint32_t>(r);
}

void zq_utils4c_ShellSort(int first, int last, zq_utils4c_CompareAt compare, zq_utils4c_SwapAt swap, void *context,
                          int arg) {
    for (int g : kCallbackGaps) {
        if (g > (last - first + 1) / 2) continue;
        for (int j = first; j <= last - g; ++j) {
            int a = j + g, b = j;
            while (compare(a, b, context, arg) < 0) {
                swap(a, b, context, arg);
                if (b - g < first) break;
                a = b;
                b -= g;
            }
        }
    }
}

void zq_utils4c_ShellSortIndexByKey(int *idx, int count, const double *keys) {
    for (int g : kCallbackGaps) {
        if (g > count / 2) continue;
        for (int i = 1 + g; i <= count; ++i) {
            const int x = idx[i];
            int j = i;
            for (; j > g && keys[idx[j - g]] > keys[x]; j -= g) idx[j] = idx[j - g];
            idx[j] = x;
        }
    }
}

void zq_utils4c_ShellSortInts(int first, int last, int direction, int *values) {
    if (!direction) return;
    for (int g : kCallbackGaps) {
        if (g > (last - first + 1) / 2) continue;
        for (int i = first + g; i <= last; ++i) {
            const int x = values[i];
            int j = i;
            for (; j - g >= first && (direction > 0 ? values[j - g] > x : values[j - g] < x); j -= g) values[j] = values[j - g];
            values[j] = x;
        }
    }
}

char **zq_utils4c_CarveBlock(char **out, int n, char *base, std::int64_t extent, std::int64_t d, std::int64_t c,
                             int *count, int oneBased) {
    if (n <= 0 || extent <= 0 || d <= 0 || c <= 0 || *count <= 0) return out;
    const int most = n < *count ? n : *count;
    const std::int64_t chunk = d * c;
    int k = 0;
    for (; k < most && (k + 1) * chunk <= extent; ++k) *out++ = base + k * chunk - (oneBased ? d : 0);
    *count = k;
    return out;
}

std::uint64_t zq_utils4c_Factorial(int n) {
    if (n > kMaxFactorial) return 0;
    std::uint64_t r = 1;
    for (int i = 2; i <= n; ++i) r *= static_cast<std::uint64_t>(i);
    return r;
}

int zq_utils4c_FactorialDigits(int n, std::uint64_t *out, int base) {
    const double lb = base == 0 ? 1 : std::log(static_cast<double>(base));
    double s = 0;
    for (int i = 1; i <= n; ++i) s += std::log(static_cast<double>(i)) / lb;
    *out = static_cast<std::uint64_t>(std::floor(s)) + 1;
    return 0;
}

void zq_utils4c_UnrankPermutation(int *values, std::uint64_t rank, int count) {
    for (int m = count; m >= 1; --m) {
        const std::uint64_t j = rank % static_cast<std::uint64_t>(m);
        std::swap(values[m - 1], values[j]);
        rank = (rank - j) / static_cast<std::uint64_t>(m);
    }
}

int zq_utils4c_ShufflePartial(int *values, int count, int n, std::uint32_t *state) {
    if (count < 2) return 0;
    zq_OaHashMap1 map;
    zq_OaHashMap1_Init(&map);
    map.keepExisting = 1;
    // The current position of a position; an absent one is its own.
    auto where = [&map](int position, int *out) {
        zq_OaHashMap1_Entry e{position, kAbsentMarker}, *got = nullptr;
        if (zq_OaHashMap1_Put(&map, &e, &got) != 0 || !got) return 1;
        if (got->value == kAbsentMarker) got->value = position;
        *out = got->value;
        return 0;
    };
    for (int i = 0; i < n; ++i) {
        const int j = i + static_cast<int>(zq_utils4c_HashStep(state) % static_cast<std::uint32_t>(count - i));
        int p = 0, q = 0;
        if (where(i, &p) != 0 || where(j, &q) != 0) {
            zq_OaHashMap1_FreeStorage(&map);
            return 1;
        }
        std::swap(values[p], values[q]);
    }
    zq_OaHashMap1_FreeStorage(&map);
    return 0;
}

void zq_utils4c_SelectByMask(int *values, std::uint32_t mask, int count) {
    int k = 0;
    for (int j = 0; j < count; ++j)
        if (j < 32 && ((mask >> j) & 1u)) values[k++] = values[j];
    for (; k < count; ++k) values[k] = -1;
}

double zq_utils4c_RandNormal(double mean, double deviation, std::uint32_t *state) {
    return mean + deviation * StandardNormal(state);
}

double zq_utils4c_RandSkewNormal(double location, double scale, double shape, std::uint32_t *state) {
    return location + scale * SkewStandard(shape, state);
}

double zq_utils4c_RandSkewNormalMix(double loc1, double scale1, double shape1, double loc2, double scale2,
                                    double shape2, double weight, std::uint32_t *state) {
    const double u = Uniform01(state);
    return weight > u ? zq_utils4c_RandSkewNormal(loc1, scale1, shape1, state)
                      : zq_utils4c_RandSkewNormal(loc2, scale2, shape2, state);
}

// ---- special functions -------------------------------------------------------------------------
double ln_gamma(double x) {
    static const double c[6] = {76.18009172947146,  -86.50532032941678,    24.01409824083091,
                                -1.231739572450155, 0.001208650973866179, -5.395239384953e-06};
    const double tmp = x + 5.5;
    double ser = 1.000000000190015;
    for (int j = 0; j < 6; ++j) ser += c[j] / (x + j + 1);
    return std::log(2.5066282746310007 * ser / x) - (tmp - (x + 0.5) * std::log(tmp));
}

namespace {
// P(a, x) by the series; false when it did not converge.
bool SeriesP(double a, double x, double lga, double *p) {
    if (x <= 0) {
        *p = 0;
        return true;
    }
    double ap = a, del = 1 / a, sum = del;
    for (int n = 0; n < kMaxIterations; ++n) {
        ap += 1;
        del *= x / ap;
        sum += del;
        if (std::fabs(del) < std::fabs(sum) * kAccuracy) {
            *p = sum * std::exp(-x + a * std::log(x) - lga);
            return true;
        }
    }
    return false;
}
double FractionQ(double a, double x, double lga) {
    double b = x + 1 - a, c = 1 / kTiny, d = 1 / Floor30(b), h = d;
    for (int i = 1; i <= kMaxIterations; ++i) {
        const double an = -i * (i - a);
        b += 2;
        d = Floor30(an * d + b);
        c = Floor30(b + an / c);
        d = 1 / d;
        const double del = d * c;
        h *= del;
        if (std::fabs(del - 1) < kAccuracy) break;
    }
    return std::exp(-x + a * std::log(x) - lga) * h;
}
}  // namespace

void gamma_p_series(double *result, double a, double x, double *lnGammaA) {
    *lnGammaA = ln_gamma(a);
    double p;
    if (SeriesP(a, x, *lnGammaA, &p)) *result = p;
}

void gamma_q_fraction(double *result, double a, double x, double *lnGammaA) {
    *lnGammaA = ln_gamma(a);
    *result = FractionQ(a, x, *lnGammaA);
}

double gamma_q(double a, double x) {
    const double lga = ln_gamma(a);
    if (x < a + 1) {
        double p;
        return SeriesP(a, x, lga, &p) ? 1 - p : 1;
    }
    return FractionQ(a, x, lga);
}

double beta_fraction(double a, double b, double x) {
    const double qab = a + b, qap = a + 1, qam = a - 1;
    double c = 1, d = 1 / Floor30(1 - qab * x / qap), h = d;
    for (int m = 1; m <= kMaxIterations; ++m) {
        const int m2 = 2 * m;
        double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1 / Floor30(1 + aa * d);
        c = Floor30(1 + aa / c);
        h *= d * c;
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1 / Floor30(1 + aa * d);
        c = Floor30(1 + aa / c);
        const double del = d * c;
        h *= del;
        if (std::fabs(del - 1) < kAccuracy) break;
    }
    return h;
}

void fit_line(const OArr<double> *x, const OArr<double> *y, int n, const OArr<double> *sig, int weighted, double *a,
              double *b, double *sigA, double *sigB, double *chi2, double *q) {
    double S = 0, Sx = 0, Sy = 0;
    for (int i = 1; i <= n; ++i) {
        const double w = weighted ? 1 / ((*sig)[i] * (*sig)[i]) : 1;
        S += w;
        Sx += (*x)[i] * w;
        Sy += (*y)[i] * w;
    }
    double Stt = 0, num = 0;
    for (int i = 1; i <= n; ++i) {
        double t = (*x)[i] - Sx / S;
        if (weighted) t /= (*sig)[i];
        Stt += t * t;
        num += weighted ? t * (*y)[i] / (*sig)[i] : t * (*y)[i];
    }
    *b = num / Stt;
    *a = (Sy - Sx * *b) / S;
    *sigA = std::sqrt((1 + Sx * Sx / (S * Stt)) / S);
    *sigB = std::sqrt(1 / Stt);
    *chi2 = 0;
    *q = 1;
    for (int i = 1; i <= n; ++i) {
        double r = (*y)[i] - *a - *b * (*x)[i];
        if (weighted) r /= (*sig)[i];
        *chi2 += r * r;
    }
    if (!weighted) {
        const double f = std::sqrt(*chi2 / (n - 2));
        *sigA *= f;
        *sigB *= f;
    } else if (n >= 3) {
        *q = gamma_q(0.5 * (n - 2), 0.5 * *chi2);
    }
}

// ---- indexed heap and descending sorts -----------------------------------------------------------
void iheap_build(const int *id, const double *key, int *heap, int *pos, int *count, const int *n) {
    if (pos)
        for (int p = 1; p <= *count; ++p) pos[id[heap[p]]] = 0;
    Heap h{id, key, heap, nullptr, 0};
    for (int i = 1; i <= *n; ++i) {
        h.count = i;
        h.up(i, i);
    }
    *count = *n;
    if (pos)
        for (int p = 1; p <= *count; ++p) pos[id[heap[p]]] = p;
}

int iheap_push(const int *id, const double *key, int *heap, int *pos, int *count, const int *element) {
    Heap h{id, key, heap, pos, ++*count};
    h.up(*count, *element);
    return id[*element];
}

void iheap_pop(const int *id, const double *key, int *heap, int *count) {
    if (*count <= 1) {
        *count = 0;
        return;
    }
    const int last = heap[(*count)--];
    Heap h{id, key, heap, nullptr, *count};
    if (*count >= 2) h.down(1, last);
    else heap[1] = last;
}

void iheap_remove(const int *id, const double *key, int *heap, int *pos, int *count, const int *elementId) {
    const int a = pos[*elementId];
    if (a == 0) return;
    pos[*elementId] = 0;
    if (a == *count) {
        --*count;
        return;
    }
    const int last = heap[(*count)--];
    Heap h{id, key, heap, pos, *count};
    if (a > 1 && h.before(last, heap[Heap::parent(a)])) h.up(a, last);
    else h.down(a, last);
}

void shellsort_desc_dbl_int(void *, double *key, int *val, int n) { ShellDesc(key, val, n); }
void shellsort_desc_dbl_i64(void *, double *key, std::int64_t *val, int n) { ShellDesc(key, val, n); }
