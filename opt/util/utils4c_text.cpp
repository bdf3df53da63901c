// utils4c_text: small text routines of the utilities module (see utils4c_text.h).
#include "util/utils4c_text.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ds/chained_hash_instances.h"

namespace {

// State word used in place of a zero state by the hash step.
constexpr uint32_t kHashStepZeroState = 1234;
// Largest draw of the hash step, the scale of its draws.
constexpr double kHashStepScale = 4294967295.0;
// Letters of the random and shortlex words.
constexpr int kAlphabetSize = 26;
// Room for an int or unsigned as decimal text with sign and NUL.
constexpr size_t kIntTextSize = 16;
// Option report lines: longest name and value fields.
constexpr int kMaxOptionNameWidth = 511;
constexpr int kMaxOptionValueWidth = 2055;
// Smallest block the in-place tokenizer grows to.
constexpr size_t kTokenizerMinBlock = 32;
// Offset of the printable 6-bit characters.
constexpr int kSixBitBase = 32;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsIdentChar(char c) { return c == '_' || std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Scales a draw in [0, top] to lo..hi; the top draw maps to hi, never beyond.
int ScaleDraw(double draw, double top, int lo, int hi) {
    if (hi <= lo) return lo;
    int v = lo + static_cast<int>(draw / top * (hi - lo + 1));
    return v > hi ? hi : v;
}

// Digits of the counter for zq_utils4c_FormatCounter.
int CounterDigits(unsigned value) {
    if (value < 100u) return 2;
    if (value <= 9999u) return 4;
    if (value <= 999999u) return 6;
    if (value < 100000000u) return 8;
    return 10;
}

}  // namespace

// ---- trimming, padding and editing ---------------------------------------------

char *zq_utils4c_TrimRightInPlace(char *text) {
    size_t n = std::strlen(text);
    while (n > 0 && IsBlank(text[n - 1])) --n;
    text[n] = 0;
    return text;
}

const char *zq_utils4c_TrimBlanksCopy(const char *text, char *buffer) {
    size_t n = std::strlen(text);
    if (n == 0 || (!IsBlank(text[0]) && !IsBlank(text[n - 1]))) return text;
    size_t first = 0;
    while (first < n && IsBlank(text[first])) ++first;
    size_t last = n;
    while (last > first && IsBlank(text[last - 1])) --last;
    std::memmove(buffer, text + first, last - first);
    buffer[last - first] = 0;
    return buffer;
}

char *zq_utils4c_RemoveWhitespace(char *text) {
    char *w = text;
    for (const char *r = text; *r; ++r)
        if (*r != ' ' && *r != '\t' && *r != '\n') *w++ = *r;
    *w = 0;
    return text;
}

char *zq_utils4c_PadToWidth(const char *source, char *destination, int width, int rightAlign) {
    if (width < 0) width = 0;
    const size_t w = static_cast<size_t>(width);
    size_t n = std::strlen(source);
    if (!rightAlign) {
        size_t k = n < w ? n : w;
        std::memmove(destination, source, k);
        std::memset(destination + k, ' ', w - k);
    } else if (n >= w) {
        std::memmove(destination, source + (n - w), w);
    } else {
        std::memmove(destination + (w - n), source, n);
        std::memset(destination, ' ', w - n);
    }
    destination[w] = 0;
    return destination;
}

char *zq_utils4c_Prepend(const char *prefix, char *text) {
    size_t p = std::strlen(prefix);
    if (p == 0) return text;
    std::memmove(text + p, text, std::strlen(text) + 1);
    std::memcpy(text, prefix, p);
    return text;
}

void zq_utils4c_DropFront(char *buffer, int length, int count, int *index) {
    if (count <= 0) {
        *index = length - 1;
        return;
    }
    if (count >= length) {
        if (length > 0) buffer[0] = 0;
        *index = length > 0 ? 0 : -1;
        return;
    }
    const size_t moved = static_cast<size_t>(length - count);
    std::memmove(buffer, buffer + count, moved);
    const void *nul = std::memchr(buffer, 0, moved);
    *index = nul ? static_cast<int>(static_cast<const char *>(nul) - buffer) : -1;
}

int zq_utils4c_ReplaceChars(const char *source, char *destination, size_t size, const char *set, char replacement) {
    const bool inPlace = source == destination;
    if (!inPlace && size == 0) return 0;
    size_t n = 0;
    for (const char *r = source; *r; ++r) {
        if (!inPlace && n + 1 >= size) break;
        destination[n++] = std::strchr(set, *r) ? replacement : *r;
    }
    destination[n] = 0;
    return static_cast<int>(n);
}

char *zq_utils4c_ReplaceAll(const char *text, const char *pattern, const char *replacement) {
    const size_t textLen = std::strlen(text);
    const size_t patLen = std::strlen(pattern);
    const size_t repLen = std::strlen(replacement);
    size_t cap = textLen + 1;
    char *out = static_cast<char *>(std::malloc(cap));
    if (!out) return nullptr;
    if (patLen == 0) {
        std::memcpy(out, text, cap);
        return out;
    }
    size_t n = 0;
    const char *r = text;
    for (const char *hit; (hit = std::strstr(r, pattern)) != nullptr; r = hit + patLen) {
        const size_t before = static_cast<size_t>(hit - r);
        if (repLen > patLen) {  // grow by this occurrence's extra characters
            char *grown = static_cast<char *>(std::realloc(out, cap + repLen - patLen));
            if (!grown) {
                std::free(out);
                return nullptr;
            }
            out = grown;
            cap += repLen - patLen;
        }
        std::memcpy(out + n, r, before);
        n += before;
        std::memcpy(out + n, replacement, repLen);
        n += repLen;
    }
    std::memcpy(out + n, r, std::strlen(r) + 1);
    return out;
}

// ---- splitting, joining and names ------------------------------------------------

namespace {
// Splitter shared by the separator-set and the single-separator forms.
template <class IsSeparator>
int SplitAt(char *text, int n, char **items, IsSeparator isSeparator) {
    if (!*text) return 0;
    int count = 0;
    char *start = text;
    for (char *p = text;; ++p) {
        const bool end = *p == 0;
        if (end || isSeparator(*p)) {
            if (items) {
                if (count >= n) break;
                items[count] = start;
                if (!end) *p = 0;
            }
            ++count;
            if (end) break;
            start = p + 1;
        }
    }
    return count;
}
}  // namespace

int zq_utils4c_SplitByChars(char *text, const char *separators, int n, char **items) {
    return SplitAt(text, n, items, [separators](char c) { return std::strchr(separators, c) != nullptr; });
}

int zq_utils4c_SplitByChar(char *text, char separator, int n, char **items) {
    return SplitAt(text, n, items, [separator](char c) { return c == separator; });
}

char *zq_utils4c_JoinTexts(const char *const *texts, int count, char *buffer, size_t size, const char *separator) {
    if (size == 0) return buffer;
    const size_t room = size - 1;
    const size_t sepLen = std::strlen(separator);
    size_t n = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            size_t k = sepLen < room - n ? sepLen : room - n;
            std::memcpy(buffer + n, separator, k);
            n += k;
            if (k < sepLen) break;
        }
        const char *t = texts[i];
        size_t len = std::strlen(t);
        size_t k = len < room - n ? len : room - n;
        if (t != buffer + n) std::memmove(buffer + n, t, k);
        n += k;
        if (k < len) break;
    }
    buffer[n] = 0;
    return buffer;
}

