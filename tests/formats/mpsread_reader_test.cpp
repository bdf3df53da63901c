// MPS reader: record level, row sections, COLUMNS, RHS, RANGES and BOUNDS on
// crafted files, through the collecting test client.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>

#include "formats/mpsread_msgmap.h"
#include "mpsread_testclient.h"

namespace {

std::string F(const char *code, const char *n0, const char *n1 = "", const char *v1 = "", const char *n2 = "",
              const char *v2 = "") {
    return MpsFixedRecord(code, n0, n1, v1, n2, v2);
}

int ReadText(MpsTestClient &c, const std::string &text, const MpsTestOptions &o = {}, double *objRhs = nullptr) {
    c.memText = text;
    return MpsTestRead(c, "mem:test", o, objRhs);
}

const std::string kSmall = "NAME          SMALL\nROWS\n" + F("N", "COST") + F("L", "LIM1") + F("G", "LIM2") +
                           F("E", "MYEQN") + "COLUMNS\n" + F("", "X1", "COST", "1.0", "LIM1", "1.0") +
                           F("", "X1", "LIM2", "1.0") + F("", "X2", "COST", "2.0", "LIM1", "1.0") +
                           F("", "X2", "MYEQN", "-1.0") + "RHS\n" + F("", "RHS", "COST", "-5.0") +
                           F("", "RHS", "LIM1", "4.0", "LIM2", "1.0") + F("", "RHS", "MYEQN", "7.0") + "ENDATA\n";

// The same model in free format with longer names.
const std::string kSmallFree =
    "NAME SMALL\n"
    "ROWS\n"
    " N COST\n"
    " L LIM1\n"
    " G LIM2\n"
    " E MYEQN\n"
    "COLUMNS\n"
    " X1 COST 1.0 LIM1 1.0\n"
    " X1 LIM2 1.0\n"
    " X2 COST 2.0 LIM1 1.0\n"
    " X2 MYEQN -1.0\n"
    "RHS\n"
    " RHS COST -5.0\n"
    " RHS LIM1 4.0 LIM2 1.0\n"
    " RHS MYEQN 7.0\n"
    "ENDATA\n";

}  // namespace

TEST(MpsRead, SmallModelFixedFormat) {
    MpsTestClient c;
    double objRhs = 0;
    ASSERT_EQ(ReadText(c, kSmall, {}, &objRhs), 0);
    ASSERT_EQ(c.nRows(), 4);
    ASSERT_EQ(c.nCols(), 2);
    EXPECT_EQ(c.obj[1], 1.0);
    EXPECT_EQ(c.obj[2], 2.0);
    ASSERT_EQ(c.elems.size(), 4u);  // objective kept apart
    EXPECT_EQ(c.rowUp[2], 4.0);
    EXPECT_EQ(c.rowLo[3], 1.0);
    EXPECT_EQ(c.rowLo[4], 7.0);
    EXPECT_EQ(c.rowUp[4], 7.0);
    EXPECT_EQ(objRhs, -5.0);  // the client makes OBJRHS = 5
    EXPECT_EQ(c.dims[4], 8);
    EXPECT_EQ(c.opens, 2);
    EXPECT_EQ(c.closes, 2);
    EXPECT_EQ(c.count(4), 0);
}

TEST(MpsRead, FixedAndFreeGiveIdenticalData) {
    MpsTestClient a, b;
    ASSERT_EQ(ReadText(a, kSmall), 0);
    MpsTestOptions free;
    free.mpsformat = 1;
    ASSERT_EQ(ReadText(b, kSmallFree, free), 0);
    // Fixed-format names carry their blanks; the data are the same.
    EXPECT_EQ(a.rowType, b.rowType);
    EXPECT_EQ(a.rowLo, b.rowLo);
    EXPECT_EQ(a.rowUp, b.rowUp);
    EXPECT_EQ(a.obj, b.obj);
    ASSERT_EQ(a.elems.size(), b.elems.size());
    for (size_t k = 0; k < a.elems.size(); ++k) {
        EXPECT_EQ(a.elems[k].col, b.elems[k].col);
        EXPECT_EQ(a.elems[k].row, b.elems[k].row);
        EXPECT_EQ(a.elems[k].val, b.elems[k].val);
    }
    // Detected format also reads the free text (switching once).
    MpsTestClient d;
    ASSERT_EQ(ReadText(d, kSmallFree), 0);
    EXPECT_EQ(d.rowLo, a.rowLo);
    EXPECT_EQ(d.count(4), 1);
}

