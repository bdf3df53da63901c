// readprob: the problem-file reading front door behind QLVOreadprob. Finds the
// file by the known problem-file extensions (the name as given when it carries
// one, else name.ext for each extension of the list, then each in upper case),
// chooses the reader by the extension found, runs it with the format controls
// protected and marks the problem loaded when the reader succeeds.
// Callers: the generated entry QLVOreadprob, tests.
// Owns nothing.
#pragma once

#include "qlvo.h"

// Reads the problem file named probname with the option letters in flags
// ('l' LP format, 'z' gzip-compressed; NULL or "" none). Returns the problem's
// call status: 0 when the problem is loaded, 32 otherwise.
int QLVOreadprob_internal(QLVOprob prob, const char *probname, const char *flags);

// The extension list chosen by the LP and compressed letters; null-terminated.
const char *const *readprob_extensions(int lpFormat, int compressed);