int zq_utils4c_IsIdentifier(const char *text) {
    if (!IsLetter(text[0]) && text[0] != '_') return 0;
    for (const char *p = text + 1; *p; ++p)
        if (!IsIdentChar(*p)) return 0;
    return 1;
}

int zq_utils4c_NextIdentifier(const char **cursor, const char **end) {
    const char *p = *cursor;
    while (*p && !IsLetter(*p) && *p != '_') ++p;
    if (!*p) {
        *cursor = p;
        return 0;
    }
    const char *q = p;
    while (IsIdentChar(q[1])) ++q;
    *cursor = p;
    *end = q;
    return 1;
}

int zq_utils4c_FormatCounter(char *buffer, size_t size, unsigned value) {
    const int digits = CounterDigits(value);
    if (size < static_cast<size_t>(digits) + 1) return 1;
    std::snprintf(buffer, size, "%0*u", digits, value);
    return 0;
}

int zq_utils4c_MakeUniqueName(zq_I1xStrHashTable *table, const char *base, int *counter, char firstChar,
                              char **buffer, size_t *bufferSize) {
    // Room for the stem, "_", the longest counter and the NUL.
    const size_t stemLen = base ? std::strlen(base) : 1;
    const size_t need = stemLen + 1 + 10 + 1;
    if (!*buffer || *bufferSize < need) {
        char *grown = static_cast<char *>(std::realloc(*buffer, need));
        if (!grown) return 1;
        *buffer = grown;
        *bufferSize = need;
    }
    char *name = *buffer;
    auto taken = [table, name]() {
        zq_I1xStrHashTable_Elem elem{0, name, static_cast<int32_t>(std::strlen(name))};
        return zq_I1xStrHashTable_Find(table, &elem, 0) != 0;
    };
    if (base) {
        std::memcpy(name, base, stemLen + 1);
        if (!table || !taken()) return 0;
    } else {
        name[0] = firstChar;
        name[1] = 0;
    }
    do {
        int c = *counter;
        c = c < 0 ? 1 : (c == INT_MAX ? 1 : c + 1);
        *counter = c;
        const unsigned value = static_cast<unsigned>(c);
        std::snprintf(name + stemLen, *bufferSize - stemLen, "%s%0*u", base ? "_" : "", CounterDigits(value), value);
    } while (table && taken());
    return 0;
}