TEST(MpsRead, FixedAndFreeAfiroIdentical) {
    const std::string path = std::string(QLVO_TEST_DATA_DIR) + "/afiro.mps.gz";
    MpsTestClient a;
    ASSERT_EQ(MpsTestRead(a, path.c_str()), 0);
    // Free version: every data record's words joined by one blank.
    MpsTestClient raw;
    raw.memText.clear();
    {
        GzipIO *g = GzipIO_OpenRead(path.c_str());
        ASSERT_NE(g, nullptr);
        char buf[4096];
        uint64_t got = 0;
        while (GzipIO_Read(g, buf, sizeof buf, &got) == 0 && got > 0) raw.memText.append(buf, got);
        GzipIO_Close(g);
    }
    std::string freeText, line;
    for (size_t p = 0; p < raw.memText.size();) {
        size_t e = raw.memText.find('\n', p);
        if (e == std::string::npos) e = raw.memText.size();
        line = raw.memText.substr(p, e - p);
        p = e + 1;
        if (!line.empty() && line[0] == ' ') {
            std::string out;
            size_t q = 0;
            while (q < line.size()) {
                while (q < line.size() && line[q] == ' ') ++q;
                size_t s = q;
                while (q < line.size() && line[q] != ' ') ++q;
                if (q > s) out += "\t" + line.substr(s, q - s);
            }
            line = out;
        }
        freeText += line + "\n";
    }
    MpsTestClient b;
    MpsTestOptions o;
    o.mpsformat = 1;
    ASSERT_EQ(ReadText(b, freeText, o), 0);
    EXPECT_EQ(a.nRows(), b.nRows());
    EXPECT_EQ(a.rowType, b.rowType);
    EXPECT_EQ(a.rowLo, b.rowLo);
    EXPECT_EQ(a.rowUp, b.rowUp);
    EXPECT_EQ(a.obj, b.obj);
    EXPECT_EQ(a.colLb, b.colLb);
    EXPECT_EQ(a.colUb, b.colUb);
    ASSERT_EQ(a.elems.size(), b.elems.size());
    for (size_t k = 0; k < a.elems.size(); ++k) EXPECT_EQ(a.elems[k].val, b.elems[k].val);
}

TEST(MpsRead, NineCharacterNameSwitchesToFreeFormat) {
    const std::string text =
        "NAME          T\n"
        "ROWS\n"
        " N  COST\n"
        " L  LONGNAME9\n"
        "COLUMNS\n"
        "    X1        COST         1.0   LONGNAME9    2.0\n"
        "RHS\n"
        "    RHS       LONGNAME9    3.0\n"
        "ENDATA\n";
    MpsTestClient c;
    ASSERT_EQ(ReadText(c, text), 0);
    ASSERT_EQ(c.count(4), 1);
    for (auto &m : c.msgs) {
        if (m.number == 4) {
            EXPECT_EQ(m.text.rfind("Switching to free format\n -- in line 4 while reading in fixed format", 0), 0u)
                << m.text;
        }
    }
    EXPECT_EQ(c.dims[4], 16);
    EXPECT_EQ(c.rowUp[2], 3.0);
    ASSERT_EQ(c.elems.size(), 1u);

    MpsTestClient f;  // MPSFORMAT 0: fixed only
    MpsTestOptions o;
    o.mpsformat = 0;
    EXPECT_EQ(ReadText(f, text, o), 1);
    ASSERT_EQ(f.count(10), 1);
    for (auto &m : f.msgs) {
        if (m.number == 10) {
            EXPECT_EQ(m.text, "File not in fixed format : non-whitespace in field separators");
        }
    }
}

