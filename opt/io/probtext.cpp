// probtext: problem text input and output files, line builder, console line
// input (see probtext.h).
#include "io/probtext.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "io/compressiontools.h"
#include "io/kern_wf.h"
#include "io/probio.h"
#include "util/format.h"
#include "util/numfields.h"

namespace {

constexpr int kOutputSlot = 2;         // index of the output file in the ProbTextFiles arrays
constexpr int kNotRead = -1;           // lastFill before the first block read of a level
constexpr int kLastLineDone = -1;      // position of a level that reported its last line
constexpr int kBrokenChannel = -1;     // output channel after a failed block write
constexpr int kConsoleLine = 131;      // characters of one console line
constexpr int kFixedFieldWidth = 12;   // width of the fixed number field
constexpr int kCompactRoom = 40;       // room for the compact number form

ProbTextFiles &files(QLVOprob prob) { return probio_records(prob)->txt; }
TextLine &line(QLVOprob prob) { return probio_records(prob)->line; }

void needRefill(ProbTextFiles &t, int level) {
    t.position[level] = 0;
    t.end[level] = 0;
    t.lastFill[level] = kNotRead;
}

void lineAppend(QLVOprob prob, const char *data, int n) {
    TextLine &l = line(prob);
    if (n <= 0) return;
    if (n > TXT_LINE_MAX - l.length) n = TXT_LINE_MAX - l.length;  // the line holds 516 characters
    std::memcpy(l.text + l.length, data, size_t(n));
    l.length += n;
}

void lineSeparator(QLVOprob prob) {
    char sep = probio_separator(prob);
    lineAppend(prob, &sep, 1);
}

void lineQuoted(QLVOprob prob, const char *data, int n) {
    char quote = probio_quote(prob);
    lineAppend(prob, &quote, 1);
    lineAppend(prob, data, n);
    lineAppend(prob, &quote, 1);
    lineSeparator(prob);
}

// Writes the output buffer; on failure raises 79, closes every channel and
// marks the output broken so that nothing more goes through its channel.
bool writeOutputBlock(QLVOprob prob, ProbTextFiles &t) {
    int n = t.end[kOutputSlot];
    t.end[kOutputSlot] = 0;
    if (n == 0 || kern_wf_write(prob, t.channel[kOutputSlot], t.output, uint64_t(n)) == 0) return true;
    probio_raise(prob, MSG_FILEWRITEERROR);
    kern_wf_close_all(prob);
    t.channel[kOutputSlot] = kBrokenChannel;
    return false;
}

void putBytes(QLVOprob prob, ProbTextFiles &t, const char *data, int n) {
    while (n > 0) {
        if (t.channel[kOutputSlot] == kBrokenChannel) return;
        int room = TXT_OUTPUT_BUFFER - t.end[kOutputSlot];
        int k = n < room ? n : room;
        std::memcpy(t.output + t.end[kOutputSlot], data, size_t(k));
        t.end[kOutputSlot] += k;
        data += k;
        n -= k;
        if (t.end[kOutputSlot] == TXT_OUTPUT_BUFFER && !writeOutputBlock(prob, t)) return;
    }
}

}  // namespace

// ======================================================================= text input

void txtin_open(QLVOprob prob, const char *path, int *status) {
    ProbTextFiles &t = files(prob);
    if (t.inputCount >= TXT_INPUT_LEVELS) {
        probio_raise(prob, MSG_CANNOTOPENFILE, path ? path : "");
        *status = 2;
        return;
    }
    int level = t.inputCount;
    int channel = -1;
    if (!path || kern_wf_open(prob, path, &channel, 1, 0) != 0) {
        probio_raise(prob, MSG_FILENOTFOUND, path ? path : "");
        *status = 1;
        return;
    }
    ++t.inputCount;
    t.channel[level] = channel;
    needRefill(t, level);
    *status = 0;
}

