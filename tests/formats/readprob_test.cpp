// Reading problem files into a problem: afiro through QLVOreadprob read back
// through the queries against the reader's own collecting client, every
// bundled model's counts against the catalogue, the objective constant of
// e226, the extension search (name as given, name.mps before name.lp, the
// upper-case pass) and the failures (missing file, directory, truncated gzip)
// that leave the problem unloaded.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/problem.h"
#include "formats/readprob.h"
#include "params/ca_text.h"
#include "model_sets.h"
#include "mpsread_testclient.h"
#include "qlvo.h"

namespace {

const std::string kShared = QLVO_SHARED_DATA_DIR;
constexpr int kFileNotFound = 85;  // printed number of catalogue message 81 "File not found: %s"

using modelsets::MiplibCatalogue;

// Model names of the gzip MPS files of a set.
std::vector<std::string> ModelStems(const std::string &dir) {
    std::vector<std::string> out;
    for (const std::string &path : modelsets::Files(dir)) out.push_back(modelsets::Stem(path));
    return out;
}

// What the reader itself hands over for a file, as reference: rows without the
// objective row, elements outside it, integer columns.
struct Reference {
    MpsTestClient c;
    int iObj = 0;
    double objRowRhs = 0;
    int rows = 0;
    long long elems = 0;
    int freeRows = 0;
    long long freeElems = 0;  // elements of free rows other than the objective
    int ints = 0;
};

void ReadReference(const std::string &path, Reference &r) {
    MpsTestOptions o;
    o.keepNRows = 1;
    ASSERT_EQ(MpsTestRead(r.c, path.c_str(), o, &r.objRowRhs), 0);
    for (int i = 1; i <= r.c.nRows(); ++i)
        if (r.c.rowType[i] == MpsVectorBoundsTypesEnum_FR) {
            r.iObj = i;
            break;
        }
    r.rows = r.c.nRows() - (r.iObj ? 1 : 0);
    for (int i = 1; i <= r.c.nRows(); ++i) r.freeRows += r.c.rowType[i] == MpsVectorBoundsTypesEnum_FR;
    for (auto &e : r.c.elems) {
        r.elems += e.row != r.iObj && e.val != 0.0;
        r.freeElems += e.row != r.iObj && e.val != 0.0 && r.c.rowType[e.row] == MpsVectorBoundsTypesEnum_FR;
    }
    r.ints = r.c.nIntegers();
}

class ReadProb : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        p->ms.msg.quietLevel = 1;
        char tmpl[] = "/tmp/readprobXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        tmp = tmpl;
    }
    void TearDown() override {
        EXPECT_EQ(QLVOdestroyprob(p), 0);
        EXPECT_EQ(QLVOfree(), 0);
        std::system(("rm -rf '" + tmp + "'").c_str());
    }
    int rows() const { return p->ca.icom.nrow; }
    int cols() const { return p->ca.icom.ncol; }
    long long elems() const { return static_cast<long long>(p->ca.icom.nelem); }
    void write(const std::string &name, const std::string &text) {
        std::ofstream(tmp + "/" + name, std::ios::binary) << text;
    }
    QLVOprob p = nullptr;
    std::string tmp;
};

// A tiny fixed-format model: 2 rows and an objective row with an RHS entry.
const char *const kTiny =
    "NAME          TINY\n"
    "ROWS\n"
    " N  COST\n"
    " L  LIM1\n"
    " G  LIM2\n"
    "COLUMNS\n"
    "    X         COST         1.0   LIM1         1.0\n"
    "    X         LIM2         1.0\n"
    "    Y         COST         2.0   LIM1         1.0\n"
    "RHS\n"
    "    RHS       LIM1         4.0   LIM2         1.0\n"
    "    RHS       COST         3.5\n"
    "BOUNDS\n"
    " UP BND       X            3.0\n"
    "ENDATA\n";

