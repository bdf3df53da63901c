// Argument types of the call log: the generated type table and bindings, the
// exact value texts, value -> text -> value round trips of every root type
// and of the array and text forms, the callback-side checks and a bounded
// fuzz loop of malformed texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "api/cf_arg_logging.h"
#include "cf_generated.h"
#include "io/simplestream.h"
#include "qlvo_functions.h"
#include "util/strutils.h"

namespace {

constexpr int kFuzzRounds = 200000;  // random texts read per fuzz test (about 0.2 s)
constexpr int kLongCount = 100000;   // elements of the long-array cases

// A binding of one argument type outside any record: value and size slot
// are passed directly.
struct TestBinding {
    Cf_ArgDescriptor arg{};
    Cf_FunctionDescriptor fn{};
    Cf_ArgBinding b{};
    TestBinding(const char *type, int argkind = CF_ARGKIND_SCALAR, int dir = 0, bool callback = false, int is64 = 0,
                int layout = 0) {
        const Cf_ArgType *t = cf_arg_type_by_name(type);
        EXPECT_NE(t, nullptr) << type;
        arg = Cf_ArgDescriptor{type, "arg", argkind, CF_ACCESS_NOTOBJECT, 0, dir, ""};
        fn.kind = callback ? 1 : 0;
        fn.name = callback ? "QLVOCallbackFcn_test" : "QLVOtest";
        fn.nargs = 1;
        fn.args = &arg;
        b = Cf_ArgBinding{&fn, &arg, is64, static_cast<int>(t->id), &cf_ArgTypeOpsTable[t->id], 0, 0, layout};
    }
};

std::string write_text(const Cf_ArgBinding &b, const void *value, const int64_t *sizes, int r, int epl = 0,
                       uint32_t flags = 0) {
    SimpleStream *s = SimpleStream_String_Create();
    Cf_LoggingState st{s, epl, flags};
    EXPECT_EQ((*b.ops)->write(&st, r, &b, value, sizes), 0);
    std::string out = SimpleStream_String_GetText(s);
    s->ops->close(s);
    return out;
}

std::string ptr_text(const void *p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return buf;
}

// A playback stand-in that records alerts and keeps one object and one
// resource, and gives each logged function pointer one placeholder.
struct FakePlayback {
    std::vector<std::pair<int, std::string>> alerts;
    std::vector<uint64_t> placeholders;
    std::string resource_text;
    void *resource = nullptr;
    Cf_ArgPlayback pb{};
    FakePlayback() {
        pb.session = this;
        pb.little_endian = 1;
        pb.report_alert = [](void *s, int level, const char *text) {
            static_cast<FakePlayback *>(s)->alerts.emplace_back(level, text);
        };
        pb.find_resource = [](void *s, const char *text, void **ref) {
            auto *f = static_cast<FakePlayback *>(s);
            if (f->resource_text != text) return 1;
            *ref = f->resource;
            return 0;
        };
        pb.register_resource = [](void *s, const char *text, void *ref) {
            auto *f = static_cast<FakePlayback *>(s);
            f->resource_text = text;
            f->resource = ref;
            return 0;
        };
        pb.make_placeholder = [](void *s, uint64_t v) {
            auto *f = static_cast<FakePlayback *>(s);
            size_t k = 0;
            while (k < f->placeholders.size() && f->placeholders[k] != v) ++k;
            if (k == f->placeholders.size()) f->placeholders.push_back(v);
            return reinterpret_cast<Cf_CallbackFcn>(static_cast<uintptr_t>(0x1000 + 16 * k));
        };
    }
};

bool bits_equal(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

}  // namespace

// ---------------------------------------------------------------- tables
TEST(ArgTypeTable, RootsBasesAndFamilies) {
    int roots = 0;
    for (int i = 0; i < CF_ARGTYPE_COUNT; ++i) {
        const Cf_ArgType &t = cf_ArgTypeTable[i];
        EXPECT_EQ(t.id, i);
        if (!t.base) {
            EXPECT_EQ(cf_ArgTypeRootIds[roots], i);
            ++roots;
            continue;
        }
        EXPECT_EQ(t.base->base, nullptr) << t.name;  // every base is a root
        EXPECT_EQ(cf_ArgTypeOpsTable[i], cf_ArgTypeOpsTable[t.base->id]) << t.name;
        EXPECT_EQ(t.shape, t.base->shape) << t.name;
    }
    EXPECT_EQ(roots, CF_ARGTYPE_ROOT_COUNT);
    struct Row {
        int id;
        const char *name;
        const char *ctype;
        const char *base;
    } rows[] = {
        {4, "bool", "int", "int"},
        {40, "user_context_value_array", "void**", "void_star_array"},
        {41, "LPSTATUS", "int", "int"},
        {42, "LPSTATUS_out", "int*", "int_out"},
        {120, "QCONVEXITY_out", "int*", "int_out"},
        {123, "QLVOprob", "QLVOprob", "QLVOobject"},
        {140, "QLVOparman_out", "QLVOparman*", "QLVOobject_out"},
        {145, "QLVOboundsRef", "void*", "QLVOresourceRef"},
        {156, "QLVOnode_array", "QLVOnode*", "QLVOresourceRef_array"},
        {160, "QLVOCallbackFcn_lplog", "QLVOCallbackFcn_lplog", "QLVOCallbackFcn"},
        {161, "QLVOCallbackFcn_lplog_out", "QLVOCallbackFcn_lplog *", "QLVOCallbackFcn_out"},
        {342, "QLVOCallbackFcn_pwq_deleteworker_array", "QLVOCallbackFcn_pwq_deleteworker *", "QLVOCallbackFcn_array"},
    };
    for (const Row &r : rows) {
        const Cf_ArgType &t = cf_ArgTypeTable[r.id];
        EXPECT_STREQ(t.name, r.name);
        EXPECT_STREQ(t.ctype, r.ctype);
        ASSERT_NE(t.base, nullptr);
        EXPECT_STREQ(t.base->name, r.base);
    }
    EXPECT_STREQ(cf_ArgTypeTable[41].enumeration->name, "LPSTATUS");
    ASSERT_NE(cf_ArgTypeTable[162].callback, nullptr);  // QLVOCallbackFcn_lplog_array
    EXPECT_EQ(cf_ArgTypeTable[162].callback->kind, 1);
    EXPECT_STREQ(cf_ArgTypeTable[162].callback->name, "QLVOCallbackFcn_lplog");
    EXPECT_EQ(cf_ArgTypeTable[160].callback, cf_ArgTypeTable[161].callback);
    EXPECT_EQ(cf_ArgTypeTable[157].callback, nullptr);
    EXPECT_STREQ(cf_ArgTypeTable[151].resource->name, "QLVOcut");
    const Cf_ArgShape *w = cf_ArgTypeTable[38].shape;  // int32or64_array
    EXPECT_EQ(w->kind, CF_SHAPE_WIDTH);
    EXPECT_STREQ(w->form32->name, "int_array");
    EXPECT_STREQ(w->form64->name, "int64_array");
    EXPECT_EQ(cf_ArgTypeTable[122].shape->object_flag, 1);
    EXPECT_EQ(cf_ArgTypeTable[16].shape->cls, 16);
}

TEST(ArgTypeTable, BindingsOfAddrowsAndItsTwin) {
    const Cf_FunctionBindings *a = cf_function_bindings(134);
    const Cf_FunctionBindings *w = cf_function_bindings(135);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(a->count, 9);
    ASSERT_EQ(w->count, 9);
    const int64_t off32[] = {8, 16, 20, 24, 32, 40, 48, 56, 64};
    const int64_t off64[] = {8, 16, 24, 32, 40, 48, 56, 64, 72};
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(a->args[k].value_offset, off32[k]) << k;
        EXPECT_EQ(w->args[k].value_offset, off64[k]) << k;
        EXPECT_EQ(a->args[k].is64, 0);
        EXPECT_EQ(w->args[k].is64, 1);
        EXPECT_EQ(a->args[k].size_offset, k < 3 ? -1 : 8 * (k - 2)) << k;
        EXPECT_EQ(a->args[k].arg, &a->args[k].function->args[k]);
    }
    EXPECT_STREQ(a->args[0].function->name, "QLVOaddrows");
    EXPECT_STREQ(cf_ArgTypeTable[a->args[2].type_id].name, "int32or64");
    EXPECT_STREQ(cf_ArgTypeTable[a->args[3].type_id].name, "chr_array");
    EXPECT_EQ(cf_function_bindings(12), nullptr);
    EXPECT_GT(cf_function_bindings_count, 600);
    // A callback registration binds its function pointer to the kind's type.
    const Cf_FunctionBindings *cb = cf_function_bindings(393);
    ASSERT_NE(cb, nullptr);
    EXPECT_STREQ(cf_ArgTypeTable[cb->args[1].type_id].name, "QLVOCallbackFcn_lplog");
}

