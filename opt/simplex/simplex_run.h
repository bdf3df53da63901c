// simplex_run: the bookkeeping every simplex driver runs around a run.
//
// simplex_reset_iteration_state puts the internal iteration attributes into
// their start state; simplex_finish_run closes a run (final log line, bound
// marks, the objective bound dobjbd, the objective, restored tolerances);
// simplex_restore_bound_marks gives columns whose bounds became finite
// again their finite-bound bits. The mode is the caller's run mode: positive
// for its own run, negative for a run another algorithm started, |mode| 3 a
// reoptimisation. Callers: the dual and primal drivers. Owns nothing.
#pragma once
#include "qlvo.h"

void simplex_reset_iteration_state(QLVOprob p, int *mode);
void simplex_finish_run(QLVOprob p, int *mode);
void simplex_restore_bound_marks(QLVOprob p);
// True when the caller has set the control `name` (public name) on the
// problem; a run then leaves that control as the caller set it.
bool simplex_control_set_by_user(QLVOprob p, const char *name);