TEST_F(ReadProb, AfiroReadsBackThroughTheQueries) {
    const std::string path = kShared + "/netlib/afiro.mps.gz";
    Reference r;
    ReadReference(path, r);
    ASSERT_EQ(QLVOreadprob(p, (kShared + "/netlib/afiro").c_str(), ""), 0);
    EXPECT_EQ(rows(), 27);
    EXPECT_EQ(cols(), 32);
    EXPECT_EQ(elems(), 83);
    std::vector<double> obj(32), lb(32), ub(32), rhs(27);
    ASSERT_EQ(QLVOgetobj(p, obj.data(), 0, 31), 0);
    ASSERT_EQ(QLVOgetlb(p, lb.data(), 0, 31), 0);
    ASSERT_EQ(QLVOgetub(p, ub.data(), 0, 31), 0);
    ASSERT_EQ(QLVOgetrhs(p, rhs.data(), 0, 26), 0);
    for (int j = 0; j < 32; ++j) {
        EXPECT_EQ(obj[j], r.c.obj[j + 1]) << j;
        EXPECT_EQ(lb[j], r.c.colLb[j + 1]) << j;
        EXPECT_EQ(ub[j], r.c.colUb[j + 1] == DBL_MAX ? 1e20 : r.c.colUb[j + 1]) << j;
    }
    for (int i = 0, k = 0; i < r.c.nRows(); ++i) {
        if (i + 1 == r.iObj) continue;
        double b = 0;
        MpsTestClient::Row_GetLb(&r.c, i + 1, &b);
        EXPECT_EQ(rhs[k], b) << i;
        ++k;
    }
    // The matrix, column by column.
    std::vector<int> start(33), ind(83);
    std::vector<double> val(83);
    int n = 0;
    ASSERT_EQ(QLVOgetcols(p, start.data(), ind.data(), val.data(), 83, &n, 0, 31), 0);
    EXPECT_EQ(n, 83);
    double sum = 0, refSum = 0;
    for (double v : val) sum += v;
    for (auto &e : r.c.elems)
        if (e.row != r.iObj) refSum += e.val;
    EXPECT_DOUBLE_EQ(sum, refSum);
    EXPECT_EQ(p->ca.dcom.objrhs, 0.0);
    // Names come from the file.
    char name[64] = {};
    ASSERT_EQ(QLVOgetnames(p, 2, name, 0, 0), 0);
    EXPECT_STREQ(name, "X01     ");  // names come back padded to the name width
}

TEST_F(ReadProb, EveryBundledModelMatchesTheCatalogue) {
    const auto catalogue = MiplibCatalogue();
    int files = 0;
    const std::string log = tmp + "/read.log";
    for (const char *set : {"netlib", "miplib3", "infeas"}) {
        for (const std::string &stem : ModelStems(kShared + "/" + set)) {
            SCOPED_TRACE(stem);
            ++files;
            const std::string base = kShared + "/" + set + "/" + stem;
            Reference r;
            ReadReference(base + ".mps.gz", r);
            // KEEPNROWS 1 (default): the objective row goes, other free rows stay with their coefficients.
            p->ca.issv.keepnrows = 1;
            p->ms.msg.quietLevel = 0;
            std::remove(log.c_str());  // the log file is appended to: one model's messages at a time
            ASSERT_EQ(QLVOsetlogfile(p, log.c_str()), 0);
            ASSERT_EQ(QLVOreadprob(p, base.c_str(), "z"), 0);
            ASSERT_EQ(QLVOsetlogfile(p, nullptr), 0);
            p->ms.msg.quietLevel = 1;
            // The statistics messages of the load.
            {
                std::ifstream in(log);
                std::stringstream ss;
                ss << in.rdbuf();
                const std::string text = ss.str();
                char want[4][128];
                const auto &ic = p->ca.icom;
                std::snprintf(want[0], sizeof want[0], "    %8d ( %6d spare) rows", ic.nrow, ic.nrspar);
                std::snprintf(want[1], sizeof want[1], "    %8d ( %6d spare) structural columns", ic.ncol, ic.ncspar);
                std::snprintf(want[2], sizeof want[2], "    %8lld ( %6lld spare) non-zero elements",
                              static_cast<long long>(ic.nelem), static_cast<long long>(ic.nmspar));
                std::snprintf(want[3], sizeof want[3], "    %8d entities %8d sets %8lld set members",
                              ic.nglent - ic.nsets, ic.nsets, static_cast<long long>(ic.nsosm));
                EXPECT_NE(text.find("Problem Statistics"), std::string::npos);
                EXPECT_NE(text.find("Global Statistics"), std::string::npos);
                for (const char *w : want) EXPECT_NE(text.find(w), std::string::npos) << w << "\n" << text;
            }
            EXPECT_EQ(rows(), r.rows);
            EXPECT_EQ(cols(), r.c.nCols());
            EXPECT_EQ(elems(), r.elems);
            EXPECT_EQ(p->ca.icom.nglent, r.ints);
            EXPECT_EQ(p->ca.icom.nglent - p->ca.icom.nsets, r.ints);  // MIPENTS as the attribute reports it
            EXPECT_EQ(p->ca.dcom.objrhs, r.objRowRhs == 0 ? 0.0 : -r.objRowRhs);
            // KEEPNROWS -1: every free row goes; the catalogue counts rows that way.
            p->ca.issv.keepnrows = -1;
            ASSERT_EQ(QLVOreadprob(p, base.c_str(), "z"), 0);
            EXPECT_EQ(rows(), r.c.nRows() - r.freeRows);
            EXPECT_EQ(elems(), r.elems - r.freeElems);
            if (std::string(set) == "miplib3") {
                EXPECT_EQ(p->ca.icom.nglent - p->ca.icom.nsets, r.ints);
                auto it = catalogue.find(stem);
                ASSERT_NE(it, catalogue.end());
                EXPECT_EQ(rows(), it->second.first);
                EXPECT_EQ(cols(), it->second.second);
            }
        }
    }
    if (files == 0) GTEST_SKIP() << "no models at " << kShared;
    EXPECT_GT(files, 130);
}

