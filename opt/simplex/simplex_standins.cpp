// simplex_standins: weak forms of the routine profiler's section calls that
// the simplex brackets its drivers and kernels with (SpxSection, spxcore.h).
// They do nothing; the profiler's own module replaces them with its strong
// definitions. Owns nothing.
#include "simplex/spxcore.h"

__attribute__((weak)) void callgraph_enter_routine(CallGraph *profiler, const char *name, void *node, void *hints,
                                                   void *unused) {
    (void)profiler;
    (void)name;
    (void)node;
    (void)hints;
    (void)unused;
}

__attribute__((weak)) void callgraph_leave_routine(CallGraph *profiler, const char *name, void *unused) {
    (void)profiler;
    (void)name;
    (void)unused;
}