// ---- numbers and text ------------------------------------------------------------------

char *zq_utils4c_IntToText(int value, char *buffer) {
    std::snprintf(buffer, kIntTextSize, "%d", value);
    return zq_utils4c_TrimRightInPlace(buffer);
}

char *zq_utils4c_UintToText(unsigned value, char *buffer) {
    std::snprintf(buffer, kIntTextSize, "%u", value);
    return zq_utils4c_TrimRightInPlace(buffer);
}

char *zq_utils4c_DoubleToText(const char *format, double value, char *buffer) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::sprintf(buffer, format, value);
#pragma GCC diagnostic pop
    size_t n = std::strlen(buffer);
    while (n > 0 && buffer[n - 1] == ' ') --n;
    buffer[n] = 0;
    return buffer;
}

char *zq_utils4c_IntListToText(char *buffer, size_t size, const int *values, int count, const char *separator,
                               int *remaining) {
    const size_t sepLen = std::strlen(separator);
    size_t n = 0;
    int i = 0;
    if (size > 0) buffer[0] = 0;
    for (; i < count; ++i) {
        const int v = values[i];
        const double magnitude = std::fabs(static_cast<double>(v));
        const size_t digits = v == 0 ? 1 : static_cast<size_t>(std::floor(std::log10(magnitude))) + 1;
        const size_t room = digits + (v < 0 ? 1 : 0) + 1 + (i > 0 ? sepLen : 0);
        if (n + room > size) break;
        if (i > 0) {
            std::memcpy(buffer + n, separator, sepLen);
            n += sepLen;
        }
        n += static_cast<size_t>(std::snprintf(buffer + n, size - n, "%d", v));
    }
    if (remaining) *remaining = count - i;
    return buffer;
}

int zq_utils4c_ParseDoubleList(const char *text, char separator, double defaultValue, int n, double *values) {
    if (!*text) return 0;
    int count = 0;
    const char *start = text;
    while (count < n) {
        const char *end = std::strchr(start, separator);
        const char *stop = end ? end : start + std::strlen(start);
        const char *p = start;
        while (p < stop && IsBlank(*p)) ++p;
        values[count++] = p == stop ? defaultValue : std::atof(start);
        if (!end) break;
        start = end + 1;
    }
    return count;
}

// ---- encoding, random words and display -------------------------------------------------

