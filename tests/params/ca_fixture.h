// Shared fixture of the parameter tests: a parameter record set to defaults,
// freed with its texts.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "params/ca_manager.h"

struct CaProblemDeleter {
    void operator()(CaProblem *p) const {
        zq_CaManager_FreeProbTexts(p);
        delete p;
    }
};
using CaProblemPtr = std::unique_ptr<CaProblem, CaProblemDeleter>;

inline CaProblemPtr new_ca_problem() {
    CaProblemPtr p(new CaProblem{});
    zq_CaManager_ClearProbState(p.get());
    EXPECT_EQ(zq_CaManager_ProbSetAllDefaults(p.get()), 0);
    return p;
}