TEST(MpsRead, RangesSignByRowType) {
    struct Case {
        char type;
        const char *r;
        int boundType;
        double lo, up;
        int msg12;
    };
    const Case cases[] = {
        {'G', "4", MpsVectorBoundsTypesEnum_RG, 10, 14, 0}, {'G', "-4", MpsVectorBoundsTypesEnum_RG, 10, 14, 0},
        {'L', "4", MpsVectorBoundsTypesEnum_RG, 6, 10, 0},  {'L', "-4", MpsVectorBoundsTypesEnum_RG, 6, 10, 0},
        {'E', "4", MpsVectorBoundsTypesEnum_RG, 10, 14, 0}, {'E', "-4", MpsVectorBoundsTypesEnum_RG, 6, 10, 0},
        {'E', "0", MpsVectorBoundsTypesEnum_FX, 10, 10, 0}, {'G', "0", MpsVectorBoundsTypesEnum_FX, 10, 10, 0},
        {'L', "0", MpsVectorBoundsTypesEnum_FX, 10, 10, 0}, {'N', "4", MpsVectorBoundsTypesEnum_FR, 10, 0, 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(1, k.type) + " " + k.r);
        const std::string text = std::string("NAME T\nROWS\n N COST\n ") + k.type +
                                 " R1\nCOLUMNS\n X1 COST 1 R1 1\nRHS\n RHS R1 10\nRANGES\n RNG R1 " + k.r +
                                 "\nENDATA\n";
        MpsTestClient c;
        MpsTestOptions o;
        o.mpsformat = 1;
        ASSERT_EQ(ReadText(c, text, o), 0);
        EXPECT_EQ(c.rowType[2], k.boundType);
        EXPECT_EQ(c.rowLo[2], k.lo);
        EXPECT_EQ(c.rowUp[2], k.up);
        EXPECT_EQ(c.count(12), k.msg12);
    }
}

TEST(MpsRead, BoundTypes) {
    const double M = DBL_MAX;
    struct Case {
        const char *records;
        double lb, ub;
        int disc;
        double discVal;
    };
    const Case cases[] = {
        {" UP BND X1 -5\n", 0, -5, 0, 0},               // UP negative: lower bound stays 0, no message
        {" UP BND X1 4\n", 0, 4, 0, 0},
        {" MI BND X1\n", -M, M, 0, 0},
        {" UP BND X1 10\n MI BND X1\n", -M, 10, 0, 0},
        {" MI BND X1\n PL BND X1\n", -M, M, 0, 0},
        {" PL BND X1\n", 0, M, 0, 0},
        {" BV BND X1\n", 0, 1, MpsColumnTypesEnum_BV, 1.0},
        {" UP BND X1 8\n LI BND X1 2\n", 2, 8, MpsColumnTypesEnum_LI, 8},
        {" UI BND X1 7\n", 0, 7, MpsColumnTypesEnum_UI, 7},
        {" FR BND X1\n", -M, M, 0, 0},
        {" FX BND X1 3\n", 3, 3, 0, 0},
        {" FX BND X1 3\n LO BND X1 3\n", 3, 3, 0, 0},
        {" LO BND X1 -2\n", -2, M, 0, 0},
        {" SC BND X1\n", 0, M, MpsColumnTypesEnum_SC, 0.0},
        {" SI BND X1\n", 0, M, MpsColumnTypesEnum_SI, 1.0},
        {" PI BND X1 5\n", 0, M, MpsColumnTypesEnum_PI, 5.0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.records);
        const std::string text =
            std::string("NAME T\nROWS\n N COST\n L R1\nCOLUMNS\n X1 COST 1 R1 1\nRHS\n RHS R1 10\nBOUNDS\n") +
            k.records + "ENDATA\n";
        MpsTestClient c;
        MpsTestOptions o;
        o.mpsformat = 1;
        ASSERT_EQ(ReadText(c, text, o), 0);
        EXPECT_EQ(c.colLb[1], k.lb);
        EXPECT_EQ(c.colUb[1], k.ub);
        EXPECT_EQ(c.colDisc[1], k.disc);
        EXPECT_EQ(c.colDiscVal[1], k.discVal);
        EXPECT_EQ(c.msgs.size(), c.count(2) + c.count(3) + c.count(1) + 0u);
    }
}