void txtin_read_line(QLVOprob prob, char *buffer, int *length, int *status, int size) {
    ProbTextFiles &t = files(prob);
    *length = 0;
    int level = t.inputCount - 1;
    if (level < 0) {
        *status = -1;
        return;
    }
    if (t.position[level] == kLastLineDone) {
        needRefill(t, level);
        *status = -1;
        return;
    }
    *status = 0;
    char *in = t.input[level];
    int n = 0;
    bool consumed = false;  // any byte of this line taken from the input
    for (;;) {
        if (t.position[level] >= t.end[level]) {
            if (t.lastFill[level] != kNotRead && t.lastFill[level] < TXT_INPUT_BUFFER) {
                // The file has ended.
                if (consumed) {
                    t.position[level] = kLastLineDone;
                    break;
                }
                needRefill(t, level);
                *status = -1;
                return;
            }
            uint64_t got = 0;
            if (kern_wf_read_counted(prob, t.channel[level], in, TXT_INPUT_BUFFER, &got) != 0) {
                // A failed read is an error, not the end of the file.
                WorkFileChannels &wf = probio_records(prob)->wf;
                if (wf.compressed && wf.gzip) {
                    char text[256];
                    GzipIO_ErrorText(wf.gzip, text);
                    probio_raise(prob, MSG_GENERICCSTRING, text);
                }
                probio_raise(prob, MSG_FATALREADWORKFILE, t.channel[level]);
                needRefill(t, level);
                *status = 1;
                return;
            }
            t.position[level] = 0;
            t.end[level] = int(got);
            t.lastFill[level] = int(got);
            continue;
        }
        int pos = t.position[level];
        int end = t.end[level];
        if (!consumed && in[pos] == '\r') {  // a CR at the start of a line is skipped
            ++pos;
            consumed = true;
        }
        const char *lf = static_cast<const char *>(std::memchr(in + pos, '\n', size_t(end - pos)));
        int stop = lf ? int(lf - in) : end;
        if (stop > pos) consumed = true;
        int take = stop - pos;
        if (take > size - n) take = size - n;  // the rest of a long line is skipped
        if (take > 0) std::memcpy(buffer + n, in + pos, size_t(take));
        n += take;
        if (lf) {
            t.position[level] = stop + 1;
            break;
        }
        t.position[level] = end;
    }
    if (n > 0 && buffer[n - 1] == '\r') --n;
    if (n >= size) probio_raise(prob, MSG_INPUTLINETOOLONG, size);
    *length = n;
}

void txtin_close(QLVOprob prob) {
    ProbTextFiles &t = files(prob);
    if (t.inputCount <= 0) {
        probio_raise(prob, MSG_FILECLOSEERROR3, -1);
        return;
    }
    int level = t.inputCount - 1;
    WorkFileChannels &wf = probio_records(prob)->wf;
    if (wf.compressed) {
        kern_wf_close(prob, t.channel[level]);
        GzipIO_Close(wf.gzip);
        wf.gzip = nullptr;
    } else {
        int r = kern_wf_close(prob, t.channel[level]);
        if (r != 0) probio_raise(prob, MSG_FILECLOSEERROR2, t.channel[level], r);
    }
    --t.inputCount;
}

// ======================================================================= text output

void txtout_open(QLVOprob prob, const char *path, int *status) {
    ProbTextFiles &t = files(prob);
    if (t.outputCount >= 1) {
        probio_raise(prob, MSG_CANNOTOPENFILE2, path ? path : "", 0);
        probio_set_output_mode(prob, 0);
        *status = -1;
        return;
    }
    int channel = -1;
    if (!path || kern_wf_open(prob, path, &channel, 0, 1) != 0) {
        probio_raise(prob, MSG_CANNOTOPENFILE2, path ? path : "", -1);
        probio_set_output_mode(prob, 0);
        *status = -1;
        return;
    }
    t.outputCount = 1;
    t.channel[kOutputSlot] = channel;
    t.position[kOutputSlot] = 0;
    t.end[kOutputSlot] = 0;
    *status = 0;
}

void txtout_write_line(QLVOprob prob, const char *text, const int *length) {
    ProbTextFiles &t = files(prob);
    if (t.outputCount < 1) return;  // no output file: nothing to write to
    putBytes(prob, t, text, length ? *length : 0);
    putBytes(prob, t, "\r\n", 2);
}

void txtout_write_line_first(QLVOprob prob, const char *text, const int *length, int *status) {
    *status = 0;
    if (files(prob).outputCount >= 1) txtout_write_line(prob, text, length);
}

