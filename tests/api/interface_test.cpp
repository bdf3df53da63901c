// Tests of the generated interface tables: record sizes, the id-to-name
// table, descriptors and counts, and the array-size rules of
// QLVOcf_getarraysizes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "cf_generated.h"
#include "qlvo_functions.h"

namespace {

struct RecordSize {
  const char *name;
  size_t actual;
  size_t expected;
};

TEST(InterfaceRecords, SizesGivenByTheInterface) {
  const RecordSize cases[] = {
      {"QLVOfree", sizeof(Cf_Args_QLVOfree), 8},
      {"QLVOcreateprob", sizeof(Cf_Args_QLVOcreateprob), 16},
      {"QLVOminim", sizeof(Cf_Args_QLVOminim), 24},
      {"QLVOsetdblcontrol", sizeof(Cf_Args_QLVOsetdblcontrol), 32},
      {"QLVOsetintcontrol64", sizeof(Cf_Args_QLVOsetintcontrol64), 32},
      {"QLVOsetcheckedmode", sizeof(Cf_Args_QLVOsetcheckedmode), 12},
      {"QLVOaddrows", sizeof(Cf_Args_QLVOaddrows), 72},
      {"QLVOaddrows64", sizeof(Cf_Args_QLVOaddrows64), 80},
      {"QLVOdelrows", sizeof(Cf_Args_QLVOdelrows), 32},
      {"QLVOloadlp", sizeof(Cf_Args_QLVOloadlp), 112},
      {"QLVOgetcwd", sizeof(Cf_Args_QLVOgetcwd), 32},
      {"QLVO_ge_getlasterror", sizeof(Cf_Args_QLVO_ge_getlasterror), 40},
      {"QLVOcf_getfunctionname", sizeof(Cf_Args_QLVOcf_getfunctionname), 24},
      {"QLVOgetcbarraylplog", sizeof(Cf_Args_QLVOgetcbarraylplog), 72},
      {"QLVO_ge_getcbarraymsghandler", sizeof(Cf_Args_QLVO_ge_getcbarraymsghandler), 64},
      {"sizes QLVOaddrows", sizeof(Cf_ArrayArgSizes_QLVOaddrows), 56},
      {"sizes QLVOaddrows64", sizeof(Cf_ArrayArgSizes_QLVOaddrows64), 56},
      {"sizes QLVOloadlp", sizeof(Cf_ArrayArgSizes_QLVOloadlp), 88},
      {"sizes QLVOgetcbarraylplog", sizeof(Cf_ArrayArgSizes_QLVOgetcbarraylplog), 32},
  };
  for (const auto &c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
  EXPECT_EQ(offsetof(Cf_Args_QLVOaddrows64, ncoeffs), 24u);
  EXPECT_EQ(offsetof(Cf_Args_QLVOaddrows64, _dmatval), 72u);
}

// Every record size the description states (rec=, rec64=, sizes= on a fn
// line) against the generated records, plus fixed reference values.
TEST(InterfaceRecords, SizesOverTheDescription) {
  std::map<std::string, std::pair<int, int>> generated;
  for (int k = 0; k < cf_record_size_count; ++k)
    generated[cf_record_sizes[k].name] = {cf_record_sizes[k].args_size, cf_record_sizes[k].sizes_size};
  ASSERT_GT(generated.size(), 700u);
  std::ifstream in(QLVO_TEST_DATA_DIR "/../../opt/api/interface.def");
  std::string line;
  int stated = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string kw, id, name, ctx, flag;
    if (!(ls >> kw >> id >> name >> ctx) || kw != "fn") continue;
    while (ls >> flag) {
      const auto eq = flag.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = flag.substr(0, eq);
      const int value = std::atoi(flag.c_str() + eq + 1);
      const std::string rec = key == "rec64" ? name + "64" : name;
      if (key != "rec" && key != "rec64" && key != "sizes") continue;
      ASSERT_EQ(generated.count(rec), 1u) << rec;
      EXPECT_EQ(key == "sizes" ? generated[rec].second : generated[rec].first, value) << rec << " " << key;
      ++stated;
    }
  }
  EXPECT_GT(stated, 30);
  const struct {
    const char *name;
    int args, sizes;
  } fixed[] = {{"QLVOaddrows", 72, 56}, {"QLVOaddrows64", 80, 56}, {"QLVOloadlp", 112, 88},
               {"QLVOfree", 8, 0},      {"QLVOcreateprob", 16, 0},  {"QLVOsetcheckedmode", 12, 0},
               {"QLVOminim", 24, 0},    {"QLVOgetcols", 64, 32},   {"QLVOgetprobname", 24, 16}};
  for (const auto &f : fixed) {
    EXPECT_EQ(generated[f.name].first, f.args) << f.name;
    EXPECT_EQ(generated[f.name].second, f.sizes) << f.name;
  }
}

TEST(InterfaceRecords, Counts) {
  EXPECT_EQ(cf_descriptor_count, 687);
  EXPECT_EQ(cf_variant64_count, 25);
  EXPECT_EQ(cf_named_function_count, 873);  // ids 1-878 less the five reserved ids
}

struct IdName {
  int id;
  const char *name;
};

TEST(InterfaceNames, IdToName) {
  const IdName cases[] = {
      {1, "QLVOcopycallbacks"},   {135, "QLVOaddrows64"},     {718, "QLVOCallbackFcn_lplog"},
      {878, "QLVOdbgmalloc_getheapusage"}, {879, "UNKNOWN"},  {0, "UNKNOWN"},
      {-1, "UNKNOWN"},            {12, "UNKNOWN"},            {185, "UNKNOWN"},
      {393, "QLVOsetcblplog"},    {612, "QLVOgetcbarrayinput"}, {637, "QLVO_ge_getcbarraythread_event"},
      {678, "QLVOsetcbmsghandler"}, {717, "QLVO_pwq_getcbarraymsghandler"}, {360, "QLVOcf_getfunctionname"},
      {866, "QLVOcf_getarraysizes"}, {724, "QLVOCallbackFcn_solvenode"},
  };
  for (const auto &c : cases) {
    const char *got = nullptr;
    EXPECT_EQ(QLVOcf_getfunctionname(c.id, &got), 0) << c.id;
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, c.name) << c.id;
  }
  EXPECT_EQ(QLVOcf_getfunctionname(1, nullptr), 0);
}

