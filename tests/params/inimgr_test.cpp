// Tests of the settings manager of the module parameter tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "params/ca_manager.h"
#include "params/ca_messages.h"
#include "params/inimgr.h"

namespace {

class Inimgr : public ::testing::Test {
  protected:
    void SetUp() override {
        ca_set_messages_quiet(1);
        ASSERT_EQ(zq_CaManager_Init(), 0);
        prob = new CaProblem{};
        zq_CaManager_ClearProbState(prob);
        ASSERT_EQ(zq_CaManager_ProbSetAllDefaults(prob), 0);
        ASSERT_EQ(ParamsManager_RegisterAll(prob), 0);
    }
    void TearDown() override {
        ParamsManager_Release(prob);
        zq_CaManager_FreeProbTexts(prob);
        delete prob;
    }
    ParamTypedValue get(const char *t, const char *s) {
        ParamTypedValue v{};
        ParamsManager_GetParam(prob, t, s, &v);
        return v;
    }
    static ParamTypedValue i(int x) {
        ParamTypedValue v{};
        v.type = 1;
        v.value.i = x;
        return v;
    }
    static ParamTypedValue d(double x) {
        ParamTypedValue v{};
        v.type = 2;
        v.value.d = x;
        return v;
    }
    static ParamTypedValue s(const char *x) {
        ParamTypedValue v{};
        v.type = 3;
        v.value.s = x;
        return v;
    }
    CaProblem *prob;
};

TEST_F(Inimgr, RegistrationAndLookup) {
    ParamTableSpec one[] = {{"X", 1, 1, nullptr, 0, 0, nullptr}};
    ParamTable *dup = ParamsManager_BuildTable(prob, "cuts.select", one, 1);
    EXPECT_EQ(ParamsManager_RegisterTable(prob, dup), kParamsBadArgument);
    std::free(dup);
    ParamTable *empty = ParamsManager_BuildTable(prob, "empty", one, 0);
    EXPECT_EQ(ParamsManager_RegisterTable(prob, empty), kParamsBadArgument);
    std::free(empty);
    EXPECT_EQ(get("CUTS.SELECT", "OrthoWeight").type, 0);
    EXPECT_STREQ(ca_last_message_text(), "No parameter table named 'CUTS.SELECT'.");
    ParamTypedValue v = get("cuts.select", "orthoweight");
    EXPECT_EQ(v.type, 2);
    EXPECT_EQ(v.value.d, 1.0);
    EXPECT_EQ(get("cuts.select", "nosuch").type, 0);
    EXPECT_STREQ(ca_last_message_text(), "No parameter named 'nosuch' in table 'cuts.select'.");
    void *values = nullptr;
    EXPECT_EQ(ParamsManager_GetTableValues(prob, "branch.strongbranch", &values), 0);
    EXPECT_NE(values, nullptr);
    EXPECT_EQ(ParamsManager_GetTableValues(prob, "nosuch", &values), kParamsNotFound);
    // defaults taken from the problem's controls
    EXPECT_EQ(get("presolve.eliminator", "TolPivot").value.d, prob->dssv.elimtol);
    EXPECT_EQ(get("cuts.liftandproject", "TolFeas").value.d, 1e-06);
}

TEST_F(Inimgr, SetConversions) {
    EXPECT_EQ(ParamsManager_SetParam(prob, "cuts.select", "OrthoMixing", d(2.9)), 0);
    EXPECT_EQ(get("cuts.select", "OrthoMixing").value.i, 2);
    EXPECT_EQ(ParamsManager_SetParam(prob, "cuts.select", "OrthoMixing", d(-2.9)), 0);
    EXPECT_EQ(get("cuts.select", "OrthoMixing").value.i, -2);
    EXPECT_EQ(ParamsManager_SetParam(prob, "cuts.select", "OrthoMixing", s("12abc")), 0);
    EXPECT_EQ(get("cuts.select", "OrthoMixing").value.i, 12);
    // a double beyond the integer range is refused
    EXPECT_EQ(ParamsManager_SetParam(prob, "cuts.select", "OrthoMixing", d(1e20)), kParamsBadArgument);
    EXPECT_EQ(get("cuts.select", "OrthoMixing").value.i, 12);
    EXPECT_EQ(ParamsManager_SetParam(prob, "cuts.select", "OrthoWeight", i(3)), 0);
    EXPECT_EQ(get("cuts.select", "OrthoWeight").value.d, 3.0);
    EXPECT_EQ(ParamsManager_SetParam(prob, "presolve.eliminator", "TolPivot", d(1)), kParamsBadArgument);
    EXPECT_STREQ(ca_last_message_text(), "Parameter 'TolPivot' is locked.");
    ParamsManager_SetParam(prob, "cuts.select", "OrthoWeight", ParamTypedValue{});
    EXPECT_STREQ(ca_last_message_text(), "Invalid value provided.");
    std::string longText(64, 'x');
    EXPECT_EQ(ParamsManager_SetParam(prob, "cuts.probing", "DumpConflictGraphsExt", s(longText.c_str())),
              kParamsBadArgument);
    EXPECT_STREQ(ca_last_message_text(), "Source string too long (65) for parameter buffer (64).");
    EXPECT_EQ(ParamsManager_SetParam(prob, "cuts.probing", "DumpConflictGraphsExt", d(0.1)), 0);
    ParamTypedValue t = get("cuts.probing", "DumpConflictGraphsExt");
    EXPECT_STREQ(t.value.s, "0.1");
    std::free(const_cast<char *>(t.value.s));
    ParamTypedValue q = d(0.25);
    EXPECT_EQ(ParamsManager_ValueToText(prob, &q), 0);
    EXPECT_STREQ(q.value.s, "0.25");
    std::free(const_cast<char *>(q.value.s));
    ParamTypedValue none{};
    EXPECT_EQ(ParamsManager_ValueToText(prob, &none), kParamsBadArgument);
}

TEST_F(Inimgr, ListingSharingAndReset) {
    ca_reset_messages();
    EXPECT_EQ(ParamsManager_List(prob, "cuts"), 0);
    EXPECT_EQ(ca_message_count(), 1 + 7);
    ca_reset_messages();
    EXPECT_EQ(ParamsManager_List(prob, "heur"), 0);
    EXPECT_EQ(ca_message_count(), 1 + 12);
    EXPECT_EQ(ParamsManager_List(prob, "zzz"), kParamsNotFound);
    EXPECT_STREQ(ca_last_message_text(), "No matching parameter sets.");
    CaProblem *other = new CaProblem{};
    EXPECT_EQ(ParamsManager_Share(other, prob->paramsManager), 0);
    EXPECT_EQ(ParamsManager_ShareCount(prob->paramsManager), 2);
    EXPECT_EQ(ParamsManager_SetParam(other, "cuts.select", "OrthoMixing", i(4)), 0);
    EXPECT_EQ(get("cuts.select", "OrthoMixing").value.i, 4);
    EXPECT_EQ(ParamsManager_ResetDefaults(prob), kParamsBadArgument);
    ParamsManager_Release(other);
    delete other;
    EXPECT_EQ(ParamsManager_ResetDefaults(prob), 0);
    EXPECT_EQ(ParamsManager_HasLock(prob->paramsManager), 0);
    EXPECT_EQ(get("cuts.select", "OrthoMixing").value.i, 0);
}

}  // namespace
