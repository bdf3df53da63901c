// simplex_standins: declarations of routines other modules own that the
// simplex calls before they land (weak stand-ins in simplex_standins.cpp).
#pragma once
#include <cstdint>

#include "qlvo.h"

struct Detimer;
void detimer_add_work(Detimer *timer, int counter, uint64_t amount);
void detimer_set_state(Detimer *timer, int state, int value);
int primal_simplex(QLVOprob prob);