namespace {
size_t EncodedLength(size_t count) { return 4 * (count / 3) + (count % 3 ? count % 3 + 1 : 0); }

void EncodeInto(const unsigned char *b, size_t count, char *out) {
    size_t i = 0, n = 0;
    for (; i + 3 <= count; i += 3) {
        out[n++] = static_cast<char>((b[i] & 63) + kSixBitBase);
        out[n++] = static_cast<char>((b[i + 1] & 63) + kSixBitBase);
        out[n++] = static_cast<char>((b[i + 2] & 63) + kSixBitBase);
        out[n++] = static_cast<char>((((b[i] >> 6) << 4) | ((b[i + 1] >> 6) << 2) | (b[i + 2] >> 6)) + kSixBitBase);
    }
    if (i < count) {
        int top = 0;
        for (size_t k = 0; i + k < count; ++k) {
            out[n++] = static_cast<char>((b[i + k] & 63) + kSixBitBase);
            top |= (b[i + k] >> 6) << (4 - 2 * static_cast<int>(k));
        }
        out[n++] = static_cast<char>(top + kSixBitBase);
    }
    out[n] = 0;
}
}  // namespace

int zq_utils4c_Encode6Bit(const unsigned char *bytes, size_t count, char *buffer, size_t size) {
    if (size < EncodedLength(count) + 1) return -1;
    EncodeInto(bytes, count, buffer);
    return 0;
}

char *zq_utils4c_Encode6BitAlloc(const unsigned char *bytes, size_t count) {
    if (count == 0) return nullptr;
    char *out = static_cast<char *>(std::malloc(EncodedLength(count) + 1));
    if (out) EncodeInto(bytes, count, out);
    return out;
}

unsigned char *zq_utils4c_Decode6BitAlloc(const char *text, size_t *size) {
    const size_t len = std::strlen(text);
    const size_t tail = len % 4;
    const size_t bytes = 3 * (len / 4) + (tail >= 2 ? tail - 1 : 0);
    unsigned char *out = static_cast<unsigned char *>(std::malloc(bytes + 1));
    if (!out) return nullptr;
    const unsigned char *t = reinterpret_cast<const unsigned char *>(text);
    size_t n = 0, i = 0;
    for (; i + 4 <= len; i += 4) {
        const int top = t[i + 3] - kSixBitBase;
        for (int k = 0; k < 3; ++k)
            out[n++] = static_cast<unsigned char>(((t[i + k] - kSixBitBase) & 63) | (((top >> (4 - 2 * k)) & 3) << 6));
    }
    if (tail >= 2) {
        const int top = t[len - 1] - kSixBitBase;
        for (size_t k = 0; k + 1 < tail; ++k)
            out[n++] = static_cast<unsigned char>(((t[i + k] - kSixBitBase) & 63) |
                                                  (((top >> (4 - 2 * static_cast<int>(k))) & 3) << 6));
    }
    out[n] = 0;
    *size = n + 1;
    return out;
}

namespace {
// A random word from a source of draws in [0, top].
template <class Draw>
char *RandomWordFrom(int shortest, int longest, char *buffer, double top, Draw draw) {
    const int length = ScaleDraw(draw(), top, shortest, longest);
    for (int i = 0; i < length; ++i)
        buffer[i] = static_cast<char>('a' + ScaleDraw(draw(), top, 0, kAlphabetSize - 1));
    buffer[length > 0 ? length : 0] = 0;
    return buffer;
}
}  // namespace

char *zq_utils4c_RandomWord(int shortest, int longest, char *buffer) {
    return RandomWordFrom(shortest, longest, buffer, RAND_MAX, [] { return static_cast<double>(std::rand()); });
}

char *zq_utils4c_RandomWordHashed(int shortest, int longest, char *buffer, uint32_t *state) {
    return RandomWordFrom(shortest, longest, buffer, kHashStepScale,
                          [state] { return static_cast<double>(zq_utils4c_HashStep(state)); });
}

uint32_t zq_utils4c_HashStep(uint32_t *state) {
    *state = zq_utils4c_HashMix(*state == 0 ? kHashStepZeroState : *state);
    return *state;
}