TEST(ArgTypeTable, DirectionsOfRootsAndArrays) {
    struct Row {
        const char *type;
        int argkind, dir, want;
    } rows[] = {
        {"int", 0, 0, 1},
        {"const_chr_star", 0, 0, 1},
        {"QLVOprob", 1, 0, 1},
        {"int_out", 0, 0, 2},
        {"chr_star", 2, 1, 2},
        {"const_chr_star_out", 0, 0, 2},
        {"int_star", 0, 0, 3},
        {"void_star_star", 0, 0, 3},
        {"chr_star_in_out", 2, 2, 3},
        {"int32or64", 0, 0, 1},
        {"int32or64_out", 0, 0, 2},
        {"int32or64_star", 0, 0, 3},
        {"dbl_array", 3, 0, 1},
        {"dbl_array", 3, 1, 2},
        {"int_array", 3, 2, 3},
        {"str_array", 4, 1, 2},
        {"int32or64_array", 5, 0, 1},
        {"int_array", 6, 1, 2},
        {"QLVOCallbackFcn_out", 0, 0, 2},
        {"QLVOresourceRef_star", 0, 0, 3},
    };
    for (const Row &r : rows) {
        TestBinding t(r.type, r.argkind, r.dir);
        EXPECT_EQ(cf_arg_direction(&t.b), r.want) << r.type << " " << r.dir;
    }
}

// ---------------------------------------------------------------- exact texts
TEST(ArgText, ScalarForms) {
    TestBinding d("double"), c("char"), i("int"), l("int64");
    const double one = 1.0, tenth = 0.1;
    EXPECT_EQ(write_text(d.b, &one, nullptr, 0), "1 {AAAAAAAA8D8A}");
    EXPECT_EQ(write_text(d.b, &tenth, nullptr, 1), "0.1 {mpmZmZmZuT8A}");
    EXPECT_EQ(write_text(d.b, &tenth, nullptr, 0, 0, CF_LOGFLAG_NO_BINARY_DOUBLES), "0.1");
    struct {
        unsigned char c;
        const char *text;
    } chars[] = {{'A', "'A'"}, {'\'', "'''"}, {'"', "34"}, {'\\', "92"}, {'\n', "10"}, {233, "233"}, {' ', "' '"}};
    for (auto &row : chars) EXPECT_EQ(write_text(c.b, &row.c, nullptr, 0), row.text);
    const int v = -42;
    EXPECT_EQ(write_text(i.b, &v, nullptr, 0), "-42");
    const int64_t big = 3000000000LL;
    EXPECT_EQ(write_text(l.b, &big, nullptr, 0), "3000000000");
    TestBinding q("const_chr_star");
    const char *text = "\"\\\t\x01";
    EXPECT_EQ(write_text(q.b, &text, nullptr, 0), ptr_text(text) + " \"\\\"\\\\\\t\\001\"");
    const char *none = nullptr;
    EXPECT_EQ(write_text(q.b, &none, nullptr, 0), "0000000000000000");
}

