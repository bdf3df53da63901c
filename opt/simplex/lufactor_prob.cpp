// lufactor_prob: the factorisation object every problem carries
// (`QLVOprob::lu`), made when the problem is created and freed with it; its
// storage is allocated on first use. The simplex runs keep the factor they
// work on in their per-problem record. Callers: problem creation, destruction.
#include "core/problem.h"
#include "core/standins.h"
#include "simplex/lufactor_alloc.h"

int LuFactor_Create(QLVOprob prob, LuFactor **out) {
    *out = nullptr;
    if (standins_take_failure("LuFactor")) return 1;
    LuProblem view{};
    view.msg_object = prob;
    return lu_factor_create(&view, out) == 0 ? 0 : 1;
}

void LuFactor_Free(QLVOprob prob, LuFactor **lu) {
    LuProblem view{};
    view.msg_object = prob;
    lu_factor_destroy(&view, lu);
}
