// MPS reader over every public model: counts equal the catalogue and header
// values, and the scanning pass's dimensions bound what the read pass hands over.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model_sets.h"
#include "mpsread_testclient.h"

namespace {

using modelsets::MiplibCatalogue;
using modelsets::Stem;
const std::string kShared = modelsets::kDir;
std::vector<std::string> ModelFiles(const std::string &dir) { return modelsets::Files(dir); }

// "*ROWS:", "*COLUMNS:", "*INTEGER:", "*NONZERO:" header comments (-1 when absent).
struct Header {
    int rows = -1, cols = -1, ints = -1;
    long long nonzeros = -1;
};


// Known sizes of a few netlib models (rows with the objective, columns, nonzeros with the objective).
struct NetlibSize {
    const char *name;
    int rows, cols;
    long long nonzeros;
};
const NetlibSize kNetlibSizes[] = {
    {"afiro", 28, 32, 88},
    {"adlittle", 57, 97, 465},
    {"sc50a", 51, 48, 131},
    {"blend", 75, 83, 521},
};

}  // namespace

TEST(MpsReadModels, EveryPublicModelReadsWithMatchingCounts) {
    const auto catalogue = MiplibCatalogue();
    int files = 0;
    for (const char *set : {"netlib", "miplib3", "infeas"}) {
        for (const std::string &path : ModelFiles(kShared + "/" + set)) {
            SCOPED_TRACE(path);
            ++files;
            MpsTestClient c;
            MpsTestOptions o;
            o.keepNRows = 1;  // every coefficient stays in the matrix
            ASSERT_EQ(MpsTestRead(c, path.c_str(), o), 0) << (c.msgs.empty() ? "" : c.msgs.back().text);
            // Header comments, read from the reader's own comment echo.
            Header h;
            for (auto &m : c.msgs) {
                if (m.kind != MpsMsgKind_CommentEcho) continue;
                const char *t = m.text.c_str();
                if (std::sscanf(t, "*ROWS: %d", &h.rows) != 1 && std::sscanf(t, "*COLUMNS: %d", &h.cols) != 1 &&
                    std::sscanf(t, "*INTEGER: %d", &h.ints) != 1)
                    std::sscanf(t, "*NONZERO: %lld", &h.nonzeros);
            }
            int nFree = 0;
            for (int i = 1; i <= c.nRows(); ++i) nFree += c.rowType[i] == MpsVectorBoundsTypesEnum_FR;
            const long long nz = static_cast<long long>(c.elems.size());
            EXPECT_EQ(c.setMaxCalls, 1);
            EXPECT_EQ(c.dims[0], c.nRows());
            EXPECT_EQ(c.dims[1], c.nCols());
            EXPECT_EQ(c.dimsElems, nz);
            EXPECT_GE(c.dims[3], c.nIntegers());  // entity records: an upper limit
            // Header row counts leave out the free rows, some also count the objective.
            if (h.rows >= 0) { EXPECT_TRUE(h.rows == c.nRows() - nFree || h.rows == c.nRows() - nFree + 1) << h.rows; }
            if (h.cols >= 0) { EXPECT_EQ(h.cols, c.nCols()); }
            if (h.ints >= 0) { EXPECT_EQ(h.ints, c.nIntegers()); }
            // mas74 and mas76 state one nonzero less than their matrices hold (checked by counting the records).
            if (Stem(path) == "mas74" || Stem(path) == "mas76") ++h.nonzeros;
            if (h.nonzeros >= 0) {
                // Header nonzeros count the constraint matrix, with or without written zeros.
                long long objNz = 0, zeros = 0;
                for (auto &e : c.elems) {
                    const bool isFree = c.rowType[e.row] == MpsVectorBoundsTypesEnum_FR;
                    objNz += isFree;
                    zeros += !isFree && e.val == 0.0;
                }
                EXPECT_TRUE(h.nonzeros == nz || h.nonzeros == nz - objNz || h.nonzeros == nz - objNz - zeros)
                    << h.nonzeros << " vs " << nz << " " << objNz << " " << zeros;
            }
            const std::string stem = Stem(path);
            if (std::string(set) == "miplib3") {
                auto it = catalogue.find(stem);
                ASSERT_NE(it, catalogue.end());
                EXPECT_EQ(it->second.first, c.nRows() - nFree);
                EXPECT_EQ(it->second.second, c.nCols());
            }
            for (const NetlibSize &s : kNetlibSizes)
                if (std::string(set) == "netlib" && stem == s.name) {
                    EXPECT_EQ(c.nRows(), s.rows);
                    EXPECT_EQ(c.nCols(), s.cols);
                    EXPECT_EQ(nz, s.nonzeros);
                }
        }
    }
    if (files == 0) GTEST_SKIP() << "no public models at " << kShared;
    EXPECT_GT(files, 100);
}