TEST(ArgText, PointerAndValueForms) {
    void *target = nullptr;
    void **pp = &target;
    TestBinding vss("void_star_star"), rs("QLVOresourceRef_star"), ro("QLVOresourceRef_out"), fo("QLVOCallbackFcn_out");
    EXPECT_EQ(write_text(vss.b, &pp, nullptr, 0), ptr_text(pp) + "(0000000000000000)");
    EXPECT_EQ(write_text(rs.b, &pp, nullptr, 0), ptr_text(pp) + " (0000000000000000)");
    EXPECT_EQ(write_text(ro.b, &pp, nullptr, 0), ptr_text(pp) + " ");
    EXPECT_EQ(write_text(ro.b, &pp, nullptr, 1), "(0000000000000000)");
    void **nullp = nullptr;
    EXPECT_EQ(write_text(fo.b, &nullp, nullptr, 1), "NULL");
    EXPECT_EQ(write_text(fo.b, &nullp, nullptr, 0), "0000000000000000");
    EXPECT_EQ(write_text(rs.b, &nullp, nullptr, 0), "0000000000000000 ");
    int iv = 7;
    int *ip = &iv;
    TestBinding is("int_star"), io("int_out");
    EXPECT_EQ(write_text(is.b, &ip, nullptr, 0), ptr_text(ip) + " (7)");
    EXPECT_EQ(write_text(is.b, &ip, nullptr, 1), "(7)");
    EXPECT_EQ(write_text(io.b, &ip, nullptr, 0), ptr_text(ip));
    EXPECT_EQ(write_text(io.b, &ip, nullptr, 1), "(7)");
    double dv = 0.1;
    double *dp = &dv;
    TestBinding ds("dbl_star"), dout("dbl_out");
    EXPECT_EQ(write_text(ds.b, &dp, nullptr, 0), ptr_text(dp) + " (0.1) {mpmZmZmZuT8A}");
    EXPECT_EQ(write_text(dout.b, &dp, nullptr, 1), "(0.1) {mpmZmZmZuT8A}");
    TestBinding ss("int_star_star");
    SimpleStream *s = SimpleStream_String_Create();
    Cf_LoggingState st{s, 0, 0};
    EXPECT_NE((*ss.b.ops)->write(&st, 0, &ss.b, &ip, nullptr), 0);
    EXPECT_STREQ(SimpleStream_String_GetText(s), "");
    EXPECT_NE((*ss.b.ops)->read(nullptr, nullptr, 0, &ss.b, "0", &ip, nullptr), 0);
    s->ops->close(s);
}

TEST(ArgText, ArrayAndTextForms) {
    int three[] = {1, 2, 3};
    const int *p = three;
    int64_t n = 3;
    TestBinding in("int_array", CF_ARGKIND_ARRAY, 0), out("int_array", CF_ARGKIND_ARRAY, 1);
    EXPECT_EQ(write_text(in.b, &p, &n, 0, 2), ptr_text(p) + " [3] {1, 2, \n    3}");
    EXPECT_EQ(write_text(in.b, &p, &n, 0, 3), ptr_text(p) + " [3] {1, 2, 3\n    }");
    EXPECT_EQ(write_text(in.b, &p, nullptr, 0), ptr_text(p) + " ");  // no length record
    EXPECT_EQ(write_text(out.b, &p, &n, 0), ptr_text(p) + " [3] ");
    EXPECT_EQ(write_text(out.b, &p, &n, 1), "[3] {1, 2, 3}");
    const int *np = nullptr;
    EXPECT_EQ(write_text(in.b, &np, &n, 0), "0000000000000000 ");
    int64_t zero = 0;
    EXPECT_EQ(write_text(in.b, &p, &zero, 0), ptr_text(p) + " [0] {}");
    char xs[] = {'x', ' ', ','};
    const char *xp = xs;
    TestBinding ca("chr_array", CF_ARGKIND_ARRAY, 1);
    EXPECT_EQ(write_text(ca.b, &xp, &n, 1), "[3] {'x', ' ', ','}");
    double ds[] = {1.0};
    const double *dp = ds;
    int64_t one = 1;
    TestBinding da("dbl_array", CF_ARGKIND_ARRAY, 1);
    EXPECT_EQ(write_text(da.b, &dp, &one, 1), "[1] {1} {AAAAAAAA8D8A}");
    const char names[] = "a\0bc";
    const char *np2 = names;
    int64_t slots[] = {5, 2};
    TestBinding sa("str_array", CF_ARGKIND_NAMES, 1, false, 0, CF_NAMES_CONSECUTIVE);
    EXPECT_EQ(write_text(sa.b, &np2, slots, 1), "[2,5] {\"a\", \"bc\"}");
    char fixed[6] = {'a', 0, 0, 'b', 'c', 0};
    const char *fp = fixed;
    int64_t fslots[] = {3, 6, 2};
    TestBinding sf("str_array", CF_ARGKIND_NAMES, 1, false, 0, CF_NAMES_FIXED);
    EXPECT_EQ(write_text(sf.b, &fp, fslots, 1), "[2,3] {\"a\", \"bc\"}");
    char buf[8] = "hi";
    char *bp = buf;
    int64_t eight = 8;
    TestBinding cs("chr_star", CF_ARGKIND_CHARBUFFER, 1), cio("chr_star_in_out", CF_ARGKIND_CHARBUFFER, 2);
    EXPECT_EQ(write_text(cs.b, &bp, &eight, 0), ptr_text(bp) + " [8]");
    EXPECT_EQ(write_text(cs.b, &bp, &eight, 1), "[8] \"hi\"");
    EXPECT_EQ(write_text(cio.b, &bp, &eight, 0), ptr_text(bp) + " [8] \"hi\"");
    const char *t = nullptr;
    const char **tp = &t;
    TestBinding co("const_chr_star_out");
    EXPECT_EQ(write_text(co.b, &tp, nullptr, 1), " (NULL)");
    EXPECT_EQ(write_text(co.b, &tp, nullptr, 0), ptr_text(tp) + " ");
}

