// mpsout: the MPS writer. mpsout_write writes the loaded problem as an MPS
// file that the MPS reader reads back: NAME, OBJSENSE, ROWS (with DELAYEDROWS
// and MODELCUTS), COLUMNS, SETS, RHS, RANGES, BOUNDS (integrality included, no
// MARKER lines), SOS in the compatible layout, ENDATA. Values are unscaled by
// the row and column scale exponents unless asked not to; numbers are written
// in one of three forms (mpsout_format_number), the hexadecimal one reading
// back bit for bit.
// Callers: the problem-writing driver (writeprob.cpp), which has made the
// matrix column-wise and tested the names; the basis writer uses
// mpsout_format_number. Owns: its scratch buffers and the output file for the
// duration of one call (released on every way out).
#pragma once

#include "qlvo.h"

// Number forms.
constexpr int kMpsNumFixed12 = 0;  // exactly 12 characters
constexpr int kMpsNumCompact = 1;  // shortest form keeping 15 significant digits
constexpr int kMpsNumHex = 2;      // "0x%08x%08x" of the bit pattern

// Options of one write, each 0 or 1 (numberFormat one of the forms above).
struct MpsOutOptions {
    int noUnscaling;    // n: values as stored
    int generatedNames; // s: generated row, column and set names, default vector names
    int numberFormat;   // x: hexadecimal, h: fixed 12, else compact
    int workingBounds;  // b: bounds from the working bound arrays
    int onePerLine;     // o: one entry per COLUMNS and SETS line
    int compatible;     // c: SOS section, no hexadecimal numbers, no integer mark after FX
    int reduce;         // r: free rows and fixed columns left out
};

// Writes the problem to its current file (default extension "mps"); the
// outcome is in the problem's call status word.
void mpsout_write(QLVOprob prob, const MpsOutOptions *options);

// Formats value by form into buffer (at least 24 bytes) and terminates it: 12
// characters for form 0, the compact text for 1, "0x" and 16 hexadecimal
// digits for 2. Returns buffer; *length (may be null) gets the text length.
char *mpsout_format_number(QLVOprob prob, double value, char *buffer, int numberFormat, int *length = nullptr);