TEST(MpsRead, MarkerColumnsBecomeBinaryUnlessBounded) {
    const std::string text = "NAME          T\nROWS\n" + F("N", "COST") + F("L", "R1") + "COLUMNS\n" +
                             F("", "X1", "COST", "1.0", "R1", "1.0") + F("", "MARKER", "'MARKER'", "", "'INTORG'") +
                             F("", "Y1", "COST", "1.0", "R1", "1.0") + F("", "Y2", "COST", "1.0", "R1", "1.0") +
                             F("", "MARKER", "'MARKER'", "", "'INTEND'") + F("", "X2", "COST", "1.0", "R1", "1.0") +
                             "RHS\n" + F("", "RHS", "R1", "4.0") + "BOUNDS\n" + F("UP", "BND", "Y2", "5.0") +
                             "ENDATA\n";
    MpsTestClient c;
    ASSERT_EQ(ReadText(c, text), 0);
    ASSERT_EQ(c.nCols(), 4);
    EXPECT_EQ(c.colDisc[1], 0);
    EXPECT_EQ(c.colDisc[2], MpsColumnTypesEnum_BV);
    EXPECT_EQ(c.colDisc[3], MpsColumnTypesEnum_BV);
    EXPECT_EQ(c.colDisc[4], 0);
    EXPECT_EQ(c.colUb[2], 1.0);  // binary
    EXPECT_EQ(c.colUb[3], 5.0);  // bounded: stays general integer
    EXPECT_EQ(c.dims[3], 2);
    EXPECT_EQ(c.count(4), 0);

    // Marker type in the value columns: read on in free format without a message.
    const std::string shifted =
        "NAME          T\nROWS\n N  COST\n L  R1\nCOLUMNS\n"
        "    MARKER                 'MARKER'     'INTORG'\n"
        "    Y1        COST         1.0   R1           1.0\n"
        "    MARKER                 'MARKER'     'INTEND'\n"
        "ENDATA\n";
    MpsTestClient s;
    ASSERT_EQ(ReadText(s, shifted), 0);
    EXPECT_EQ(s.colDisc[1], MpsColumnTypesEnum_BV);

    MpsTestClient bad;
    MpsTestOptions o;
    o.mpsformat = 1;
    EXPECT_EQ(ReadText(bad, "NAME T\nROWS\n N C\nCOLUMNS\n M 'MARKER' 'INTBEGIN'\nENDATA\n", o), 1);
    EXPECT_EQ(bad.count(32), 1);
}

TEST(MpsRead, KeepNRows) {
    const std::string text =
        "NAME T\nROWS\n N COST\n N AUX\n L R1\nCOLUMNS\n X1 COST 1 AUX 3\n X1 R1 2\nRHS\n RHS R1 4\nENDATA\n";
    MpsTestOptions o;
    o.mpsformat = 1;
    MpsTestClient drop;  // KEEPNROWS 0: free-row coefficients dropped, objective apart
    ASSERT_EQ(ReadText(drop, text, o), 0);
    EXPECT_EQ(drop.elems.size(), 1u);
    o.keepNRows = 1;  // KEEPNROWS 1: objective and free-row coefficients kept
    MpsTestClient keep;
    ASSERT_EQ(ReadText(keep, text, o), 0);
    EXPECT_EQ(keep.elems.size(), 3u);
    EXPECT_EQ(keep.obj[1], 1.0);
    // KEEPNROWS -1: the client drops every free row but the objective.
    int kept = 0;
    for (int i = 1; i <= drop.nRows(); ++i) kept += drop.rowType[i] != MpsVectorBoundsTypesEnum_FR || i == 1;
    EXPECT_EQ(kept, 2);
}

