// lnptools_selftest: the developer check of the ordered lists and of the
// pointer max-heap, run by the console command "test_lnptools" and by the
// module tests. Prints one verdict per check and "SUCCESS" or "FAILURE"
// through zq_lnptools_Print (message 845 on the problem).
// Entry points: zq_lnptools_SelfTest, zq_dOrderedList_Test, zq_HeapTest,
// zq_lnptools_Print. Owns nothing beyond one check's lifetime.
#pragma once

#include "qlvo.h"

// Runs both checks; 0 when both passed, else 1.
int zq_lnptools_SelfTest(QLVOprob prob);
// 0 when every check passed, else the number of the failed check.
int zq_dOrderedList_Test(QLVOprob prob);
int zq_HeapTest(QLVOprob prob);
// Formats the text with the library's engine and raises it as message 845.
void zq_lnptools_Print(QLVOprob prob, const char *format, ...);
