// runtime_assert: entry guards, per-thread error locations and the warning and
// error reports built on them, plus the console line shims of kernel code.
// A module that detects a problem records its location
// (runtime_assert_set_location), then reports: a warning goes to the object's
// message output as message 845 (or to standard error without an object) and
// the caller goes on; an error report is for a broken internal invariant and
// ends the process. Report texts are built by the library's format engine.
// Entry points: kern_api_guard, runtime_assert_*, kern_flush_output,
// kern_write_text, kern_write_typed_line. Owns: two thread-local slots.
#pragma once

// Text written to standard error by a guarded entry point before QLVOinit.
extern const char kApiGuardMessage[];
// Exit code of an entry point called before QLVOinit.
constexpr int kApiGuardRefused = 255;

// 0 when the library is initialised, else writes the guard text and returns 255.
int kern_api_guard(const void *object);
int kern_api_guard_init_only(const void *object);

// Report texts are formats of the library's own engine (64-bit values as
// %I64d; "l" is 32-bit), so they carry no C-library format attribute.

// Records the location of the next report (base name after the last '/' or '\').
void runtime_assert_set_location(const char *file, int line);
// The calling thread's recorded location (null name and 0 when none).
void runtime_assert_get_location(const char **file, int *line);
// "Warning in '%s' line %i: " + text. With an object: message 845 on it;
// without: one line on standard error. Returns 0.
int runtime_assert_warning(void *object, const char *format, ...);
// "Error in '%s' line %i: " + text on standard error (and message 845 on the
// object); the first one of the process then ends it ("ABNORMAL PROGRAM
// ABORTION."); later ones return 1.
int runtime_assert_error(void *object, const char *format, ...);
// 1 when equal (two nulls are equal); otherwise an error report naming both.
int runtime_assert_strings_equal(void *object, const char *s1, const char *s2, const char *file, int line);
// Size check of a caller's record: message 950 and an error report.
void runtime_assert_struct_size_mismatch(const char *type, int expected, int passed);
void runtime_assert_slots_init();
void runtime_assert_slots_free();
int runtime_assert_slots_exist();
// Builds the text of a report into buffer (kReportBufferSize) without printing;
// for tests of the prefixes and the cut.
constexpr int kReportBufferSize = 4096;
int runtime_assert_format(char *buffer, const char *kind, const char *format, ...);

// Console line shims of kernel code (problem first).
struct qlvo_problem_s;
int kern_flush_output(qlvo_problem_s *p);
void kern_write_text(qlvo_problem_s *p, const char *text, const int *length, int consoleGate);
void kern_write_typed_line(qlvo_problem_s *p, const int *type, const char *text);