TEST(InterfaceNames, Descriptors) {
  const Cf_FunctionDescriptor *d = cf_function_descriptor(134);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->name, "QLVOaddrows");
  EXPECT_EQ(d->nargs, 9);
  EXPECT_EQ(d->modifies_problem, 1);
  EXPECT_EQ(d->failed_check_result, 1);
  EXPECT_EQ(d->has_witharraysizes, 1);
  EXPECT_STREQ(d->legacy_name, "QVADDROWS");
  EXPECT_EQ(cf_function_descriptor(135), d);  // the twin shares its descriptor
  const Cf_FunctionDescriptor *g = cf_function_descriptor(24);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->context_class, FCXT_ANY);
  EXPECT_EQ(g->failed_check_result, 0);
  EXPECT_EQ(cf_function_descriptor(7)->guard, 2);
  EXPECT_EQ(cf_function_descriptor(7)->nargs, 0);
  EXPECT_STREQ(cf_function_descriptor(5)->ended_object, "_prob");
  EXPECT_EQ(cf_function_descriptor(393)->context_class, FCXT_LOGGING_CALLBACK);
  EXPECT_EQ(cf_function_descriptor(188)->context_class, FCXT_DEFAULT);  // QLVOpostsolve
  EXPECT_EQ(cf_function_descriptor(12), nullptr);
  EXPECT_EQ(cf_function_descriptor(718), nullptr);
}

// Array-size rules.
template <class R>
R header(int id) {
  R r{};
  r.func_id = id;
  r.rec_size = static_cast<int>(sizeof(R));
  return r;
}

struct AddRowsCase {
  int nrows, ncoeffs, phase;
  int64_t expect[6];
};

