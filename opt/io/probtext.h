// probtext: each problem's text files, its output line builder and console
// line input.
//
// Text input: a stack of up to two files read line by line in 32768-byte
// blocks (LF or CR LF line ends; a last line without LF is still a line).
// Text output: one file written line by line with CR LF, in 2048-byte blocks.
// Line builder: one output line assembled from numbers, quoted names and the
// problem's field separator, then written as a line of the output file.
// Console: one command line from the problem's input callback or standard input.
// Callers: the LP, alter, directives and problem-file readers; the MPS, LP,
// basis, solution, range and report writers; the message printer; the console.
// All files are work-file channels of the problem; messages are raised on the
// problem. Owns nothing beyond the problem's ProbTextFiles and TextLine records.
#pragma once

#include "qlvo.h"

// Status 0; 1 when the file cannot be opened; 2 when two input files are open.
void txtin_open(QLVOprob prob, const char *path, int *status);
// One line into buffer (no NUL), its length in *length. Status 0, -1 at the end
// of the file, 1 when reading the file failed (message 63 raised).
void txtin_read_line(QLVOprob prob, char *buffer, int *length, int *status, int size);
void txtin_close(QLVOprob prob);

void txtout_open(QLVOprob prob, const char *path, int *status);
void txtout_write_line(QLVOprob prob, const char *text, const int *length);
void txtout_write_line_first(QLVOprob prob, const char *text, const int *length, int *status);
void txtout_close(QLVOprob prob);

void txtline_clear(QLVOprob prob);
void txtline_append(QLVOprob prob, const char *data, const int *count);
int txtline_put_int(QLVOprob prob, const int *value, const int *width);
void txtline_put_double(QLVOprob prob, const double *value, const int *width);
void txtline_put_name8(QLVOprob prob, const char *name);
void txtline_put_name2(QLVOprob prob, const char *code);
void txtline_put_quoted_n(QLVOprob prob, const char *data, const int *count);
void txtline_put_quoted(QLVOprob prob, const char *text);
void txtline_put_quoted_padded(QLVOprob prob, const char *text, const int *width, const int *maxLength);
void txtline_flush(QLVOprob prob);

// One console line (at most 131 characters, no NUL; the line end becomes a
// blank and is not counted). 0, or 1 at the end of standard input (the caller
// ends its command loop; the process goes on).
int console_read_line(QLVOprob prob, char *buffer, int *length);
