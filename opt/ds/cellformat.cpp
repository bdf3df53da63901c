// cellformat: see cellformat.h.
#include "ds/cellformat.h"

#include <algorithm>
#include <cstring>

#include "util/format.h"

namespace {
constexpr int kDefaultWidth = 6;       // column width when none is given
constexpr int kDecimalsBelowWidth = 3; // default decimals: the width minus this
constexpr int kFormatRoom = 24;        // bytes of a built format
constexpr int kDefaultLineWidth = 32;  // line width when none is given
}  // namespace

void zq_CellFormat_Build(int w, int d, char *intFmt, char *realFmt, char *textFmt, char *blank) {
    if (w <= 0) w = kDefaultWidth;
    if (d <= 0) d = std::max(w - kDecimalsBelowWidth, 0);
    zq_utils4c_snprintf(intFmt, kFormatRoom, "%%%dd ", w);
    zq_utils4c_snprintf(realFmt, kFormatRoom, "%%%d.%df ", w, d);
    zq_utils4c_snprintf(textFmt, kFormatRoom, "%%%ds ", w);
    if (blank) {
        const int spaces = std::max(w - 2, 0);
        std::memset(blank, ' ', static_cast<std::size_t>(spaces));
        if (w >= 2) blank[spaces] = '.';
        blank[w >= 2 ? w - 1 : 0] = 0;
    }
}

// The formats come from zq_CellFormat_Build, never from outside text.
void zq_CellFormat_PrintReal(std::FILE *stream, int custom, double value, const char *realFmt) {
    char cell[64];
    zq_utils4c_snprintf(cell, sizeof cell, custom <= 0 ? "%5.2f " : realFmt, value);
    std::fputs(cell, stream);
}

void zq_CellFormat_PrintInt(std::FILE *stream, int custom, int value, int dotForZero, const char *textFmt,
                            const char *intFmt, const char *blank) {
    char cell[64];
    if (value == 0 && dotForZero) {
        if (custom <= 0) std::fputs("    . ", stream);
        else {
            zq_utils4c_snprintf(cell, sizeof cell, textFmt, blank);
            std::fputs(cell, stream);
        }
        return;
    }
    zq_utils4c_snprintf(cell, sizeof cell, custom <= 0 ? "%5d " : intFmt, value);
    std::fputs(cell, stream);
}

int zq_LineSet_Create(zq_LineSet **out, int bytes, int width) {
    auto *s = static_cast<zq_LineSet *>(oarr_heap_alloc(sizeof(zq_LineSet), true));
    *out = nullptr;
    if (!s) return 1;
    s->lineCount = zq_LineSet_Lines;
    s->lineWidth = width <= 0 ? kDefaultLineWidth : width + 1;
    bool ok = bytes <= 0 || zq_LineSet_ResizeBytes(s, bytes, 0) == 0;
    if (ok) s->byteCount = bytes > 0 ? bytes : 0;
    ok = ok && oarr_alloc_int(zq_LineSet_Lines, OARR_MODE_REPLACE, &s->lineLengths) == 0 &&
         oarr_alloc_strings(zq_LineSet_Lines, s->lineWidth, &s->lineChars, &s->lines) == 0;
    if (!ok) {
        zq_LineSet_Destroy(&s);
        return 1;
    }
    std::memset(s->lineLengths.block(), 0, zq_LineSet_Lines * sizeof(int));
    *out = s;
    return 0;
}

void zq_LineSet_Destroy(zq_LineSet **set) {
    if (!set || !*set) return;
    zq_LineSet *s = *set;
    oarr_heap_free(s->bytes);
    oarr_free(&s->lineLengths);
    oarr_alloc_strings(0, 0, &s->lineChars, &s->lines);
    oarr_heap_free(s);
    *set = nullptr;
}

int zq_LineSet_ResizeBytes(zq_LineSet *s, int n, int keep) {
    if (n <= 0) {
        oarr_heap_free(s->bytes);
        s->bytes = nullptr;
        s->bufferSize = 0;
        return 0;
    }
    char *b = keep && s->bytes ? static_cast<char *>(oarr_heap_realloc(s->bytes, static_cast<std::size_t>(n)))
                               : static_cast<char *>(oarr_heap_alloc(static_cast<std::size_t>(n), true));
    if (!b) return 1;
    if (!keep) oarr_heap_free(s->bytes);
    s->bytes = b;
    s->bufferSize = n;
    return 0;
}

void zq_LineSet_ClearBytes(zq_LineSet *s, int a, int b) {
    a = std::max(a, 1);
    b = std::min(b, s->bufferSize);
    if (b >= a) std::memset(s->bytes + (a - 1), 0, static_cast<std::size_t>(b - a + 1));
}

int zq_IntCell_Create(int **cell) {
    *cell = static_cast<int *>(oarr_heap_alloc(sizeof(int), true));
    return *cell ? 0 : 1;
}

void zq_Pointer_Free(void **pointer) {
    if (!pointer || !*pointer) return;
    oarr_heap_free(*pointer);
    *pointer = nullptr;
}