TEST(MpsRead, SecondPairReadAfterUnknownOrRepeatedRow) {
    struct Case {
        const char *section;
        int msg;
    };
    const std::string base = "NAME T\nROWS\n N COST\n L R1\n L R2\nCOLUMNS\n";
    // COLUMNS: unknown first row.
    {
        MpsTestClient c;
        MpsTestOptions o;
        o.mpsformat = 1;
        ASSERT_EQ(ReadText(c, base + " X1 NOROW 1 R2 2\nENDATA\n", o), 0);
        EXPECT_EQ(c.count(22), 1);
        ASSERT_EQ(c.elems.size(), 1u);
        EXPECT_EQ(c.elems[0].row, 3);
        EXPECT_EQ(c.elems[0].val, 2.0);
    }
    // RHS: unknown and repeated first rows.
    const Case cases[] = {{" RHS NOROW 1 R2 2\n", 24}, {" RHS R1 1\n RHS R1 5 R2 2\n", 14}};
    for (const Case &k : cases) {
        MpsTestClient c;
        MpsTestOptions o;
        o.mpsformat = 1;
        ASSERT_EQ(ReadText(c, base + " X1 R1 1\nRHS\n" + k.section + "ENDATA\n", o), 0);
        EXPECT_EQ(c.count(k.msg), 1);
        EXPECT_EQ(c.rowUp[3], 2.0);
    }
    // RANGES: repeated first row.
    MpsTestClient r;
    MpsTestOptions o;
    o.mpsformat = 1;
    ASSERT_EQ(ReadText(r, base + " X1 R1 1\nRHS\n RHS R1 1 R2 1\nRANGES\n RNG R1 1\n RNG R1 1 R2 3\nENDATA\n", o), 0);
    EXPECT_EQ(r.count(13), 1);
    EXPECT_EQ(r.rowLo[3], -2.0);
}

TEST(MpsRead, SectionOrderAndStructureMessages) {
    struct Case {
        const char *text;
        int rc;
        int msg;
    };
    const Case cases[] = {
        {"NAME T\nRHS\n RHS R1 1\nENDATA\n", 1, 42},
        {"NAME T\nROWS\n N C\nBOUNDS\n UP BND X 1\nENDATA\n", 1, 42},
        {"NAME T\nROWS\n N C\nROWS\n N D\nCOLUMNS\n X C 1\nENDATA\n", 0, 17},
        {"NAME T\nROWS\n N C\nCOLUMNS\n X C 1\n", 1, 7},
        {"", 1, 31},
        {"* only a comment\n\n", 1, 31},
        {"NAME T\nROWS\n l C\nENDATA\n", 1, 50},
        {"NAME T\nROWS\n N C\n N C\nENDATA\n", 0, 15},
        {"NAME T\nROWS\n N C\nCOLUMNS\n X C 1\n X C 1.5e\nENDATA\n", 1, 33},
        {"NAME T\nROWS\n N C\nCOLUMNS\n X C\nENDATA\n", 0, 29},
        {"NAME T\nROWS\n N C\n L R\nDELAYEDROWS\n L D\nLAZYCONS\n L E\nENDATA\n", 1, 56},
        {"NAME T\nMODELCUTS\n L D\nENDATA\n", 1, 59},
        {"NAME T\nROWS\n N C\n L R\nMODELCUTS\n L D\nUSERCUTS\n L E\nENDATA\n", 1, 62},
        {"NAME T\nROWS\n N C\nCOLUMNS\n X C 1\nDELAYEDROWS\n L D\nENDATA\n", 1, 58},
        {"NAME T\nROWS\n N C\n L R\nDELAYEDROWS\n N D\nENDATA\n", 0, 55},
        {"NAME T\nOBJSENSE\n MAXIMUM\nROWS\n N C\nENDATA\n", 0, 52},
        {"NAME T\nOBJNAME\nROWS\n N C\nENDATA\n", 1, 37},
        {"NAME T\nROWS\n N C\nCOLUMNS\n X C 1\nBOUNDS\n XX BND X 1\nENDATA\n", 1, 46},
        {"NAME T\nROWS\n N C\nCOLUMNS\n X C 1\nBOUNDS\n UP BND Y 1\nENDATA\n", 0, 18},
        {"NAME T\nROWS\n N C\nCOLUMNS\n X C 1\nBOUNDS\n UP X\nENDATA\n", 1, 36},
        {"NAME T\nROWS\n N C\nCOLUMNS\n X C 1\nBOUNDS\n UP B1 X 1\n UP B2 X 2\nENDATA\n", 0, 0},
        {"NAME T\nROWS\n N C\n L\nENDATA\n", 1, 49},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        MpsTestClient c;
        MpsTestOptions o;
        o.mpsformat = 1;
        EXPECT_EQ(ReadText(c, k.text, o), k.rc);
        EXPECT_GE(c.count(k.msg), 1);
        EXPECT_EQ(c.opens, c.closes);
    }
}

