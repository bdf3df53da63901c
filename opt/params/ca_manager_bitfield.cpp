// ca_manager_bitfield: the bit-field controls HEURSELECT, TREECUTSELECT,
// CUTSELECT and PRESOLVEOPS seen through their member blocks: block lookup by
// name, the printout of a bit field's state, and the enumeration of bit
// combinations the console offers for experiments. Owns the process-wide
// table of binomial coefficients (filled on demand, never cleared).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "params/ca_manager.h"
#include "params/ca_messages.h"

namespace {
constexpr int kBinomialTable = 32;           // C(n, k) cached for n, k below this
constexpr unsigned kNoControlValue = 4294967295u;  // printed when the control cannot be read
int64_t g_binomial[kBinomialTable][kBinomialTable];

int64_t binomial(int n, int k) {
    if (k < 0 || k > n) return 0;
    if (n < kBinomialTable && k < kBinomialTable && g_binomial[n][k] != 0) return g_binomial[n][k];
    int m = k < n - k ? k : n - k;
    double r = 1.0;
    for (int j = 1; j <= m; ++j) r = r * (n - m + j) / j;
    int64_t v = static_cast<int64_t>(r + 0.5);
    if (n < kBinomialTable && k < kBinomialTable) g_binomial[n][k] = v;
    return v;
}

bool in_list(const char *list, const char *name) {
    if (list == nullptr) return false;
    std::string word;
    for (const char *p = list;; ++p) {
        if (*p && (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')) {
            word += *p;
            continue;
        }
        if (!word.empty()) {
            if (word.size() == std::strlen(name)) {
                bool eq = true;
                for (size_t k = 0; k < word.size(); ++k)
                    if (std::tolower(static_cast<unsigned char>(word[k])) !=
                        std::tolower(static_cast<unsigned char>(name[k])))
                        eq = false;
                if (eq) return true;
            }
            word.clear();
        }
        if (!*p) return false;
    }
}

int list_position(const char *list, const char *name) {
    if (list == nullptr) return -1;
    std::string word;
    int pos = 0;
    for (const char *p = list;; ++p) {
        if (*p && (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')) {
            word += *p;
            continue;
        }
        if (!word.empty()) {
            if (in_list(word.c_str(), name)) return pos;
            ++pos;
            word.clear();
        }
        if (!*p) return -1;
    }
}
}  // namespace

int zq_CaManager_BlockIdFromName(const char *name, int *blockId) {
    for (int b = 0; b < kParamBlockCount; ++b) {
        const char *bn = nullptr;
        for (int i = 0; i < kParamCount && !bn; ++i)
            if (paramDescriptors[i].blockId == b) bn = paramDescriptors[i].blockName;
        bool eq = bn && std::strlen(bn) == std::strlen(name);
        for (size_t k = 0; eq && bn[k]; ++k)
            eq = std::tolower(static_cast<unsigned char>(bn[k])) == std::tolower(static_cast<unsigned char>(name[k]));
        if (eq) {
            *blockId = b;
            return 0;
        }
    }
    *blockId = kParamBlockCount;
    return 1;
}

int zq_CaManager_AutoBitField_ControlOfBlock(int blockId, int *index) {
    switch (blockId) {
        case kBlock_heurselect:
            *index = kParam_HEURSELECT;
            return 0;
        case kBlock_treecutselect_:
            *index = kParam_TREECUTSELECT;
            return 0;
        case kBlock_cutselect_:
            *index = kParam_CUTSELECT;
            return 0;
        case kBlock_presolveops:
            *index = kParam_PRESOLVEOPS;
            return 0;
        default:
            *index = kParamCount;
            return 1;
    }
}

int zq_CaManager_AutoBitField_PrintState(CaProblem *prob, const char *blockName) {
    int block, control;
    if (zq_CaManager_BlockIdFromName(blockName, &block) != 0) {
        ca_raise(prob, MSG_NAMEDVALUE_NAMENOTRECOGNIZED, blockName);
        return 1;
    }
    if (zq_CaManager_AutoBitField_ControlOfBlock(block, &control) != 0) {
        ca_raise(prob, MSG_NAMEDVALUE_GIVENNAMENOTEXPECTED, blockName, "Expecting auto bit field names e.g., 'heurselect'");
        return 1;
    }
    const ParamDescriptor &c = paramDescriptors[control];
    void *storage = nullptr;
    bool have = zq_CaManager_LocateParam(prob, control, &storage, nullptr, "zq_CaManager_AutoBitField_PrintState") == 0;
    if (!have) ca_raise(prob, MSG_NAMEDVALUE_FAILEDTOGETVALUE, c.fieldName);
    unsigned value = have ? static_cast<unsigned>(*static_cast<int32_t *>(storage)) : kNoControlValue;
    for (int m = c.bitLink; m < kParamCount && paramDescriptors[m].bitLink == control; ++m) {
        const ParamDescriptor &d = paramDescriptors[m];
        char line[512];
        std::snprintf(line, sizeof line, "%s %12u %2d %2d %s", c.fieldName, value, d.bitNumber,
                      have ? static_cast<int>((value >> d.bitNumber) & 1u) : -1, d.fieldName);
        ca_raise(prob, MSG_DISPLAYCSTRING, line);
    }
    return 0;
}

int zq_CaManager_BitControlList(const BitControlEnumOptions *o, BitControlNode nodes[kBitControlMaxNodes],
                                int *freeCount, BitControlNode **freeRows, int *fixedCount,
                                BitControlNode **fixedRows) {
    int block = -1;
    if (o->blockName == nullptr || zq_CaManager_BlockIdFromName(o->blockName, &block) != 0) return 1;
    int control;
    if (block < 0 || zq_CaManager_AutoBitField_ControlOfBlock(block, &control) != 0) return 1;
    // the static list: the members in bit order
    BitControlNode all[kBitControlMaxNodes];
    int n = 0;
    for (int m = paramDescriptors[control].bitLink; m < kParamCount && paramDescriptors[m].bitLink == control; ++m) {
        const ParamDescriptor &d = paramDescriptors[m];
        int def = (static_cast<uint32_t>(d.bitFieldDefault) >> d.bitNumber) & 1u;
        all[n++] = BitControlNode{d.fieldName, def, def, def, -1, nullptr, nullptr, d.bitNumber};
    }
    int taken = 0;
    for (int k = 0; k < n; ++k) {
        BitControlNode r = all[k];
        if (o->include && !in_list(o->include, r.name)) continue;
        if (o->exclude && in_list(o->exclude, r.name)) continue;
        if (o->toggle) r.value = !r.value;
        if (in_list(o->fixTo0, r.name)) {
            if (in_list(o->fixTo1, r.name)) {
                std::printf("ERROR: Attempt to fix bit to both 0 and 1: %s\n", r.name);
                return 1;
            }
            r.value = 0;
            r.status = -1;
        } else if (in_list(o->fixTo1, r.name)) {
            r.value = 1;
            r.status = -1;
        }
        r.orderPosition = list_position(o->order, r.name);
        nodes[taken++] = r;
    }
    // sequence: rows of the order list in list order, then the others in bit order
    BitControlNode *seq[kBitControlMaxNodes];
    int s = 0;
    for (int pos = 0; pos < kBitControlMaxNodes; ++pos)
        for (int k = 0; k < taken; ++k)
            if (nodes[k].orderPosition == pos) seq[s++] = &nodes[k];
    for (int k = 0; k < taken; ++k)
        if (nodes[k].orderPosition < 0) seq[s++] = &nodes[k];
    for (int k = 0; k < s; ++k) {
        nodes[k].next = nullptr;
        nodes[k].previous = nullptr;
    }
    *freeCount = 0;
    *fixedCount = 0;
    for (int k = 0; k < s; ++k) {
        BitControlNode *r = seq[o->reverse ? k : s - 1 - k];
        if (r->status >= 0)
            freeRows[(*freeCount)++] = r;
        else
            fixedRows[(*fixedCount)++] = r;
    }
    return 0;
}

int zq_CaManager_enum_bitcontrols(CaProblem *, int index, const BitControlEnumOptions *o, FILE *out) {
    BitControlNode nodes[kBitControlMaxNodes];
    BitControlNode *freeRows[kBitControlMaxNodes], *fixedRows[kBitControlMaxNodes];
    int n, f;
    if (zq_CaManager_BitControlList(o, nodes, &n, freeRows, &f, fixedRows) != 0) {
        std::printf("ERROR: zq_CaManager_enum_bitcontrols\n");
        return 1;
    }
    if (n == 0 && index >= 2) return 0;
    if (index != 1) {
        int m = n < o->maxChanged ? n : o->maxChanged;
        int64_t s = 0;
        bool done = false;
        for (int k = 1; k <= m; ++k) {
            int64_t c = binomial(n, k);
            if (index - 1 <= s + c) {
                int64_t r = index - 1 - s;
                int pos = 0, toChoose = k;
                while (toChoose > 1 && n - pos > 1) {
                    int64_t cc = binomial(n - pos - 1, toChoose - 1);
                    if (cc < r) {
                        r -= cc;
                    } else {
                        freeRows[pos]->value = !freeRows[pos]->value;
                        --toChoose;
                    }
                    ++pos;
                }
                int last = pos + static_cast<int>(r) - 1;
                if (last >= 0 && last < n) freeRows[last]->value = !freeRows[last]->value;
                done = true;
                break;
            }
            s += c;
        }
        if (!done && m != 0) return 0;
    }
    for (int k = 0; k < n; ++k) std::fprintf(out, "%s = %d\n", freeRows[k]->name, freeRows[k]->value);
    for (int k = 0; k < f; ++k) std::fprintf(out, "%s = %d\n", fixedRows[k]->name, fixedRows[k]->value);
    return 0;
}
