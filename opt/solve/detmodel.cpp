// detmodel: deterministic-time systems. A system is a regression tree: a
// classifier tree over the six timer states whose leaves name linear models of
// seconds over the five work counters. Two systems are compiled in as flat
// tables ("lpdetmod.2", the default, and "training.2") and built by key.
//
// Entry points: detimer_system_from_key, detimer_system_estimate,
// detimer_system_addref / _release, detimer_name_matches.
// Callers: the deterministic timer and its groups (detimer.cpp), the global
// detimer core built at library start-up.
// Owns: each system owns its regression tree, classifier tree, models and keys;
// the reference count (under the system's own lock) decides when they go.
#include "solve/detmodel.h"

#include <cctype>
#include <cstring>
#include <new>

namespace {

constexpr int kKeyCompareMax = 4096;  // built-in keys compare over at most this many characters

const char *const kCounterNames[kDetimerCounters] = {"read", "write", "ipm_dense", "ipm_sparse", "ipm_btran"};
const char *const kStateNames[kDetimerStates] = {"algorithm", "factor class", "row class",
                                                  "column class", "parallel",     "platform"};

// ---- built-in catalogue: flat tables -----------------------------------------------

struct BuiltinSystem {
    const char *key;
    const char *treeKey;
    int nodes;
    int models;
    int modelKeyStart;  // into kModelKeys
    int leafMapStart;   // into kLeafMaps
};
struct BuiltinTree {
    const char *key;
    int nodes;
    int names;
    int nameStart;  // into kTreeNames
    int nodeStart;  // into kTreeNodes
};
struct BuiltinNode {
    int name;  // index into the tree's names, -1 for a leaf
    int threshold;
    int left;   // taken when the state is below the threshold
    int right;
};
struct BuiltinModel {
    const char *key;
    int coefs;
    int coefStart;  // into kModelCoefs
};
struct BuiltinCoef {
    const char *name;
    double value;
};

const char *const kTreeNames[] = {"algorithm", "factor class", "row class", "column class", "parallel", "platform"};

const BuiltinNode kTreeNodes[] = {
    // "training.2": one leaf
    {-1, 0, -1, -1},
    // "lpdetmod.2": 107 nodes, 53 tests and 54 leaves
    {1, 19, 1, 2}, {1, 11, 3, 4}, {0, 3, 5, 6}, {1, 5, 7, 8}, {1, 18, 9, 10}, {0, 2, 11, 12},
    {-1, 0, -1, -1}, {0, 2, 13, 14}, {1, 6, 15, 16}, {1, 15, 17, 18}, {0, 2, 19, 20}, {4, 1, 21, 22},
    {-1, 0, -1, -1}, {1, 4, 23, 24}, {1, 4, 25, 26}, {0, 2, 27, 28}, {1, 9, 29, 30}, {1, 12, 31, 32},
    {0, 2, 33, 34}, {-1, 0, -1, -1}, {0, 3, 35, 36}, {-1, 0, -1, -1}, {-1, 0, -1, -1}, {1, 2, 37, 38},
    {-1, 0, -1, -1}, {1, 3, 39, 40}, {-1, 0, -1, -1}, {-1, 0, -1, -1}, {0, 4, 41, 42}, {4, 1, 43, 44},
    {1, 10, 45, 46}, {0, 2, 47, 48}, {1, 14, 49, 50}, {1, 17, 51, 52}, {-1, 0, -1, -1}, {-1, 0, -1, -1},
    {-1, 0, -1, -1}, {-1, 0, -1, -1}, {1, 3, 53, 54}, {1, 2, 55, 56}, {-1, 0, -1, -1}, {-1, 0, -1, -1},
    {-1, 0, -1, -1}, {0, 2, 57, 58}, {0, 2, 59, 60}, {-1, 0, -1, -1}, {0, 2, 61, 62}, {-1, 0, -1, -1},
    {4, 1, 63, 64}, {0, 2, 65, 66}, {0, 2, 67, 68}, {2, 16, 69, 70}, {-1, 0, -1, -1}, {3, 16, 71, 72},
    {3, 16, 73, 74}, {3, 16, 75, 76}, {-1, 0, -1, -1}, {1, 7, 77, 78}, {1, 7, 79, 80}, {1, 7, 81, 82},
    {0, 3, 83, 84}, {-1, 0, -1, -1}, {0, 3, 85, 86}, {-1, 0, -1, -1}, {-1, 0, -1, -1}, {1, 13, 87, 88},
    {1, 13, 89, 90}, {-1, 0, -1, -1}, {2, 13, 91, 92}, {2, 13, 93, 94}, {1, 16, 95, 96}, {-1, 0, -1, -1},
    {-1, 0, -1, -1}, {-1, 0, -1, -1}, {-1, 0, -1, -1}, {-1, 0, -1, -1}, {-1, 0, -1, -1}, {-1, 0, -1, -1},
    {1, 8, 97, 98}, {-1, 0, -1, -1}, {1, 8, 99, 100}, {-1, 0, -1, -1}, {-1, 0, -1, -1}, {-1, 0, -1, -1},
    {1, 8, 101, 102}, {-1, 0, -1, -1}, {-1, 0, -1, -1}, {4, 1, 103, 104}, {-1, 0, -1, -1}, {-1, 0, -1, -1},
    {-1, 0, -1, -1}, {-1, 0, -1, -1}, {-1, 0, -1, -1}, {-1, 0, -1, -1}, {-1, 0, -1, -1}, {-1, 0, -1, -1},
    {-1, 0, -1, -1}, {-1, 0, -1, -1}, {-1, 0, -1, -1}, {-1, 0, -1, -1}, {-1, 0, -1, -1}, {1, 7, 105, 106},
    {-1, 0, -1, -1}, {-1, 0, -1, -1}, {-1, 0, -1, -1}, {-1, 0, -1, -1}, {-1, 0, -1, -1},
};

const BuiltinTree kTrees[] = {
    {"training.2", 1, 0, 0, 0},
    {"lpdetmod.2", 107, 6, 0, 1},
};

const BuiltinModel kModels[] = {
    {"training.20", 0, 0},
    {"lpdetmod.26", 1, 0},
    {"lpdetmod.212", 1, 1},
    {"lpdetmod.219", 1, 2},
    {"lpdetmod.221", 1, 3},
    {"lpdetmod.222", 1, 4},
    {"lpdetmod.224", 1, 5},
    {"lpdetmod.226", 1, 6},
    {"lpdetmod.227", 1, 7},
    {"lpdetmod.234", 4, 8},
    {"lpdetmod.235", 1, 12},
    {"lpdetmod.236", 1, 13},
    {"lpdetmod.237", 1, 14},
    {"lpdetmod.240", 1, 15},
    {"lpdetmod.241", 1, 16},
    {"lpdetmod.242", 1, 17},
    {"lpdetmod.245", 1, 18},
    {"lpdetmod.247", 1, 19},
    {"lpdetmod.252", 1, 20},
    {"lpdetmod.256", 1, 21},
    {"lpdetmod.261", 1, 22},
    {"lpdetmod.263", 1, 23},
    {"lpdetmod.264", 1, 24},
    {"lpdetmod.267", 1, 25},
    {"lpdetmod.271", 1, 26},
    {"lpdetmod.272", 1, 27},
    {"lpdetmod.273", 1, 28},
    {"lpdetmod.274", 1, 29},
    {"lpdetmod.275", 1, 30},
    {"lpdetmod.276", 1, 31},
    {"lpdetmod.277", 1, 32},
    {"lpdetmod.279", 1, 33},
    {"lpdetmod.281", 1, 34},
    {"lpdetmod.282", 1, 35},
    {"lpdetmod.283", 1, 36},
    {"lpdetmod.285", 1, 37},
    {"lpdetmod.286", 1, 38},
    {"lpdetmod.288", 1, 39},
    {"lpdetmod.289", 3, 40},
    {"lpdetmod.290", 1, 43},
    {"lpdetmod.291", 1, 44},
    {"lpdetmod.292", 1, 45},
    {"lpdetmod.293", 1, 46},
    {"lpdetmod.294", 1, 47},
    {"lpdetmod.295", 1, 48},
    {"lpdetmod.296", 1, 49},
    {"lpdetmod.297", 1, 50},
    {"lpdetmod.298", 1, 51},
    {"lpdetmod.299", 1, 52},
    {"lpdetmod.2100", 1, 53},
    {"lpdetmod.2102", 1, 54},
    {"lpdetmod.2103", 1, 55},
    {"lpdetmod.2104", 1, 56},
    {"lpdetmod.2105", 1, 57},
    {"lpdetmod.2106", 1, 58},
};

const BuiltinCoef kModelCoefs[] = {
    {"read", 4.8283821381596e-10},
    {"read", 3.80202329521863e-10},
    {"read", 1.01726490549958e-09},
    {"read", 4.50705225487027e-10},
    {"read", 4.04346350607948e-10},
    {"read", 2.05717072493859e-09},
    {"read", 6.3104781979351e-10},
    {"read", 9.33693518761721e-10},
    {"read", 5.33969513374334e-10}, {"ipm_dense", 3.09680634691506e-11}, {"ipm_sparse", 4.313791538414e-09}, {"ipm_btran", 5.84815154364543e-08},
    {"read", 9.08296982429503e-10},
    {"read", 6.40452171363799e-10},
    {"read", 2.43544417964108e-09},
    {"read", 4.76971562199824e-10},
    {"read", 3.93129057752444e-10},
    {"read", 4.2020083794788e-09},
    {"read", 1.02289576185998e-09},
    {"read", 1.38401947550638e-09},
    {"read", 4.62338599572372e-10},
    {"read", 4.64275266778953e-10},
    {"read", 1.99168900752877e-09},
    {"read", 1.1077026169268e-09},
    {"read", 1.51572462443293e-09},
    {"read", 2.35682712703427e-09},
    {"read", 3.11827547226914e-09},
    {"read", 1.10361645239989e-09},
    {"read", 2.77553664733568e-09},
    {"read", 6.01959923449884e-10},
    {"read", 4.38939070453495e-10},
    {"read", 2.96759353398803e-10},
    {"read", 7.46157695101392e-10},
    {"read", 1.45258345703005e-09},
    {"read", 1.75188915752763e-09},
    {"read", 6.99598382534947e-10},
    {"read", 4.11874860996423e-10},
    {"read", 7.89420349643768e-10},
    {"read", 1.47652529781954e-09},
    {"read", 7.88004637739029e-10},
    {"read", 1.51090744517009e-09}, {"ipm_dense", 2.45028100166819e-09}, {"ipm_sparse", 3.24685591244461e-08},
    {"read", 1.44117603021721e-09},
    {"read", 2.58811528841283e-10},
    {"read", 1.28568362198289e-09},
    {"read", 3.21649694550941e-10},
    {"read", 3.3682313620347e-10},
    {"read", 2.04993365488691e-09},
    {"read", 2.30934750478104e-09},
    {"read", 8.31363552498758e-10},
    {"read", 7.79402587912627e-10},
    {"read", 1.31693928941919e-09},
    {"read", 1.20777171579591e-09},
    {"read", 1.21748865973101e-09},
    {"read", 1.26059242196355e-09},
    {"read", 1.16376874943042e-09},
    {"read", 1.16318928013749e-09},
    {"read", 1.32566561005842e-09},
};

// Model keys of each system, in model index order.
const char *const kModelKeys[] = {
    "training.20",
    "lpdetmod.26",
    "lpdetmod.212",
    "lpdetmod.219",
    "lpdetmod.221",
    "lpdetmod.222",
    "lpdetmod.224",
    "lpdetmod.226",
    "lpdetmod.227",
    "lpdetmod.234",
    "lpdetmod.235",
    "lpdetmod.236",
    "lpdetmod.237",
    "lpdetmod.240",
    "lpdetmod.241",
    "lpdetmod.242",
    "lpdetmod.245",
    "lpdetmod.247",
    "lpdetmod.252",
    "lpdetmod.256",
    "lpdetmod.261",
    "lpdetmod.263",
    "lpdetmod.264",
    "lpdetmod.267",
    "lpdetmod.271",
    "lpdetmod.272",
    "lpdetmod.273",
    "lpdetmod.274",
    "lpdetmod.275",
    "lpdetmod.276",
    "lpdetmod.277",
    "lpdetmod.279",
    "lpdetmod.281",
    "lpdetmod.282",
    "lpdetmod.283",
    "lpdetmod.285",
    "lpdetmod.286",
    "lpdetmod.288",
    "lpdetmod.289",
    "lpdetmod.290",
    "lpdetmod.291",
    "lpdetmod.292",
    "lpdetmod.293",
    "lpdetmod.294",
    "lpdetmod.295",
    "lpdetmod.296",
    "lpdetmod.297",
    "lpdetmod.298",
    "lpdetmod.299",
    "lpdetmod.2100",
    "lpdetmod.2102",
    "lpdetmod.2103",
    "lpdetmod.2104",
    "lpdetmod.2105",
    "lpdetmod.2106",
};

const int kLeafMaps[] = {
    0,
    -1, -1, -1, -1, -1, -1, 0, -1, -1, -1, -1, -1, 1, -1, -1, -1, -1, -1,
    -1, 2, -1, 3, 4, -1, 5, -1, 6, 7, -1, -1, -1, -1, -1, -1, 8, 9,
    10, 11, -1, -1, 12, 13, 14, -1, -1, 15, -1, 16, -1, -1, -1, -1, 17, -1,
    -1, -1, 18, -1, -1, -1, -1, 19, -1, 20, 21, -1, -1, 22, -1, -1, -1, 23,
    24, 25, 26, 27, 28, 29, -1, 30, -1, 31, 32, 33, -1, 34, 35, -1, 36, 37,
    38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, -1, 49, 50, 51, 52, 53,
};

const BuiltinSystem kSystems[] = {
    {"training.2", "training.2", 1, 1, 0, 0},
    {"lpdetmod.2", "lpdetmod.2", 107, 54, 1, 1},
};

bool key_equal(const char *a, const char *b) { return std::strncmp(a, b, kKeyCompareMax) == 0; }

char *dup_text(const char *s) {
    if (!s) return nullptr;
    const size_t n = std::strlen(s) + 1;
    char *d = new (std::nothrow) char[n];
    if (d) std::memcpy(d, s, n);
    return d;
}

void free_model(DetimerModel *m) {
    if (!m) return;
    delete[] m->key;
    delete m;
}

void free_tree(DetimerClassifierTree *t) {
    if (!t) return;
    delete[] t->key;
    delete[] t->tested;
    delete[] t->threshold;
    delete[] t->left;
    delete[] t->right;
    delete[] t->parent;
    delete t;
}

void free_regtree(DetimerRegressionTree *r) {
    if (!r) return;
    free_tree(r->tree);
    if (r->models)
        for (int i = 0; i < r->modelCount; ++i) free_model(r->models[i]);
    delete[] r->models;
    delete[] r->key;
    delete[] r->leafMap;
    delete r;
}

void free_system(DetimerSystem *s) {
    if (!s) return;
    free_regtree(s->regtree);
    delete s;
}

}  // namespace

