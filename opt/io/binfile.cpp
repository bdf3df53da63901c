// binfile: paged binary files and the binary range file writer (see binfile.h).
#include "io/binfile.h"

#include <cstring>

#include "io/kern_wf.h"
#include "io/probio.h"
#include "util/format.h"

namespace {

constexpr int kPageBytes = BIN_PAGE_WORDS * 4;  // record length of a page
constexpr int kItemWords = 2;                   // an item is two 32-bit words
constexpr int kBasicBit = 0x2;                  // basic bit of an entry's status word
constexpr int kHeaderItems = 32;                // items of the solution file header
constexpr int kEntryItems = 8;                  // items per row or column entry
constexpr int kScaleBias = 64;                  // bias of the scale exponent in item 2
constexpr int kPow2Bias = 63;                   // scaling table entry k holds 2^(k - 63)
constexpr int kNameBuffer = 1024;               // bytes of a built file name

ProbBinFile &fileOf(QLVOprob prob, int index) { return probio_records(prob)->bin.ch[index]; }

void pageRead(QLVOprob prob, ProbBinFile &f) {
    int st = 0;
    kern_wf_read_record(prob, &f.channel, f.page, &st);
    f.pageStatus = st;
    // A short or empty page is no error; a failed read must not pass unnoticed.
    if (st == 1) probio_raise(prob, MSG_FATALREADWORKFILE, st);
}

bool pageWrite(QLVOprob prob, ProbBinFile &f) {
    int st = 0;
    kern_wf_write_record(prob, &f.channel, f.page, &st);
    if (st != 0) {
        probio_set_output_mode(prob, 0);
        probio_raise(prob, MSG_FATALWORKFILE2, st);
        probio_reset_after_error(prob);
        f.isOpen = 0;
        return false;
    }
    f.position = 0;
    return true;
}

void stepBack(QLVOprob prob, ProbBinFile &f) {
    int back = -1, st = 0;
    kern_wf_seek_records(prob, &f.channel, &back, &st);
}

// Leaves the current page: writes it back when written, reads the next one when read.
void pageTurn(QLVOprob prob, ProbBinFile &f, bool forGet) {
    if (!f.writeFlag) {
        pageRead(prob, f);
        f.position = 0;
        return;
    }
    pageWrite(prob, f);
    if (probio_error_state(prob)) return;
    if (f.readFlag || forGet) {
        pageRead(prob, f);
        stepBack(prob, f);
    }
}

void binOpen(QLVOprob prob, int index, const char *path, const int *mode, int *status) {
    ProbBinFile &f = fileOf(prob, index);
    int len = kPageBytes, st = 1, m = mode ? *mode : 0;
    f.position = 0;
    f.pageStatus = 0;
    f.isOpen = 0;
    if (m == 1) {
        if (!path || kern_wf_open_record_read(prob, path, &f.channel, &len, &st) != 0) {
            probio_raise(prob, MSG_FILENOTFOUND, path ? path : "");
            *status = 1;
            return;
        }
        f.readFlag = 1, f.writeFlag = 0, f.isOpen = 1;
        pageRead(prob, f);
        f.position = 0;
        *status = 0;
        return;
    }
    if (m == 2 || m == 3) {
        bool ok = false;
        if (path) {
            if (m == 2)
                ok = kern_wf_open_record_create(prob, path, &f.channel, &len, &st) == 0 ||
                     kern_wf_open_record_update(prob, path, &f.channel, &len, &st) == 0;
            else
                ok = kern_wf_open_record_update(prob, path, &f.channel, &len, &st) == 0 ||
                     kern_wf_open_record_create(prob, path, &f.channel, &len, &st) == 0;
        }
        if (!ok) {
            probio_raise(prob, MSG_CANNOTOPENFILE, path ? path : "");
            probio_reset_after_error(prob);
            *status = 2;
            return;
        }
        f.readFlag = m == 3, f.writeFlag = 1, f.isOpen = 1;
        if (m == 3) {
            pageRead(prob, f);
            stepBack(prob, f);
        }
        f.position = 0;
        *status = 0;
        return;
    }
    probio_raise(prob, MSG_NOFILESPECIFIED);
    probio_reset_after_error(prob);
    *status = 2;
}

void binGet8(QLVOprob prob, int index, void *item, int *pageStatus) {
    ProbBinFile &f = fileOf(prob, index);
    if (!f.isOpen) {
        if (pageStatus) *pageStatus = 1;
        return;
    }
    if (f.position >= BIN_PAGE_WORDS) {
        pageTurn(prob, f, true);
        if (probio_error_state(prob)) return;
    }
    std::memcpy(item, &f.page[f.position], 8);
    f.position += kItemWords;
    if (pageStatus) *pageStatus = f.pageStatus;
}

void binPut8(QLVOprob prob, int index, const void *item) {
    ProbBinFile &f = fileOf(prob, index);
    if (!f.isOpen) return;
    if (f.position >= BIN_PAGE_WORDS) {
        pageTurn(prob, f, false);
        if (probio_error_state(prob)) return;
    }
    std::memcpy(&f.page[f.position], item, 8);
    f.position += kItemWords;
}

void binSkip(QLVOprob prob, int index, const int *items) {
    ProbBinFile &f = fileOf(prob, index);
    if (!f.isOpen || !items || *items <= 0) return;
    int64_t pos = int64_t(f.position) + int64_t(kItemWords) * *items;
    while (pos > BIN_PAGE_WORDS) {
        int64_t over = pos - BIN_PAGE_WORDS;
        f.position = BIN_PAGE_WORDS;
        pageTurn(prob, f, false);
        if (probio_error_state(prob)) return;
        pos = over;
    }
    f.position = int32_t(pos);
}

void binUnget8(QLVOprob prob, int index) {
    ProbBinFile &f = fileOf(prob, index);
    if (f.position >= kItemWords) f.position -= kItemWords;
}

void binGetPosition(QLVOprob prob, int index, int *position) { *position = fileOf(prob, index).position; }

void binReadPage(QLVOprob prob, int index) {
    ProbBinFile &f = fileOf(prob, index);
    if (!f.isOpen) return;
    pageRead(prob, f);
    f.position = 0;
}

void binReadPageUpdate(QLVOprob prob, int index) {
    ProbBinFile &f = fileOf(prob, index);
    if (!f.isOpen) return;
    pageRead(prob, f);
    stepBack(prob, f);
}

void binWritePage(QLVOprob prob, int index) {
    ProbBinFile &f = fileOf(prob, index);
    if (f.isOpen) pageWrite(prob, f);
}

void binClose(QLVOprob prob, int index) {
    ProbBinFile &f = fileOf(prob, index);
    if (!f.isOpen) return;
    if (f.writeFlag && f.position > 0 && !pageWrite(prob, f)) return;  // the channels are closed already
    f.position = 0;
    f.isOpen = 0;
    if (kern_wf_close(prob, f.channel) != 0) probio_raise(prob, MSG_FILECLOSEERROR3, f.channel);
}

}  // namespace

