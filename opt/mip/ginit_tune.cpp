// ginit_tune: the tuned copy of the search controls (see ginit.h): effective
// values, the copy at set-up, the two setters, the report of tuned values and
// the structure rules.
#include <cstdint>

#include "core/problem.h"
#include "mip/ginit.h"
#include "mip/global.h"
#include "params/ca_manager.h"

namespace {
constexpr int kAutomatic = -1;           // the automatic value of the guarded integer controls
constexpr double kAutomaticDbl = -1.0;   // the automatic value of CUTFACTOR
constexpr int32_t kNoAutoCutSelect = ~0x10000;  // CUTSELECT without its automatic bit
constexpr int32_t kCutSelectAllButBit15 = -32769;

bool set_by_user(QLVOprob p, int id) {
    int set = 0;
    QLVOcontrolsetbyuser(&p->ca, id, &set);
    return set > 0;
}

template <class T>
void set_field(QLVOprob p, T *field, T value, const char *name, int64_t shown) {
    *field = value;
    glob_PrintInfo(p, "Setting control %s to %d", name, static_cast<int>(shown));
}
}  // namespace

// Effective values.
#define QLVO_EFF_I(field, block, cfield, id, type, guard)                                                     \
    int32_t ginit_eff_##field(QLVOprob p) {                                                                   \
        return p->search.phase == kSearchNone || set_by_user(p, id) ? p->ca.block.cfield : p->search.tuned.field; \
    }
#define QLVO_EFF_D(field, block, cfield, id, type, guard)                                                     \
    double ginit_eff_##field(QLVOprob p) {                                                                    \
        return p->search.phase == kSearchNone || set_by_user(p, id) ? p->ca.block.cfield : p->search.tuned.field; \
    }
#define QLVO_EFF(field, block, cfield, id, type, guard) QLVO_EFF_##type(field, block, cfield, id, type, guard)
QLVO_TUNED_CONTROLS(QLVO_EFF)
#undef QLVO_EFF
#undef QLVO_EFF_I
#undef QLVO_EFF_D

void ginit_CopyTunableControls(QLVOprob p) {
#define QLVO_COPY(field, block, cfield, id, type, guard) p->search.tuned.field = p->ca.block.cfield;
    QLVO_TUNED_CONTROLS(QLVO_COPY)
#undef QLVO_COPY
}

