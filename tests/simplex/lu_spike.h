// lu_spike: the spike-keeping forward transformation the update tests start
// every pivot with (GoogleTest expectations on its status).
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "lu_test_util.h"

namespace lutest {

// FTRAN of structural column `seq` keeping the spike for the next update;
// returns the transformed column.
inline std::vector<double> spike_ftran(Bed &bed, int32_t seq) {
    std::vector<double> a = bed.column_vector(seq);
    std::vector<int32_t> idx(bed.prob.nrow + 2);
    int32_t cnt = 0, mode = 2;
    for (int32_t r = 1; r <= bed.prob.nrow; ++r)
        if (a[r] != 0.0) idx[++cnt] = r;
    int st = -1;
    basis_ftran_sparse(&bed.prob, a.data(), idx.data(), &cnt, &mode, 0, 0.0, 1, 0, &st);
    EXPECT_EQ(st, 0);
    return a;
}

}  // namespace lutest
