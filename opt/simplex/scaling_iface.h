// scaling_iface: QLVOscale_internal and QLVOgetscale_internal on the problem
// object (the implementations behind the exported QLVOscale / QLVOgetscale):
// exponents are biased-free powers of two per row (ROWS entries) and column
// (COLS entries); a null array leaves that side unscaled / unread. Both
// return 0, or the problem's error code after a message.
// Also the view every caller of the scaling routines fills from a problem:
// scale_bind_problem_view binds the problem's simplex record and points the
// view at the problem's arrays and that record (scale_fill_problem_view
// when the record is bound already); scale_copy_back_problem
// stores the scaled state the routines changed back into the problem.
#pragma once
#include "qlvo.h"

struct ScaleProblemView;
struct SimplexWork;
// Points the view at the problem's arrays and an already bound record.
void scale_fill_problem_view(QLVOprob prob, SimplexWork *work, ScaleProblemView &view);
// False when the simplex record cannot be made (the error is on the problem).
bool scale_bind_problem_view(QLVOprob prob, ScaleProblemView &view);
void scale_copy_back_problem(QLVOprob prob, const ScaleProblemView &view);

// Result when no problem is loaded or the simplex record cannot be made.
constexpr int kScaleIfaceError = 32;

int QLVOscale_internal(QLVOprob prob, const int *mrscal, const int *mcscal);
int QLVOgetscale_internal(QLVOprob prob, int *mrscal, int *mcscal);