// ---------------------------------------------------------------- reading
TEST(ArgRead, ScalarTexts) {
    TestBinding c("char"), d("double"), i("int"), l("int64");
    struct {
        const char *text;
        int ok;
        char want;
    } chars[] = {{"65", 1, 'A'}, {"\\65", 1, 'A'}, {"'A'", 1, 'A'}, {"'''", 1, '\''},
                 {"x", 1, 'x'},  {"-1", 0, 0},     {"AB", 0, 0},    {"", 0, 0}};
    for (auto &row : chars) {
        char v = 0;
        EXPECT_EQ((*c.b.ops)->read(nullptr, nullptr, 0, &c.b, row.text, &v, nullptr) == 0, row.ok != 0) << row.text;
        if (row.ok) {
            EXPECT_EQ(v, row.want) << row.text;
        }
    }
    double v = 0;
    EXPECT_EQ((*d.b.ops)->read(nullptr, nullptr, 0, &d.b, "0.1 {mpmZmZmZuT8A}", &v, nullptr), 0);
    EXPECT_TRUE(bits_equal(v, 0.1));
    EXPECT_EQ((*d.b.ops)->read(nullptr, nullptr, 0, &d.b, "0.333333", &v, nullptr), 0);
    EXPECT_EQ(v, 0.333333);
    EXPECT_NE((*d.b.ops)->read(nullptr, nullptr, 0, &d.b, "1 {AAAA}", &v, nullptr), 0);  // 3 bytes only
    EXPECT_NE((*d.b.ops)->read(nullptr, nullptr, 0, &d.b, "", &v, nullptr), 0);
    // A log of the other byte order: the 8 bytes are reversed.
    FakePlayback big;
    big.pb.little_endian = 0;
    EXPECT_EQ((*d.b.ops)->read(&big.pb, nullptr, 0, &d.b, "x {P/AAAAAAAAAA}", &v, nullptr), 0);
    EXPECT_EQ(v, 1.0);
    int iv = 5;
    EXPECT_EQ((*i.b.ops)->read(nullptr, nullptr, 0, &i.b, "junk", &iv, nullptr), 0);
    EXPECT_EQ(iv, 0);
    int64_t lv = 0;
    EXPECT_EQ((*l.b.ops)->read(nullptr, nullptr, 0, &l.b, "-9000000000", &lv, nullptr), 0);
    EXPECT_EQ(lv, -9000000000LL);
}

TEST(ArgRead, WidthFollowsTheBinding) {
    TestBinding w64("int32or64", 0, 0, false, 1), w32("int32or64", 0, 0, false, 0);
    int64_t big = 3000000000LL;
    const std::string t = write_text(w64.b, &big, nullptr, 0);
    EXPECT_EQ(t, "3000000000");
    int64_t back = 0;
    EXPECT_EQ((*w64.b.ops)->read(nullptr, nullptr, 0, &w64.b, t.c_str(), &back, nullptr), 0);
    EXPECT_EQ(back, big);
    int small = -7;
    EXPECT_EQ(write_text(w32.b, &small, nullptr, 0), "-7");
    TestBinding a64("int32or64_array", CF_ARGKIND_ARRAY, 1, false, 1);
    int64_t vals[] = {1, 5000000000LL};
    const int64_t *vp = vals;
    int64_t n = 2;
    EXPECT_EQ(write_text(a64.b, &vp, &n, 1), "[2] {1, 5000000000}");
}