TEST(MpsRead, ObjectiveSenseAndNames) {
    struct Case {
        const char *word;
        int sense;
    };
    const Case cases[] = {{"MAX", 0}, {"maximize", 0}, {"MAXIM", 0}, {"MIN", 1}, {"Minimize", 1}, {"MAXIMISE", -1}};
    for (const Case &k : cases) {
        MpsTestClient c;
        MpsTestOptions o;
        o.mpsformat = 1;
        ASSERT_EQ(ReadText(c, std::string("NAME T\nOBJSENSE ") + k.word + "\nROWS\n N C\nENDATA\n", o), 0);
        EXPECT_EQ(c.sense, k.sense) << k.word;
    }
    // Preferred objective: the second N row; RHS on it is the objective's.
    MpsTestClient c;
    MpsTestOptions o;
    o.mpsformat = 1;
    o.objName = "AUX";
    double objRhs = 0;
    ASSERT_EQ(ReadText(c, "NAME T\nROWS\n N COST\n N AUX\nCOLUMNS\n X COST 1 AUX 2\nRHS\n R AUX 3\nENDATA\n", o, &objRhs), 0);
    EXPECT_EQ(c.obj[1], 2.0);
    EXPECT_EQ(objRhs, 3.0);
    MpsTestClient missing;
    o.objName = "NONE";
    EXPECT_EQ(ReadText(missing, "NAME T\nROWS\n N COST\nENDATA\n", o), 1);
    EXPECT_EQ(missing.count(40), 1);
}

TEST(MpsRead, CallbackFailureAndStop) {
    MpsTestClient c;
    c.failSlot = "Col_SetCoeffs";
    EXPECT_EQ(ReadText(c, kSmall), 1);
    ASSERT_EQ(c.count(63), 1);
    EXPECT_EQ(c.msgs.back().text,
              "Failure in user callback : mr01->ci.Col_SetCoeffs(mr01->ctx, j, len, mr01->mrind, mr01->drmatval)");
    MpsTestClient s;  // a stop asked on the repeated-section warning ends the read
    s.stopOnMessage = 17;
    EXPECT_EQ(ReadText(s, "NAME T\nROWS\n N C\nROWS\n N D\nENDATA\n"), 1);
    EXPECT_EQ(s.opens, s.closes);
}

TEST(MpsRead, RecordLevel) {
    // CR LF endings, a NUL inside a line, a last line without a line feed, a long line.
    std::string crlf = kSmallFree;
    for (size_t p = 0; (p = crlf.find('\n', p)) != std::string::npos; p += 2) crlf.insert(p, 1, '\r');
    MpsTestClient a;
    MpsTestOptions o;
    o.mpsformat = 1;
    ASSERT_EQ(ReadText(a, crlf, o), 0);
    EXPECT_EQ(a.nRows(), 4);
    std::string withNul = kSmallFree;
    withNul.replace(withNul.find(" X2 MYEQN"), 1, std::string(1, '\0'));
    MpsTestClient b;
    ASSERT_EQ(ReadText(b, withNul, o), 0);
    EXPECT_EQ(b.count(11), 2);  // once per pass
    std::string noLf = kSmallFree.substr(0, kSmallFree.size() - 1);
    MpsTestClient d;
    ASSERT_EQ(ReadText(d, noLf, o), 0);
    std::string longLine = kSmallFree;
    longLine.insert(longLine.find(" X2 MYEQN -1.0") + 14, std::string(5000, ' '));
    MpsTestClient e;
    ASSERT_EQ(ReadText(e, longLine, o), 0);
    EXPECT_EQ(e.elems.size(), 4u);
    // Hexadecimal values read bit for bit.
    MpsTestClient h;
    ASSERT_EQ(ReadText(h, "NAME T\nROWS\n N C\n L R\nCOLUMNS\n X R 0x3ff0000000000000\nENDATA\n", o), 0);
    ASSERT_EQ(h.elems.size(), 1u);
    EXPECT_EQ(h.elems[0].val, 1.0);
    // Names equal up to trailing blanks.
    EXPECT_EQ(zq_MpsFile01_NamesEqual("RHS", "RHS   \t"), 1);
    EXPECT_EQ(zq_MpsFile01_NamesEqual("", " \t"), 1);
    EXPECT_EQ(zq_MpsFile01_NamesEqual("R HS", "RHS"), 0);
    EXPECT_EQ(zq_MpsFile01_SectionId("QMATRIX"), MpsSection_QUADOBJ);
    EXPECT_EQ(zq_MpsFile01_SectionId("ROWSX"), MpsSection_OTHER);
    // Unknown sections go to the user, their records are skipped.
    MpsTestClient u;
    ASSERT_EQ(ReadText(u, "NAME T\nROWS\n N C\nFOO bar\n 1 2 3\nENDATA\n", o), 0);
    ASSERT_EQ(u.unknownSections.size(), 1u);
    EXPECT_EQ(u.unknownSections[0], "FOO bar");
}