int zq_utils4c_NextWord(char *buffer, int depth, int *length, int maxLength) {
    const int pos = *length - 1 - depth;
    if (pos < 0) {  // every letter was 'z': one letter longer, all 'a'
        if (*length + 1 > maxLength) return 0;
        for (int i = 0; i <= *length; ++i) buffer[i] = 'a';
        ++*length;
        buffer[*length] = 0;
        return 1;
    }
    if (buffer[pos] < 'z') {
        ++buffer[pos];
        return 1;
    }
    buffer[pos] = 'a';
    if (zq_utils4c_NextWord(buffer, depth + 1, length, maxLength)) return 1;
    buffer[pos] = 'z';  // no next word: leave this one as it was
    return 0;
}

void zq_utils4c_RangeBar(int total, int from, int to, int width, char *buffer) {
    if (width < 0) return;
    if (width <= 2) {
        std::memset(buffer, '|', static_cast<size_t>(width));
        buffer[width] = 0;
        return;
    }
    int m = (total < width ? total : width) - 2;
    if (m < 0) m = 0;
    const double scale = total < 2 ? 1 : total;
    int a = from < total ? from : total;
    if (a < 0) a = 0;
    int b = to < 0 ? 0 : (to > total ? total : to);
    if (to < from) b = a;
    if (b < 0) b = 0;
    int p1 = static_cast<int>(a / scale * m);
    int p2 = static_cast<int>(m * (b / scale));
    p1 = p1 < 0 ? 0 : (p1 > m ? m : p1);
    p2 = p2 < p1 ? p1 : (p2 > m ? m : p2);
    int n = 0;
    for (int i = 0; i < p1; ++i) buffer[n++] = '_';
    buffer[n++] = '|';
    for (int i = p1; i < p2; ++i) buffer[n++] = ' ';
    buffer[n++] = '|';
    for (int i = p2; i < m; ++i) buffer[n++] = '_';
    buffer[n] = 0;
}

// ---- command-line words and option report lines ------------------------------------------

int zq_utils4c_SplitWords(char *text, int n, char **words, int *lengths, int quotes) {
    const bool cut = words != nullptr;  // counting alone leaves the text as it is
    int count = 0;
    char *r = text;  // read position
    char *w = text;  // write position: removed quote characters open a gap
    for (;;) {
        while (IsBlank(*r)) {
            if (cut) *w = *r;
            ++w;
            ++r;
        }
        if (!*r || (cut && count >= n)) break;
        char *start = w;
        char quote = 0;
        int length = 0;
        while (*r && (quote || !IsBlank(*r))) {
            if (quotes && !quote && (*r == '"' || *r == '\'')) {
                quote = *r++;
            } else if (quote && *r == quote) {
                quote = 0;
                ++r;
            } else {
                if (cut) *w = *r;
                ++w;
                ++r;
                ++length;
            }
        }
        if (lengths && count < n) lengths[count] = length;
        if (cut) {
            words[count] = start;
            const bool atEnd = *r == 0;
            *w++ = 0;  // cut the word (w <= r)
            if (atEnd) return count + 1;
            ++r;  // the separating blank
        } else {
            w = r;
        }
        ++count;
    }
    if (cut && w != r) std::memmove(w, r, std::strlen(r) + 1);  // close the gap of removed quotes
    return count;
}

int zq_utils4c_SplitCommandLine(char *text, int *count, char ***vector) {
    const int n = zq_utils4c_SplitWords(text, 0, nullptr, nullptr, 1);
    char **v = static_cast<char **>(std::malloc((static_cast<size_t>(n) + 1) * sizeof(char *)));
    if (!v) {
        *count = 0;
        *vector = nullptr;
        return 1;
    }
    *count = zq_utils4c_SplitWords(text, n, v, nullptr, 1);
    v[*count] = nullptr;
    *vector = v;
    return 0;
}

namespace {
// Field splitter of both MPS forms; with parens, blanks inside parentheses do
// not split a field.
int SplitFieldsImpl(char *text, int n, char **starts, int64_t *lengths, bool parens, int *unbalanced) {
    int count = 0;
    int depth = 0;
    char *p = text;
    while (IsBlank(*p)) ++p;
    while (*p && count < n) {
        char *start = p;
        depth = 0;
        while (*p && (!IsBlank(*p) || (parens && depth > 0))) {
            if (parens) {
                if (*p == '(') ++depth;
                else if (*p == ')') --depth;
            }
            ++p;
        }
        starts[count] = start;
        if (lengths) lengths[count] = p - start;
        ++count;
        if (!*p) break;
        *p++ = 0;
        if (count >= n) break;
        while (IsBlank(*p)) ++p;
    }
    if (unbalanced) *unbalanced = count > 0 && depth != 0 ? 1 : 0;
    return count;
}
}  // namespace