// Every root type written and read back, in the line where its value is the
// user's (call line of an exported function).
TEST(ArgRead, RoundTripsOfRootTypes) {
    Cf_ScratchList *sl = cf_scratch_create();
    FakePlayback fp;
    // Doubles: exact bits with the binary image, including awkward values.
    const double dvals[] = {0.1, 1.0 / 3, -0.0, 1e-310, 1.7976931348623157e308, -2.5, 12345678.9};
    TestBinding d("double"), ds("dbl_star"), da("dbl_array", CF_ARGKIND_ARRAY, 0);
    for (double x : dvals) {
        double back = 0;
        ASSERT_EQ((*d.b.ops)->read(&fp.pb, sl, 0, &d.b, write_text(d.b, &x, nullptr, 0).c_str(), &back, nullptr), 0);
        EXPECT_TRUE(bits_equal(back, x)) << x;
        double *p = &x, *q = nullptr;
        ASSERT_EQ((*ds.b.ops)->read(&fp.pb, sl, 0, &ds.b, write_text(ds.b, &p, nullptr, 0).c_str(), &q, nullptr), 0);
        ASSERT_NE(q, nullptr);
        EXPECT_TRUE(bits_equal(*q, x));
    }
    for (int n = 1; n <= 7; ++n) {  // every padding of the binary image
        std::vector<double> v(dvals, dvals + n);
        const double *p = v.data();
        int64_t len = n;
        double *q = nullptr;
        int64_t qlen = 0;
        const std::string text = write_text(da.b, &p, &len, 0, 4);
        ASSERT_EQ((*da.b.ops)->read(&fp.pb, sl, 0, &da.b, text.c_str(), &q, &qlen), 0) << text;
        ASSERT_EQ(qlen, n);
        for (int k = 0; k < n; ++k) EXPECT_TRUE(bits_equal(q[k], v[k])) << text;
    }
    // Without the binary image a double keeps six digits.
    {
        const double third = 1.0 / 3;
        double back = 0;
        const std::string t = write_text(d.b, &third, nullptr, 0, 0, CF_LOGFLAG_NO_BINARY_DOUBLES);
        ASSERT_EQ((*d.b.ops)->read(&fp.pb, sl, 0, &d.b, t.c_str(), &back, nullptr), 0);
        EXPECT_EQ(back, 0.333333);
    }
    // Every byte as char, in a char array and in a text.
    TestBinding c("char"), ca("chr_array", CF_ARGKIND_ARRAY, 0), q("const_chr_star");
    std::string all;
    std::vector<char> bytes;
    for (int b = 0; b < 256; ++b) {
        const char ch = static_cast<char>(b);
        char back = 0;
        ASSERT_EQ((*c.b.ops)->read(&fp.pb, sl, 0, &c.b, write_text(c.b, &ch, nullptr, 0).c_str(), &back, nullptr), 0)
            << b;
        EXPECT_EQ(back, ch);
        bytes.push_back(ch);
        if (b) all.push_back(ch);
    }
    {
        const char *p = bytes.data();
        int64_t n = 256, qn = 0;
        char *back = nullptr;
        ASSERT_EQ((*ca.b.ops)->read(&fp.pb, sl, 0, &ca.b, write_text(ca.b, &p, &n, 0, 10).c_str(), &back, &qn), 0);
        ASSERT_EQ(qn, 256);
        EXPECT_EQ(std::memcmp(back, bytes.data(), 256), 0);
        const char *t = all.c_str();
        char *tb = nullptr;
        ASSERT_EQ((*q.b.ops)->read(&fp.pb, sl, 0, &q.b, write_text(q.b, &t, nullptr, 0).c_str(), &tb, nullptr), 0);
        EXPECT_EQ(std::string(tb), all);
        const char *empty = "";
        ASSERT_EQ((*q.b.ops)->read(&fp.pb, sl, 0, &q.b, write_text(q.b, &empty, nullptr, 0).c_str(), &tb, nullptr), 0);
        EXPECT_STREQ(tb, "");
        const char *none = nullptr;
        ASSERT_EQ((*q.b.ops)->read(&fp.pb, sl, 0, &q.b, write_text(q.b, &none, nullptr, 0).c_str(), &tb, nullptr), 0);
        EXPECT_EQ(tb, nullptr);
    }
    // Integers through pointers and in arrays.
    struct IntRow {
        const char *type;
        int is64;
    } irows[] = {{"int_star", 0}, {"int64_star", 1}, {"int32or64_star", 1}, {"int32or64_star", 0}, {"bool_star", 0}};
    for (auto &row : irows) {
        TestBinding t(row.type, 0, 0, false, row.is64);
        int64_t v = row.is64 ? -5000000000LL : 0;
        if (!row.is64) {
            const int small = -123456;
            std::memcpy(&v, &small, sizeof small);
        }
        void *p = &v, *back = nullptr;
        ASSERT_EQ((*t.b.ops)->read(&fp.pb, sl, 0, &t.b, write_text(t.b, &p, nullptr, 0).c_str(), &back, nullptr), 0);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(std::memcmp(back, &v, row.is64 ? 8 : 4), 0) << row.type;
    }
    TestBinding ia("int_array", CF_ARGKIND_ARRAY, 0), la("int64_array", CF_ARGKIND_ARRAY, 2);
    {
        int v[] = {INT32_MIN, -1, 0, 1, INT32_MAX};
        const int *p = v;
        int64_t n = 5, qn = 0;
        int *back = nullptr;
        ASSERT_EQ((*ia.b.ops)->read(&fp.pb, sl, 0, &ia.b, write_text(ia.b, &p, &n, 0, 2).c_str(), &back, &qn), 0);
        EXPECT_EQ(std::memcmp(back, v, sizeof v), 0);
        int64_t w[] = {INT64_MIN, INT64_MAX, 0};
        const int64_t *wp = w;
        int64_t wn = 3;
        int64_t *wb = nullptr;
        const std::string t = write_text(la.b, &wp, &wn, 1);  // in/out: elements in the return line too
        ASSERT_EQ((*la.b.ops)->read(&fp.pb, sl, 0, &la.b, (ptr_text(wp) + " " + t).c_str(), &wb, &qn), 0);
        EXPECT_EQ(std::memcmp(wb, w, sizeof w), 0);
    }
    // Names buffers of both layouts.
    {
        TestBinding sa("str_array", CF_ARGKIND_NAMES, 0, false, 0, CF_NAMES_CONSECUTIVE);
        const char names[] = "a\0bc\0\"q\\\0";
        const char *np = names;
        int64_t slots[] = {sizeof names - 1, 3}, qs[2] = {0, 0};
        char *back = nullptr;
        ASSERT_EQ((*sa.b.ops)->read(&fp.pb, sl, 0, &sa.b, write_text(sa.b, &np, slots, 0).c_str(), &back, qs), 0);
        EXPECT_EQ(qs[0], slots[0]);
        EXPECT_EQ(qs[1], 3);
        EXPECT_EQ(std::memcmp(back, names, sizeof names - 1), 0);
        TestBinding sf("str_array", CF_ARGKIND_NAMES, 0, false, 0, CF_NAMES_FIXED);
        char fixed[9] = {'a', 0, 0, 'b', 'c', 0, 'x', 'y', 0};
        const char *fp2 = fixed;
        int64_t fs[] = {3, 9, 3}, fq[3] = {0, 0, 0};
        ASSERT_EQ((*sf.b.ops)->read(&fp.pb, sl, 0, &sf.b, write_text(sf.b, &fp2, fs, 0).c_str(), &back, fq), 0);
        EXPECT_EQ(fq[0], 3);
        EXPECT_EQ(fq[1], 9);
        EXPECT_EQ(fq[2], 3);
        EXPECT_STREQ(back, "a");
        EXPECT_STREQ(back + 3, "bc");
        EXPECT_STREQ(back + 6, "xy");
    }
    // Text buffers and the text-pointer output.
    {
        TestBinding cio("chr_star_in_out", CF_ARGKIND_CHARBUFFER, 2);
        char buf[16] = "tab\there";
        char *bp = buf, *back = nullptr;
        int64_t n = 16, qn = 0;
        ASSERT_EQ((*cio.b.ops)->read(&fp.pb, sl, 0, &cio.b, write_text(cio.b, &bp, &n, 0).c_str(), &back, &qn), 0);
        EXPECT_EQ(qn, 16);
        EXPECT_STREQ(back, "tab\there");
        TestBinding co("const_chr_star_out");
        const char *t = "out\ntext";
        const char **tp = &t;
        const char **tb = nullptr;
        ASSERT_EQ((*co.b.ops)->read(&fp.pb, sl, 0, &co.b, write_text(co.b, &tp, nullptr, 0).c_str(), &tb, nullptr), 0);
        ASSERT_EQ((*co.b.ops)->read(&fp.pb, sl, 1, &co.b, write_text(co.b, &tp, nullptr, 1).c_str(), &tb, nullptr), 0);
        EXPECT_STREQ(*tb, "out\ntext");
        t = nullptr;
        ASSERT_EQ((*co.b.ops)->read(&fp.pb, sl, 1, &co.b, write_text(co.b, &tp, nullptr, 1).c_str(), &tb, nullptr), 0);
        EXPECT_EQ(*tb, nullptr);
    }
    // Pointers: registered objects come back, function pointers as placeholders.
    {
        static int anchor;
        ASSERT_EQ(strutils_RegisterPointer(&anchor), 0);
        TestBinding vs("void_star"), vss("void_star_star"), fa("QLVOCallbackFcn_array", CF_ARGKIND_ARRAY, 0);
        void *p = &anchor, *back = nullptr;
        ASSERT_EQ((*vs.b.ops)->read(&fp.pb, sl, 0, &vs.b, write_text(vs.b, &p, nullptr, 0).c_str(), &back, nullptr), 0);
        EXPECT_EQ(back, &anchor);
        void **pp = &p, **pb = nullptr;
        ASSERT_EQ((*vss.b.ops)->read(&fp.pb, sl, 0, &vss.b, write_text(vss.b, &pp, nullptr, 0).c_str(), &pb, nullptr),
                  0);
        EXPECT_EQ(*pb, &anchor);
        strutils_UnregisterPointer(&anchor);
        void *fns[] = {reinterpret_cast<void *>(0x1234), nullptr, reinterpret_cast<void *>(0x1234),
                       reinterpret_cast<void *>(0x99)};
        void *const *fp2 = fns;
        int64_t n = 4, qn = 0;
        Cf_CallbackFcn *fb = nullptr;
        ASSERT_EQ((*fa.b.ops)->read(&fp.pb, sl, 0, &fa.b, write_text(fa.b, &fp2, &n, 0).c_str(), &fb, &qn), 0);
        EXPECT_EQ(fb[0], fb[2]);  // same logged value, same placeholder
        EXPECT_EQ(fb[1], nullptr);
        EXPECT_NE(fb[3], fb[0]);
        EXPECT_NE(fb[3], nullptr);
    }
    // A NULL array and an empty one replay as NULL with length 0.
    {
        const int *np = nullptr;
        int three[] = {1, 2, 3};
        const int *p = three;
        int64_t n = 3, zero = 0, qn = 9;
        int *back = reinterpret_cast<int *>(cf_scratch_alloc(sl, 12));
        ASSERT_EQ((*ia.b.ops)->read(&fp.pb, sl, 0, &ia.b, write_text(ia.b, &np, &n, 0).c_str(), &back, &qn), 0);
        EXPECT_EQ(back, nullptr);
        EXPECT_EQ(qn, 0);
        ASSERT_EQ((*ia.b.ops)->read(&fp.pb, sl, 0, &ia.b, write_text(ia.b, &p, &zero, 0).c_str(), &back, &qn), 0);
        EXPECT_EQ(back, nullptr);
        EXPECT_EQ(qn, 0);
    }
    EXPECT_TRUE(fp.alerts.empty());
    cf_scratch_destroy(sl);
}