TEST(MpsRead, MessageMapping) {
    struct Case {
        int reader, catalogue;
    };
    const Case cases[] = {{0, 942}, {4, 946}, {10, 552}, {31, 542}, {63, -1}, {64, -1}, {67, -1},
                          {65, 993}, {70, 996}, {62, 638}, {71, -1}, {-1, -1}};
    for (const Case &k : cases) EXPECT_EQ(mpsread_catalogue_id(k.reader), k.catalogue) << k.reader;
    MpsMessageMapState st{};
    // Comment echo: only lines above the highest echoed one count.
    EXPECT_EQ(mpsread_report_message(nullptr, 1, 1, 0, &st, 67, MpsMsgKind_CommentEcho, 3, "* c"), 0);
    EXPECT_EQ(mpsread_report_message(nullptr, 1, 1, 0, &st, 67, MpsMsgKind_CommentEcho, 3, "* c"), 0);
    EXPECT_EQ(st.messageCount, 1);
    // IFMSG 0 silences information on the own problem; failures of callbacks raise nothing.
    EXPECT_EQ(mpsread_report_message(nullptr, 1, 0, 0, &st, 1, MpsMsgKind_Info, 0, "Read complete "), 0);
    EXPECT_EQ(mpsread_report_message(nullptr, 1, 1, 0, &st, 63, MpsMsgKind_CallbackFailure, 0, "x"), 0);
    EXPECT_EQ(st.messageCount, 1);
}

TEST(MpsRead, ExtensionsCommentNamesAndRepeatedReads) {
    // The extensions comment selects free format even with fixed-only reading.
    MpsTestClient e;
    MpsTestOptions fixedOnly;
    fixedOnly.mpsformat = 0;
    ASSERT_EQ(ReadText(e, "* Using Quelvo-MP extensions\nNAME T\nROWS\n N COST\n L LONGROWNAME\nCOLUMNS\n"
                          " X COST 1 LONGROWNAME 2\nENDATA\n", fixedOnly), 0);
    EXPECT_EQ(e.elems.size(), 1u);
    EXPECT_EQ(e.count(10), 0);
    // Problem name on the next line; a NAME followed by a header gives blanks.
    for (const char *text : {"NAME\n  PROB1\nROWS\n N C\nENDATA\n", "NAME\nROWS\n N C\nENDATA\n"}) {
        zq_MpsFile01 r;
        ASSERT_EQ(zq_MpsFile01_Init(&r, 1), 0);
        MpsTestClient c;
        c.memText = text;
        c.reader = &r;
        r.format = -1;
        ASSERT_EQ(zq_MpsFile01_Read(&r, "mem:x", &c, &MpsTestClient::Callbacks(), nullptr), 0);
        EXPECT_STREQ(r.sProbName, text[5] == ' ' ? "PROB1" : "        ");
        // A second read with the same reader starts from empty tables.
        MpsTestClient d;
        d.memText = kSmallFree;
        d.reader = &r;
        ASSERT_EQ(zq_MpsFile01_Read(&r, "mem:y", &d, &MpsTestClient::Callbacks(), nullptr), 0);
        EXPECT_EQ(d.nRows(), 4);
        EXPECT_EQ(r.nameCount[MpsName_Rows], 4);
        EXPECT_STREQ(r.sProbName, "SMALL");
        zq_MpsFile01_Free(&r, 0);
    }
    // Generated names skip taken ones and run out after 999999.
    zq_MpsFile01 g;
    ASSERT_EQ(zq_MpsFile01_Init(&g, 1), 0);
    MpsTestClient c;
    c.memText = "NAME T\nROWS\n N S0000002\nENDATA\n";
    g.format = -1;
    c.reader = &g;
    ASSERT_EQ(zq_MpsFile01_Read(&g, "mem:z", &c, &MpsTestClient::Callbacks(), nullptr), 0) << c.msgs.back().text;
    char name[16];
    ASSERT_EQ(zq_MpsFile01_GenerateName(&g, MpsName_Rows, 'S', name), 0);
    EXPECT_STREQ(name, "S0000001");
    ASSERT_EQ(zq_MpsFile01_GenerateName(&g, MpsName_Rows, 'S', name), 0);
    EXPECT_STREQ(name, "S0000003");
    g.genCounter[MpsName_Rows] = 999999;
    EXPECT_EQ(zq_MpsFile01_GenerateName(&g, MpsName_Rows, 'S', name), 1);
    zq_MpsFile01_Free(&g, 0);
}

