// Benchmark of the search tree store's active nodes list: a best-first
// search simulation (pop the best node under an objective-bound criterion,
// create two children with random bounds, add them) with locking off and on,
// and the cost of best-node queries under a second criteria list.
// Prints one line per run: nodes created, operations, seconds, microseconds
// per operation. Usage: bench_tree_active_list [steps]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "qlvo.h"
#include "tree/tree_manager.h"

namespace {
constexpr int kDefaultSteps = 200000;  // pops of the simulation
constexpr int kSeedNodes = 1000;       // active nodes before the first pop

void set_bound(Tree_Node *n, double b) { std::memcpy(n->basicData, &b, sizeof b); }

void run(QLVOprob prob, int steps, int locking, const char *label) {
    TreeManager *tm = Tree_Create(prob);
    Tree_SetLocking(tm, locking);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0.0, 1000.0);
    NodeRatingCriteria bound, depth;
    Tree_MakeRatingCriteria(&bound, 1, &Tree_BuiltinCriteria[3]);
    Tree_MakeRatingCriteria(&depth, 2, &Tree_BuiltinCriteria[2], &Tree_BuiltinCriteria[3]);
    Tree_Node *root = nullptr;
    Tree_GetRootNode(tm, &root);
    for (int i = 0; i < kSeedNodes; ++i) {
        Tree_Node *n = nullptr;
        Tree_CreateNode(tm, root, &n);
        set_bound(n, u(rng));
        Tree_AddActiveNode(tm, n);
    }
    const auto t0 = std::chrono::steady_clock::now();
    long ops = 0;
    for (int s = 0; s < steps; ++s) {
        Tree_Node *best = nullptr;
        Tree_PopBestActiveNode(tm, &bound, TREELOCK_SHARED, &best);
        ++ops;
        if (!best) break;
        Tree_UnlockNode(tm, best, TREELOCK_SHARED);
        double b;
        std::memcpy(&b, best->basicData, sizeof b);
        for (int c = 0; c < 2; ++c) {
            Tree_Node *child = nullptr;
            if (Tree_CreateNode(tm, best, &child) != 0) break;
            set_bound(child, b - u(rng) * 0.01);
            Tree_AddActiveNode(tm, child);
            ++ops;
        }
        if (s % 64 == 0) {
            Tree_Node *d = nullptr;
            Tree_GetBestActiveNode(tm, &depth, TREELOCK_SHARED, &d);
            if (d) Tree_UnlockNode(tm, d, TREELOCK_SHARED);
            ++ops;
        }
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%-12s nodes %9d active %8d ops %9ld  %.3f s  %.3f us/op\n", label, tm->nodesCreated,
                tm->activeNodeCount, ops, secs, 1e6 * secs / static_cast<double>(ops));
    Tree_SetLocking(tm, 0);
    Tree_Destroy(tm);
}
}  // namespace

int main(int argc, char **argv) {
    const int steps = argc > 1 ? std::atoi(argv[1]) : kDefaultSteps;
    if (QLVOinit(nullptr) != 0) return 1;
    QLVOprob prob = nullptr;
    if (QLVOcreateprob(&prob) != 0) return 1;
    QLVOsetintcontrol(prob, 8244, 0);
    run(prob, steps, 0, "locking off");
    run(prob, steps, 1, "locking on");
    QLVOdestroyprob(prob);
    QLVOfree();
    return 0;
}
