// Tests of the parameter manager: descriptor table, lookup, typed access, bit
// members, set-by-user flags, receivers, text conversions and the parser.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "params/ca_manager.h"
#include "ca_fixture.h"
#include "params/ca_messages.h"
#include "params/ca_tables.h"
#include "qlvo_params.h"

namespace {

using Problem = CaProblemPtr;
inline Problem new_problem() { return new_ca_problem(); }

class CaManager : public ::testing::Test {
  protected:
    void SetUp() override {
        ca_set_messages_quiet(1);
        ASSERT_EQ(zq_CaManager_Init(), 0);
        ca_reset_messages();
        prob = new_problem();
    }
    Problem prob;
};

int descriptor_of(const char *name) {
    int row = -1;
    if (!zq_CaManager_FindParam(nullptr, name, 0, nullptr, &row, "test")) return -1;
    return paramNameTable[row].descriptor;
}

TEST_F(CaManager, DescriptorTableLandmarks) {
    struct Case {
        int index;
        const char *field;
        int publicId;
        int bitLink;
        int bitNumber;
    } cases[] = {
        {6, "lpiterlimit", 8007, kParamNoLink, -1},
        {28, "mpserrorignore", 8029, kParamNoLink, -1},
        {177, "heurselect", 8178, 884, -1},
        {890, "FeaPump", 9007, 177, 6},
        {960, "row_substitution_off", 9056, 76, 24},
        {870, "qmstat", 3006, kParamNoLink, -1},
        {76, "presolveops", 8077, 937, -1},
    };
    for (const Case &c : cases) {
        const ParamDescriptor &d = paramDescriptors[c.index];
        EXPECT_STREQ(d.fieldName, c.field);
        EXPECT_EQ(d.publicId, c.publicId) << c.field;
        EXPECT_EQ(d.bitLink, c.bitLink) << c.field;
        EXPECT_EQ(d.bitNumber, c.bitNumber) << c.field;
        EXPECT_EQ(d.index, c.index);
        EXPECT_EQ(paramIdTable[c.index].publicId, c.publicId);
    }
    int wide = 0;
    for (const ParamIdRow &r : paramIdTable) {
        wide += (r.flags & 0x80) != 0;
        EXPECT_EQ(r.flags & 0x40, 0);
    }
    EXPECT_EQ(wide, 29);
    EXPECT_EQ(paramDescriptors[kParam_HEURSELECT].bitFieldDefault, -5);
    // release and initialise again: same table
    ParamDescriptor copy[kParamCount];
    std::memcpy(copy, paramDescriptors, sizeof copy);
    zq_CaManager_Free();
    zq_CaManager_Free();
    ASSERT_EQ(zq_CaManager_Init(), 0);
    EXPECT_EQ(zq_CaManager_Init(), 0);
    EXPECT_EQ(std::memcmp(copy, paramDescriptors, sizeof copy), 0);
}

TEST_F(CaManager, NameVariantsFindOneParameter) {
    const char *names[] = {"lpiterlimit", "LPITERLIMIT", "LpIterLimit", "issv_lpiterlimit", "Issv_LpIterLimit",
                           "qlvo_lpiterlimit", "QLVO_issv_lpiterlimit", "QLVO_LPITERLIMIT"};
    for (const char *n : names) EXPECT_EQ(descriptor_of(n), 6) << n;
    EXPECT_EQ(descriptor_of("QLVO_"), -1);
    EXPECT_EQ(descriptor_of(""), -1);
    EXPECT_EQ(descriptor_of("MPSERRIGNORE"), -1);
    EXPECT_EQ(descriptor_of("issv_mpserrorignore"), 28);
    EXPECT_EQ(descriptor_of("mpserrorignore"), 28);
    EXPECT_EQ(descriptor_of("cutselect__binary_row_cuts"), 916);
    EXPECT_EQ(descriptor_of("KSTINP_"), descriptor_of("icom_status_kstinp"));
    EXPECT_EQ(descriptor_of("kstinp"), descriptor_of("KSTINP_"));
    EXPECT_EQ(descriptor_of("TURN_On_MIXED_INTEGER_GOM_CUTS"), descriptor_of("turn_on_mixed_integer_gom_cuts"));
}

TEST_F(CaManager, NameLengthLimit) {
    std::string n2055(2055, 'A'), n2056(2056, 'A');
    EXPECT_EQ(descriptor_of(n2055.c_str()), -1);
    ca_reset_messages();
    int v = 0;
    EXPECT_EQ(QLVOgetintcontrol2(prob.get(), n2055.c_str(), &v), 32);
    EXPECT_EQ(ca_last_message_id(), 131);
    EXPECT_EQ(QLVOgetintcontrol2(prob.get(), n2056.c_str(), &v), 32);
    EXPECT_EQ(ca_last_message_id(), 131);
    // a 2055-character name that exists is found: pad a prefix-free name? names are short,
    // so check the boundary through the hint path instead: a valid hint is used as is
    int hint = 2, row = -1;
    EXPECT_EQ(zq_CaManager_FindParam(nullptr, paramNameTable[2].name, 0, &hint, &row, "t"), 1);
    EXPECT_EQ(row, 2);
    hint = -1;
    EXPECT_EQ(zq_CaManager_FindParam(nullptr, "LPITERLIMIT", 0, &hint, &row, "t"), 1);
    EXPECT_EQ(hint, row);
}

TEST_F(CaManager, LookupMessagesAndIds) {
    EXPECT_EQ(QLVOgetparamid_internal(prob.get(), "nosuchname"), 0);
    EXPECT_EQ(ca_last_message_id(), 131);
    EXPECT_STREQ(ca_last_message_text(),
                 "Invalid parameter value passed to QLVOgetparamid.\nParameter value `nosuchname' is not allowed");
    EXPECT_EQ(QLVOgetparamid_internal(prob.get(), "issv_mpserrorignore"), 8029);
    int flags = 0;
    EXPECT_EQ(QLVOgetparamflags_internal(prob.get(), nullptr, 1001, &flags), 0);
    EXPECT_EQ(flags, 25);
    EXPECT_EQ(QLVOgetparamflags_internal(prob.get(), "MAXTIME", 1001, &flags), 0);
    EXPECT_EQ(flags, 57);
    EXPECT_EQ(QLVOgetparamflags_internal(prob.get(), nullptr, 8187, &flags), 1);
    EXPECT_EQ(ca_last_message_id(), MSG_GENERIC_INVALIDPARAMETER);  // the id is unknown, not a value out of range
    EXPECT_STREQ(ca_last_message_text(),
                 "Invalid parameter access : no control or attribute has the id 8187 (QLVOgetparamflags)");
    struct IdCase {
        int id;
        bool found;
    } ids[] = {{8187, false}, {8246, false}, {6008, false}, {4509, false}, {1198, false}, {1202, false},
               {1201, true},  {1203, true},  {8188, true},  {6009, true},  {3006, true}};
    for (const IdCase &c : ids) {
        int row;
        EXPECT_EQ(zq_CaManager_FindParam(nullptr, nullptr, c.id, nullptr, &row, "t"), c.found ? 1 : 0) << c.id;
    }
    int row;
    zq_CaManager_FindParam(nullptr, nullptr, 3006, nullptr, &row, "t");
    EXPECT_EQ(paramIdTable[row].descriptor, 870);
    zq_CaManager_FindParam(nullptr, nullptr, 3007, nullptr, &row, "t");
    EXPECT_EQ(paramIdTable[row].descriptor, 867);
    int id = -1, type = -1;
    const char *name = nullptr;
    EXPECT_EQ(QLVOgetcontrolinfo(prob.get(), "MAXTIME", &id, &type), 0);
    EXPECT_EQ(id, 8020);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(QLVOgetattribinfo(prob.get(), "MAXTIME", &id, &type), 0);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(QLVOgetcontrolinfo2(prob.get(), 1001, &type), 0);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(QLVOgetcontrolinfo2(prob.get(), QLVO_EXTRAELEMS, &type), 0);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(QLVOgetcontrolinfo3(prob.get(), 8007, &name), 0);
    EXPECT_STREQ(name, "LPITERLIMIT");
}

TEST_F(CaManager, DefaultsOfANewProblem) {
    CaProblem *p = prob.get();
    EXPECT_EQ(p->dssv.feastol, 1e-06);
    EXPECT_EQ(p->dssv.miptol, 5e-06);
    EXPECT_EQ(p->dssv.matrixtol, 1e-09);
    EXPECT_EQ(p->dssv.markowitztol, 0.01);
    EXPECT_EQ(p->dssv.miprelstop, 0.0001);
    EXPECT_EQ(p->issv.lpiterlimit, 2147483647);
    EXPECT_EQ(p->issv.threads, -1);
    EXPECT_EQ(p->issv.presolveops, 511);
    EXPECT_EQ(p->issv.heurselect, -5);
    EXPECT_EQ(p->issv.iPresolveStackSizeInit, -1);
    EXPECT_EQ(p->issv.treemanager_compressionthreshold, 128);
    EXPECT_STREQ(catext_str(&p->hssvcm.shmask1), "????????");
    EXPECT_STREQ(catext_str(&p->hssvcm.sBranchSelect), "Automatic");
    EXPECT_STREQ(catext_str(&p->hssvcm.shrhsnm), "");
    EXPECT_EQ(p->icom.revision, 34941);
    EXPECT_EQ(p->ccom.qmstat, 'I');
    EXPECT_EQ(p->autobitfields.heurselect.GUBs_And_FewKnapsacks, 0);
    EXPECT_EQ(p->autobitfields.heurselect.FeaPump, 1);
    EXPECT_EQ(p->autobitfields.presolveops.eliminations, 1);
    EXPECT_EQ(p->autobitfields.presolveops.no_ip_reductions, 0);
    EXPECT_EQ(p->dcom.dmninf, -1e20);
    EXPECT_EQ(p->bar_dssv.lam, -4.0);
    EXPECT_EQ(p->bar_issv.mincor, -1);
    int flags = 0;
    for (int i = 0; i < kParamCount; ++i) flags |= p->castate.setByUser[i];
    EXPECT_EQ(flags, 0);
}

// Every default read through the default source equals the bytes a new problem holds.
TEST_F(CaManager, DefaultSourceMatchesNewProblem) {
    for (int i = 0; i < kParamCount; ++i) {
        const ParamDescriptor &d = paramDescriptors[i];
        uint64_t n = 0;
        ASSERT_EQ(zq_CaManager_DefaultValueToBuffer(i, nullptr, &n), 0);
        unsigned char buf[64];
        std::memset(buf, 0xAB, sizeof buf);
        uint64_t have = sizeof buf;
        ASSERT_EQ(zq_CaManager_DefaultValueToBuffer(i, buf, &have), 0);
        EXPECT_EQ(have, sizeof buf);
        const char *storage = static_cast<const char *>(zq_CaManager_BlockOf(prob.get(), d.blockId)) + d.offset;
        if (d.storage == 6) {
            EXPECT_EQ(n, static_cast<const CaText *>(static_cast<const void *>(storage))->length + 1) << i;
            EXPECT_STREQ(reinterpret_cast<char *>(buf), catext_str(reinterpret_cast<const CaText *>(storage))) << i;
        } else if (d.storage == 4) {
            EXPECT_EQ(n, 2u);
            EXPECT_EQ(buf[0], static_cast<unsigned char>(*storage));
            EXPECT_EQ(buf[1], 0);
        } else {
            EXPECT_EQ(n, static_cast<uint64_t>(d.size)) << i;
            EXPECT_EQ(std::memcmp(buf, storage, n), 0) << "descriptor " << i;
            EXPECT_EQ(buf[n], 0xAB) << i;
        }
    }
}

TEST_F(CaManager, DefaultSourceSizesAndRefusals) {
    struct Case {
        int index;
        uint64_t size;
    } cases[] = {{kParam_M_R, 4}, {kParam_M_M, 8}, {kParam_TREECOMPRESSIONTHRESHOLD, 8}, {kParam_issv_unused_039, 8},
                 {kParam_dcom_dbigmt, 40}, {kParam_PROBNAME, 1}, {kParam_OUTPUTMASK, 9}, {kParam_HEURDIVEUSE, 10},
                 {kParam_ccom_qmstat, 2}, {kParam_FEAPUMP, 4}, {kParam_test_issv_concurrent_thread_force, 4}};
    for (const Case &c : cases) {
        uint64_t n = 0;
        EXPECT_EQ(zq_CaManager_DefaultValueToBuffer(c.index, nullptr, &n), 0);
        EXPECT_EQ(n, c.size) << c.index;
        unsigned char buf[64] = {0x5A};
        uint64_t small = c.size - 1;
        std::memset(buf, 0x5A, sizeof buf);
        EXPECT_EQ(zq_CaManager_DefaultValueToBuffer(c.index, buf, &small), 1);
        EXPECT_EQ(buf[0], 0x5A);
    }
    uint64_t n = 77;
    EXPECT_EQ(zq_CaManager_DefaultValueToBuffer(1083, nullptr, &n), 1);
    EXPECT_EQ(zq_CaManager_DefaultValueToBuffer(static_cast<uint32_t>(-1), nullptr, &n), 1);
    EXPECT_EQ(n, 77u);
    int64_t m = 0;
    uint64_t eight = 8;
    EXPECT_EQ(zq_CaManager_DefaultValueToBuffer(kParam_M_S, &m, &eight), 0);
    EXPECT_EQ(m, -1);
    int64_t bits = 0;
    int64_t size = 2;
    int32_t v;
    EXPECT_EQ(zq_CaManager_BitMemberDefault(kParam_FEAPUMP, &v, &size), 1);
    EXPECT_EQ(zq_CaManager_BitMemberDefault(kParam_FEAPUMP, nullptr, &bits), 0);
    EXPECT_EQ(bits, 4);
}

TEST_F(CaManager, TypedAccessChecks) {
    CaProblem *p = prob.get();
    int iv = 0;
    double dv = 0;
    struct Case {
        int rc_msg;
        int got;
    };
    EXPECT_EQ(QLVOgetintcontrol2(p, "FEASTOL", &iv), 32);
    EXPECT_EQ(ca_last_message_id(), 172);
    EXPECT_STREQ(ca_last_message_text(), "Cannot access double type `FEASTOL' via routine QLVOgetintcontrol2");
    EXPECT_EQ(QLVOgetdblcontrol2(p, "FEASTOL", &dv), 0);
    EXPECT_EQ(dv, 1e-06);
    EXPECT_EQ(QLVOgetintattrib2(p, "MAXTIME", &iv), 32);
    EXPECT_EQ(ca_last_message_id(), 166);
    EXPECT_EQ(QLVOgetintcontrol_internal(p, QLVO_ROWS, &iv), 32);
    EXPECT_EQ(ca_last_message_id(), 167);
    EXPECT_STREQ(ca_last_message_text(), "Cannot access attribute `1001' via control routine QLVOgetintcontrol");
    int64_t wide;
    EXPECT_EQ(QLVOgetint64control(p, QLVO_FEASTOL, &wide), 32);
    EXPECT_EQ(ca_last_message_id(), 171);
    EXPECT_EQ(QLVOgetint64control2(p, "OUTPUTMASK", &wide), 32);
    EXPECT_EQ(ca_last_message_id(), 172);
}

TEST_F(CaManager, WidthConversion) {
    CaProblem *p = prob.get();
    EXPECT_EQ(QLVOsetint64control(p, QLVO_MAXTIME, (int64_t{1} << 32) + 5), 0);
    int v = 0;
    EXPECT_EQ(QLVOgetintcontrol_internal(p, QLVO_MAXTIME, &v), 0);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(QLVOsetintcontrol_internal(p, QLVO_MAXTIME, -7), 0);
    int64_t w = 0;
    EXPECT_EQ(QLVOgetint64control(p, QLVO_MAXTIME, &w), 0);
    EXPECT_EQ(w, -7);
    EXPECT_EQ(QLVOsetint64control(p, QLVO_EXTRAELEMS, (int64_t{3} << 32) + 9), 0);
    EXPECT_EQ(QLVOgetintcontrol_internal(p, QLVO_EXTRAELEMS, &v), 0);
    EXPECT_EQ(v, 9);
    EXPECT_EQ(p->issv.nmxtra, (int64_t{3} << 32) + 9);
}

TEST_F(CaManager, TextAccess) {
    CaProblem *p = prob.get();
    EXPECT_EQ(QLVOsetstrcontrol_internal(p, QLVO_MPSRHSNAME, "abcdef"), 0);
    char buf[16];
    int needed = 0;
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(QLVOgetstrncontrol_internal(p, QLVO_MPSRHSNAME, buf, 3, &needed), 0);
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(needed, 7);
    EXPECT_EQ(QLVOgetstrncontrol_internal(p, QLVO_MPSRHSNAME, buf, 1, &needed), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(QLVOgetstrncontrol_internal(p, QLVO_MPSRHSNAME, buf, 7, &needed), 0);
    EXPECT_STREQ(buf, "abcdef");
    uint64_t size = 0;
    EXPECT_EQ(zq_CaManager_Access(p, kParam_MPSRHSNAME, nullptr, 1, 0, &size, 1, 0, 0, nullptr, nullptr, 0, 0, "t"),
              0);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(zq_CaManager_Access(p, kParam_ccom_qmstat, nullptr, 1, 0, &size, 1, 0, 0, nullptr, nullptr, 0, 0, "t"),
              0);
    EXPECT_EQ(size, 2u);
    std::string longText(300, 'q');
    EXPECT_EQ(QLVOsetstrcontrol2(p, "OUTPUTMASK", longText.c_str()), 0);
    char big[400];
    EXPECT_EQ(QLVOgetstrcontrol2(p, "outputmask", big), 0);
    EXPECT_EQ(std::string(big), longText);
    // a text set that runs out of memory reports and fails
    catext_fail_next_allocations(0, 1);
    EXPECT_NE(QLVOsetstrcontrol_internal(p, QLVO_MPSOBJNAME, longText.c_str()), 0);
    EXPECT_EQ(ca_last_message_id(), 14);
    catext_fail_next_allocations(0, 0);
    EXPECT_STREQ(catext_str(&p->hssvcm.shobjnm), "");
}

TEST_F(CaManager, BitMembersFollowTheirControl) {
    CaProblem *p = prob.get();
    EXPECT_EQ(QLVOsetintcontrol_internal(p, QLVO_FEAPUMP, 0), 0);
    EXPECT_EQ(p->issv.heurselect, -5 & ~(1 << 6));
    int v = -1;
    EXPECT_EQ(QLVOgetintcontrol_internal(p, QLVO_FEAPUMP, &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(QLVOsetintcontrol_internal(p, QLVO_HEURSELECT, 64), 0);
    EXPECT_EQ(QLVOgetintcontrol_internal(p, QLVO_FEAPUMP, &v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(QLVOsetintcontrol2(p, "SIMPLE", 7), 0);
    EXPECT_EQ(p->issv.heurselect, 64 | 2);
    EXPECT_EQ(QLVOgetintcontrol2(p, "simple", &v), 0);
    EXPECT_EQ(v, 1);
    int set = 0;
    EXPECT_EQ(QLVOcontrolsetbyuser2(p, "SIMPLE", &set), 0);
    EXPECT_EQ(set, 1);
    EXPECT_EQ(QLVOcontrolsetbyuser(p, QLVO_HEURSELECT, &set), 0);
    EXPECT_EQ(set, 1);
    // reset-all restores the bit field and clears the flags in order
    EXPECT_EQ(QLVOsetdefaults_internal(p), 0);
    EXPECT_EQ(p->issv.heurselect, -5);
    EXPECT_EQ(p->castate.setByUser[kParam_HEURSELECT], 0);
    EXPECT_EQ(p->castate.setByUser[kParam_SIMPLE], 0);
}

TEST_F(CaManager, SetByUserFlagsAndChangedControls) {
    CaProblem *p = prob.get();
    int set = -1;
    EXPECT_EQ(QLVOcontrolsetbyuser(p, QLVO_LPITERLIMIT, &set), 0);
    EXPECT_EQ(set, 0);
    EXPECT_EQ(QLVOsetintcontrol_internal(p, QLVO_LPITERLIMIT, 2147483647), 0);
    EXPECT_EQ(QLVOcontrolsetbyuser(p, QLVO_LPITERLIMIT, &set), 0);
    EXPECT_EQ(set, 1);
    EXPECT_EQ(QLVOsetdblcontrol_internal(p, QLVO_FEASTOL, 1e-7), 0);
    EXPECT_EQ(QLVOsetstrcontrol_internal(p, QLVO_OUTPUTMASK, "x"), 0);
    EXPECT_EQ(QLVOsetintcontrol2(p, "FEAPUMP", 0), 0);  // member and its control
    int ids[8] = {0}, count = 0;
    EXPECT_EQ(QLVOgetchangedcontrols_internal(p, 0, nullptr, &count), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(QLVOgetchangedcontrols_internal(p, 2, ids, &count), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(ids[0], QLVO_LPITERLIMIT);
    EXPECT_EQ(ids[1], QLVO_HEURSELECT);
    EXPECT_EQ(ids[2], 0);
    EXPECT_EQ(QLVOsetdefaultcontrol_internal(p, QLVO_LPITERLIMIT), 0);
    EXPECT_EQ(QLVOcontrolsetbyuser(p, QLVO_LPITERLIMIT, &set), 0);
    EXPECT_EQ(set, 0);
    const char *domain = nullptr;
    EXPECT_EQ(QLVOgetcontroldomain(p, QLVO_LPITERLIMIT, &domain), 0);
    EXPECT_STREQ(domain, "0~+INF");
    EXPECT_EQ(QLVOgetcontroldomain2(p, "ipactn", &domain), 0);
    EXPECT_STREQ(domain, "?");
    // The catalogue gives a domain for every control but 254.
    int undescribed = 0;
    for (int k = 0; k < kParamCount; ++k)
        if (paramDescriptors[k].kind == 0 && std::strcmp(paramDescriptors[k].domain, "?") == 0) ++undescribed;
    EXPECT_EQ(undescribed, 254);
    // A value outside a control's domain is refused and the setting stays; the default always passes.
    EXPECT_EQ(QLVOsetintcontrol_internal(p, QLVO_LPITERLIMIT, -5), 32);
    EXPECT_EQ(p->issv.lpiterlimit, 2147483647);
    EXPECT_EQ(QLVOsetdblcontrol_internal(p, QLVO_MATRIXTOL, -1.0), 32);
    EXPECT_EQ(QLVOsetdblcontrol_internal(p, QLVO_MATRIXTOL, std::nan("")), 32);
    EXPECT_EQ(QLVOsetdblcontrol_internal(p, QLVO_MATRIXTOL, 1e-8), 0);
    EXPECT_EQ(QLVOsetintcontrol_internal(p, QLVO_MPSFORMAT, 9), 32);
    EXPECT_EQ(QLVOsetintcontrol_internal(p, QLVO_MPSFORMAT, 1), 0);
    // an attribute write leaves its flag at 0
    EXPECT_EQ(QLVOsetintattrib_internal(p, QLVO_MIPSOLS, 3), 0);
    EXPECT_EQ(p->castate.setByUser[kParam_MIPSOLS], 0);
}

TEST_F(CaManager, ExternalWritesToDimensionsAreRefused) {
    CaProblem *p = prob.get();
    const char *guarded[] = {"ROWS", "COLS", "ELEMS", "SETS", "MIPENTS", "SPAREROWS", "PRESOLVESTATE", "LPSTATUS",
                             "MIPSTATUS", "KSTINP_", "icom_nrowp", "ORIGINALROWS", "NAMELENGTH"};
    for (const char *n : guarded) {
        p->icom.nrow = 10;
        EXPECT_EQ(QLVOsetintattrib2(p, n, 99), 32) << n;
        EXPECT_EQ(ca_last_message_id(), 165) << n;
    }
    EXPECT_EQ(QLVOsetint64attrib2(p, "ELEMS", 5), 32);
    EXPECT_EQ(p->icom.nrow, 10);
    EXPECT_EQ(p->icom.nelem, 0);
    // attributes that do not describe the problem stay writable
    EXPECT_EQ(QLVOsetdblattrib2(p, "LPOBJVAL", 4.5), 0);
    EXPECT_EQ(p->dcom.lpobjval, 4.5);
    EXPECT_EQ(QLVOsetintattrib_internal(p, QLVO_MIPSOLS, 2), 0);
    EXPECT_EQ(QLVOsetstrattrib(p, QLVO_MATRIXNAME, "m"), 0);
    // the library's own writes are not external
    int v = 12;
    EXPECT_EQ(zq_CaManager_ProbAccess(p, kParam_ROWS, 0, 0, 0, nullptr, nullptr, &v, 4, 0), 0);
    EXPECT_EQ(p->icom.nrow, 12);
}

TEST_F(CaManager, ProbAccessRefusesOversizedValues) {
    CaProblem *p = prob.get();
    double values[4] = {1, 2, 3, 4};
    EXPECT_EQ(zq_CaManager_ProbAccess(p, kParam_FEASTOL, 1, 0, 0, nullptr, nullptr, values, 32, 0), 1);
    EXPECT_EQ(ca_last_message_id(), 364);
    EXPECT_EQ(p->dssv.feastol, 1e-06);
    EXPECT_EQ(p->dssv.miptol, 5e-06);
    int64_t big = 5;
    EXPECT_EQ(zq_CaManager_ProbAccess(p, kParam_MAXTIME, 1, 0, 0, nullptr, nullptr, &big, 16, 0), 1);
    EXPECT_EQ(zq_CaManager_ProbAccess(p, kParam_MAXTIME, 1, 0, 0, nullptr, nullptr, &big, 8, 0), 0);
    EXPECT_EQ(p->issv.maxtim, 5);
    EXPECT_EQ(p->castate.setByUser[kParam_MAXTIME], 1);
}

int g_calls = 0;
int refuse(CaProblem *, const ParamDescriptor *, int, int, void *, int, CaProblem *, void *, uint64_t, uint64_t *,
           int *, int64_t) {
    ++g_calls;
    return 1;
}
int take_over(CaProblem *, const ParamDescriptor *, int, int, void *, int, CaProblem *, void *, uint64_t, uint64_t *,
              int *skip, int64_t) {
    ++g_calls;
    *skip = 1;
    return 0;
}

TEST_F(CaManager, Receivers) {
    CaProblem *p = prob.get();
    CaBroadcastReceiver *r = nullptr;
    ASSERT_EQ(zq_CaManager_ProbGetCaBroadcastReceiver(p, "MAXTIME", &r), 0);
    r->callback = refuse;
    g_calls = 0;
    EXPECT_EQ(QLVOsetintcontrol_internal(p, QLVO_MAXTIME, 3), 32);
    EXPECT_EQ(ca_last_message_id(), 165);
    EXPECT_STREQ(ca_last_message_text(), "Access denied to problem state : `MAXTIME' (QLVOsetintcontrol) 1");
    EXPECT_EQ(p->issv.maxtim, 0);
    EXPECT_EQ(p->castate.setByUser[kParam_MAXTIME], 0);
    EXPECT_EQ(r->depth, 0);
    r->callback = take_over;
    EXPECT_EQ(QLVOsetintcontrol_internal(p, QLVO_MAXTIME, 3), 0);
    EXPECT_EQ(p->issv.maxtim, 0);
    EXPECT_EQ(g_calls, 2);
    r->callback = nullptr;
    EXPECT_EQ(zq_CaManager_ProbGetCaBroadcastReceiver(p, "nosuch", &r), 1);
    EXPECT_EQ(ca_last_message_id(), 131);
}

TEST_F(CaManager, ParserAndTextConversions) {
    CaProblem *p = prob.get();
    EXPECT_EQ(QLVOparsecontrols(p, ""), 0);
    EXPECT_EQ(QLVOparsecontrols(p, "  \n \t"), 0);
    ca_reset_messages();
    EXPECT_EQ(QLVOparsecontrols(p, "MAXTIME=10,PRESOLVE=0;LPITERLIMIT=5\nFEASTOL=1e-7"), 0);
    EXPECT_EQ(p->issv.maxtim, 10);
    EXPECT_EQ(p->issv.presolve, 0);
    EXPECT_EQ(p->issv.lpiterlimit, 5);
    EXPECT_EQ(p->dssv.feastol, 1e-7);
    EXPECT_EQ(ca_message_count(), 0);
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"MAXTIME=11,=5", "Control parser: Bad control assignment string: `=5'"},
        {"MAXTIME=11,ROWS=5", "Control parser: Variable not control: `ROWS'"},
        {"MAXTIME=11,NOSUCH=5", "Control parser: String not control name: `NOSUCH'"},
        {"MAXTIME=11,PRESOLVE=", "Control parser: Empty value string for control: `PRESOLVE'"},
        {"MAXTIME=11,PRESOLVE=abc", "Control parser: Invalid value for control: `PRESOLVE'"},
        {"MAXTIME=11,PRESOLVE=99999999999", "Control parser: Value out of range for control: `PRESOLVE'"},
        {"MAXTIME=11,FEASTOL=x", "Control parser: Invalid value for control: `FEASTOL'"},
    };
    for (const Case &c : cases) {
        p->issv.presolve = 1;
        EXPECT_EQ(QLVOparsecontrols(p, c.text), 0) << c.text;
        EXPECT_EQ(ca_last_message_id(), 208) << c.text;
        EXPECT_STREQ(ca_last_message_text(), c.message);
        EXPECT_EQ(p->issv.maxtim, 11);
        EXPECT_EQ(p->issv.presolve, 1) << c.text;
    }
    EXPECT_EQ(QLVOparsecontrols(p, "MAXTIME 12"), 0);
    EXPECT_EQ(QLVOparsecontrols(p, "  maxtime  =5"), 0);
    EXPECT_EQ(p->issv.maxtim, 5);
    // every assignment refused: the call fails
    EXPECT_EQ(QLVOparsecontrols(p, "ROWS=5,NOSUCH=1"), 32);
    EXPECT_EQ(ca_last_message_id(), 207);
    EXPECT_EQ(zq_CaManager_SetParamFromText(p, "EXTRAELEMS", "12345678901", 1), 0);
    EXPECT_EQ(p->issv.nmxtra, 12345678901LL);
    EXPECT_EQ(zq_CaManager_SetParamFromText(p, "EXTRAELEMS", "99999999999999999999", 1), 2);
    char text[64];
    EXPECT_EQ(zq_CaManager_ParamValueToText(p, "EXTRAELEMS", text), 0);
    EXPECT_STREQ(text, "12345678901");
    EXPECT_EQ(zq_CaManager_ParamValueToText(p, "FEASTOL", text), 0);
    EXPECT_EQ(std::string(text).find(' '), std::string::npos);
    EXPECT_EQ(std::stod(text), 1e-7);
    EXPECT_EQ(zq_CaManager_ParamValueToText(p, "OUTPUTMASK", text), 0);
    EXPECT_STREQ(text, "????????");
    int isControl = -1;
    EXPECT_EQ(zq_CaManager_IsControlName("rows", &isControl), 1);
    EXPECT_EQ(isControl, 0);
}

TEST_F(CaManager, ListsAndChecks) {
    const char **names = nullptr;
    int *ids = nullptr, *flags = nullptr;
    EXPECT_EQ(QLVOgetcalist(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(QLVOgetcalist(nullptr, &names, nullptr), 0);
    EXPECT_STREQ(names[0], "EXTRAROWS");
    int n = 0;
    while (names[n]) ++n;
    EXPECT_EQ(n, 305);
    EXPECT_STREQ(names[n - 1], "BARCROSSOVER");
    EXPECT_EQ(QLVOgetcalist_o(&ids, &names, &flags), 0);
    for (n = 0; names[n]; ++n) {
        if (std::strcmp(names[n], "ITRLIM") == 0) {
            EXPECT_EQ(ids[n], 8007);
        }
    }
    EXPECT_EQ(n, 142);
    EXPECT_EQ(QLVOgetcalist_d(&ids, &names, &flags), 0);
    for (n = 0; names[n]; ++n) {
    }
    EXPECT_EQ(n, 2767);
    EXPECT_EQ(QLVOgetcaexceptionslist(&names), 0);
    for (n = 0; names[n]; ++n) {
    }
    EXPECT_EQ(n, 53);
    CaProblem *p = prob.get();
    EXPECT_EQ(QLVOcheckintattrib_internal(p, QLVO_ROWS, 0), 0);
    EXPECT_EQ(QLVOcheckintattrib_internal(p, QLVO_ROWS, 3), 32);
    EXPECT_EQ(ca_last_message_id(), 975);
    EXPECT_STREQ(ca_last_message_text(), "Unexpected value for attribute #1001 - expected 3 but value was 0");
    EXPECT_EQ(QLVOcheckintattrib_internal(p, QLVO_MAXTIME, 0), 32);
    EXPECT_EQ(ca_last_message_id(), 146);
    p->dcom.lpobjval = 1.5;
    EXPECT_EQ(QLVOcheckdblattrib_internal(p, QLVO_LPOBJVAL, 1.0, 0.5), 0);
    EXPECT_EQ(QLVOcheckdblattrib_internal(p, QLVO_LPOBJVAL, 1.0, 0.4), 32);
    EXPECT_EQ(ca_last_message_id(), 976);
}

TEST_F(CaManager, OldParameterNumbers) {
    CaProblem *p = prob.get();
    ca_reset_messages();
    zq_CaManager_WarnOldParamNumber(p, -8007, "QLVOsetintcontrol");
    EXPECT_EQ(ca_message_count(), 0);  // OUTPUTLOG 1: quiet
    p->issv.outputlog = 2;
    zq_CaManager_WarnOldParamNumber(p, -8007, "QLVOsetintcontrol");
    EXPECT_EQ(ca_last_message_id(), 510);
    EXPECT_STREQ(ca_last_message_text(),
                 "Old style parameter number passed to QLVOsetintcontrol\n            You might want to use parameter "
                 "with number 8007 instead");
    zq_CaManager_WarnOldParamNumber(p, 90001, "r");
    EXPECT_EQ(ca_last_message_id(), 511);
    EXPECT_EQ(p->lastErrorCode, 0);  // warnings leave the error code alone
}

TEST_F(CaManager, IntervalDomains) {
    CaProblem *p = prob.get();
    int in, lo, hi;
    double dist;
    struct Case {
        const char *domain;
        double x;
        int rc, inside;
        double distance;
    } cases[] = {
        {"[0,10]", 0, 0, 1, 0},       {"[0,10]", 10, 0, 1, 0},         {"(0,10)", 0, 0, 0, 2.2250738585072014e-308},
        {"[0,10];[20,+inf)", 15, 0, 0, 5}, {"[0,10];[20,+inf)", 25, 0, 1, 0}, {"[0,10", 1, 1, 0, 1.7976931348623157e308},
        {"[5,+inf]", 1e20, 0, 1, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(zq_CaManager_TestIntervalDomain(p, c.domain, c.x, &in, &lo, &hi, &dist), c.rc) << c.domain;
        EXPECT_EQ(in, c.inside) << c.domain;
        EXPECT_EQ(dist, c.distance) << c.domain << " " << c.x;
    }
    zq_CaManager_TestIntervalDomain(p, "[5,+inf]", 1e20, &in, &lo, &hi, &dist);
    EXPECT_EQ(hi, 1);
}

}  // namespace

namespace {
TEST(CaInterfaces, SectionOfTheInterfaceTable) {
    void *table[216] = {};
    EXPECT_EQ(zq_CaManager_FillInterfaces01(table), 0);
    EXPECT_EQ(table[58], nullptr);
    EXPECT_EQ(table[59], reinterpret_cast<void *>(zq_CaManager_Init));
    EXPECT_EQ(table[67], reinterpret_cast<void *>(zq_CaManager_ProbAccess));
    EXPECT_EQ(table[78], reinterpret_cast<void *>(QLVOgetintattrib2));
    EXPECT_EQ(table[106], reinterpret_cast<void *>(QLVOsetstrattrib));
    EXPECT_EQ(table[115], reinterpret_cast<void *>(QLVOcontrolsetbyuser));
    EXPECT_EQ(table[116], nullptr);
}
}  // namespace

namespace {
// Every name row and every id row leads back to its own descriptor, whatever
// the letter case of the name and with or without the prefix.
TEST(CaLookupTables, EveryNameAndIdFindsItsDescriptor) {
    ASSERT_EQ(zq_CaManager_Init(), 0);
    for (int r = 0; r < kParamNameRowCount; ++r) {
        const ParamNameRow &row = paramNameTable[r];
        std::string lower = row.name, upper = row.name;
        for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const std::string &n : {std::string(row.name), lower, upper, "qlvo_" + lower}) {
            int found = -1;
            ASSERT_EQ(zq_CaManager_FindParam(nullptr, n.c_str(), 0, nullptr, &found, "t"), 1) << n;
            EXPECT_EQ(paramNameTable[found].descriptor, row.descriptor) << n;
        }
    }
    for (int i = 0; i < kParamCount; ++i) {
        int found = -1;
        ASSERT_EQ(zq_CaManager_FindParam(nullptr, nullptr, paramIdTable[i].publicId, nullptr, &found, "t"), 1);
        EXPECT_EQ(found, i);
        EXPECT_EQ(paramDescriptors[i].index, i);
    }
}
}  // namespace