#define QLVO_BINFILE_DEFINE(prefix, index)                                                                           \
    void prefix##_open(QLVOprob prob, const char *path, const int *mode, int *status) {                              \
        binOpen(prob, index, path, mode, status);                                                                    \
    }                                                                                                                \
    void prefix##_get8(QLVOprob prob, void *item, int *pageStatus) { binGet8(prob, index, item, pageStatus); }        \
    void prefix##_put8(QLVOprob prob, const void *item) { binPut8(prob, index, item); }                               \
    void prefix##_skip(QLVOprob prob, const int *items) { binSkip(prob, index, items); }                              \
    void prefix##_unget8(QLVOprob prob) { binUnget8(prob, index); }                                                   \
    void prefix##_get_position(QLVOprob prob, int *position) { binGetPosition(prob, index, position); }               \
    void prefix##_read_page(QLVOprob prob) { binReadPage(prob, index); }                                              \
    void prefix##_read_page_update(QLVOprob prob) { binReadPageUpdate(prob, index); }                                 \
    void prefix##_write_page(QLVOprob prob) { binWritePage(prob, index); }                                            \
    void prefix##_close(QLVOprob prob) { binClose(prob, index); }

QLVO_BINFILE_FAMILIES(QLVO_BINFILE_DEFINE)

// ======================================================================= range file

namespace {

// path_from_probname: the problem's name, ".", the extension; 0 or -3 when it does not fit.
int pathFromProbname(QLVOprob prob, char *buffer, int size, const char *ext) {
    int n = zq_utils4c_snprintf(buffer, size_t(size), "%s.%s", probio_name(prob), ext);
    return n >= size - 1 && int(std::strlen(probio_name(prob)) + std::strlen(ext) + 1) >= size ? -3 : 0;
}

uint64_t floatPair(double first, double second) {
    float a = float(first), b = float(second);
    uint32_t ua, ub;
    std::memcpy(&ua, &a, 4);
    std::memcpy(&ub, &b, 4);
    return uint64_t(ua) | (uint64_t(ub) << 32);
}

uint64_t intPair(int32_t first, int32_t second) { return uint64_t(uint32_t(first)) | (uint64_t(uint32_t(second)) << 32); }

double asDouble(uint64_t item) {
    double d;
    std::memcpy(&d, &item, 8);
    return d;
}

double pow2Entry(QLVOprob prob, int k) {
    if (k < 0) k = 0;
    if (k > 2 * kPow2Bias) k = 2 * kPow2Bias;
    return probio_pow2(prob, k);
}

}  // namespace