TEST_F(ReadProb, E226ObjectiveConstantIsMinusTheObjectiveRhs) {
    Reference r;
    ReadReference(kShared + "/netlib/e226.mps.gz", r);
    ASSERT_NE(r.objRowRhs, 0.0);
    ASSERT_EQ(QLVOreadprob(p, (kShared + "/netlib/e226.mps.gz").c_str(), nullptr), 0);
    EXPECT_EQ(p->ca.dcom.objrhs, -r.objRowRhs);
}

TEST_F(ReadProb, PlainFileWithObjectiveConstantAndBounds) {
    write("tiny.mps", kTiny);
    ASSERT_EQ(QLVOreadprob(p, (tmp + "/tiny").c_str(), nullptr), 0);
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(cols(), 2);
    EXPECT_EQ(elems(), 3);
    EXPECT_EQ(p->ca.dcom.objrhs, -3.5);
    double v[2];
    ASSERT_EQ(QLVOgetrhs(p, v, 0, 1), 0);
    EXPECT_EQ(v[0], 4.0);
    EXPECT_EQ(v[1], 1.0);
    ASSERT_EQ(QLVOgetub(p, v, 0, 1), 0);
    EXPECT_EQ(v[0], 3.0);
    EXPECT_EQ(v[1], 1e20);
    char types[3] = {};
    ASSERT_EQ(QLVOgetrowtype(p, types, 0, 1), 0);
    EXPECT_STREQ(types, "LG");
}

// Bounds, markers, ranges and free rows of one small MIP, read back.
const char *const kFeatures =
    "NAME          FEAT\n"
    "ROWS\n"
    " N  COST\n"
    " E  EQP\n"
    " E  EQN\n"
    " L  LIM\n"
    " G  GEQ\n"
    " N  FREE\n"
    "COLUMNS\n"
    "    MARKER                 'MARKER'                 'INTORG'\n"
    "    B1        COST         1.0   EQP          1.0\n"
    "    I5        COST         1.0   EQN          1.0\n"
    "    MARKER                 'MARKER'                 'INTEND'\n"
    "    C1        LIM          1.0   GEQ          1.0\n"
    "    C1        FREE         2.0\n"
    "    C2        LIM          1.0   FREE         1.0\n"
    "    C3        GEQ          1.0\n"
    "    C4        GEQ          1.0\n"
    "RHS\n"
    "    RHS       EQP          4.0   EQN          6.0\n"
    "    RHS       LIM          8.0   GEQ          2.0\n"
    "RANGES\n"
    "    RNG       EQP          3.0   EQN         -2.0\n"
    "    RNG       LIM          5.0   GEQ          1.0\n"
    "BOUNDS\n"
    " UP BND       I5           5.0\n"
    " MI BND       C1\n"
    " MI BND       C2\n"
    " UP BND       C2          -3.0\n"
    " BV BND       C3\n"
    " FR BND       C4\n"
    "ENDATA\n";

