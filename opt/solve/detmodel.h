// detmodel: deterministic-time systems (regression trees over the timer's
// states and work counters) and the built-in catalogue. See detmodel.cpp.
#pragma once
#include <cstdint>
#include <mutex>

constexpr int kDetimerStates = 6;    // "algorithm" .. "platform"
constexpr int kDetimerCounters = 5;  // "read" .. "ipm_btran"
constexpr int kDetimerParams = 5;    // "factor size" .. "threads"
constexpr int kDetimerSystemRegressionTree = 1;  // the only kind that estimates

struct DetimerModel {
    char *key;                         // null: of unknown origin
    double coef[kDetimerCounters];     // seconds per unit of each counter
    int builtin;
};

struct DetimerClassifierTree {
    int nodeCount;
    char *key;
    int *tested;     // state index, -1 for a leaf
    int *threshold;
    int *left;       // taken when the state is below the threshold
    int *right;
    int *parent;     // -1 at the root and for unlinked nodes (display only)
    int builtin;
};

struct DetimerRegressionTree {
    DetimerClassifierTree *tree;
    DetimerModel **models;
    char *key;
    int *leafMap;      // model index of each leaf node, -1 for a test node
    int leafMapLength;
    int modelCount;
    int builtin;
};

struct DetimerSystem {
    DetimerRegressionTree *regtree;
    int kind;          // 1: regression tree; any other kind estimates 0
    int refs;
    std::mutex lock;   // guards refs
};

const char *detimer_state_name(int index);
const char *detimer_counter_name(int index);
// 1 when a name from a file or table matches a known name: equal ignoring case,
// a blank of the known name may be written '.', same length.
int detimer_name_matches(const char *given, const char *known);

// Builds a built-in system ("lpdetmod.2", "training.2"), reference count 1; null
// for an unknown key (keys compare with case) or when memory runs out.
DetimerSystem *detimer_system_from_key(const char *key);
// Seconds of the work in the counters under the states. The cache, when given,
// holds the model of the current segment: used as is when set, filled by the walk.
double detimer_system_estimate(const DetimerSystem *s, const int32_t *states, const uint64_t *counters,
                               const DetimerModel **cache);
void detimer_system_addref(DetimerSystem *s);
// 1 when this was the last reference and the system was freed.
int detimer_system_release(DetimerSystem *s);
int detimer_system_refcount(DetimerSystem *s);

// Building blocks (used by the builder here and by tests that make odd systems).
DetimerSystem *detimer_system_alloc(int nodes, int models, const char *key, int builtin);
DetimerClassifierTree *detimer_tree_create(int nodes, const char *key, int builtin);
DetimerModel *detimer_model_create(const char *key, int builtin);
