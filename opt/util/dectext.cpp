// dectext: see dectext.h.
#include "util/dectext.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kSignificantDigits = 16;  // the tolerance sits at this significant digit ...
constexpr double kToleranceUnits = 6;   // ... times this many units

int IntDigits(const char *s) {
    const char *dot = std::strchr(s, '.');
    return dot ? static_cast<int>(dot - s) : static_cast<int>(std::strlen(s));
}

// Numeric order of two canonical unsigned texts: -1, 0, 1.
int Order(const char *a, const char *b) {
    const bool za = a[0] == '0', zb = b[0] == '0';
    if (za != zb) return za ? -1 : 1;
    const int ia = IntDigits(a), ib = IntDigits(b);
    if (!za && ia != ib) return ia < ib ? -1 : 1;
    // Same integer width: compare digit by digit, ignoring the points; the
    // shorter text continues with zeros, so trailing zeros and points do not count.
    const char *p = a, *q = b;
    while (*p || *q) {
        if (*p == '.') {
            ++p;
            continue;
        }
        if (*q == '.') {
            ++q;
            continue;
        }
        const char x = *p ? *p : '0', y = *q ? *q : '0';
        if (x != y) return x < y ? -1 : 1;
        if (*p) ++p;
        if (*q) ++q;
    }
    return 0;
}

const char *Magnitude(const char *s, bool *negative) {
    while (*s == ' ') ++s;
    *negative = *s == '-';
    return *negative ? s + 1 : s;
}

// Writes larger - smaller backwards; returns the first character.
char *SubtractInto(const char *big, const char *small, char *buffer) {
    const int lb = static_cast<int>(std::strlen(big)), ls = static_cast<int>(std::strlen(small));
    char *w = buffer + lb + 2;
    *w = 0;
    int borrow = 0, i = lb - 1, j = ls - 1;
    for (; i >= 0; --i, --j) {
        if (big[i] == '.') {
            *--w = '.';
            continue;
        }
        int d = big[i] - '0' - borrow - (j >= 0 ? small[j] - '0' : 0);
        borrow = d < 0;
        if (d < 0) d += 10;
        *--w = static_cast<char>('0' + d);
    }
    return w;
}

}  // namespace

void dectext_Compare(const char *a, const char *b, const char **larger, const char **smaller, int *equal) {
    const int o = Order(a, b);
    *equal = o == 0;
    if (o == 0) {
        if (larger) *larger = nullptr;
        if (smaller) *smaller = nullptr;
        return;
    }
    if (larger) *larger = o > 0 ? a : b;
    if (smaller) *smaller = o > 0 ? b : a;
}

const char *dectext_Subtract(const char *a, const char *b, char *buffer, const char **larger, const char **smaller,
                             int *equal) {
    const char *big = nullptr, *small = nullptr;
    dectext_Compare(a, b, &big, &small, equal);
    if (larger) *larger = big;
    if (smaller) *smaller = small;
    if (*equal) {
        std::strcpy(buffer, "0");
        return buffer;
    }
    return SubtractInto(big, small, buffer);
}

const char *dectext_Add(const char *a, const char *b, char *buffer) {
    bool na, nb;
    const char *ma = Magnitude(a, &na), *mb = Magnitude(b, &nb);
    if (na != nb) {
        const char *big, *small;
        int equal;
        dectext_Compare(ma, mb, &big, &small, &equal);
        if (equal) {
            std::strcpy(buffer, "0");
            return buffer;
        }
        char *w = SubtractInto(big, small, buffer);
        if ((big == ma) == na) *--w = '-';  // the negative operand has the larger magnitude
        return w;
    }
    const int la = static_cast<int>(std::strlen(ma)), lb = static_cast<int>(std::strlen(mb));
    const int longest = la > lb ? la : lb;
    char *w = buffer + longest + 2;
    *w = 0;
    int carry = 0;
    for (int i = la - 1, j = lb - 1; i >= 0 || j >= 0; --i, --j) {
        const char x = i >= 0 ? ma[i] : '0', y = j >= 0 ? mb[j] : '0';
        if (x == '.' || y == '.') {
            *--w = '.';
            continue;
        }
        const int d = (x - '0') + (y - '0') + carry;
        carry = d / 10;
        *--w = static_cast<char>('0' + d % 10);
    }
    if (carry) *--w = '1';
    if (na) *--w = '-';
    return w;
}

double num_RoundingTolerance(double a, double b, int *exponent) {
    int ea = 0, eb = 0;
    std::frexp(a, &ea);
    std::frexp(b, &eb);
    const int m = ea > eb ? ea : eb;
    const int e = static_cast<int>(std::trunc(m * std::log(2.0) / std::log(10.0) + 0.5)) - kSignificantDigits;
    if (exponent) *exponent = e;
    return kToleranceUnits * std::pow(10.0, e);
}