TEST(ArraySizes, AddRows) {
  const AddRowsCase cases[] = {
      {2, 3, 0, {2, 2, 2, 2, 3, 3}},
      {2, 3, 1, {2, 2, 2, 0, 0, 0}},
      {-3, 7, 0, {0, 0, 0, 0, 7, 7}},
      {-3, 7, 1, {0, 0, 0, 0, 0, 0}},
      {0, -1, 0, {0, 0, 0, 0, 0, 0}},
  };
  for (const auto &c : cases) {
    auto a = header<Cf_Args_QLVOaddrows>(134);
    a.nrows = c.nrows;
    a.ncoeffs = c.ncoeffs;
    auto s = header<Cf_ArrayArgSizes_QLVOaddrows>(134);
    ASSERT_EQ(QLVOcf_getarraysizes(134, c.phase, &a, &s), 0);
    const int64_t got[6] = {s._srowtype, s._drhs, s._drng, s._mstart, s._mclind, s._dmatval};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(got[k], c.expect[k]) << c.nrows << " " << c.ncoeffs << " slot " << k;
  }
  auto a = header<Cf_Args_QLVOaddrows64>(135);
  a.nrows = 1;
  a.ncoeffs = 5000000000LL;
  auto s = header<Cf_ArrayArgSizes_QLVOaddrows64>(135);
  ASSERT_EQ(QLVOcf_getarraysizes(135, 0, &a, &s), 0);
  EXPECT_EQ(s._mclind, 5000000000LL);
}

TEST(ArraySizes, LoadLpMatrix) {
  const int start4[] = {0, 2, 3, 5};
  const int start3[] = {0, 2, 3};
  const int cnt[] = {2, 1, 2};
  struct Case {
    int ncols;
    const int *start;
    const int *count;
    int64_t s, c, e;
  } cases[] = {
      {3, start4, nullptr, 4, 0, 5},
      {3, start3, cnt, 3, 3, 5},
      {0, start4, nullptr, 1, 0, 0},
      {3, nullptr, nullptr, 4, 0, 0},
  };
  for (const auto &c : cases) {
    auto a = header<Cf_Args_QLVOloadlp>(44);
    a.ncols = c.ncols;
    a.nrows = 2;
    a._mstart = c.start;
    a._mnel = c.count;
    auto s = header<Cf_ArrayArgSizes_QLVOloadlp>(44);
    ASSERT_EQ(QLVOcf_getarraysizes(44, 0, &a, &s), 0);
    EXPECT_EQ(s._mstart, c.s);
    EXPECT_EQ(s._mnel, c.c);
    EXPECT_EQ(s._mrwind, c.e);
    EXPECT_EQ(s._dmatval, c.e);
    EXPECT_EQ(s._srowtypes, 2);
    EXPECT_EQ(s._dlb, c.ncols);
  }
}

TEST(ArraySizes, MatrixEndedByItsStartArray) {
  const int start[] = {0, 3, 5};
  struct Case {
    int nsets;
    const int *start;
    int64_t s, m;
  } cases[] = {{2, start, 3, 5}, {0, start, 1, 0}, {2, nullptr, 3, 0}, {-2, start, 0, 0}};
  for (const auto &c : cases) {
    auto a = header<Cf_Args_QLVOaddsets>(190);
    a.newsets = c.nsets;
    a.msstart = c.start;
    auto s = header<Cf_ArrayArgSizes_QLVOaddsets>(190);
    ASSERT_EQ(QLVOcf_getarraysizes(190, 0, &a, &s), 0);
    EXPECT_EQ(s.msstart, c.s) << c.nsets;
    EXPECT_EQ(s.mscols, c.m) << c.nsets;
    EXPECT_EQ(s.dref, c.m) << c.nsets;
    EXPECT_EQ(s.qstype, c.nsets < 0 ? 0 : c.nsets);
    ASSERT_EQ(QLVOcf_getarraysizes(190, 1, &a, &s), 0);
    EXPECT_EQ(s.msstart, 0);
    EXPECT_EQ(s.mscols, 0);
  }
}