TEST(MpsRead, FixedFormatFieldsAndValues) {
    struct Case {
        const char *line;
        int rc;
        int msg;
    };
    // A value running on past column 36 is one number; a dangling exponent in
    // verified fixed format suggests free format (34), in free format it is 33.
    const Case cases[] = {
        {"    X1        R1        1.00000000000001\n", 0, -1},
        {"    X1        R1        1.5e\n", 1, 34},
    };
    for (const Case &k : cases) {
        MpsTestClient c;
        const std::string text = "NAME          T\nROWS\n N  C\n L  R1\nCOLUMNS\n" + std::string(k.line) + "ENDATA\n";
        EXPECT_EQ(ReadText(c, text), k.rc) << k.line;
        if (k.msg >= 0) {
            EXPECT_EQ(c.count(k.msg), 1) << k.line;
        }
        if (k.rc == 0) {
            ASSERT_EQ(c.elems.size(), 1u);
            EXPECT_EQ(c.elems[0].val, 1.00000000000001);
        }
    }
    MpsTestClient f;
    MpsTestOptions o;
    o.mpsformat = 1;
    EXPECT_EQ(ReadText(f, "NAME T\nROWS\n N C\n L R1\nCOLUMNS\n X1 R1 1.5e\nENDATA\n", o), 1);
    EXPECT_EQ(f.count(33), 1);
    // A fixed-format ROWS record ending after the name: code "N " and an 8-character name.
    zq_MpsFile01 r;
    ASSERT_EQ(zq_MpsFile01_Init(&r, 1), 0);
    char line[] = " N  COST";
    r.rec = line;
    r.recLen = 8;
    int blank = 0, resplit = 0;
    ASSERT_EQ(zq_MpsFile01_SplitRecord(&r, MpsSection_ROWS, &blank, &resplit, 1, 0), 0);
    EXPECT_STREQ(r.f[MpsFieldEnum_code], "N ");
    EXPECT_STREQ(r.f[MpsFieldEnum_nam0], "COST    ");
    EXPECT_EQ(r.flen[MpsFieldEnum_code], 2);
    EXPECT_EQ(r.flen[MpsFieldEnum_nam0], 8);
    zq_MpsFile01_RestoreRecord(&r);
    EXPECT_STREQ(line, " N  COST");
    zq_MpsFile01_Free(&r, 0);
}

TEST(MpsRead, CallOrderOfNameAndEndataOnly) {
    MpsTestClient c;
    ASSERT_EQ(ReadText(c, "NAME          EMPTY\nENDATA\n"), 0);
    EXPECT_EQ(c.trace, "O I22 I0 P0 I21 P21 P22 C D O I22 I0 P0 I21 P21 P22 C ");
    EXPECT_EQ(c.dims[0], 0);
    EXPECT_EQ(c.dims[1], 0);
    EXPECT_EQ(c.dimsElems, 0);
    EXPECT_EQ(c.dims[4], 8);
    EXPECT_EQ(c.count(2), 1);  // reading, scan complete, read complete
    EXPECT_EQ(c.count(3), 1);
    EXPECT_EQ(c.count(1), 1);
}
