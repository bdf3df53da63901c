// runtime_assert: location-tagged warning and fatal reports of internal checks.
// Callers record their source name and line with runtime_assert_set_location
// just before reporting. Warnings are printed and return; errors print, and the
// first one of the process ends it (a broken internal invariant, never caller
// input). Owns two thread-local slots for the recorded location.
#pragma once

namespace qlvo {
struct Object;
}

// Records the location of the next report (base name after the last '/' or '\').
void runtime_assert_set_location(const char *file, int line);
// "Warning in '%s' line %i: " + text. With an object: raised as message 845 on it;
// without: one line on standard error. Returns 0.
int runtime_assert_warning(void *object, const char *format, ...) __attribute__((format(printf, 2, 3)));
// "Error in '%s' line %i: " + text on standard error (and message 845 on the
// object), then ends the process with "ABNORMAL PROGRAM ABORTION."; returns 1
// only for a report made while another is already under way.
int runtime_assert_error(void *object, const char *format, ...) __attribute__((format(printf, 2, 3)));
// 1 when equal; otherwise a fatal report naming both texts.
int runtime_assert_strings_equal(void *object, const char *s1, const char *s2, const char *file, int line);