TEST(ArraySizes, QuadraticConstraintLoader) {
  const int sstart[] = {0, 3, 5};
  const int qcn[] = {2, 4, 7};
  struct Case {
    int nsets, qmn;
    int64_t start, members, qcelems;
  } cases[] = {{2, 2, 3, 5, 6}, {0, 3, 1, 0, 13}, {2, 0, 3, 5, 0}};
  for (const auto &c : cases) {
    auto a = header<Cf_Args_QLVOloadqcqpglobal>(288);
    a.nsets = c.nsets;
    a._msstart = sstart;
    a.qmn = c.qmn;
    a.qcnquads = qcn;
    auto s = header<Cf_ArrayArgSizes_QLVOloadqcqpglobal>(288);
    ASSERT_EQ(QLVOcf_getarraysizes(288, 0, &a, &s), 0);
    EXPECT_EQ(s._msstart, c.start) << c.nsets;
    EXPECT_EQ(s._mscols, c.members) << c.nsets;
    EXPECT_EQ(s.qcrows, c.qmn);
    EXPECT_EQ(s.qcmqcol1, c.qcelems) << c.qmn;
    EXPECT_EQ(s.qcdqval, c.qcelems);
    ASSERT_EQ(QLVOcf_getarraysizes(288, 1, &a, &s), 0);
    EXPECT_EQ(s._mscols, 0);
    EXPECT_EQ(s.qcmqcol2, 0);
  }
}

TEST(ArraySizes, RangesBuffersAndCallbackArrays) {
  auto g = header<Cf_Args_QLVOgetobj>(106);
  g.first = 5;
  g.last = 4;
  auto gs = header<Cf_ArrayArgSizes_QLVOgetobj>(106);
  gs._dobj = 99;
  ASSERT_EQ(QLVOcf_getarraysizes(106, 0, &g, &gs), 0);
  EXPECT_EQ(gs._dobj, 0);

  auto n = header<Cf_Args_QLVOgetstrncontrol>(28);
  n._iStringBufferBytes = -4;
  auto ns = header<Cf_ArrayArgSizes_QLVOgetstrncontrol>(28);
  ASSERT_EQ(QLVOcf_getarraysizes(28, 0, &n, &ns), 0);
  EXPECT_EQ(ns._svalue, 0);
  auto p = header<Cf_Args_QLVOgetprobname>(20);
  auto ps = header<Cf_ArrayArgSizes_QLVOgetprobname>(20);
  ASSERT_EQ(QLVOcf_getarraysizes(20, 0, &p, &ps), 0);
  EXPECT_EQ(ps._svalue, 1025);

  int count = 3;
  auto c = header<Cf_Args_QLVOgetcbarraylplog>(397);
  c.maxNumCallbacks = 10;
  c.r_numCallbacks = &count;
  auto cs = header<Cf_ArrayArgSizes_QLVOgetcbarraylplog>(397);
  ASSERT_EQ(QLVOcf_getarraysizes(397, 0, &c, &cs), 0);
  EXPECT_EQ(cs.r_cb_funcs, 10);
  EXPECT_EQ(cs.r_cb_priority_values, 10);
  ASSERT_EQ(QLVOcf_getarraysizes(397, 1, &c, &cs), 0);
  EXPECT_EQ(cs.r_cb_funcs, 3);
  EXPECT_EQ(cs.r_cb_context_values, 3);
  c.r_numCallbacks = nullptr;
  ASSERT_EQ(QLVOcf_getarraysizes(397, 1, &c, &cs), 0);
  EXPECT_EQ(cs.r_cb_priority_values, 0);
}

TEST(ArraySizes, OutputMatrixOfARange) {
  struct Case {
    int first, last, maxcoeffs, count, phase;
    int64_t start, elems;
  } cases[] = {
      {0, 4, 10, 0, 0, 6, 10}, {5, 4, 10, 0, 0, 1, 10}, {5, 3, -2, 0, 0, 0, 0},
      {0, 4, 10, 7, 1, 6, 7},  {0, 4, 10, 12, 1, 6, 10},
  };
  for (const auto &c : cases) {
    int count = c.count;
    auto a = header<Cf_Args_QLVOgetcols>(111);
    a.first = c.first;
    a.last = c.last;
    a.maxcoeffs = c.maxcoeffs;
    a.ncoeffs = &count;
    auto s = header<Cf_ArrayArgSizes_QLVOgetcols>(111);
    ASSERT_EQ(QLVOcf_getarraysizes(111, c.phase, &a, &s), 0);
    EXPECT_EQ(s._mstart, c.start) << c.first << ".." << c.last;
    EXPECT_EQ(s._mrwind, c.elems) << c.first << ".." << c.last;
    EXPECT_EQ(s._dmatval, c.elems);
  }
}

