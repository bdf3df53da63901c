// tree_standins: weak stand-ins for the services that the tree store calls in
// units that have not landed yet, so that the store links and runs before
// their owners do. Each is the smallest behaviour that keeps the store
// honest; the owners' definitions replace them:
//   - the memory-saving loop (Tree_ReduceHeapUsage) and the read-back and
//     decompression of node data (Tree_UnspoolNode, Tree_DecompressBlocks):
//     nothing is ever compressed or written out in this build, so these report
//     a failure (message 400) rather than pretending to have saved memory;
//   - the search's node-removal hooks (glob_IsSearchTree, glob_HasDelnodeCallback,
//     glob_NodeDeleted): no tree is a search tree until the search lands;
//   - the layout of the search's basic node record (objective bound at offset
//     0, infeasibility count at offset 8) read by two rating functions.
// Owns nothing.
#include <cstring>

#include "core/problem.h"
#include "msg/messaging.h"
#include "tree/tree_manager.h"

#define QLVO_WEAK __attribute__((weak))

namespace {
constexpr size_t kBasicBoundOffset = 0;   // objective bound (double) in the basic record
constexpr size_t kBasicInfeasOffset = 8;  // infeasibility count (int32) in the basic record

int not_built(TreeManager *tm) {
    Tree_Raise(tm, 400);
    return 1;
}
}  // namespace

QLVO_WEAK int Tree_ReduceHeapUsage(TreeManager *tm, uint64_t, int, uint64_t *saved) {
    if (saved) *saved = 0;
    return not_built(tm);
}

QLVO_WEAK int Tree_UnspoolNode(TreeManager *tm, Tree_Node *) { return not_built(tm); }

QLVO_WEAK int Tree_DecompressBlocks(TreeManager *tm, Tree_Node *, const NodeDataType *) { return not_built(tm); }

QLVO_WEAK int glob_IsSearchTree(QLVOprob, TreeManager *) { return 0; }
QLVO_WEAK int glob_HasDelnodeCallback(QLVOprob) { return 0; }
QLVO_WEAK int glob_NodeDeleted(QLVOprob, Tree_Node *, int) { return 0; }

QLVO_WEAK double Tree_BasicObjectiveBound(const unsigned char *basic) {
    double v;
    std::memcpy(&v, basic + kBasicBoundOffset, sizeof v);
    return v;
}

QLVO_WEAK int Tree_BasicInfeasibilities(const unsigned char *basic) {
    int32_t v;
    std::memcpy(&v, basic + kBasicInfeasOffset, sizeof v);
    return v;
}