TEST_F(ReadProb, FeaturesOfASmallModel) {
    write("feat.mps", kFeatures);
    struct Case {
        int keepNRows;
        int rows;
        const char *types;   // row types read back
        long long elems;
    };
    const Case cases[] = {
        {1, 5, "RRRRN", 9},   // the free row stays with its coefficients
        {0, 5, "RRRRN", 7},    // the free row stays without them
        {-1, 4, "RRRR", 7},    // the free row goes
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keepNRows);
        p->ca.issv.keepnrows = c.keepNRows;
        char err[512] = {};
        const int rc = QLVOreadprob(p, (tmp + "/feat").c_str(), nullptr);
        QLVOgetlasterror(p, err);
        ASSERT_EQ(rc, 0) << err;
        ASSERT_EQ(rows(), c.rows);
        ASSERT_EQ(cols(), 6);
        EXPECT_EQ(elems(), c.elems);
        char types[8] = {};
        ASSERT_EQ(QLVOgetrowtype(p, types, 0, c.rows - 1), 0);
        EXPECT_STREQ(types, c.types);
        // Ranges: E with r > 0 is [rhs, rhs + r]; E with r < 0 is [rhs - |r|, rhs]; L is [rhs - |r|, rhs];
        // G is [rhs, rhs + |r|]; every one stored as its upper end and the range.
        double rhs[4], rng[4];
        ASSERT_EQ(QLVOgetrhs(p, rhs, 0, 3), 0);
        ASSERT_EQ(QLVOgetrhsrange(p, rng, 0, 3), 0);
        const double wantRhs[] = {7, 6, 8, 3}, wantRng[] = {3, 2, 5, 1};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(rhs[i], wantRhs[i]) << i;
            EXPECT_EQ(rng[i], wantRng[i]) << i;
        }
        // Columns: B1 marker binary, I5 integer [0,5], C1 MI, C2 UP negative, C3 BV, C4 FR.
        double lb[6], ub[6];
        char ct[7] = {};
        ASSERT_EQ(QLVOgetlb(p, lb, 0, 5), 0);
        ASSERT_EQ(QLVOgetub(p, ub, 0, 5), 0);
        ASSERT_EQ(QLVOgetcoltype(p, ct, 0, 5), 0);
        EXPECT_STREQ(ct, "BICCBC");
        const double wantLb[] = {0, 0, -1e20, -1e20, 0, -1e20}, wantUb[] = {1, 5, 1e20, -3, 1, 1e20};
        for (int j = 0; j < 6; ++j) {
            EXPECT_EQ(lb[j], wantLb[j]) << j;
            EXPECT_EQ(ub[j], wantUb[j]) << j;
        }
        EXPECT_EQ(p->ca.icom.nglent, 3);
    }
}

TEST_F(ReadProb, NameAttributesAndPresetVectors) {
    std::string text = kTiny;
    const std::string rhs2 = "    RHS2      LIM1         9.0\n";
    text.insert(text.find("BOUNDS"), rhs2);
    write("two.mps", text);
    ASSERT_EQ(QLVOreadprob(p, (tmp + "/two").c_str(), nullptr), 0);
    auto str = [](const CaText &t) { return std::string(catext_str(&t)); };
    EXPECT_EQ(str(p->ca.ccom.smatnm), "TINY");
    EXPECT_EQ(str(p->ca.ccom.scstnm), "COST");
    EXPECT_EQ(str(p->ca.ccom.srhsnm), "RHS");
    EXPECT_EQ(str(p->ca.ccom.sbndnm), "BND");
    EXPECT_EQ(str(p->ca.ccom.srngnm), "RANGE1  ");
    double b = 0;
    ASSERT_EQ(QLVOgetrhs(p, &b, 0, 0), 0);
    EXPECT_EQ(b, 4.0);  // the first RHS vector
    // MPSRHSNAME picks the second one.
    ASSERT_EQ(catext_set(&p->ca.hssvcm.shrhsnm, "RHS2"), 0);
    ASSERT_EQ(QLVOreadprob(p, (tmp + "/two").c_str(), nullptr), 0);
    ASSERT_EQ(QLVOgetrhs(p, &b, 0, 0), 0);
    EXPECT_EQ(b, 9.0);
    EXPECT_EQ(str(p->ca.ccom.srhsnm), "RHS2    ");  // the preset name as handed over, padded
    catext_set(&p->ca.hssvcm.shrhsnm, "");
}

