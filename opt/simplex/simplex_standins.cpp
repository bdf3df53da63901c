// simplex_standins: weak stand-ins for routines other modules own (the
// deterministic timer's work counters). Each does the
// least that lets the simplex run; the owners' definitions replace them.
#include "simplex/simplex_standins.h"

#include "core/problem.h"

__attribute__((weak)) void detimer_add_work(Detimer *, int, uint64_t) {}
__attribute__((weak)) void detimer_set_state(Detimer *, int, int) {}