void range_file_write(QLVOprob prob, const int32_t *limitingEntries) {
    char solName[kNameBuffer], rngName[kNameBuffer];
    int status = 0;
    const int one = 1, two = 2;
    if (pathFromProbname(prob, solName, kNameBuffer, probio_solution_ext(prob)) != 0 ||
        pathFromProbname(prob, rngName, kNameBuffer, probio_range_ext(prob)) != 0) {
        probio_raise(prob, MSG_NOPROBLEMINPUT);
        return;
    }
    binfile_open(prob, solName, &one, &status);
    if (status != 0) {
        probio_raise(prob, MSG_NOPROBLEMINPUT);
        return;
    }
    binfile2_open(prob, rngName, &two, &status);
    if (status != 0) {
        probio_raise(prob, MSG_SOLCORRUPT);
        binfile_close(prob);
        return;
    }
    const int32_t *limits = limitingEntries ? limitingEntries : probio_rng_limiting_entries(prob);
    const float *moves = probio_rng_move_limits(prob);
    const int rows = probio_rows(prob);
    const float *activity = probio_rng_activity(prob) ? probio_rng_activity(prob) + 2 * rows : nullptr;
    const float *cost = probio_rng_cost(prob);
    const int32_t *costLimits = probio_rng_cost_limits(prob) ? probio_rng_cost_limits(prob) + 4 * rows : nullptr;
    const int32_t *status32 = probio_varstatus(prob);
    uint64_t item = 0;
    int pageStatus = 0;
    for (int i = 0; i < kHeaderItems; ++i) {
        binfile_get8(prob, &item, &pageStatus);
        binfile2_put8(prob, &item);
        if (probio_error_state(prob)) return;
    }
    const int entries = probio_rows_and_cols(prob);
    int pos = probio_first_row_pos(prob);
    for (int i = 1; i <= entries; ++i) {
        if (i == rows + 1) pos = probio_first_col_pos(prob);
        uint64_t it[kEntryItems + 1] = {0};
        for (int k = 1; k <= 6; ++k) binfile_get8(prob, &it[k], &pageStatus);
        binfile_skip(prob, &one);
        binfile_get8(prob, &it[8], &pageStatus);
        if (probio_error_state(prob)) return;
        int c = int16_t(uint16_t(it[2] >> 48));
        if (c == 0) c = kScaleBias;
        if (i <= rows) c = 2 * kScaleBias - c;
        const double d = pow2Entry(prob, c - kScaleBias + kPow2Bias);
        const double e = pow2Entry(prob, kScaleBias - c + kPow2Bias);
        const bool basic = status32 && (status32[pos] & kBasicBit);
        uint64_t out[kEntryItems + 1];
        out[1] = it[1];
        out[2] = it[2];
        out[3] = basic ? it[3] : it[8];
        out[4] = it[4];
        out[5] = floatPair(asDouble(it[5]), asDouble(it[6]));
        if (!basic) {
            double lo = moves ? moves[2 * i] * d : 0.0, hi = moves ? moves[2 * i - 1] * d : 0.0;
            out[6] = floatPair(lo > 0 ? 0 : lo, hi < 0 ? 0 : hi);
            out[7] = 0;
            out[8] = limits ? intPair(limits[2 * i], limits[2 * i - 1]) : 0;
        } else {
            int k = limits ? limits[2 * i] : 0;
            double lo = activity && k > 0 ? activity[2 * k] * d : 0.0, hi = activity && k > 0 ? activity[2 * k - 1] * d : 0.0;
            out[6] = floatPair(lo > 0 ? 0 : lo, hi < 0 ? 0 : hi);
            out[7] = cost && k > 0 ? floatPair(cost[2 * k] * e, cost[2 * k - 1] * e) : 0;
            out[8] = costLimits && k > 0 ? intPair(costLimits[2 * k], costLimits[2 * k - 1]) : 0;
        }
        for (int k = 1; k <= kEntryItems; ++k) {
            binfile2_put8(prob, &out[k]);
            if (probio_error_state(prob)) return;
        }
        ++pos;
    }
    binfile2_close(prob);
    binfile_close(prob);
}