// Which file of a directory a name finds.
TEST_F(ReadProb, ExtensionSearchOrder) {
    struct Case {
        std::vector<std::string> files;  // files present (each a valid tiny model)
        const char *given;               // name handed to QLVOreadprob
        const char *flags;
        int result;
        const char *readName;            // the file read (MATRIXFILENAME ends with it), or message 81's name
    };
    const Case cases[] = {
        {{"m.mps", "m.lp"}, "m", "", 0, "m.mps"},
        {{"m.MPS"}, "m", "", 0, "m.MPS"},
        {{"m.mps.gz"}, "m", "", 0, "m.mps.gz"},
        {{"m.mat"}, "m.mat", "", 0, "m.mat"},
        {{"m.mps"}, "m", "z", 32, "m.mps.gz"},
        {{}, "m.MPS", "", 32, "m.MPS"},
        {{}, "m.txt", "", 32, "m.txt.mps"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        std::system(("rm -f '" + tmp + "'/m*").c_str());
        for (const std::string &f : c.files) {
            if (f.size() > 3 && f.compare(f.size() - 3, 3, ".gz") == 0) {
                write("plain.tmp", kTiny);
                std::system(("gzip -c '" + tmp + "/plain.tmp' > '" + tmp + "/" + f + "'").c_str());
            } else {
                write(f, kTiny);
            }
        }
        const int rc = QLVOreadprob(p, (tmp + "/" + c.given).c_str(), c.flags);
        EXPECT_EQ(rc, c.result);
        if (rc == 0) {
            EXPECT_EQ(rows(), 2);
            const std::string full = p->fullName.text ? p->fullName.text : "";
            EXPECT_EQ(full.substr(full.rfind('/') + 1), c.readName);
        } else {
            char text[512] = {};
            QLVOgetlasterror(p, text);
            EXPECT_NE(std::string(text).find("File not found: "), std::string::npos) << text;
            EXPECT_NE(std::string(text).find(std::string("/") + c.readName), std::string::npos) << text;
        }
    }
}

// Failures after a good load: a numbered message, result 32, the problem unloaded.
TEST_F(ReadProb, FailuresLeaveTheProblemUnloaded) {
    // A truncated gzip file: the first half of afiro.
    {
        std::ifstream in(kShared + "/netlib/afiro.mps.gz", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 100u);
        write("cut.mps.gz", bytes.substr(0, bytes.size() / 2));
    }
    mkdir((tmp + "/dir.mps").c_str(), 0700);
    // A negative upper bound under the default lower bound 0: a bound conflict.
    {
        std::string text = kTiny;
        const std::string up = " UP BND       X            3.0";
        write("conflict.mps", text.replace(text.find(up), up.size(), " UP BND       X           -3.0"));
        // ENDATA cut off.
        text = kTiny;
        write("noend.mps", text.substr(0, text.find("ENDATA")));
    }
    write("bad.mps", "NAME BAD\nROWS\n N  OBJ\n L  R1\nCOLUMNS\n    X  R9  1.0\n    X  R1  abc\nENDATA\n");
    struct Case {
        const char *name;
        int message;  // expected printed number; 0 any error; -1 a reader warning only
    };
    const Case cases[] = {{"missing", kFileNotFound}, {"dir.mps", 0}, {"cut.mps.gz", 0}, {"bad.mps", 0},
                          {"conflict.mps", 0}, {"noend.mps", -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(QLVOreadprob(p, (kShared + "/netlib/afiro").c_str(), ""), 0);
        ASSERT_EQ(rows(), 27);
        EXPECT_EQ(QLVOreadprob(p, (tmp + "/" + c.name).c_str(), ""), 32);
        if (c.message > 0) {
            EXPECT_EQ(p->ms.err.errorNumber, c.message);  // the printed number
        } else if (c.message == 0) {
            EXPECT_GT(p->ms.err.errorNumber, 0);
        }
        EXPECT_EQ(rows(), 0);
        EXPECT_EQ(cols(), 0);
        EXPECT_EQ(elems(), 0);
        EXPECT_NE(p->ca.icom.istate, 1);
        double v = -1;
        EXPECT_NE(QLVOgetobj(p, &v, 0, 0), 0);  // nothing to read back
    }
    // A null name: 32 without touching the loaded problem.
    ASSERT_EQ(QLVOreadprob(p, (kShared + "/netlib/afiro").c_str(), ""), 0);
    EXPECT_EQ(QLVOreadprob(p, nullptr, ""), 32);
    EXPECT_EQ(rows(), 27);
}

TEST(ReadProbLists, ExtensionListsByLetters) {
    auto join = [](const char *const *l) {
        std::string s;
        for (; *l; ++l) s += std::string(*l) + " ";
        return s;
    };
    EXPECT_EQ(join(readprob_extensions(0, 0)), "mps mat qps lp mat.gz mps.gz lp.gz ");
    EXPECT_EQ(join(readprob_extensions(1, 0)), "lp lp.gz ");
    EXPECT_EQ(join(readprob_extensions(0, 1)), "mps.gz mat.gz lp.gz ");
    EXPECT_EQ(join(readprob_extensions(1, 1)), "lp.gz ");
}

}  // namespace
