// ca_generic: the helpers every class of the generic controls-and-attributes
// template shares: case-insensitive name order, the Shell sort of the class
// indexes, the field key (CRC-32 as the POSIX cksum command computes it),
// error reports through the user block, the table handout and the listing
// line. Owns nothing.
#include "params/ca_generic.h"

#include <cctype>
#include <cstdarg>

#include "util/format.h"
#include "util/utils4c.h"

namespace {
constexpr int kShellGaps[] = {1023, 511, 255, 127, 63, 31, 15, 7, 3, 1};
}  // namespace

int gca_compare_names(const char *a, const char *b) {
    for (;; ++a, ++b) {
        int ca = std::tolower(static_cast<unsigned char>(*a)), cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) return ca - cb;
    }
}

void gca_shell_sort(int32_t *order, int n, int (*less)(const void *ctx, int a, int b), const void *ctx,
                    int largestGap) {
    for (int gap : kShellGaps) {
        if (gap > largestGap || gap > n / 2) continue;
        for (int i = gap; i < n; ++i) {
            int32_t v = order[i];
            int j = i;
            while (j >= gap && less(ctx, v, order[j - gap])) {
                order[j] = order[j - gap];
                j -= gap;
            }
            order[j] = v;
        }
    }
}

uint32_t gca_crc32(const char *data, size_t n, int32_t *byteSum) {
    uint32_t sum = 0;
    uint32_t crc = zq_utils4c_Crc32(data, n, 1, &sum, 0);
    if (byteSum) *byteSum = static_cast<int32_t>(sum);
    return crc;
}

void gca_report(CaUserBlock *block, const char *routine, const char *format, ...) {
    if (block == nullptr || block->callback == nullptr) return;
    char text[kGcaMessageBuffer];
    va_list ap;
    va_start(ap, format);
    zq_utils4c_vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    block->callback(block, routine, text);
}

int gca_get_ca_interface(GenericCaOps *ops, GenericCaOps **table, uint64_t *size) {
    if (*size == kGenericCaOpsSize) {
        if (table) *table = ops;
        return 0;
    }
    *size = kGenericCaOpsSize;
    if (table) *table = nullptr;
    return 1;
}

const char *gca_type_label(int typeCode) {
    switch (typeCode) {
        case 9:
            return "Attr int";
        case 10:
            return "Attr dbl";
        case 12:
            return "Attr str";
        case 57:
            return "Ctrl int";
        case 58:
            return "Ctrl dbl";
        case 60:
            return "Ctrl str";
        default:
            return "        ";
    }
}

void gca_print_field_line(int position, int id, int typeCode, int listingFlags, const char *name) {
    std::printf("%5i %6i ", position, id);
    std::fputs(gca_type_label(typeCode), stdout);
    static const char *const kFlags[] = {" REL", " DOC", " LIB", " CON"};
    for (int b = 0; b < 4; ++b) std::fputs((listingFlags & (1 << b)) ? kFlags[b] : " ___", stdout);
    std::printf(" %s\n", name);
}