TEST(ArraySizes, CutPoolCutsCappedByTheFilledStartArray) {
  const int mstart[] = {0, 4, 9};
  auto a = header<Cf_Args_QLVOgetcpcuts>(168);
  a.ncuts = 2;
  a.size = 20;
  a.mstart = const_cast<int *>(mstart);
  auto s = header<Cf_ArrayArgSizes_QLVOgetcpcuts>(168);
  ASSERT_EQ(QLVOcf_getarraysizes(168, 0, &a, &s), 0);
  EXPECT_EQ(s.mindex, 2);
  EXPECT_EQ(s.mstart, 3);
  EXPECT_EQ(s.mcols, 20);
  ASSERT_EQ(QLVOcf_getarraysizes(168, 1, &a, &s), 0);
  EXPECT_EQ(s.mcols, 9);
  EXPECT_EQ(s.dmatval, 9);
  a.mstart = nullptr;
  ASSERT_EQ(QLVOcf_getarraysizes(168, 1, &a, &s), 0);
  EXPECT_EQ(s.mcols, 0);
}

TEST(ArraySizes, NamesBuffers) {
  const char names[] = "ab\0c\0ignored";
  auto a = header<Cf_Args_QLVOaddnames>(60);
  a._sname = names;
  a.first = 0;
  a.last = 1;
  auto s = header<Cf_ArrayArgSizes_QLVOaddnames>(60);
  ASSERT_EQ(QLVOcf_getarraysizes(60, 0, &a, &s), 0);
  EXPECT_EQ(s._sname_bytes, 5);  // the NULs included
  EXPECT_EQ(s._sname_count, 2);
  a._sname = nullptr;
  ASSERT_EQ(QLVOcf_getarraysizes(60, 0, &a, &s), 0);
  EXPECT_EQ(s._sname_bytes, 0);
  a.last = -3;
  ASSERT_EQ(QLVOcf_getarraysizes(60, 0, &a, &s), 0);
  EXPECT_EQ(s._sname_count, 0);

  auto l = header<Cf_Args_QLVOgetnamelist>(226);
  l.names_len = 40;
  l.first = 2;
  l.last = 4;
  auto ls = header<Cf_ArrayArgSizes_QLVOgetnamelist>(226);
  ASSERT_EQ(QLVOcf_getarraysizes(226, 0, &l, &ls), 0);
  EXPECT_EQ(ls._sbuff_bytes, 40);
  EXPECT_EQ(ls._sbuff_count, 3);

  // Fixed-width names: width 8 x L + 1 (L 0 without a problem), total width x count.
  auto g = header<Cf_Args_QLVOgetnames>(126);
  g.first = 0;
  g.last = 4;
  auto gs = header<Cf_ArrayArgSizes_QLVOgetnames>(126);
  ASSERT_EQ(QLVOcf_getarraysizes(126, 0, &g, &gs), 0);
  EXPECT_EQ(gs._sbuff_width, 1);
  EXPECT_EQ(gs._sbuff_bytes, 5);
  EXPECT_EQ(gs._sbuff_count, 5);
}

TEST(ArraySizes, WrongRecordSizeIsAnErrorNotAnEnd) {
  auto a = header<Cf_Args_QLVOaddrows>(134);
  a.rec_size = 64;
  auto s = header<Cf_ArrayArgSizes_QLVOaddrows>(134);
  s._srowtype = 77;
  EXPECT_NE(QLVOcf_getarraysizes(134, 0, &a, &s), 0);
  EXPECT_EQ(s._srowtype, 77);  // nothing written
  a.rec_size = 72;
  s.rec_size = 48;
  EXPECT_NE(QLVOcf_getarraysizes(134, 0, &a, &s), 0);
  EXPECT_EQ(s._srowtype, 77);
}

TEST(ArraySizes, IdsWithoutRule) {
  for (int id : {0, 5, 800, -7, 5000}) {
    Cf_NoSizes s{1234, 5678};
    Cf_NoSizes a{id, 8};
    EXPECT_EQ(QLVOcf_getarraysizes(id, 0, &a, &s), 0) << id;
    EXPECT_EQ(s.func_id, 1234);
    EXPECT_EQ(s.rec_size, 5678);
  }
}

}  // namespace
