// ca_manager_interfaces: the controls-and-attributes section (slots 59 to 115)
// of the process-wide interface table that QLVOgetinterfaces fills for
// internal clients. Where a slot holds an exported entry wrapper, the
// implementation behind it stands in until the wrappers exist.
#include "params/ca_manager.h"

namespace {
constexpr int kFirstSlot = 59;  // first slot of this section
constexpr int kLastSlot = 115;  // last slot of this section

template <class F>
void *slot(F f) {
    return reinterpret_cast<void *>(f);
}
}  // namespace

int zq_CaManager_FillInterfaces01(void **table) {
    void *const section[] = {
        slot(zq_CaManager_Init), slot(zq_CaManager_Free), slot(zq_CaManager_ClearProbState),
        slot(zq_CaManager_FreeProbTexts), slot(zq_CaManager_DefaultValueToBuffer), slot(zq_CaManager_ProbResetAll),
        slot(zq_CaManager_ProbCopy), slot(zq_CaManager_ProbGetCaBroadcastReceiver), slot(zq_CaManager_ProbAccess),
        slot(zq_CaManager_ProbResetParam), slot(zq_CaManager_ProbLocateParam),
        slot(zq_CaManager_AutoBitField_PrintState), slot(zq_CaManager_IsControlName),
        slot(zq_CaManager_SetControlFromText), slot(zq_CaManager_SetParamFromText),
        slot(zq_CaManager_ParamValueToText), slot(zq_CaManager_enum_bitcontrols),
        // 76-91: by name
        slot(QLVOgetint64attrib2), slot(QLVOgetint64control2), slot(QLVOgetintattrib2), slot(QLVOgetintcontrol2),
        slot(QLVOgetdblattrib2), slot(QLVOgetdblcontrol2), slot(QLVOgetstrattrib2), slot(QLVOgetstrcontrol2),
        slot(QLVOsetint64attrib2), slot(QLVOsetint64control2), slot(QLVOsetintattrib2), slot(QLVOsetintcontrol2),
        slot(QLVOsetdblattrib2), slot(QLVOsetdblcontrol2), slot(QLVOsetstrattrib2), slot(QLVOsetstrcontrol2),
        // 92-109: by id
        slot(QLVOgetint64attrib), slot(QLVOgetint64control), slot(QLVOgetintattrib_internal),
        slot(QLVOgetintcontrol_internal), slot(QLVOgetdblattrib_internal), slot(QLVOgetdblcontrol_internal),
        slot(QLVOgetstrattrib_internal), slot(QLVOgetstrcontrol_internal), slot(QLVOsetint64attrib),
        slot(QLVOsetint64control), slot(QLVOsetintattrib_internal), slot(QLVOsetintcontrol_internal),
        slot(QLVOsetdblattrib_internal), slot(QLVOsetdblcontrol_internal), slot(QLVOsetstrattrib),
        slot(QLVOsetstrcontrol_internal), slot(QLVOgetstrnattrib_internal), slot(QLVOgetstrncontrol_internal),
        // 110-115: control queries
        slot(QLVOgetcontroldomain2), slot(QLVOgetcontroldomain), slot(QLVOsetdefaultcontrol2),
        slot(QLVOsetdefaultcontrol_internal), slot(QLVOcontrolsetbyuser2), slot(QLVOcontrolsetbyuser),
    };
    static_assert(sizeof section / sizeof section[0] == kLastSlot - kFirstSlot + 1);
    for (int k = 0; k <= kLastSlot - kFirstSlot; ++k) table[kFirstSlot + k] = section[k];
    return 0;
}
