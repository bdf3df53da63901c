// cellformat: fixed-width table cells (integers, reals, blanks) printed to a
// stdio stream, with built-in default formats or formats built for a chosen
// column width; a kit offer for dumping counts and values as aligned columns.
// zq_LineSet: a byte buffer with eight fixed-width text lines, a scratch area
// for building short texts; plus a one-int cell and a free-and-clear helper.
// Entry points: zq_CellFormat_Build / _PrintReal / _PrintInt; zq_LineSet_Create /
// _Destroy / _ResizeBytes / _ClearBytes; zq_IntCell_Create; zq_Pointer_Free.
// Owns: the line sets' arrays (plain heap). Formats are built by the library's
// format engine; the output buffers belong to the caller.
#pragma once

#include <cstdio>

#include "ds/offset_array.h"

// Buffers: the formats need 24 bytes, the blank cell w + 1.
void zq_CellFormat_Build(int w, int d, char *intFmt, char *realFmt, char *textFmt, char *blank);
void zq_CellFormat_PrintReal(std::FILE *stream, int custom, double value, const char *realFmt);
void zq_CellFormat_PrintInt(std::FILE *stream, int custom, int value, int dotForZero, const char *textFmt,
                            const char *intFmt, const char *blank);

constexpr int zq_LineSet_Lines = 8;

struct zq_LineSet {
    int byteCount;
    int bufferSize;
    int lineCount;   // 8
    int lineWidth;   // bytes per line including the terminator
    char *bytes;     // the byte buffer, or null
    OArr<int> lineLengths;
    char *lineChars;       // 8 * lineWidth bytes
    OArr<char *> lines;    // line k starts at lineChars + (k - 1) * lineWidth
};

int zq_LineSet_Create(zq_LineSet **set, int bytes, int width);
void zq_LineSet_Destroy(zq_LineSet **set);
int zq_LineSet_ResizeBytes(zq_LineSet *s, int n, int keep);
void zq_LineSet_ClearBytes(zq_LineSet *s, int a, int b);  // bytes a..b (1-based)
int zq_IntCell_Create(int **cell);
void zq_Pointer_Free(void **pointer);