const char *detimer_counter_name(int i) { return i >= 0 && i < kDetimerCounters ? kCounterNames[i] : ""; }
const char *detimer_state_name(int i) { return i >= 0 && i < kDetimerStates ? kStateNames[i] : ""; }

int detimer_name_matches(const char *given, const char *known) {
    if (!given || !known) return 0;
    const size_t n = std::strlen(known);
    if (std::strlen(given) != n) return 0;
    for (size_t i = 0; i < n; ++i) {
        const char g = static_cast<char>(std::tolower(static_cast<unsigned char>(given[i])));
        const char k = static_cast<char>(std::tolower(static_cast<unsigned char>(known[i])));
        if (g == k) continue;
        if (k == ' ' && g == '.') continue;
        return 0;
    }
    return 1;
}

DetimerClassifierTree *detimer_tree_create(int nodes, const char *key, int builtin) {
    DetimerClassifierTree *t = new (std::nothrow) DetimerClassifierTree{};
    if (!t) return nullptr;
    t->nodeCount = nodes;
    t->builtin = builtin;
    const int n = nodes > 0 ? nodes : 1;
    t->key = dup_text(key);
    t->tested = new (std::nothrow) int[n];
    t->threshold = new (std::nothrow) int[n];
    t->left = new (std::nothrow) int[n];
    t->right = new (std::nothrow) int[n];
    t->parent = new (std::nothrow) int[n];
    if ((key && !t->key) || !t->tested || !t->threshold || !t->left || !t->right || !t->parent) {
        free_tree(t);
        return nullptr;
    }
    for (int i = 0; i < n; ++i) {
        t->tested[i] = -1;
        t->threshold[i] = 0;
        t->left[i] = t->right[i] = t->parent[i] = -1;
    }
    return t;
}

