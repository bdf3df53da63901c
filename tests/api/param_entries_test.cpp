// The typed control and attribute exports over the whole parameter table
// (opt/params/params.tsv): every control is read and set back through the
// export of its type, every attribute read, and each refuses the exports of
// the other kind (attribute id through a control routine, control id through
// an attribute routine) and of another type, with the problem's error code.
// Also the bounded string reads, the 64-bit forms and the parameter
// information entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "qlvo_functions.h"

namespace {

struct Param {
  std::string block, name;
  int id = 0;
  int storage = 0;  // 0 int32, 1 and 2 int64, 3 double, 4 one character, 6 text
  bool control = false;
};

// Blocks holding attributes; every other block holds controls.
const std::set<std::string> kAttributeBlocks = {"icom", "dcom", "ccom", "dbar", "ibar", "icom_status", "time_com"};
constexpr int kStorageInt64 = 1, kStorageCount64 = 2, kStorageDouble = 3, kStorageChar = 4, kStorageText = 6;

std::vector<Param> read_table() {
  std::ifstream in(QLVO_TEST_DATA_DIR "/../../opt/params/params.tsv");
  std::vector<Param> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) f.push_back(cell);
    if (f.size() < 7) continue;  // continuation lines of the list sections
    Param p;
    p.block = f[0];
    p.name = f[2] == "_" ? f[1] : f[2];
    p.id = std::atoi(f[4].c_str());
    p.storage = std::atoi(f[5].c_str());
    p.control = kAttributeBlocks.count(p.block) == 0;
    rows.push_back(p);
  }
  return rows;
}

bool is_int(const Param &p) { return p.storage <= kStorageCount64; }
bool is_64(const Param &p) { return p.storage == kStorageInt64 || p.storage == kStorageCount64; }
bool is_text(const Param &p) { return p.storage == kStorageChar || p.storage == kStorageText; }

class ParamEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QLVOinit(nullptr), 0);
    ASSERT_EQ(QLVOcreateprob(&prob), 0);
  }
  void TearDown() override {
    QLVOdestroyprob(prob);
    QLVOfree();
  }
  std::string error() {
    char text[512] = "";
    QLVOgetlasterror(prob, text);
    return text;
  }
  QLVOprob prob = nullptr;
};

TEST_F(ParamEntries, EveryParameterThroughItsTypedExports) {
  const std::vector<Param> table = read_table();
  ASSERT_GT(table.size(), 1000u);
  int controls = 0, attributes = 0;
  for (const Param &p : table) {
    SCOPED_TRACE(p.name + " " + std::to_string(p.id));
    int iv = 0;
    long long lv = 0;
    double dv = 0;
    char text[4096] = "";
    int need = 0;
    if (p.control) {
      ++controls;
      if (is_int(p)) {
        ASSERT_EQ(QLVOgetintcontrol64(prob, p.id, &lv), 0) << error();
        ASSERT_EQ(QLVOsetintcontrol64(prob, p.id, lv), 0) << error();
        ASSERT_EQ(QLVOgetintcontrol(prob, p.id, &iv), 0);
        EXPECT_EQ(iv, static_cast<int>(lv));
        if (!is_64(p)) {
          EXPECT_EQ(QLVOsetintcontrol(prob, p.id, iv), 0) << error();
        }
        EXPECT_EQ(QLVOgetdblcontrol(prob, p.id, &dv), 32);
        EXPECT_NE(error().find("Cannot access integer type"), std::string::npos) << error();
      } else if (p.storage == kStorageDouble) {
        ASSERT_EQ(QLVOgetdblcontrol(prob, p.id, &dv), 0) << error();
        EXPECT_EQ(QLVOsetdblcontrol(prob, p.id, dv), 0) << error();
        EXPECT_EQ(QLVOgetintcontrol(prob, p.id, &iv), 32);
        EXPECT_NE(error().find("Cannot access double type"), std::string::npos) << error();
      } else {
        ASSERT_EQ(QLVOgetstrncontrol(prob, p.id, text, sizeof text, &need), 0) << error();
        EXPECT_EQ(need, static_cast<int>(std::strlen(text)) + 1);
        EXPECT_EQ(QLVOsetstrcontrol(prob, p.id, text), 0) << error();
        EXPECT_EQ(QLVOgetintcontrol64(prob, p.id, &lv), 32);
      }
      // A control through an attribute routine: 146.
      EXPECT_EQ(QLVOgetintattrib(prob, p.id, &iv), 32);
      EXPECT_NE(error().find("via attribute routine"), std::string::npos) << error();
    } else {
      ++attributes;
      if (is_int(p)) {
        EXPECT_EQ(QLVOgetintattrib64(prob, p.id, &lv), 0) << error();
        EXPECT_EQ(QLVOgetintattrib(prob, p.id, &iv), 0) << error();
        EXPECT_EQ(QLVOgetdblattrib(prob, p.id, &dv), 32);
      } else if (p.storage == kStorageDouble) {
        EXPECT_EQ(QLVOgetdblattrib(prob, p.id, &dv), 0) << error();
        EXPECT_EQ(QLVOgetintattrib(prob, p.id, &iv), 32);
      } else {
        EXPECT_TRUE(is_text(p));
        EXPECT_EQ(QLVOgetstrnattrib(prob, p.id, text, sizeof text, &need), 0) << error();
        EXPECT_EQ(QLVOgetintattrib(prob, p.id, &iv), 32);
      }
      EXPECT_NE(error().find("Cannot access"), std::string::npos) << error();
      // An attribute through a control routine: 167.
      EXPECT_EQ(QLVOgetintcontrol(prob, p.id, &iv), 32);
      EXPECT_NE(error().find("via control routine"), std::string::npos) << error();
    }
  }
  EXPECT_GT(controls, 0);
  EXPECT_GT(attributes, 0);
}

