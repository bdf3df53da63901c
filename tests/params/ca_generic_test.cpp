// Tests of the generic controls-and-attributes template (on a seven-field test
// class), of groups and of the global environment's controls.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "params/ca_messages.h"
#include "params/ge_manager.h"
#include "sync/threadsync.h"

namespace {

struct TestOwner {
    GcaObject *gca;
};

struct Report {
    std::string routine, text;
};
std::vector<Report> g_reports;
void record(CaUserBlock *, const char *routine, const char *text) { g_reports.push_back({routine, text}); }

int g_refuse_ordinal = -1;   // broadcast of that field refuses
int g_handle_ordinal = -1;   // broadcast of that field takes over
int probe(void *, GcaObject *, GcaField *f, void *, GcaValue, int, int, int *handled, GcaOperationContext *) {
    if (f->ordinal == g_refuse_ordinal) return 1;
    if (f->ordinal == g_handle_ordinal) *handled = 1;
    return 0;
}

struct TcagDesc {
    static constexpr const char *kPrefix = "QLVO_tcag";
    static constexpr const char *kLabel = "QLVOtestcageneric";
    static constexpr const char *kMutexPrefix = "Tcag";
    struct Values {
        int32_t intAttr;
        double dblAttr;
        char *strAttr;
        int32_t intCtrl;
        double dblCtrl01;
        double dblCtrl02;
        char *strCtrl;
    };
    static constexpr int kFieldCount = 7;
    static const GcaFieldSpec kFields[kFieldCount];
    static GcaObject *object_of(void *owner) { return static_cast<TestOwner *>(owner)->gca; }
    static void copy_mutex(GcaObject *, int) {}
};
const GcaFieldSpec TcagDesc::kFields[7] = {
    {"IntAttr", 1000, kGcaIntAttr, 10, 0, 6, offsetof(Values, intAttr), GcaValue{.i = 1}, probe},
    {"DblAttr", 1001, kGcaDblAttr, 11, 0, 10, offsetof(Values, dblAttr), GcaValue{.d = 3.4567}, nullptr},
    {"StrAttr", 1002, kGcaStrAttr, 2, 0, 7, offsetof(Values, strAttr), GcaValue{.s = "StrAttr"}, probe},
    {"IntCtrl", 1003, kGcaIntCtrl, 13, 0, 12, offsetof(Values, intCtrl), GcaValue{.i = 2}, probe},
    {"DblCtrl01", 1004, kGcaDblCtrl, 4, 0, 3, offsetof(Values, dblCtrl01), GcaValue{.d = 1.2345}, nullptr},
    {"DblCtrl02", 1006, kGcaDblCtrl, 9, 1, 14, offsetof(Values, dblCtrl02), GcaValue{.d = 6.7891}, probe},
    {"StrCtrl", 1005, kGcaStrCtrl, 6, 0, 5, offsetof(Values, strCtrl), GcaValue{.s = "StrCtrl"}, nullptr},
};
using Tcag = GcaClassOps<TcagDesc>;

class Generic : public ::testing::Test {
  protected:
    void SetUp() override {
        ca_set_messages_quiet(1);
        g_reports.clear();
        g_refuse_ordinal = g_handle_ordinal = -1;
        ASSERT_EQ(Tcag::create(&a.gca, &a, record, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(Tcag::create(&b.gca, &b, record, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
        uint64_t size = kGenericCaOpsSize;
        ASSERT_EQ(Tcag::get_ca_interface(&ops, &size), 0);
    }
    void TearDown() override {
        Tcag::destroy(&a.gca);
        Tcag::destroy(&b.gca);
    }
    TestOwner a{}, b{};
    GenericCaOps *ops = nullptr;
};

TEST_F(Generic, ClassIndexesAndCreation) {
    GcaClass &c = Tcag::cls();
    const int byId[] = {0, 1, 2, 3, 4, 6, 5};
    const int byName[] = {1, 4, 5, 0, 3, 2, 6};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(c.byId[i], byId[i]);
        EXPECT_EQ(c.byName[i], byName[i]);
    }
    EXPECT_EQ(c.instanceCount, 2);
    double d = 0;
    EXPECT_EQ(ops->getdblcontrol(&a, 1006, &d), 0);
    EXPECT_EQ(d, 6.7891);
    EXPECT_EQ(ops->getdblcontrol2(&a, "dblctrl02", &d), 0);
    char text[32];
    EXPECT_EQ(ops->getstrattrib(&a, 1002, text), 0);
    EXPECT_STREQ(text, "StrAttr");
    EXPECT_EQ(a.gca->setCounters[0], 0);
    // the field key is the cksum CRC of the name
    EXPECT_EQ(c.fields[0].nameByteSum, 'I' + 'n' + 't' + 'A' + 't' + 't' + 'r');
    uint64_t small = 400;
    GenericCaOps *t = ops;
    EXPECT_EQ(Tcag::get_ca_interface(&t, &small), 1);
    EXPECT_EQ(small, 416u);
    EXPECT_EQ(t, nullptr);
}

TEST_F(Generic, TypedAccessors) {
    int v = 77;
    EXPECT_EQ(ops->getintattrib(&a, 999, &v), 1);
    EXPECT_EQ(v, 77);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].routine, "QLVO_tcag_getintattrib");
    EXPECT_EQ(g_reports[0].text, "Unrecognized id: 999");
    EXPECT_EQ(ops->getintattrib(&a, 1006, &v), 1);
    EXPECT_EQ(g_reports.back().text, "Failed to access field 'DblCtrl02': Access function doesn't match field type");
    EXPECT_EQ(ops->getintcontrol2(&a, "nosuch", &v), 1);
    EXPECT_EQ(g_reports.back().text, "Unrecognized id: 'nosuch'");
    EXPECT_EQ(g_reports.back().routine, "QLVO_tcag_getintcontrol2");
    EXPECT_EQ(ops->getintattrib2(&a, "INTATTR", &v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(ops->setintattrib(&a, 1000, 5), 0);
    EXPECT_EQ(ops->setintattrib2(&a, "intattr", 6), 0);
    EXPECT_EQ(a.gca->setCounters[0], 2);
    a.gca->setCounters[0] = -1;
    EXPECT_EQ(ops->setintattrib(&a, 1000, 7), 0);
    EXPECT_EQ(a.gca->setCounters[0], 1);
    g_refuse_ordinal = 0;
    EXPECT_EQ(ops->setintattrib(&a, 1000, 8), 1);
    EXPECT_EQ(g_reports.back().text, "Failed to access field 'IntAttr': User access broadcast returned an error");
    EXPECT_EQ(a.gca->setCounters[0], 1);
    g_refuse_ordinal = -1;
    g_handle_ordinal = 3;
    EXPECT_EQ(ops->setintcontrol(&a, 1003, 50), 0);
    EXPECT_EQ(ops->getintcontrol(&a, 1003, &v), 0);
    g_handle_ordinal = -1;
    EXPECT_EQ(ops->getintcontrol(&a, 1003, &v), 0);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(a.gca->setCounters[3], 1);
    EXPECT_EQ(ops->setstrcontrol(&a, 1005, nullptr), 0);
    char text[32];
    EXPECT_EQ(ops->getstrcontrol(&a, 1005, text), 0);
    EXPECT_STREQ(text, "StrCtrl");
    // no error callback: failures return 1 silently
    CaUserBlock block;
    ops->getuserblock(&a, &block, 64);
    block.callback = nullptr;
    ops->setuserblock(&a, &block, 32);
    size_t before = g_reports.size();
    EXPECT_EQ(ops->getintattrib(&a, 999, &v), 1);
    EXPECT_EQ(g_reports.size(), before);
}

TEST_F(Generic, DefaultsCopyCompare) {
    EXPECT_EQ(ops->setdblcontrol(&a, 1004, 9.0), 0);
    EXPECT_EQ(ops->setstrcontrol(&a, 1005, "other"), 0);
    EXPECT_EQ(ops->setintattrib(&a, 1000, 42), 0);
    int diff = 0;
    EXPECT_EQ(ops->compare(&a, &b, &diff), 0);
    EXPECT_EQ(diff, 3);
    EXPECT_EQ(ops->compare(&a, &b, &diff), 0);
    EXPECT_EQ(diff, 6);
    EXPECT_EQ(ops->copy(&b, &a), 0);
    diff = 0;
    EXPECT_EQ(ops->compare(&a, &b, &diff), 0);
    EXPECT_EQ(diff, 0);
    EXPECT_EQ(b.gca->values[offsetof(TcagDesc::Values, intAttr)], 42);
    // a refused field is counted; the others are copied
    EXPECT_EQ(ops->setintcontrol(&a, 1003, 11), 0);
    EXPECT_EQ(ops->setdblcontrol(&a, 1006, 0.5), 0);
    g_refuse_ordinal = 5;
    EXPECT_EQ(ops->copy(&b, &a), 1);
    EXPECT_EQ(g_reports.back().routine, "QLVO_tcag_\"copy\"");
    EXPECT_EQ(g_reports.back().text, "Failed to set defaults for 1 of 7 fields");
    int v;
    EXPECT_EQ(ops->getintcontrol(&b, 1003, &v), 0);
    EXPECT_EQ(v, 11);
    // full reset: attributes untouched, refused control keeps its value
    EXPECT_EQ(ops->setdefaults(&a), 1);
    EXPECT_EQ(g_reports.back().text, "Failed to set defaults for 1 of 4 fields");
    g_refuse_ordinal = -1;
    double d;
    EXPECT_EQ(ops->getdblcontrol(&a, 1004, &d), 0);
    EXPECT_EQ(d, 1.2345);
    EXPECT_EQ(ops->getintattrib(&a, 1000, &v), 0);
    EXPECT_EQ(v, 42);
    EXPECT_EQ(ops->setdefaultcontrol(&a, 1000), 1);
    EXPECT_EQ(g_reports.back().text, "Can't set default for field: 'IntAttr'");
    EXPECT_EQ(ops->setdefaultcontrol(&a, -1), 1);
    EXPECT_EQ(g_reports.back().text, "Unrecognized id: -1");
    EXPECT_EQ(ops->setdefaultcontrol2(&a, "intctrl"), 0);
    EXPECT_EQ(ops->getintcontrol(&a, 1003, &v), 0);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(a.gca->setCounters[3], 0);
    // doubles: NaN differs from itself, signed zeros are equal
    EXPECT_EQ(ops->setdblcontrol(&a, 1004, 0.0), 0);
    EXPECT_EQ(ops->setdblcontrol(&b, 1004, -0.0), 0);
    EXPECT_EQ(ops->setdblattrib(&a, 1001, std::nan("")), 0);
    EXPECT_EQ(ops->copy(&b, &a), 0);
    diff = 0;
    EXPECT_EQ(ops->compare(&a, &b, &diff), 0);
    EXPECT_EQ(diff, 1);
}

TEST_F(Generic, TextSetAndFieldInfo) {
    int v;
    double d;
    EXPECT_EQ(ops->setcontrolfromtext(&a, "DblCtrl01", "2.5"), 0);
    EXPECT_EQ(ops->getdblcontrol(&a, 1004, &d), 0);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(ops->setcontrolfromtext(&a, "intctrl", "0x10"), 0);
    EXPECT_EQ(ops->getintcontrol(&a, 1003, &v), 0);
    EXPECT_EQ(v, 16);
    EXPECT_EQ(ops->setcontrolfromtext(&a, "IntCtrl", "99999999999"), 0);
    EXPECT_EQ(ops->getintcontrol(&a, 1003, &v), 0);
    EXPECT_EQ(v, 2147483647);
    EXPECT_EQ(ops->setcontrolfromtext(&a, "IntAttr", "5"), 1);
    EXPECT_EQ(ops->setcontrolfromtext(&a, "nosuch", "5"), 1);
    int id = 0, type = 0, flags = 0;
    EXPECT_EQ(ops->getfieldinfo(&a, "dblctrl02", &id, &type, &flags), 1);
    EXPECT_EQ(id, 1006);
    EXPECT_EQ(type, 58);
    EXPECT_EQ(flags, 14);
    EXPECT_EQ(ops->getfieldinfo(&a, "zzz", &id, &type, &flags), 0);
    int ord = -1, found = -1;
    ops->findordinalbyid(&a, 1005, &ord, &found);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(ord, 6);
}

// ---- groups
struct Member {
    TestOwner owner;
};

TEST_F(Generic, GroupOfTwoObjects) {
    auto tcag_iface = [](GenericCaOps **t, uint64_t *s) { return Tcag::get_ca_interface(t, s); };
    GcaGroupMember members[3] = {{&a, 1, "x_", tcag_iface}, {nullptr, 0, "skip_", nullptr}, {&b, 0, "y_", tcag_iface}};
    zq_GcaGroup *g = nullptr;
    ASSERT_EQ(zq_GcaGroup_Create(&g, this, "grp", record, members, 3), 0);
    EXPECT_EQ(g->memberCount, 2u);
    EXPECT_EQ(g->fieldCount, 14u);
    EXPECT_EQ(g->ids[0], 11000);
    EXPECT_EQ(g->ids[7], 21000);
    EXPECT_STREQ(g->names[8], "y_DblAttr");
    GenericCaOps *gops = nullptr;
    uint64_t size = kGenericCaOpsSize;
    ASSERT_EQ(zq_GcaGroup_GetCaInterface(&gops, &size), 0);
    EXPECT_EQ(gops->setintcontrol(g, 21003, 9), 0);
    int v;
    EXPECT_EQ(ops->getintcontrol(&b, 1003, &v), 0);
    EXPECT_EQ(v, 9);
    EXPECT_EQ(gops->getintcontrol2(g, "Y_INTCTRL", &v), 0);
    EXPECT_EQ(v, 9);
    EXPECT_EQ(gops->getintcontrol(g, 1003, &v), 1);
    EXPECT_EQ(g_reports.back().text, "Unrecognized id: 1003");
    EXPECT_EQ(gops->getintcontrol_ordinal(g, static_cast<unsigned>(-1), &v, "r"), 1);
    EXPECT_EQ(g_reports.back().text, "Index out of range: -1");
    EXPECT_EQ(gops->setcontrolfromtext(g, "x_intctrl", "0x1A"), 0);
    EXPECT_EQ(ops->getintcontrol(&a, 1003, &v), 0);
    EXPECT_EQ(v, 26);
    EXPECT_EQ(gops->setcontrolfromtext(g, "x_intctrl", "010"), 0);
    EXPECT_EQ(ops->getintcontrol(&a, 1003, &v), 0);
    EXPECT_EQ(v, 8);
    EXPECT_EQ(gops->setcontrolfromtext(g, "x_intattr", "3"), 1);
    EXPECT_EQ(gops->setdefaultcontrol(g, 21003), 0);
    EXPECT_EQ(ops->getintcontrol(&b, 1003, &v), 0);
    EXPECT_EQ(v, 2);
    int diff = 5;
    EXPECT_EQ(gops->compare(g, g, &diff), 0);
    EXPECT_EQ(diff, 0);
    zq_GcaGroup_Destroy(&g);
    EXPECT_EQ(g, nullptr);
    // an empty group is valid
    ASSERT_EQ(zq_GcaGroup_Create(&g, this, nullptr, record, nullptr, 0), 0);
    EXPECT_EQ(gops->getintcontrol(g, 5, &v), 1);
    EXPECT_EQ(gops->setdefaults(g), 0);
    zq_GcaGroup_Destroy(&g);
}

// ---- the global environment's controls
TEST(GlobalEnvControls, Family) {
    ca_set_messages_quiet(1);
    int v = -1;
    EXPECT_EQ(QLVO_ge_getintcontrol(16000, &v), kGeNotInitialised);
    ASSERT_EQ(ge_controls_init(), 0);
    EXPECT_EQ(QLVO_ge_getintcontrol(16000, &v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(QLVO_ge_setintcontrol2("GE_BMUTEXCALLBACKS", -9), 0);
    EXPECT_EQ(QLVO_ge_getintcontrol(16000, &v), 0);
    EXPECT_EQ(v, -9);
    EXPECT_EQ(QLVO_ge_setdefaults(), 0);
    EXPECT_EQ(QLVO_ge_getintcontrol(16000, &v), 0);
    EXPECT_EQ(v, 1);
    v = 123;
    EXPECT_EQ(QLVO_ge_getintcontrol(6000, &v), 1);
    EXPECT_EQ(v, 123);
    EXPECT_EQ(ca_last_message_id(), 950);
    EXPECT_STREQ(ca_last_message_text(), "Unrecognized id: 6000");
    EXPECT_EQ(QLVO_ge_getintcontrol2("bMutexCallbacks", &v), 1);
    EXPECT_STREQ(ca_last_message_text(), "Unrecognized id: 'bMutexCallbacks'");
    double d;
    EXPECT_EQ(QLVO_ge_getdblcontrol(16000, &d), 1);
    EXPECT_STREQ(ca_last_message_text(),
                 "Failed to access field 'bMutexCallbacks': Access function doesn't match field type");
    EXPECT_EQ(QLVO_ge_setintcontrol(26145, 99), 0);
    EXPECT_EQ(QLVO_ge_getintcontrol2("ts_iUniformRandomSeed", &v), 0);
    EXPECT_EQ(v, 99);
    uint32_t seed = 0;
    EXPECT_EQ(zq_ThreadSync01_Sglt_UniformRandom_GetSeed(&seed, "test", 1), 0);
    EXPECT_EQ(seed, 99u);
    EXPECT_EQ(QLVO_ge_setdefaults(), 0);
    EXPECT_EQ(QLVO_ge_getintcontrol(26145, &v), 0);
    EXPECT_EQ(v, 1234);
    EXPECT_EQ(QLVO_ge_setintattrib(26100, 5), 0);
    EXPECT_EQ(QLVO_ge_getintattrib(26100, &v), 0);
    EXPECT_NE(v, 5);
    EXPECT_EQ(QLVO_ge_setdefaultcontrol(26100), 1);
    EXPECT_STREQ(ca_last_message_text(), "Can't set default for field: 'iMutexCount'");
    EXPECT_EQ(QLVO_ge_setdefaultcontrol2(std::string(300, 'q').c_str()), 1);
    EXPECT_EQ(std::string(ca_last_message_text()), "Unrecognized id: '" + std::string(128, 'q') + "'");
    int *ids, *types, *flags;
    const char **names;
    EXPECT_EQ(QLVO_ge_getcalist(&ids, &names, &types, &flags), 0);
    int n = 0;
    while (names[n]) ++n;
    EXPECT_EQ(n, 43);
    EXPECT_EQ(ids[0], 16000);
    EXPECT_EQ(types[0], 57);
    EXPECT_EQ(ids[1], 26100);
    EXPECT_EQ(ids[42], 26171);
    EXPECT_EQ(ids[43], 0);
    ge_controls_release();
    EXPECT_EQ(QLVO_ge_setdefaults(), kGeNotInitialised);
    ASSERT_EQ(ge_controls_init(), 0);
    EXPECT_EQ(QLVO_ge_getintcontrol(16000, &v), 0);
    EXPECT_EQ(v, 1);
    ge_controls_release();
}

}  // namespace

namespace {
TEST(GenericKeys, CksumOfTheName) {
    int32_t sum = 0;
    // cksum of the empty input is 0xFFFFFFFF; of "a" (one byte) 1220704766
    EXPECT_EQ(gca_crc32("", 0, &sum), 0xFFFFFFFFu);
    EXPECT_EQ(gca_crc32("a", 1, &sum), 1220704766u);
    EXPECT_EQ(sum, 'a');
}
}  // namespace

namespace {
// Mutex callbacks that count what the template asks of them.
struct MutexLog {
    int created = 0, destroyedSlots = 0, destroyedMutexes = 0, locks = 0, unlocks = 0;
    int failCreateAt = -1;  // creation number that fails
    bool refuseLocks = false;
    std::vector<int> lockLines;
};
MutexLog g_mutex;
int log_create(void **h, const char *, const char *, int) {
    if (g_mutex.created == g_mutex.failCreateAt) return 1;
    ++g_mutex.created;
    *h = new int(0);
    return 0;
}
void log_destroy(void **h, const char *, int) {
    ++g_mutex.destroyedSlots;
    if (*h) {
        ++g_mutex.destroyedMutexes;
        delete static_cast<int *>(*h);
        *h = nullptr;
    }
}
int log_lock(void *, const char *module, int line) {
    EXPECT_STREQ(module, "ca_generic");
    g_mutex.lockLines.push_back(line);
    if (g_mutex.refuseLocks) return 1;
    ++g_mutex.locks;
    return 0;
}
void log_unlock(void *, const char *, int) { ++g_mutex.unlocks; }

TEST(GenericLocks, FieldMutexesAndFailedCreation) {
    g_mutex = MutexLog{};
    TestOwner o{};
    ASSERT_EQ(Tcag::create(&o.gca, &o, record, log_create, log_destroy, log_lock, log_unlock, nullptr), 0);
    EXPECT_EQ(g_mutex.created, 7);
    g_mutex.locks = g_mutex.unlocks = 0;
    g_mutex.lockLines.clear();
    int v;
    EXPECT_EQ(Tcag::ops().getintcontrol(&o, 1003, &v), 0);
    EXPECT_EQ(g_mutex.locks, 1);
    EXPECT_EQ(g_mutex.unlocks, 1);
    EXPECT_EQ(g_mutex.lockLines.back(), 1563);
    // a refused lock: the access runs, and no unlock follows
    g_mutex.refuseLocks = true;
    EXPECT_EQ(Tcag::ops().setintcontrol(&o, 1003, 4), 0);
    EXPECT_EQ(g_mutex.unlocks, 1);
    EXPECT_EQ(Tcag::ops().getintcontrol(&o, 1003, &v), 0);
    EXPECT_EQ(v, 4);
    g_mutex.refuseLocks = false;
    Tcag::destroy(&o.gca);
    EXPECT_EQ(g_mutex.destroyedMutexes, 7);
    // the third mutex cannot be made: creation fails and tears down what it made
    g_mutex = MutexLog{};
    g_mutex.failCreateAt = 2;
    EXPECT_EQ(Tcag::create(&o.gca, &o, record, log_create, log_destroy, log_lock, log_unlock, nullptr), 1);
    EXPECT_EQ(o.gca, nullptr);
    EXPECT_EQ(g_mutex.destroyedMutexes, 2);
    EXPECT_EQ(g_mutex.destroyedSlots, 7);
}

TEST(GenericLocks, InstanceCountAndIdHash) {
    TestOwner x{}, y{};
    ASSERT_EQ(Tcag::create(&x.gca, &x, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Tcag::cls().instanceCount, 1);
    ASSERT_EQ(Tcag::create(&y.gca, &y, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Tcag::cls().instanceCount, 2);
    Tcag::destroy(&x.gca);
    Tcag::destroy(&y.gca);
    EXPECT_EQ(Tcag::cls().instanceCount, 0);
    EXPECT_EQ(Tcag::cls().idHash, nullptr);
    // without the hash table the ids are still found by the sorted index
    int ord = -1, found = 0;
    Tcag::ops().findordinalbyid(nullptr, 1006, &ord, &found);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(ord, 5);
}
}  // namespace