DetimerModel *detimer_model_create(const char *key, int builtin) {
    DetimerModel *m = new (std::nothrow) DetimerModel{};
    if (!m) return nullptr;
    m->builtin = builtin;
    if (key && !(m->key = dup_text(key))) {
        delete m;
        return nullptr;
    }
    return m;
}

DetimerSystem *detimer_system_alloc(int nodes, int models, const char *key, int builtin) {
    DetimerSystem *s = new (std::nothrow) DetimerSystem{};
    if (!s) return nullptr;
    s->kind = 0;
    s->refs = 1;
    DetimerRegressionTree *r = new (std::nothrow) DetimerRegressionTree{};
    if (!r) {
        delete s;
        return nullptr;
    }
    s->regtree = r;
    r->builtin = builtin;
    r->modelCount = models > 0 ? models : 0;
    r->leafMapLength = nodes > 0 ? nodes : 0;
    r->models = new (std::nothrow) DetimerModel *[r->modelCount > 0 ? r->modelCount : 1]();
    r->leafMap = new (std::nothrow) int[r->leafMapLength > 0 ? r->leafMapLength : 1];
    r->key = dup_text(key);
    if (!r->models || !r->leafMap || (key && !r->key)) {
        free_system(s);
        return nullptr;
    }
    for (int i = 0; i < r->leafMapLength; ++i) r->leafMap[i] = -1;
    return s;
}