void txtout_close(QLVOprob prob) {
    ProbTextFiles &t = files(prob);
    if (t.outputCount < 1) {
        probio_raise(prob, MSG_FILECLOSEERROR3, -2);
        return;
    }
    t.outputCount = 0;
    if (t.channel[kOutputSlot] == kBrokenChannel) return;  // closed with every channel after a failed write
    int n = t.end[kOutputSlot];
    t.end[kOutputSlot] = 0;
    if (n > 0 && kern_wf_write(prob, t.channel[kOutputSlot], t.output, uint64_t(n)) != 0) {
        probio_set_output_mode(prob, 0);
        probio_raise(prob, MSG_FILEWRITEERROR);
    }
    int r = kern_wf_close(prob, t.channel[kOutputSlot]);
    if (r != 0) probio_raise(prob, MSG_FILECLOSEERROR2, t.channel[kOutputSlot], r);
}

// ======================================================================= line builder

void txtline_clear(QLVOprob prob) { line(prob).length = 0; }

void txtline_append(QLVOprob prob, const char *data, const int *count) { lineAppend(prob, data, count ? *count : 0); }

int txtline_put_int(QLVOprob prob, const int *value, const int *width) {
    char text[48];
    int w = width ? *width : 0;
    if (w > 32) w = 32;
    int n = zq_utils4c_snprintf(text, sizeof text, "%*i,", w, *value);
    int before = line(prob).length;
    lineAppend(prob, text, n);
    return line(prob).length - before;
}

void txtline_put_double(QLVOprob prob, const double *value, const int *width) {
    double x = *value;
    if (std::fabs(x) <= probio_outputtol(prob)) x = 0.0;
    int w = width ? *width : 0;
    if (w <= 0) {
        char text[kCompactRoom];
        int n = 0;
        numfmt_compact(prob, &x, text, &n);
        lineAppend(prob, text, n);
    } else {
        if (w > kFixedFieldWidth) w = kFixedFieldWidth;
        char text[kFixedFieldWidth];
        numfmt_fixed12(prob, &x, text);
        lineAppend(prob, text + (kFixedFieldWidth - w), w);
    }
    lineSeparator(prob);
}

void txtline_put_name8(QLVOprob prob, const char *name) { lineQuoted(prob, name, 8); }

void txtline_put_name2(QLVOprob prob, const char *code) { lineQuoted(prob, code, 2); }

void txtline_put_quoted_n(QLVOprob prob, const char *data, const int *count) {
    lineQuoted(prob, data, count ? *count : 0);
}

void txtline_put_quoted(QLVOprob prob, const char *text) { lineQuoted(prob, text, int(std::strlen(text))); }

void txtline_put_quoted_padded(QLVOprob prob, const char *text, const int *width, const int *maxLength) {
    int n = 0;
    int limit = maxLength ? *maxLength : TXT_LINE_MAX;
    while (n < limit && text[n]) ++n;
    int w = width ? *width : 0;
    if (w > TXT_LINE_MAX) w = TXT_LINE_MAX;
    if (w > n) {
        char *padded = static_cast<char *>(std::malloc(size_t(w)));
        if (padded) {
            std::memcpy(padded, text, size_t(n));
            std::memset(padded + n, ' ', size_t(w - n));
            lineQuoted(prob, padded, w);
            std::free(padded);
            return;
        }
    }
    lineQuoted(prob, text, n);
}

void txtline_flush(QLVOprob prob) {
    TextLine &l = line(prob);
    int n = l.length > 0 ? l.length - 1 : 0;  // without the trailing separator
    txtout_write_line(prob, l.text, &n);
    l.length = 0;
}

// ======================================================================= console

int console_read_line(QLVOprob prob, char *buffer, int *length) {
    if (probio_fire_input(prob, buffer, length)) return 0;
    std::fputs(">", stdout);
    std::fflush(stdout);
    char text[kConsoleLine + 2];
    if (!std::fgets(text, sizeof text, stdin)) {
        std::fputs("?EOF on read: fatal\n\n", stdout);
        std::fflush(stdout);
        *length = 0;
        return 1;
    }
    int n = int(std::strlen(text));
    if (n > kConsoleLine) n = kConsoleLine;
    std::memcpy(buffer, text, size_t(n));
    if (n > 0) buffer[n - 1] = ' ';
    *length = n > 0 ? n - 1 : 0;
    return 0;
}
