// scaling_iface: QLVOscale_internal and QLVOgetscale_internal on the problem
// object (the implementations behind the exported QLVOscale / QLVOgetscale):
// exponents are biased-free powers of two per row (ROWS entries) and column
// (COLS entries); a null array leaves that side unscaled / unread. Both
// return 0, or the problem's error code after a message.
#pragma once
#include "qlvo.h"

// Result when no problem is loaded or the simplex record cannot be made.
constexpr int kScaleIfaceError = 32;

int QLVOscale_internal(QLVOprob prob, const int *mrscal, const int *mcscal);
int QLVOgetscale_internal(QLVOprob prob, int *mrscal, int *mcscal);