DetimerSystem *detimer_system_from_key(const char *key) {
    if (!key) return nullptr;
    const BuiltinSystem *bs = nullptr;
    for (const BuiltinSystem &c : kSystems)
        if (key_equal(c.key, key)) {
            bs = &c;
            break;
        }
    if (!bs) return nullptr;
    DetimerSystem *s = detimer_system_alloc(bs->nodes, bs->models, bs->key, 1);
    if (!s) return nullptr;
    DetimerRegressionTree *r = s->regtree;
    const BuiltinTree *bt = nullptr;
    for (const BuiltinTree &c : kTrees)
        if (key_equal(c.key, bs->treeKey)) {
            bt = &c;
            break;
        }
    if (!bt || bt->nodes != bs->nodes) {
        free_system(s);
        return nullptr;
    }
    DetimerClassifierTree *t = detimer_tree_create(bt->nodes, bt->key, 1);
    if (!t) {
        free_system(s);
        return nullptr;
    }
    r->tree = t;
    int stateOf[kDetimerStates + 1];
    for (int k = 0; k < bt->names && k <= kDetimerStates; ++k) {
        stateOf[k] = -1;
        for (int st = 0; st < kDetimerStates; ++st)
            if (detimer_name_matches(kTreeNames[bt->nameStart + k], detimer_state_name(st))) {
                stateOf[k] = st;
                break;
            }
    }
    for (int i = 0; i < bt->nodes; ++i) {
        const BuiltinNode &nd = kTreeNodes[bt->nodeStart + i];
        const bool test = nd.name >= 0 && nd.name < bt->names && stateOf[nd.name] >= 0;
        t->tested[i] = test ? stateOf[nd.name] : -1;
        t->threshold[i] = nd.threshold;
        t->left[i] = nd.left;
        t->right[i] = nd.right;
    }
    for (int i = 0; i < bt->nodes; ++i) {
        const BuiltinNode &nd = kTreeNodes[bt->nodeStart + i];
        if (nd.name < 0) continue;
        if (nd.left >= 0 && nd.left < bt->nodes) t->parent[nd.left] = i;
        if (nd.right >= 0 && nd.right < bt->nodes) t->parent[nd.right] = i;
    }
    for (int mi = 0; mi < bs->models; ++mi) {
        const char *mk = kModelKeys[bs->modelKeyStart + mi];
        const BuiltinModel *bm = nullptr;
        for (const BuiltinModel &c : kModels)
            if (key_equal(c.key, mk)) {
                bm = &c;
                break;
            }
        DetimerModel *m = bm ? detimer_model_create(bm->key, 1) : nullptr;
        if (!m) {
            free_system(s);
            return nullptr;
        }
        r->models[mi] = m;
        for (int c = 0; c < bm->coefs; ++c) {
            const BuiltinCoef &bc = kModelCoefs[bm->coefStart + c];
            for (int k = 0; k < kDetimerCounters; ++k)
                if (detimer_name_matches(bc.name, kCounterNames[k])) {
                    m->coef[k] = bc.value;
                    break;
                }
        }
    }
    for (int i = 0; i < bs->nodes; ++i) r->leafMap[i] = kLeafMaps[bs->leafMapStart + i];
    s->kind = 1;
    return s;
}