// An output array: scratch room in the call line, the logged elements of the
// return line are not read for an exported function.
TEST(ArgRead, OutputArraysOfExportedCalls) {
    Cf_ScratchList *sl = cf_scratch_create();
    TestBinding out("dbl_array", CF_ARGKIND_ARRAY, 1);
    double *a = nullptr;
    int64_t n = 0;
    ASSERT_EQ((*out.b.ops)->read(nullptr, sl, 0, &out.b, "000000000014F7A0 [4] ", &a, &n), 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(n, 4);
    a[0] = 7;
    ASSERT_EQ((*out.b.ops)->read(nullptr, sl, 1, &out.b, "[4] {1, 2, 3, 4}", &a, &n), 0);
    EXPECT_EQ(a[0], 7);  // the replayed call's result stays
    EXPECT_EQ(cf_scratch_count(sl), 1);
    cf_scratch_destroy(sl);
}

// Callback types work in the library's arrays and report what differs.
TEST(ArgRead, CallbackSideChecks) {
    FakePlayback fp;
    TestBinding arr("int_array", CF_ARGKIND_ARRAY, 1, true);
    int lib[3] = {9, 9, 9};
    int *lp = lib;
    int64_t n = 3;
    ASSERT_EQ((*arr.b.ops)->read(&fp.pb, nullptr, 1, &arr.b, "[2] {1, 2}", &lp, &n), 0);
    EXPECT_EQ(lib[0], 9);
    ASSERT_EQ(fp.alerts.size(), 1u);
    EXPECT_EQ(fp.alerts[0].first, CF_ALERT_WARNING);
    EXPECT_EQ(fp.alerts[0].second,
              "Expected function pointer 'QLVOCallbackFcn_test' argument 'arg' to be passed array of length 2 but "
              "actually received array of length 3");
    ASSERT_EQ((*arr.b.ops)->read(&fp.pb, nullptr, 1, &arr.b, "[3] {1, 2, 3}", &lp, &n), 0);
    EXPECT_EQ(lib[2], 3);
    ASSERT_EQ((*arr.b.ops)->read(&fp.pb, nullptr, 1, &arr.b, "[3] {4, 5}", &lp, &n), 0);
    EXPECT_EQ(fp.alerts.back().second,
              "Array size mismatch - number of array elements is different from specified array size");
    ASSERT_EQ((*arr.b.ops)->read(&fp.pb, nullptr, 0, &arr.b, "0000000000000000 ", &lp, &n), 0);
    EXPECT_EQ(
        fp.alerts.back().second,
        "Expected function pointer 'QLVOCallbackFcn_test' argument 'arg' to be passed NULL but was actually passed "
        "non-NULL");
    int *nul = nullptr;
    ASSERT_EQ((*arr.b.ops)->read(&fp.pb, nullptr, 0, &arr.b, "00000000000000A0 [3] ", &nul, &n), 0);
    EXPECT_EQ(fp.alerts.back().second,
              "Expected function pointer 'QLVOCallbackFcn_test' argument 'arg' to be passed non-NULL but was actually "
              "passed NULL");
    ASSERT_EQ((*arr.b.ops)->read(&fp.pb, nullptr, 0, &arr.b, "00000000000000A0 {1}", &lp, &n), 0);
    EXPECT_EQ(fp.alerts.back().first, CF_ALERT_ERROR);
    EXPECT_EQ(fp.alerts.back().second,
              "Expected logfile entry for 'QLVOCallbackFcn_test' argument 'arg' to specify array length but does not!");
    // A text buffer of another length fails the read.
    TestBinding cs("chr_star", CF_ARGKIND_CHARBUFFER, 1, true);
    char buf[4] = "abc";
    char *bp = buf;
    int64_t four = 4;
    EXPECT_NE((*cs.b.ops)->read(&fp.pb, nullptr, 1, &cs.b, "[5] \"xy\"", &bp, &four), 0);
    EXPECT_EQ(fp.alerts.back().second,
              "Expected function pointer 'QLVOCallbackFcn_test' argument 'arg' to be length 5 but optimizer returned "
              "length 4");
    EXPECT_EQ((*cs.b.ops)->read(&fp.pb, nullptr, 1, &cs.b, "[4] \"xyzw\"", &bp, &four), 0);
    EXPECT_EQ(std::memcmp(buf, "xyzw", 4), 0);
    // Names buffers: count and size must match.
    TestBinding sa("str_array", CF_ARGKIND_NAMES, 1, true, 0, CF_NAMES_CONSECUTIVE);
    char names[5] = {'a', 0, 'b', 'c', 0};
    char *np = names;
    int64_t slots[] = {5, 2};
    EXPECT_NE((*sa.b.ops)->read(&fp.pb, nullptr, 1, &sa.b, "[3,5] {}", &np, slots), 0);
    EXPECT_EQ(fp.alerts.back().second,
              "Array size mismatch - number of string array elements is different from specified string count");
    EXPECT_NE((*sa.b.ops)->read(&fp.pb, nullptr, 1, &sa.b, "[2,6] {}", &np, slots), 0);
    EXPECT_EQ((*sa.b.ops)->read(&fp.pb, nullptr, 1, &sa.b, "[2,5] {\"x\", \"yz\"}", &np, slots), 0);
    EXPECT_EQ(std::memcmp(names, "x\0yz", 5), 0);
    // Objects passed to a callback.
    TestBinding ob("QLVOprob", CF_ARGKIND_OBJECT, 0, true);
    void *live = reinterpret_cast<void *>(0x10);
    EXPECT_NE((*ob.b.ops)->read(&fp.pb, nullptr, 0, &ob.b, "NULL", &live, nullptr), 0);
    EXPECT_EQ(fp.alerts.back().second,
              "ERROR: Logfile specified a NULL QLVOobject for function pointer 'QLVOCallbackFcn_test' argument 'arg', "
              "but a non-NULL QLVOobject was passed by optimizer");
    void *none = nullptr;
    EXPECT_NE((*ob.b.ops)->read(&fp.pb, nullptr, 0, &ob.b, "p000000000014F7A0", &none, nullptr), 0);
    EXPECT_EQ(fp.alerts.back().second,
              "ERROR: Logfile specified a non-NULL QLVOobject for function pointer 'QLVOCallbackFcn_test' argument "
              "'arg', but a NULL QLVOobject was passed by optimizer");
    EXPECT_EQ((*ob.b.ops)->read(&fp.pb, nullptr, 0, &ob.b, "NULL", &none, nullptr), 0);
    // Resources: what the library passes is entered, what the user returns is looked up.
    TestBinding rs("QLVOcut_array", CF_ARGKIND_ARRAY, 2, true);
    void *cuts[1] = {reinterpret_cast<void *>(0x77)};
    void **cp = cuts;
    int64_t one = 1;
    ASSERT_EQ((*rs.b.ops)->read(&fp.pb, nullptr, 0, &rs.b, "00000000000000A0 [1] {00000000000000C0}", &cp, &one), 0);
    EXPECT_EQ(fp.resource_text, "00000000000000C0");
    EXPECT_EQ(fp.resource, cuts[0]);
    cuts[0] = nullptr;
    ASSERT_EQ((*rs.b.ops)->read(&fp.pb, nullptr, 1, &rs.b, "[1] {00000000000000C0}", &cp, &one), 0);
    EXPECT_EQ(cuts[0], reinterpret_cast<void *>(0x77));
}

TEST(ArgRead, LongArraysAndTexts) {
    Cf_ScratchList *sl = cf_scratch_create();
    std::vector<double> v(kLongCount);
    for (int i = 0; i < kLongCount; ++i) v[i] = std::sin(i) * 1e3;
    const double *p = v.data();
    int64_t n = kLongCount, qn = 0;
    TestBinding da("dbl_array", CF_ARGKIND_ARRAY, 0);
    const std::string t = write_text(da.b, &p, &n, 0, 10);
    double *back = nullptr;
    ASSERT_EQ((*da.b.ops)->read(nullptr, sl, 0, &da.b, t.c_str(), &back, &qn), 0);
    ASSERT_EQ(qn, kLongCount);
    EXPECT_EQ(std::memcmp(back, v.data(), sizeof(double) * kLongCount), 0);
    std::string text(kLongCount, 'x');
    for (int i = 0; i < kLongCount; i += 7) text[i] = static_cast<char>(1 + i % 255);
    const char *tp = text.c_str();
    char *tb = nullptr;
    TestBinding q("const_chr_star");
    ASSERT_EQ((*q.b.ops)->read(nullptr, sl, 0, &q.b, write_text(q.b, &tp, nullptr, 0).c_str(), &tb, nullptr), 0);
    EXPECT_EQ(std::string(tb), text);
    cf_scratch_destroy(sl);
}

// Malformed texts: every read either succeeds or refuses, never crashes, for
// exported calls (scratch blocks) and callbacks (the library's fixed arrays).
TEST(ArgRead, MalformedTextsAreRefusedSafely) {
    static const char kAlphabet[] = "0123456789ABCDEFabcdefx{}[](),\"'\\ \t\nNUL-+.e";
    struct Row {
        const char *type;
        int argkind, dir, layout;
    } rows[] = {
        {"int", 0, 0, 0},
        {"int64", 0, 0, 0},
        {"double", 0, 0, 0},
        {"char", 0, 0, 0},
        {"void_star", 0, 0, 0},
        {"int_star", 0, 0, 0},
        {"int_out", 0, 0, 0},
        {"int64_star", 0, 0, 0},
        {"dbl_star", 0, 0, 0},
        {"dbl_out", 0, 0, 0},
        {"void_star_star", 0, 0, 0},
        {"void_star_out", 0, 0, 0},
        {"QLVOprob", 1, 0, 0},
        {"QLVOprob_out", 0, 0, 0},
        {"QLVOcut", 0, 0, 0},
        {"QLVOcut_star", 0, 0, 0},
        {"QLVOCallbackFcn", 0, 0, 0},
        {"QLVOCallbackFcn_out", 0, 0, 0},
        {"const_chr_star", 0, 0, 0},
        {"chr_star", 2, 1, 0},
        {"chr_star_in_out", 2, 2, 0},
        {"int_array", 3, 0, 0},
        {"int64_array", 3, 2, 0},
        {"dbl_array", 3, 0, 0},
        {"chr_array", 3, 2, 0},
        {"void_star_array", 3, 0, 0},
        {"QLVOcut_array", 3, 0, 0},
        {"QLVOCallbackFcn_array", 3, 2, 0},
        {"str_array", 4, 0, CF_NAMES_CONSECUTIVE},
        {"str_array", 4, 0, CF_NAMES_FIXED},
        {"const_chr_star_out", 0, 0, 0},
    };
    std::mt19937 rng(20261218);
    FakePlayback fp;
    constexpr int kLibBytes = 64;
    alignas(8) unsigned char lib[kLibBytes];
    for (int round = 0; round < kFuzzRounds; ++round) {
        const Row &row = rows[round % (sizeof rows / sizeof rows[0])];
        // const_chr_star_out never belongs to a callback type.
        const bool callback = (round / 2) % 2 == 1 && std::strcmp(row.type, "const_chr_star_out") != 0;
        const int line = round % 3 == 0;
        std::string text;
        const int len = static_cast<int>(rng() % 40);
        if (rng() % 2)
            text = "00000000000000A0 [" + std::to_string(static_cast<int>(rng() % 10) - 2) + "," +
                   std::to_string(static_cast<int>(rng() % 20) - 2) + "] ";
        for (int k = 0; k < len; ++k) text.push_back(kAlphabet[rng() % (sizeof kAlphabet - 1)]);
        TestBinding t(row.type, row.argkind, row.dir, callback, 0, row.layout);
        Cf_ScratchList *sl = callback ? nullptr : cf_scratch_create();
        alignas(8) unsigned char value[8] = {};
        int64_t sizes[3] = {0, 0, 0};
        if (callback) {
            std::memset(lib, 0, sizeof lib);
            void *lp = lib;
            std::memcpy(value, &lp, sizeof lp);
            sizes[0] = row.layout == CF_NAMES_FIXED ? 8 : 8;
            sizes[1] = row.layout == CF_NAMES_FIXED ? 64 : 2;
            sizes[2] = 8;
            if (row.layout == CF_NAMES_CONSECUTIVE) sizes[0] = 64;
        }
        const int r = (*t.b.ops)->read(&fp.pb, sl, line, &t.b, text.c_str(), value, sizes);
        EXPECT_TRUE(r == 0 || r == 1) << row.type << " " << text;
        cf_scratch_destroy(sl);
    }
}

// A whole packed record through its generated bindings: every argument of
// QLVOaddrows and of its 64-bit twin written as the call line shows it and
// read back into an empty record.
TEST(ArgRead, PackedRecordsThroughTheirBindings) {
    const char rowtype[] = {'L', 'G'};
    const double rhs[] = {1.5, -2.0 / 3}, rng[] = {0, 1e300};
    const int start[] = {0, 2, 3}, ind[] = {0, 1, 1};
    const double val[] = {1, 2, 3};
    Cf_Args_QLVOaddrows a{134, sizeof(Cf_Args_QLVOaddrows), nullptr, 2, 3, rowtype, rhs, rng, start, ind, val};
    Cf_ArrayArgSizes_QLVOaddrows s{134, sizeof(Cf_ArrayArgSizes_QLVOaddrows), 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(QLVOcf_getarraysizes(134, 0, &a, &s), 0);
    Cf_Args_QLVOaddrows back{};
    Cf_ArrayArgSizes_QLVOaddrows bs{};
    Cf_ScratchList *sl = cf_scratch_create();
    const Cf_FunctionBindings *fb = cf_function_bindings(134);
    ASSERT_NE(fb, nullptr);
    std::string line;
    for (int k = 0; k < fb->count; ++k) {
        zq_String t{};
        ASSERT_EQ(cf_arg_write_value(&fb->args[k], &a, &s, 0, 8, 0, &t), 0);
        EXPECT_EQ(cf_arg_direction(&fb->args[k]), CF_DIR_IN);
        ASSERT_EQ(cf_arg_read_value(nullptr, sl, 0, &fb->args[k], t.text, &back, &bs), 0) << t.text;
        line += std::string(t.text) + " ";
        zq_String_Free(&t);
    }
    EXPECT_EQ(back.prob, nullptr);
    EXPECT_EQ(back.nrows, 2);
    EXPECT_EQ(back.ncoeffs, 3);
    EXPECT_EQ(std::memcmp(back._srowtype, rowtype, sizeof rowtype), 0);
    EXPECT_EQ(std::memcmp(back._drhs, rhs, sizeof rhs), 0) << line;
    EXPECT_EQ(std::memcmp(back._drng, rng, sizeof rng), 0);
    EXPECT_EQ(s._mstart, 2);  // a start per row; ncoeffs ends the last
    EXPECT_EQ(std::memcmp(back._mstart, start, 2 * sizeof(int)), 0);
    EXPECT_EQ(std::memcmp(back._mclind, ind, sizeof ind), 0);
    EXPECT_EQ(std::memcmp(back._dmatval, val, sizeof val), 0);
    EXPECT_EQ(std::memcmp(&bs._srowtype, &s._srowtype, 6 * sizeof(int64_t)), 0);
    // The twin: ncoeffs and the start array are 64-bit.
    const long long start64[] = {0, 2, 3};
    Cf_Args_QLVOaddrows64 w{135, sizeof(Cf_Args_QLVOaddrows64), nullptr, 2, 3, rowtype, rhs, rng, start64, ind, val};
    Cf_ArrayArgSizes_QLVOaddrows64 ws{135, sizeof(Cf_ArrayArgSizes_QLVOaddrows64), 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(QLVOcf_getarraysizes(135, 0, &w, &ws), 0);
    Cf_Args_QLVOaddrows64 wb{};
    Cf_ArrayArgSizes_QLVOaddrows64 wbs{};
    const Cf_FunctionBindings *wf = cf_function_bindings(135);
    for (int k = 0; k < wf->count; ++k) {
        zq_String t{};
        ASSERT_EQ(cf_arg_write_value(&wf->args[k], &w, &ws, 0, 0, 0, &t), 0);
        ASSERT_EQ(cf_arg_read_value(nullptr, sl, 0, &wf->args[k], t.text, &wb, &wbs), 0) << t.text;
        if (k == 6) {
            EXPECT_EQ(std::string(t.text), ptr_text(start64) + " [2] {0, 2}");
        }
        zq_String_Free(&t);
    }
    EXPECT_EQ(wb.ncoeffs, 3);
    EXPECT_EQ(std::memcmp(wb._mstart, start64, 2 * sizeof(long long)), 0);
    cf_scratch_destroy(sl);
}