int zq_utils4c_SplitFields(char *text, int n, char **starts, int64_t *lengths) {
    return SplitFieldsImpl(text, n, starts, lengths, false, nullptr);
}

int zq_utils4c_SplitFieldsParen(char *text, int n, char **starts, int64_t *lengths, int *unbalanced) {
    return SplitFieldsImpl(text, n, starts, lengths, true, unbalanced);
}

namespace {
enum class CharClass { kNone, kBlank, kWord, kOther };
CharClass ClassOf(char c) {
    if (c == 0) return CharClass::kNone;
    if (std::isspace(static_cast<unsigned char>(c))) return CharClass::kBlank;
    if (c == '_' || c == '.' || std::isalnum(static_cast<unsigned char>(c))) return CharClass::kWord;
    return CharClass::kOther;
}
}  // namespace

int zq_utils4c_TokenizeInPlace(char **block, size_t *blockSize, int mode, int *tokens) {
    *tokens = 0;
    if (mode == 0) return 1;
    if (!*block || *blockSize < 2) return 0;
    char *text = *block;
    const void *nul = std::memchr(text, 0, *blockSize - 1);
    size_t len = nul ? static_cast<size_t>(static_cast<const char *>(nul) - text) : *blockSize - 1;
    text[len] = 0;
    int count = 0;
    CharClass prev = CharClass::kNone;  // class of the previous original character
    for (size_t i = 0; i < len; ++i) {
        const CharClass c = ClassOf(text[i]);
        if (c == CharClass::kBlank) {
            text[i] = 0;
            prev = CharClass::kBlank;
            continue;
        }
        const bool touching = prev == CharClass::kWord || prev == CharClass::kOther;
        const bool cut = touching && (prev != c || (c == CharClass::kOther && mode != 1));
        if (cut) {
            if (len + 2 > *blockSize) {
                size_t grown = 2 * len < kTokenizerMinBlock ? kTokenizerMinBlock : 2 * len;
                char *b = static_cast<char *>(std::realloc(*block, grown));
                if (!b) {
                    *tokens = count;
                    return 1;
                }
                *block = text = b;
                *blockSize = grown;
            }
            std::memmove(text + i + 1, text + i, len - i + 1);
            text[i] = 0;
            ++len;
            ++i;
        }
        if (!touching || cut) ++count;
        prev = c;
    }
    *tokens = count;
    return 0;
}

int zq_utils4c_PrintOptionLine(FILE *file, const char *name, const char *value, int source, int print,
                               const char *prefix, int nameWidth, int valueWidth) {
    static const char *const kSourceWords[] = {"",
                                               "default:nocomline",
                                               "ok",
                                               "default:missing",
                                               "default:parsefail",
                                               "unrecognized",
                                               "default:typemismatch",
                                               "commandline"};
    const int w = nameWidth < 1 ? 1 : (nameWidth > kMaxOptionNameWidth ? kMaxOptionNameWidth : nameWidth);
    const int v = valueWidth < 1 ? 1 : (valueWidth > kMaxOptionValueWidth ? kMaxOptionValueWidth : valueWidth);
    char nameField[kMaxOptionNameWidth + 1];
    char valueField[kMaxOptionValueWidth + 1];
    zq_utils4c_PadToWidth(name, nameField, w, 0);
    zq_utils4c_PadToWidth(value, valueField, v, 1);
    const char *word = source >= 0 && source < static_cast<int>(sizeof kSourceWords / sizeof kSourceWords[0])
                           ? kSourceWords[source]
                           : "unknown";
    if (print) std::fprintf(file, "%s%s=%s %s\n", prefix, nameField, valueField, word);
    return 0;
}