double detimer_system_estimate(const DetimerSystem *s, const int32_t *states, const uint64_t *counters,
                               const DetimerModel **cache) {
    if (!s || s->kind != 1 || !s->regtree) return 0.0;
    const DetimerModel *m = cache ? *cache : nullptr;
    if (!m) {
        const DetimerRegressionTree *r = s->regtree;
        const DetimerClassifierTree *t = r->tree;
        if (!t || t->nodeCount <= 0) return 0.0;
        int node = 0;
        // A well-formed tree ends within nodeCount steps; a malformed one gives no model.
        for (int steps = 0; node >= 0 && node < t->nodeCount && t->tested[node] >= 0; ++steps) {
            if (steps >= t->nodeCount) return 0.0;
            node = states[t->tested[node]] < t->threshold[node] ? t->left[node] : t->right[node];
        }
        if (node < 0 || node >= r->leafMapLength) return 0.0;
        const int mi = r->leafMap[node];
        if (mi < 0 || mi >= r->modelCount || !r->models[mi]) return 0.0;
        m = r->models[mi];
        if (cache) *cache = m;
    }
    const double *c = m->coef;
    const double x0 = static_cast<double>(counters[0]), x1 = static_cast<double>(counters[1]),
                 x2 = static_cast<double>(counters[2]), x3 = static_cast<double>(counters[3]),
                 x4 = static_cast<double>(counters[4]);
    return (((c[0] * x0 + c[4] * x4) + c[1] * x1) + c[2] * x2) + c[3] * x3;
}

void detimer_system_addref(DetimerSystem *s) {
    if (!s) return;
    std::lock_guard<std::mutex> l(s->lock);
    ++s->refs;
}

int detimer_system_release(DetimerSystem *s) {
    if (!s) return 0;
    int left;
    {
        std::lock_guard<std::mutex> l(s->lock);
        left = --s->refs;
    }
    if (left > 0) return 0;
    free_system(s);
    return 1;
}

int detimer_system_refcount(DetimerSystem *s) {
    if (!s) return 0;
    std::lock_guard<std::mutex> l(s->lock);
    return s->refs;
}
