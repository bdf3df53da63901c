// Tests of a problem's files: work-file channels, text input and output, the
// line builder, console input, paged binary files and the range file.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/problem.h"
#include "io/binfile.h"
#include "io/compressiontools.h"
#include "io/kern_wf.h"
#include "io/probio.h"
#include "io/probtext.h"
#include "msg/messaging.h"
#include "io_test_util.h"

using namespace iotest;

namespace {

constexpr int kPage = 32768;

int openFdCount() {
    int n = 0;
    DIR *d = ::opendir("/proc/self/fd");
    if (!d) return -1;
    while (::readdir(d)) ++n;
    ::closedir(d);
    return n;
}

off_t fileSize(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

std::string textOf(const std::string &path) {
    std::vector<uint8_t> v = readFile(path);
    return std::string(v.begin(), v.end());
}

std::vector<std::string> readLines(QLVOprob prob, int size, std::vector<int> *statuses = nullptr) {
    std::vector<std::string> lines;
    std::vector<char> buf(size_t(size) + 1);
    for (int guard = 0; guard < 100000; ++guard) {
        int len = 0, st = 0;
        txtin_read_line(prob, buf.data(), &len, &st, size);
        if (statuses) statuses->push_back(st);
        if (st != 0) break;
        lines.emplace_back(buf.data(), size_t(len));
    }
    return lines;
}

}  // namespace

// ---------------------------------------------------------------- work-file channels

TEST(WorkFiles, RecordStatuses) {
    Prob prob;
    std::string path = scratch("records.bin");
    std::vector<char> half(16384, 'h');
    writeFile(path, half.data(), half.size());
    int ch = -1, st = 9, len = kPage;
    ASSERT_EQ(kern_wf_open_record_read(prob, path.c_str(), &ch, &len, &st), 0);
    EXPECT_EQ(probio_records(prob)->wf.ch[ch].recordsPerPart, 65535);
    std::vector<char> rec(kPage);
    kern_wf_read_record(prob, &ch, rec.data(), &st);
    EXPECT_EQ(st, -16385);  // half a record
    kern_wf_read_record(prob, &ch, rec.data(), &st);
    EXPECT_EQ(st, -1);  // clean end
    EXPECT_EQ(kern_wf_close(prob, ch), 0);

    // seek back over the first record and rewrite it
    ASSERT_EQ(kern_wf_open_record_create(prob, path.c_str(), &ch, &len, &st), 0);
    int back = -1;
    kern_wf_seek_records(prob, &ch, &back, &st);  // before any transfer: position stays 0
    EXPECT_EQ(st, 0);
    EXPECT_EQ(probio_records(prob)->wf.ch[ch].nextRecord, 0);
    std::fill(rec.begin(), rec.end(), 'a');
    kern_wf_write_record(prob, &ch, rec.data(), &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(fileSize(path), kPage);
    kern_wf_close(prob, ch);
    ASSERT_EQ(kern_wf_open_record_create(prob, path.c_str(), &ch, &len, &st), 0);
    kern_wf_write_record(prob, &ch, rec.data(), &st);
    kern_wf_seek_records(prob, &ch, &back, &st);  // right after the first record: back to the start
    std::fill(rec.begin(), rec.end(), 'b');
    kern_wf_write_record(prob, &ch, rec.data(), &st);
    EXPECT_EQ(st, 0);
    kern_wf_close(prob, ch);
    EXPECT_EQ(fileSize(path), kPage);
    EXPECT_EQ(readFile(path)[0], 'b');
    ::unlink(path.c_str());
}

TEST(WorkFiles, BlockReads) {
    Prob prob;
    std::string path = scratch("block.bin");
    std::vector<char> data(6000, 'x');
    writeFile(path, data.data(), data.size());
    int ch = -1;
    ASSERT_EQ(kern_wf_open(prob, path.c_str(), &ch, 1, 0), 0);
    std::vector<char> buf(10000);
    EXPECT_EQ(kern_wf_read(prob, ch, buf.data(), 10000), -1);
    kern_wf_close(prob, ch);
    ASSERT_EQ(kern_wf_open(prob, path.c_str(), &ch, 1, 0), 0);
    uint64_t got = 0;
    EXPECT_EQ(kern_wf_read_counted(prob, ch, buf.data(), 10000, &got), 0);
    EXPECT_EQ(got, 6000u);
    EXPECT_EQ(kern_wf_write(prob, ch, buf.data(), 10), -1);  // read-only channel
    kern_wf_close(prob, ch);
    // a read error is an error, not an end of file
    ASSERT_EQ(kern_wf_open(prob, ".", &ch, 1, 0), 0);
    EXPECT_EQ(kern_wf_read_counted(prob, ch, buf.data(), 100, &got), -1);
    kern_wf_close(prob, ch);
    ::unlink(path.c_str());
}

TEST(WorkFiles, TwentyChannelsAtMost) {
    Prob prob;
    std::string path = scratch("many.bin");
    writeFile(path, "x", 1);
    int fds = openFdCount();
    std::vector<int> chans;
    for (int i = 0; i < 20; ++i) {
        int ch = -1;
        ASSERT_EQ(kern_wf_open(prob, path.c_str(), &ch, 1, 0), 0);
        EXPECT_EQ(ch, i);
        chans.push_back(ch);
    }
    int fdsOpen = openFdCount();
    int ch = -1;
    EXPECT_EQ(kern_wf_open(prob, path.c_str(), &ch, 1, 0), -1);
    EXPECT_EQ(openFdCount(), fdsOpen);  // the 21st file was closed again
    EXPECT_EQ(kern_wf_close_all(prob), 0);
    EXPECT_EQ(openFdCount(), fds);
    ::unlink(path.c_str());
}

TEST(WorkFiles, DeleteParts) {
    std::string path = scratch("parts.bin");
    for (const char *suffix : {"", ".1", ".2", ".4"}) writeFile(path + suffix, "p", 1);
    EXPECT_EQ(kern_wf_delete_parts(path.c_str()), 0);
    EXPECT_FALSE(fileExists(path));
    EXPECT_FALSE(fileExists(path + ".1"));
    EXPECT_FALSE(fileExists(path + ".2"));
    EXPECT_TRUE(fileExists(path + ".4"));  // stops at the missing .3
    ::unlink((path + ".4").c_str());
    EXPECT_EQ(kern_wf_delete_parts(path.c_str()), -1);
}

TEST(WorkFiles, SparseFileAcrossThePartBoundary) {
    Prob prob;
    std::string path = scratch("big.bin");
    int ch = -1, st = 9, len = kPage;
    std::vector<char> rec(kPage);
    ASSERT_EQ(kern_wf_open_record_create(prob, path.c_str(), &ch, &len, &st), 0);
    int jump = 65534;  // to record 65535, the last of the base file
    kern_wf_seek_records(prob, &ch, &jump, &st);
    std::fill(rec.begin(), rec.end(), 'L');
    kern_wf_write_record(prob, &ch, rec.data(), &st);
    EXPECT_EQ(st, 0);
    std::fill(rec.begin(), rec.end(), 'P');
    kern_wf_write_record(prob, &ch, rec.data(), &st);  // record 65536: first of part 1
    EXPECT_EQ(st, 0);
    kern_wf_close(prob, ch);
    EXPECT_EQ(fileSize(path), off_t(65535) * kPage);
    EXPECT_EQ(fileSize(path + ".1"), kPage);

    // Reading across the boundary, and seeking into part 1 from the start.
    ASSERT_EQ(kern_wf_open_record_read(prob, path.c_str(), &ch, &len, &st), 0);
    kern_wf_seek_records(prob, &ch, &jump, &st);
    kern_wf_read_record(prob, &ch, rec.data(), &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(rec[0], 'L');
    kern_wf_read_record(prob, &ch, rec.data(), &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(rec[0], 'P');
    kern_wf_read_record(prob, &ch, rec.data(), &st);
    EXPECT_EQ(st, -1);
    int back = -2;  // to record 65535 again: back in part 0
    kern_wf_seek_records(prob, &ch, &back, &st);
    kern_wf_read_record(prob, &ch, rec.data(), &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(rec[0], 'L');
    kern_wf_close(prob, ch);

    // Without part 1, the last record of the base file is transferred (status 0)
    // and the next read is a clean end of file.
    ::unlink((path + ".1").c_str());
    ASSERT_EQ(kern_wf_open_record_read(prob, path.c_str(), &ch, &len, &st), 0);
    kern_wf_seek_records(prob, &ch, &jump, &st);
    kern_wf_read_record(prob, &ch, rec.data(), &st);
    EXPECT_EQ(st, 0);
    kern_wf_read_record(prob, &ch, rec.data(), &st);
    EXPECT_EQ(st, -1);
    kern_wf_close(prob, ch);
    ::unlink(path.c_str());
}

// ---------------------------------------------------------------- text files

TEST(TextFiles, InputLines) {
    Prob prob;
    std::string path = scratch("in.txt");
    struct Case {
        std::string content;
        int size;
        std::vector<std::string> lines;
        long warnings;
    } cases[] = {
        {"one\ntwo\r\nthree", 16, {"one", "two", "three"}, 0},
        {"", 16, {}, 0},
        {"abcdefghij\nxy\n", 4, {"abcd", "xy"}, 1},
        {"abcd\nxy\n", 4, {"abcd", "xy"}, 1},
        {"a\r\n\r\nb\n", 8, {"a", "", "b"}, 0},
        {std::string(40000, 'w') + "\nend", 50000, {std::string(40000, 'w'), "end"}, 0},
    };
    for (const auto &c : cases) {
        writeFile(path, c.content.data(), c.content.size());
        int st = 9;
        txtin_open(prob, path.c_str(), &st);
        ASSERT_EQ(st, 0);
        long before = probio_raised_count(MSG_INPUTLINETOOLONG);
        std::vector<int> statuses;
        EXPECT_EQ(readLines(prob, c.size, &statuses), c.lines);
        EXPECT_EQ(statuses.back(), -1);
        EXPECT_EQ(probio_raised_count(MSG_INPUTLINETOOLONG) - before, c.warnings);
        if (c.warnings) {
            EXPECT_EQ(std::string(probio_last_text(MSG_INPUTLINETOOLONG)),
                      "Input line too long. Maximum line length is 4");
        }
        txtin_close(prob);
    }
    ::unlink(path.c_str());
}

TEST(TextFiles, InputStackAndErrors) {
    Prob prob;
    std::string a = scratch("a.txt"), b = scratch("b.txt");
    writeFile(a, "from a\n", 7);
    writeFile(b, "from b\n", 7);
    int st = 9;
    txtin_open(prob, "no-such-file.txt", &st);
    EXPECT_EQ(st, 1);
    EXPECT_STREQ(probio_last_text(MSG_FILENOTFOUND), "File not found: no-such-file.txt");
    txtin_open(prob, a.c_str(), &st);
    txtin_open(prob, b.c_str(), &st);
    EXPECT_EQ(st, 0);
    txtin_open(prob, a.c_str(), &st);
    EXPECT_EQ(st, 2);
    EXPECT_EQ(std::string(probio_last_text(MSG_CANNOTOPENFILE)), "Unable to open file " + a);
    EXPECT_EQ(readLines(prob, 80), std::vector<std::string>{"from b"});
    txtin_close(prob);
    EXPECT_EQ(readLines(prob, 80), std::vector<std::string>{"from a"});
    txtin_close(prob);
    long n = probio_raised_count(MSG_FILECLOSEERROR3);
    txtin_close(prob);
    EXPECT_EQ(probio_raised_count(MSG_FILECLOSEERROR3), n + 1);
    EXPECT_STREQ(probio_last_text(MSG_FILECLOSEERROR3), "Error closing file -1");
    // a failed read is an error (status 1), not the end of the file
    txtin_open(prob, ".", &st);
    ASSERT_EQ(st, 0);
    std::vector<int> statuses;
    readLines(prob, 80, &statuses);
    EXPECT_EQ(statuses.back(), 1);
    EXPECT_EQ(probio_error_state(prob), 32);  // an error message was recorded
    txtin_close(prob);
    ::unlink(a.c_str());
    ::unlink(b.c_str());
}

TEST(TextFiles, CompressedInput) {
    Prob prob;
    std::string gz = std::string(QLVO_TEST_DATA_DIR) + "/afiro.mps.gz";
    WorkFileChannels &wf = probio_records(prob)->wf;
    wf.compressed = 1;
    int st = 9;
    txtin_open(prob, gz.c_str(), &st);
    ASSERT_EQ(st, 0);
    std::vector<std::string> lines = readLines(prob, 256);
    EXPECT_EQ(lines.front().substr(0, 4), "NAME");
    EXPECT_EQ(lines.back(), "ENDATA");
    txtin_close(prob);
    EXPECT_EQ(wf.gzip, nullptr);
    // a damaged compressed file: the reader's error, then message 63
    std::vector<uint8_t> bytes = readFile(gz);
    bytes.resize(bytes.size() / 2);
    std::string cut = scratch("cut.gz");
    writeFile(cut, bytes.data(), bytes.size());
    txtin_open(prob, cut.c_str(), &st);
    ASSERT_EQ(st, 0);
    std::vector<int> statuses;
    readLines(prob, 256, &statuses);
    EXPECT_EQ(statuses.back(), 1);
    EXPECT_STREQ(probio_last_text(MSG_GENERICCSTRING), "4583:Unexpected end-of-file in input file");
    txtin_close(prob);
    wf.compressed = 0;
    ::unlink(cut.c_str());
}

TEST(TextFiles, OutputBlocksAndLineEnds) {
    Prob prob;
    std::string path = scratch("out.txt"), other = scratch("other.txt");
    int st = 9;
    txtout_open(prob, path.c_str(), &st);
    ASSERT_EQ(st, 0);
    txtout_open(prob, other.c_str(), &st);
    EXPECT_EQ(st, -1);
    EXPECT_EQ(std::string(probio_last_text(MSG_CANNOTOPENFILE2)), "Unable to open file " + other + " 0");
    std::string text(62, 'z');  // 64 bytes per line with CR LF
    int len = 62;
    for (int i = 0; i < 32; ++i) txtout_write_line(prob, text.data(), &len);
    EXPECT_EQ(fileSize(path), 2048);  // exactly one block written
    txtout_write_line_first(prob, "tail", &(len = 4), &st);
    EXPECT_EQ(fileSize(path), 2048);
    txtout_close(prob);
    EXPECT_EQ(fileSize(path), 2048 + 6);
    EXPECT_EQ(textOf(path).substr(2048), "tail\r\n");
    txtout_write_line_first(prob, "ignored", &(len = 7), &st);  // no output file: nothing happens
    EXPECT_EQ(st, 0);
    ::unlink(path.c_str());
}

TEST(TextFiles, FailedWriteUsesNoFreedChannel) {
    Prob prob;
    int st = 9;
    txtout_open(prob, "/dev/full", &st);
    ASSERT_EQ(st, 0);
    long before = probio_raised_count(MSG_FILEWRITEERROR);
    std::string text(3000, 'q');
    int len = 3000;
    txtout_write_line(prob, text.data(), &len);
    EXPECT_EQ(probio_raised_count(MSG_FILEWRITEERROR), before + 1);
    // the freed channel number goes to another file: later lines must not reach it
    std::string other = scratch("victim.txt");
    int ch = -1;
    ASSERT_EQ(kern_wf_open(prob, other.c_str(), &ch, 0, 1), 0);
    for (int i = 0; i < 3; ++i) txtout_write_line(prob, text.data(), &len);
    long closeErrors = probio_raised_count(MSG_FILECLOSEERROR2) + probio_raised_count(MSG_FILECLOSEERROR3);
    txtout_close(prob);
    EXPECT_EQ(probio_raised_count(MSG_FILECLOSEERROR2) + probio_raised_count(MSG_FILECLOSEERROR3), closeErrors);
    EXPECT_EQ(probio_raised_count(MSG_FILEWRITEERROR), before + 1);
    kern_wf_close(prob, ch);
    EXPECT_EQ(fileSize(other), 0);
    ::unlink(other.c_str());
}

TEST(TextFiles, LineBuilder) {
    Prob prob;
    prob_ca(prob)->dssv.outputtol = 1e-5;
    std::string path = scratch("line.txt");
    int st = 9;
    txtout_open(prob, path.c_str(), &st);
    txtline_clear(prob);
    int v = 42, w = 5;
    EXPECT_EQ(txtline_put_int(prob, &v, &w), 6);
    double tiny = 1e-6, half = 0.5, big = 1234567.891;
    int w12 = 12, w0 = 0, w7 = 7;
    txtline_put_double(prob, &tiny, &w12);
    txtline_put_double(prob, &half, &w0);
    txtline_put_double(prob, &big, &w7);
    txtline_put_name8(prob, "ROWNAME1");
    txtline_put_name2(prob, "UL");
    txtline_put_quoted(prob, "x y");
    int pad = 6, maxLen = 2;
    txtline_put_quoted_padded(prob, "abcdef", &pad, &maxLen);
    txtline_flush(prob);
    txtline_put_quoted(prob, "a");
    txtline_put_quoted(prob, "b");
    txtline_flush(prob);
    txtout_close(prob);
    EXPECT_EQ(textOf(path),
              "   42,     .000000, 5.0E-1,567.891,\"ROWNAME1\",\"UL\",\"x y\",\"ab    \"\r\n\"a\",\"b\"\r\n");
    ::unlink(path.c_str());
}

TEST(TextFiles, ConsoleLineInput) {
    Prob prob;
    char buf[256];
    int len = -1;
    prob.data().inputCallback = [](void *, char *b, int *l) -> int {
        std::memcpy(b, "from callback", 13);
        *l = 13;
        return 0;
    };
    EXPECT_EQ(console_read_line(prob, buf, &len), 0);
    EXPECT_EQ(std::string(buf, size_t(len)), "from callback");
    prob.data().inputCallback = nullptr;
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
    EXPECT_EQ(console_read_line(prob, buf, &len), 1);  // end of input: an error, the process goes on
    EXPECT_EQ(len, 0);
}

// ---------------------------------------------------------------- paged binary files

TEST(BinFiles, PagesOfItems) {
    Prob prob;
    std::string path = scratch("pages.bin");
    const int write = 2, read = 1, update = 3, bad = 4;
    int st = 9;
    for (int items : {4096, 4097}) {
        binfile_open(prob, path.c_str(), &write, &st);
        ASSERT_EQ(st, 0);
        for (int64_t i = 1; i <= items; ++i) binfile_put8(prob, &i);
        binfile_close(prob);
        EXPECT_EQ(fileSize(path), items == 4096 ? kPage : 2 * kPage);
    }
    binfile_open(prob, path.c_str(), &read, &st);
    ASSERT_EQ(st, 0);
    int64_t item = 0;
    int pageStatus = 9;
    for (int64_t i = 1; i <= 4097; ++i) {
        binfile_get8(prob, &item, &pageStatus);
        ASSERT_EQ(item, i);
        EXPECT_EQ(pageStatus, 0);
    }
    binfile_get8(prob, &item, &pageStatus);
    EXPECT_EQ(item, 2);  // the second page keeps the old page content after its one item
    for (int i = 4099; i <= 8192; ++i) binfile_get8(prob, &item, &pageStatus);
    EXPECT_EQ(pageStatus, 0);
    binfile_get8(prob, &item, &pageStatus);
    EXPECT_EQ(pageStatus, -1);
    binfile_close(prob);

    // update in place: only the changed item's page is rewritten
    binfile_open(prob, path.c_str(), &update, &st);
    ASSERT_EQ(st, 0);
    binfile_get8(prob, &item, &pageStatus);
    binfile_unget8(prob);
    item = -77;
    binfile_put8(prob, &item);
    binfile_close(prob);
    EXPECT_EQ(fileSize(path), 2 * kPage);
    std::vector<uint8_t> bytes = readFile(path);
    int64_t first, second, secondPage;
    std::memcpy(&first, bytes.data(), 8);
    std::memcpy(&second, bytes.data() + 8, 8);
    std::memcpy(&secondPage, bytes.data() + kPage, 8);
    EXPECT_EQ(first, -77);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(secondPage, 4097);

    // skipping 5000 items from the start reads the next page
    binfile_open(prob, path.c_str(), &read, &st);
    int skip = 5000, pos = -1;
    binfile_skip(prob, &skip);
    binfile_get_position(prob, &pos);
    EXPECT_EQ(pos, 1808);
    binfile_close(prob);

    std::string missing = scratch("missing.bin");
    binfile2_open(prob, missing.c_str(), &read, &st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(std::string(probio_last_text(MSG_FILENOTFOUND)), "File not found: " + missing);
    binfile2_open(prob, path.c_str(), &bad, &st);
    EXPECT_EQ(st, 2);
    EXPECT_STREQ(probio_last_text(MSG_NOFILESPECIFIED), "No file has been specified");
    EXPECT_EQ(probio_error_state(prob), 0);  // the reset cleared it
    ::unlink(path.c_str());
}

TEST(BinFiles, RangeFileOfATwoByThreeProblem) {
    Prob prob;
    ProbIoSolutionData &d = prob.data();
    std::string name = scratch("rangeprob");
    prob_set_name(prob, name.c_str());
    ASSERT_STREQ(probio_name(prob), name.c_str());
    prob_ca(prob)->icom.nrow = 2, prob_ca(prob)->icom.ncol = 3;
    d.firstRowPos = 0, d.firstColPos = 2;
    std::vector<int32_t> status = {0, 2, 2, 0, 0};           // row 2 and column 1 basic
    std::vector<float> moves = {0, -1, 2, 3, -4, 5, 6, 7, 8, 9, 10};  // pairs from index 1
    std::vector<int32_t> limits = {0, 11, 1, 12, 1, 13, 2, 14, 0, 15, 0};
    std::vector<float> activity(20, 0), cost(20, 0);
    std::vector<int32_t> costLimits(20, 0);
    activity[2 * 2 + 2] = 4.0f, activity[2 * 2 + 1] = -4.0f;  // basis position 1 (after 2 x rows values)
    cost[2] = 8.0f, cost[1] = -8.0f;
    costLimits[4 * 2 + 2] = 21, costLimits[4 * 2 + 1] = 22;
    d.varStatus = status.data(), d.moveLimits = moves.data(), d.limitingEntries = limits.data();
    d.activity = activity.data(), d.cost = cost.data(), d.costLimits = costLimits.data();

    // the solution file: 32 header items and 8 items per entry
    int st = 9;
    const int write = 2;
    std::string sol = name + ".sol", rng = name + ".rng";
    binfile_open(prob, sol.c_str(), &write, &st);
    ASSERT_EQ(st, 0);
    for (int64_t i = 0; i < 32; ++i) binfile_put8(prob, &(i));
    for (int e = 1; e <= 5; ++e) {
        uint64_t exponent = e == 4 ? uint64_t(65) : 0;  // column 2 scaled by 2, the rest unscaled
        for (int k = 1; k <= 8; ++k) {
            uint64_t item = uint64_t(100 * e + k);
            if (k == 2) item |= exponent << 48;
            double x = e + k / 10.0;
            if (k == 5 || k == 6) std::memcpy(&item, &x, 8);
            binfile_put8(prob, &item);
        }
    }
    binfile_close(prob);
    range_file_write(prob, nullptr);
    EXPECT_EQ(probio_error_state(prob), 0);
    std::vector<uint8_t> bytes = readFile(rng);
    ASSERT_EQ(bytes.size(), size_t(kPage));  // 72 items fit in the first page
    auto item = [&](int n) {  // items counted from 1
        uint64_t v;
        std::memcpy(&v, bytes.data() + 8 * (n - 1), 8);
        return v;
    };
    auto floats = [&](int n, int half) {
        uint64_t v = item(n);
        uint32_t u = uint32_t(half ? v >> 32 : v);
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    };
    EXPECT_EQ(item(1), 0u);
    EXPECT_EQ(item(32), 31u);
    // entry 1 (row 1, nonbasic): item 3 from solution item 8; pair at 1 of the move limits
    EXPECT_EQ(item(33), 101u);
    EXPECT_EQ(item(35), 108u);
    EXPECT_FLOAT_EQ(floats(37, 0), 1.1f + 0.4f);
    EXPECT_FLOAT_EQ(floats(37, 1), 1.6f);
    EXPECT_FLOAT_EQ(floats(38, 0), 0.0f);  // 2 limited to at most 0
    EXPECT_FLOAT_EQ(floats(38, 1), 0.0f);  // -1 limited to at least 0
    EXPECT_EQ(item(39), 0u);
    EXPECT_EQ(item(40), uint64_t(uint32_t(1)) | (uint64_t(11) << 32));
    // entry 2 (row 2, basic, basis position 1): item 3 from solution item 3
    EXPECT_EQ(item(43), 203u);
    EXPECT_FLOAT_EQ(floats(46, 0), 0.0f);  // 4 limited to at most 0
    EXPECT_FLOAT_EQ(floats(46, 1), 0.0f);  // -4 limited to at least 0
    EXPECT_FLOAT_EQ(floats(47, 0), 8.0f);
    EXPECT_FLOAT_EQ(floats(47, 1), -8.0f);
    EXPECT_EQ(item(48), uint64_t(21) | (uint64_t(22) << 32));
    // entry 4 (column 2, nonbasic, exponent 65): move limits scaled by 2
    EXPECT_FLOAT_EQ(floats(62, 0), 0.0f);  // pair at 4: 8 and 7, doubled; 16 limited to at most 0
    EXPECT_FLOAT_EQ(floats(62, 1), 14.0f);
    EXPECT_EQ(item(72) >> 32, 15u);
    ::unlink(sol.c_str());
    ::unlink(rng.c_str());

    // without a solution file: "File not found" and then message 87
    long n87 = probio_raised_count(MSG_NOPROBLEMINPUT);
    range_file_write(prob, nullptr);
    EXPECT_EQ(probio_raised_count(MSG_NOPROBLEMINPUT), n87 + 1);
    EXPECT_FALSE(fileExists(rng));
}

TEST(WorkFiles, RecordsInCompressedModeAreRefused) {
    Prob prob;
    WorkFileChannels &wf = probio_records(prob)->wf;
    wf.compressed = 1;
    int ch = -1, st = 9, len = kPage;
    ASSERT_EQ(kern_wf_open_record_read(prob, (std::string(QLVO_TEST_DATA_DIR) + "/afiro.mps.gz").c_str(), &ch, &len, &st), 0);
    std::vector<char> rec(kPage);
    kern_wf_read_record(prob, &ch, rec.data(), &st);
    EXPECT_EQ(st, 1);  // never a read from descriptor 0
    kern_wf_close(prob, ch);
    GzipIO_Close(wf.gzip);
    wf.gzip = nullptr;
    wf.compressed = 0;
}

TEST(BinFiles, FailedPageReadIsReported) {
    Prob prob;
    const int read = 1;
    int st = 9;
    long before = probio_raised_count(MSG_FATALREADWORKFILE);
    binfile_open(prob, ".", &read, &st);  // a folder opens but cannot be read
    EXPECT_EQ(probio_raised_count(MSG_FATALREADWORKFILE), before + 1);
    EXPECT_EQ(probio_error_state(prob), 32);
    // the message went through the problem's message path: it is its last error
    char lastError[kMsgProblemTextSize];
    zq_Messaging_GetProblemErrorText(prob_ms(prob), lastError);
    const std::string expected =
        "?" + std::to_string(zq_Messaging_Entry(MSG_FATALREADWORKFILE).printed) + " Error: " +
        probio_last_text(MSG_FATALREADWORKFILE);
    EXPECT_EQ(std::string(lastError), expected);
    int64_t item = 5;
    int pageStatus = 0;
    binfile_skip(prob, &read);
    binfile_get8(prob, &item, &pageStatus);
    EXPECT_EQ(pageStatus, 1);
    binfile_close(prob);
}