void ginit_SetTunedControl(QLVOprob p, int id, int64_t value) {
    TunedControls &t = p->search.tuned;
    // A: only while the user's control holds its automatic value.
#define QLVO_AUTO_I(cfield) (p->ca.issv.cfield == kAutomatic)
#define QLVO_AUTO_D(cfield) (p->ca.dssv.cfield == kAutomaticDbl)
#define QLVO_ALLOW_A(type, cfield) QLVO_AUTO_##type(cfield)
#define QLVO_ALLOW_U(type, cfield) true
#define QLVO_VALUE_I(v) static_cast<int32_t>(v)
#define QLVO_VALUE_D(v) static_cast<double>(v)
#define QLVO_SET(field, block, cfield, id_, type, guard)                                         \
    case id_:                                                                                    \
        if (QLVO_ALLOW_##guard(type, cfield)) set_field(p, &t.field, QLVO_VALUE_##type(value), #field, value); \
        return;
    switch (id) {
        QLVO_TUNED_CONTROLS(QLVO_SET)
        default:
            glob_PrintInfo(p, "Trying to set a non tunable control %d", static_cast<int>(value));
    }
#undef QLVO_SET
}

void ginit_SetTunedControlDbl(QLVOprob p, int id, double value) {
    TunedControls &t = p->search.tuned;
#define QLVO_SETD(field, block, cfield, id_, type, guard)                                                    \
    case id_:                                                                                                \
        set_field(p, &t.field, QLVO_VALUE_##type(value), #field, static_cast<int64_t>(value));               \
        return;
    switch (id) {
        QLVO_TUNED_CONTROLS(QLVO_SETD)
        default:
            glob_PrintInfo(p, "Trying to set a non tunable control %f", value);
    }
#undef QLVO_SETD
#undef QLVO_AUTO_I
#undef QLVO_AUTO_D
#undef QLVO_ALLOW_A
#undef QLVO_ALLOW_U
#undef QLVO_VALUE_I
#undef QLVO_VALUE_D
}

void ginit_PrintTunedControls(QLVOprob p) {
    const TunedControls &t = p->search.tuned;
    bool any = false;
#define QLVO_PRINT_I(field, block, cfield)                                         \
    if (t.field != p->ca.block.cfield) {                                           \
        glob_PrintMessage(p, "Tuned control " #field " = %d", t.field);            \
        any = true;                                                                \
    }
#define QLVO_PRINT_D(field, block, cfield)                                         \
    if (t.field != p->ca.block.cfield) {                                           \
        glob_PrintMessage(p, "Tuned control " #field " = %f", t.field);            \
        any = true;                                                                \
    }
#define QLVO_PRINT(field, block, cfield, id, type, guard) QLVO_PRINT_##type(field, block, cfield)
    QLVO_TUNED_CONTROLS(QLVO_PRINT)
#undef QLVO_PRINT
#undef QLVO_PRINT_I
#undef QLVO_PRINT_D
    if (!any) glob_PrintMessage(p, "All tunable controls are at default");
}

void ginit_ApplyStructureRules(QLVOprob p) {
    const uint8_t *b = p->search.structFlags;
    enum : int {
        kVarSel = 8025, kFracReduce = 8270, kCover = 8134, kGomory = 8135, kCutFreq = 8116, kCutStrategy = 8138,
        kRootPresolve = 8224, kSbBest = 8147, kSbIterLimit = 8146, kRootSelect = 8216, kCutSelect = 8142,
        kTreeCutSelect = 8143, kNewZh = 8303, kCutFactor = 7091
    };
    if (b[0] & 0x4) {
        ginit_SetTunedControl(p, kCutSelect, ginit_eff_cutselect(p) & kNoAutoCutSelect);
        ginit_SetTunedControl(p, kTreeCutSelect, ginit_eff_treecutselect(p) & kNoAutoCutSelect);
    } else if (b[0] & 0x10) {
        ginit_SetTunedControl(p, kFracReduce, 2);
        ginit_SetTunedControl(p, kCutStrategy, 3);
        ginit_SetTunedControlDbl(p, kCutFactor, 3.0);
        ginit_SetTunedControl(p, kGomory, 20);
        ginit_SetTunedControl(p, kRootSelect, -1);
    } else if (b[0] & 0x8) {
        ginit_SetTunedControl(p, kCover, 50);
        ginit_SetTunedControlDbl(p, kCutFactor, 2.0);
    } else if (b[1] & 0x4) {
        ginit_SetTunedControl(p, kCutStrategy, 0);
    } else if (b[1] & 0x2) {
        ginit_SetTunedControl(p, kCutFreq, 2);
        ginit_SetTunedControl(p, kRootPresolve, 1);
    } else if (b[1] & 0x8) {
        ginit_SetTunedControl(p, kGomory, 50);
        ginit_SetTunedControl(p, kCover, 50);
        ginit_SetTunedControlDbl(p, kCutFactor, 3.0);
        ginit_SetTunedControl(p, kNewZh, 1);
    } else if (b[1] & 0x10) {
        ginit_SetTunedControl(p, kGomory, 50);
        ginit_SetTunedControl(p, kCover, 200);
        ginit_SetTunedControl(p, kCutStrategy, 3);
        ginit_SetTunedControl(p, kCutSelect, kCutSelectAllButBit15);
    } else if (b[1] & 0x20) {
        ginit_SetTunedControl(p, kCutSelect, 0);
        ginit_SetTunedControl(p, kTreeCutSelect, 0);
    } else if (b[1] & 0x40) {
        ginit_SetTunedControl(p, kCover, 10);
        ginit_SetTunedControl(p, kGomory, 20);
        ginit_SetTunedControl(p, kCutStrategy, 3);
    } else if (b[2] & 0x2) {
        ginit_SetTunedControl(p, kGomory, 5);
        ginit_SetTunedControl(p, kRootSelect, 19);
        ginit_SetTunedControl(p, kSbIterLimit, 200);
        ginit_SetTunedControl(p, kSbBest, 50);
    } else if (b[2] & 0x4) {
        ginit_SetTunedControlDbl(p, kCutFactor, -2.0);
    } else if (b[2] & 0x8) {
        ginit_SetTunedControl(p, kCover, 0);
        ginit_SetTunedControl(p, kGomory, 0);
    }
    (void)kVarSel;
}
