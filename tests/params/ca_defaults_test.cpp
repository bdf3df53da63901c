// Tests of resets and of the copy of parameters between problems.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "params/ca_manager.h"
#include "ca_fixture.h"
#include "params/ca_messages.h"
#include "qlvo_params.h"

namespace {

using Problem = CaProblemPtr;
inline Problem new_problem() { return new_ca_problem(); }

class CaDefaults : public ::testing::Test {
  protected:
    void SetUp() override {
        ca_set_messages_quiet(1);
        ASSERT_EQ(zq_CaManager_Init(), 0);
        a = new_problem();
        b = new_problem();
    }
    Problem a, b;
};

int g_writes = 0;
int g_refuse_index = -1;
int counting(CaProblem *, const ParamDescriptor *d, int, int, void *, int, CaProblem *, void *, uint64_t, uint64_t *,
             int *, int64_t) {
    ++g_writes;
    return d->index == g_refuse_index ? 1 : 0;
}

TEST_F(CaDefaults, ResetOneParameter) {
    CaProblem *p = a.get();
    EXPECT_EQ(zq_CaManager_ProbResetParam(p, 1083, 1, 0), 1);
    EXPECT_EQ(zq_CaManager_ProbResetParam(p, -1, 1, 0), 1);
    ASSERT_EQ(QLVOsetdblcontrol_internal(p, QLVO_FEASTOL, 0.5), 0);
    ASSERT_EQ(QLVOsetstrcontrol_internal(p, QLVO_OUTPUTMASK, "abc"), 0);
    EXPECT_EQ(zq_CaManager_ProbResetParam(p, kParam_FEASTOL, 1, 0), 0);
    EXPECT_EQ(zq_CaManager_ProbResetParam(p, kParam_OUTPUTMASK, 1, 0), 0);
    EXPECT_EQ(p->dssv.feastol, 1e-06);
    EXPECT_STREQ(catext_str(&p->hssvcm.shmask1), "????????");
    EXPECT_EQ(p->castate.setByUser[kParam_FEASTOL], 0);
    p->ccom.qmstat = 'X';
    EXPECT_EQ(zq_CaManager_ProbResetParam(p, kParam_ccom_qmstat, 0, 0), 0);
    EXPECT_EQ(p->ccom.qmstat, 'I');
    // a member reset changes only its bit
    p->issv.heurselect = 0;
    EXPECT_EQ(zq_CaManager_ProbResetParam(p, kParam_FEAPUMP, 0, 0), 0);
    EXPECT_EQ(p->issv.heurselect, 1 << 6);
    EXPECT_EQ(zq_CaManager_ValuePointer(5, p), static_cast<void *>(p));
}

TEST_F(CaDefaults, ResetAllControlsAndAttributes) {
    CaProblem *p = a.get();
    for (int i = 0; i < kParamCount; ++i) p->castate.setByUser[i] = 1;
    p->issv.heurselect = 0;
    p->issv.presolveops = -1;
    p->issv.cutselect_ = 0;
    p->icom.nrow = 77;
    p->dssv.feastol = 3;
    ASSERT_EQ(zq_CaManager_ProbResetAll(p, 2, 0), 0);
    EXPECT_EQ(p->issv.heurselect, -5);
    EXPECT_EQ(p->issv.presolveops, 511);
    EXPECT_EQ(p->issv.cutselect_, -1);
    EXPECT_EQ(p->issv.treecutselect_, -2305);
    EXPECT_EQ(p->dssv.feastol, 1e-06);
    EXPECT_EQ(p->icom.nrow, 77);  // attributes untouched
    for (int i = 0; i < kParamCount; ++i)
        EXPECT_EQ(p->castate.setByUser[i], paramDescriptors[i].kind == 0 ? 0 : 1) << i;
    ASSERT_EQ(zq_CaManager_ProbResetAll(p, 0, 0), 0);
    EXPECT_EQ(p->icom.nrow, 0);
    EXPECT_EQ(p->icom.revision, 34941);
    // receivers see every write, the silent option none
    p->castate.groups[kRecvAll].callback = counting;
    g_writes = 0;
    ASSERT_EQ(zq_CaManager_ProbResetAll(p, 1, 0), 0);
    EXPECT_GE(g_writes, kParamControlCount);
    g_writes = 0;
    ASSERT_EQ(zq_CaManager_ProbResetAll(p, 1, 1), 0);
    EXPECT_EQ(g_writes, 0);
    // a refusal stops the reset; earlier ones stay reset, later ones unchanged
    p->dssv.feastol = 3;
    p->dssv.miptol = 3;
    g_refuse_index = kParam_FEASTOL;
    EXPECT_EQ(zq_CaManager_ProbResetAll(p, 1, 0), 1);
    EXPECT_EQ(p->dssv.feastol, 3);
    EXPECT_EQ(p->dssv.miptol, 3);
    EXPECT_EQ(QLVOsetdefaults_internal(p), 32);
    EXPECT_EQ(ca_last_message_id(), 170);
    EXPECT_STREQ(ca_last_message_text(), "Failed to set default controls");
    g_refuse_index = -1;
    p->castate.groups[kRecvAll].callback = nullptr;
}

TEST_F(CaDefaults, CopyControls) {
    CaProblem *src = a.get(), *dst = b.get();
    ASSERT_EQ(QLVOsetint64control(src, QLVO_EXTRAELEMS, (int64_t{1} << 40) + 3), 0);
    std::string longText(500, 'z');
    ASSERT_EQ(QLVOsetstrcontrol_internal(src, QLVO_MPSRHSNAME, longText.c_str()), 0);
    ASSERT_EQ(QLVOsetintcontrol_internal(src, QLVO_HEURSELECT, 0x55), 0);
    ASSERT_EQ(QLVOsetintcontrol_internal(dst, QLVO_MAXTIME, 9), 0);
    src->icom.nrow = 5;
    ASSERT_EQ(QLVOcopycontrols_internal(dst, src), 0);
    EXPECT_EQ(dst->issv.nmxtra, (int64_t{1} << 40) + 3);
    EXPECT_EQ(std::string(catext_str(&dst->hssvcm.shrhsnm)), longText);
    EXPECT_EQ(dst->issv.heurselect, 0x55);
    EXPECT_EQ(dst->castate.setByUser[kParam_EXTRAELEMS], 1);
    EXPECT_EQ(dst->castate.setByUser[kParam_HEURSELECT], 1);
    EXPECT_EQ(dst->castate.setByUser[kParam_MAXTIME], 0);
    EXPECT_EQ(dst->issv.maxtim, 0);
    EXPECT_EQ(dst->icom.nrow, 0);  // attributes untouched
    // members are copied as their own storage, not through the control
    EXPECT_EQ(std::memcmp(&dst->autobitfields, &src->autobitfields, sizeof dst->autobitfields), 0);
    // attribute copy: one byte, five doubles, leaves controls alone
    src->ccom.qmstat = 'Q';
    src->dcom.dbigmt[4] = 2.5;
    dst->issv.maxtim = 44;
    ASSERT_EQ(zq_CaManager_ProbCopy(dst, src, 0), 0);
    EXPECT_EQ(dst->ccom.qmstat, 'Q');
    EXPECT_EQ(dst->dcom.dbigmt[4], 2.5);
    EXPECT_EQ(dst->icom.nrow, 5);
    EXPECT_EQ(dst->issv.maxtim, 44);
}

TEST_F(CaDefaults, FailedCopyKeepsFlagsWithValues) {
    CaProblem *src = a.get(), *dst = b.get();
    ASSERT_EQ(QLVOsetdblcontrol_internal(src, QLVO_FEASTOL, 0.25), 0);
    ASSERT_EQ(QLVOsetdblcontrol_internal(src, QLVO_MIPTOL, 0.5), 0);
    ASSERT_EQ(QLVOsetintcontrol_internal(src, QLVO_MAXTIME, 8), 0);
    dst->castate.perParam[kParam_FEASTOL].callback = counting;
    g_refuse_index = kParam_FEASTOL;
    EXPECT_EQ(QLVOcopycontrols_internal(dst, src), 32);
    EXPECT_EQ(ca_last_message_id(), 174);
    EXPECT_EQ(dst->issv.maxtim, 8);  // before the failing step
    EXPECT_EQ(dst->castate.setByUser[kParam_MAXTIME], 1);
    EXPECT_EQ(dst->dssv.feastol, 1e-06);  // the failing step: value and flag agree
    EXPECT_EQ(dst->castate.setByUser[kParam_FEASTOL], 0);
    EXPECT_EQ(dst->dssv.miptol, 5e-06);  // after it: unchanged
    EXPECT_EQ(dst->castate.setByUser[kParam_MIPTOL], 0);
    g_refuse_index = -1;
    // a text that cannot be stored: same consistency
    std::string longText(100, 'n');
    ASSERT_EQ(QLVOsetstrcontrol_internal(src, QLVO_MPSRHSNAME, longText.c_str()), 0);
    dst->castate.perParam[kParam_FEASTOL].callback = nullptr;
    catext_fail_next_allocations(0, 1);
    EXPECT_EQ(zq_CaManager_ProbCopy(dst, src, 1), 1);
    catext_fail_next_allocations(0, 0);
    EXPECT_STREQ(catext_str(&dst->hssvcm.shrhsnm), "");
    EXPECT_EQ(dst->castate.setByUser[kParam_MPSRHSNAME], 0);
}

TEST_F(CaDefaults, NewProblemTextFailureStopsThere) {
    Problem p(new CaProblem{});
    zq_CaManager_ClearProbState(p.get());
    p->ccom.qmstat = 'Z';
    catext_fail_next_allocations(2, 1);  // the third text: MPSRANGENAME
    EXPECT_EQ(zq_CaManager_ProbSetAllDefaults(p.get()), 1);
    catext_fail_next_allocations(0, 0);
    EXPECT_EQ(p->issv.lpiterlimit, 2147483647);
    EXPECT_STREQ(catext_str(&p->hssvcm.shobjnm), "");
    EXPECT_EQ(p->hssvcm.shrngnm.text, nullptr);
    EXPECT_EQ(p->ccom.qmstat, 'Z');
    EXPECT_EQ(p->autobitfields.heurselect.FeaPump, 0);
}

}  // namespace