TEST_F(ParamEntries, UnknownIdsAndWidths) {
  int iv = 5;
  long long lv = 0;
  struct Case {
    int id;
    const char *text;
  } unknown[] = {{8187, "QLVOgetintcontrol"}, {8246, "QLVOgetintcontrol"}, {0, "QLVOgetintcontrol"}};
  for (const auto &c : unknown) {
    EXPECT_EQ(QLVOgetintcontrol(prob, c.id, &iv), 32);
    EXPECT_NE(error().find("no control or attribute has the id " + std::to_string(c.id)), std::string::npos);
    EXPECT_EQ(iv, 5);
  }
  // EXTRAELEMS (8006) has 64-bit storage; INVERTFREQ (8014) 32-bit.
  const long long big = (1LL << 32) + 5;
  EXPECT_EQ(QLVOsetintcontrol64(prob, 8006, big), 0);
  EXPECT_EQ(QLVOgetintcontrol64(prob, 8006, &lv), 0);
  EXPECT_EQ(lv, big);
  EXPECT_EQ(QLVOgetintcontrol(prob, 8006, &iv), 0);
  EXPECT_EQ(iv, 5);
  EXPECT_EQ(QLVOsetintcontrol64(prob, 8014, big), 0);
  EXPECT_EQ(QLVOgetintcontrol(prob, 8014, &iv), 0);
  EXPECT_EQ(iv, 5);
  // M_S (8036, 64-bit, domain -1~+INF) takes -1 from the 32-bit form with its sign.
  EXPECT_EQ(QLVOsetintcontrol(prob, 8036, -1), 0);
  EXPECT_EQ(QLVOgetintcontrol64(prob, 8036, &lv), 0);
  EXPECT_EQ(lv, -1);
}

TEST_F(ParamEntries, StringReadsAreBounded) {
  // MPSRHSNAME-like text control: find one by its information entry.
  int id = 0, type = 0;
  ASSERT_EQ(QLVOgetcontrolinfo(prob, "MPSRHSNAME", &id, &type), 0);
  ASSERT_EQ(type, 4);
  ASSERT_EQ(QLVOsetstrcontrol(prob, id, "abcdef"), 0);
  char buf[16];
  std::memset(buf, 'x', sizeof buf);
  int need = 0;
  // The bounded read: "abc" and a NUL, 7 needed.
  EXPECT_EQ(QLVOgetstrncontrol(prob, id, buf, 4, &need), 0);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(buf[4], 'x');
  EXPECT_EQ(need, 7);
  EXPECT_EQ(QLVOgetstrncontrol(prob, id, nullptr, 0, &need), 0);
  EXPECT_EQ(need, 7);
  // The whole-text read needs its 1024-byte buffer: a caller that declares 4
  // bytes is refused before anything is written.
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(QLVOgetstrcontrol_witharraysizes(prob, id, buf, 4), 1);
  EXPECT_NE(error().find("Input array '_svalue' to function QLVOgetstrcontrol too small - expected size 1024, actual "
                         "size 4"),
            std::string::npos)
      << error();
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(QLVOgetstrcontrol_witharraysizes(prob, id, nullptr, 4), 0);  // NULL: no size check
  char whole[1024];
  EXPECT_EQ(QLVOgetstrcontrol(prob, id, whole), 0);
  EXPECT_STREQ(whole, "abcdef");
  // A text longer than the buffer rule is cut to 1023 characters.
  const std::string longer(1500, 'q');
  ASSERT_EQ(QLVOsetstrcontrol(prob, id, longer.c_str()), 0);
  char guarded[1100];
  std::memset(guarded, 'x', sizeof guarded);
  EXPECT_EQ(QLVOgetstrcontrol(prob, id, guarded), 0);
  EXPECT_EQ(std::strlen(guarded), 1023u);
  EXPECT_EQ(guarded[1024], 'x');
}

TEST_F(ParamEntries, InformationEntries) {
  struct Case {
    const char *name;
    bool control;
    int id, type;
  } cases[] = {
      {"MAXTIME", true, 8020, 1},   {"maxtime", true, 8020, 1},   {"QLVO_MAXTIME", true, 8020, 1},
      {"EXTRAELEMS", true, 8006, 2}, {"MIPABSSTOP", true, 7019, 3}, {"MAXTIME", false, 0, 0},
      {"ROWS", false, 1001, 1},      {"MATRIXNAME", false, 3001, 4}, {"nosuchthing", true, 0, 0},
  };
  for (const auto &c : cases) {
    int id = -1, type = -1;
    EXPECT_EQ(c.control ? QLVOgetcontrolinfo(prob, c.name, &id, &type) : QLVOgetattribinfo(prob, c.name, &id, &type),
              0);
    EXPECT_EQ(id, c.id) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
  EXPECT_EQ(QLVOgetparamid(prob, "LPOBJVAL"), 2001);
  EXPECT_EQ(QLVOgetparamid(prob, "nosuchthing"), 0);
  int flags = 0;
  EXPECT_EQ(QLVOgetparamflags(prob, "MAXTIME", 0, &flags), 0);
  EXPECT_EQ(flags, 57);
  EXPECT_EQ(QLVOgetparamflags(prob, nullptr, 1001, &flags), 0);
  EXPECT_EQ(flags, 25);
}

}  // namespace
