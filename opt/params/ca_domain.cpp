// ca_domain: tests a control's new value against the domain text of its
// descriptor before the parameter manager writes it (the exported set
// functions, the by-name forms and the control parser all pass there in API
// mode). Texts in the catalogue's notation: lists of values, ranges a~b with
// -INF/+INF, real intervals [a,b] / (a,b), and "?" or free text
// for no domain, and bit lists #n, which describe a word without
// binding it (anything passes). Entry point: zq_CaManager_ValueInDomain,
// called by the access core (ca_manager.cpp). Owns nothing.
#include "params/ca_domain.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {
struct Cursor {
    const char *p;
    void blanks() {
        while (*p == ' ' || *p == '\t') ++p;
    }
};

// A bound word or number at c: -INF/+INF give infinities. False when none.
bool bound(Cursor &c, double *v) {
    c.blanks();
    if (!strncasecmp(c.p, "+INF", 4) || !strncasecmp(c.p, "INF", 3)) {
        c.p += *c.p == '+' ? 4 : 3;
        *v = INFINITY;
        return true;
    }
    if (!strncasecmp(c.p, "-INF", 4)) {
        c.p += 4;
        *v = -INFINITY;
        return true;
    }
    char *end = nullptr;
    *v = std::strtod(c.p, &end);
    if (end == c.p) return false;
    c.p = end;
    return true;
}

}  // namespace

int zq_CaManager_ValueInDomain(const char *domain, int isDouble, double value) {
    if (!domain) return 1;
    Cursor c{domain};
    c.blanks();
    // Undescribed: "?" or free text (a domain of this notation starts with a
    // sign, a digit, a bracket, a bit mark, a range mark or an infinity word).
    if (!*c.p || *c.p == '?' || !(std::strchr("+-#[(~", *c.p) || std::isdigit(static_cast<unsigned char>(*c.p)) ||
                                  !strncasecmp(c.p, "INF", 3)))
        return 1;
    // Bit lists describe a control's bits without binding them (a word may
    // carry bits of no member, or -1 for all): they are not checked.
    if (std::strchr(domain, '?') || std::strchr(domain, '#')) return 1;
    if (std::isnan(value)) return 0;
    const bool integral = !isDouble && value == std::floor(value);
    while (*c.p) {
        c.blanks();
        if (*c.p == '[' || *c.p == '(') {  // real interval
            const bool loClosed = *c.p == '[';
            ++c.p;
            double lo = 0, hi = 0;
            if (!bound(c, &lo)) return 1;
            c.blanks();
            if (*c.p != ',') return 1;
            ++c.p;
            if (!bound(c, &hi)) return 1;
            c.blanks();
            if (*c.p != ']' && *c.p != ')') return 1;
            const bool hiClosed = *c.p == ']';
            ++c.p;
            const bool aboveLo = std::isinf(lo) ? true : (loClosed ? value >= lo : value > lo);
            const bool belowHi = std::isinf(hi) ? true : (hiClosed ? value <= hi : value < hi);
            if (aboveLo && belowHi) return 1;
        } else {  // a value or a range a~b (an empty side is unbounded)
            double lo = -INFINITY, hi = INFINITY;
            const bool hasLo = *c.p != '~' && bound(c, &lo);
            c.blanks();
            if (*c.p == '~') {
                ++c.p;
                c.blanks();
                if (*c.p && *c.p != ',' && !bound(c, &hi)) return 1;
                if (value >= lo && value <= hi && (isDouble || integral)) return 1;
            } else if (hasLo) {
                if (value == lo) return 1;
            } else {
                return 1;  // not this notation: no check
            }
        }
        c.blanks();
        if (*c.p == ',') {
            ++c.p;
        } else if (*c.p) {
            return 1;  // not this notation: no check
        }
    }
    return 0;
}
