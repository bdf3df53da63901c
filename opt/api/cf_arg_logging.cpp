// api/cf_arg_logging: the operations of the 38 root argument types of the
// call log (see cf_arg_logging.h): direction, write (value -> text of a log
// line) and read (text -> value in the packed record). The type table and
// the bindings that lead here are generated (cf_argtypes.cpp); this unit owns
// the operation entries cf_argops_<root>, the text forms they share and the
// scratch list of a replayed call.
//
// Text forms: P pointer (16 upper-case hexadecimal digits), integers in
// decimal, D "%.6g" followed by " {B}" with B the Base64 image of the bytes,
// C character ('x' or a decimal byte), Q quoted text with backslash escapes.
// Writers gather text in a fixed local buffer and hand it to the log stream
// in pieces: no heap use while writing. Readers work on spans of the given
// text and allocate only scratch blocks of an exported call.
#include "api/cf_arg_logging.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/runtime_assert.h"
#include "io/simplestream.h"
#include "util/format.h"
#include "util/strutils.h"

namespace {

constexpr size_t kOutBuffer = 4096;                        // bytes gathered before one stream write
constexpr int kPointerDigits = 16;                         // hexadecimal digits of the pointer form
constexpr const char kLineBreak[] = "\n    ";              // break between groups of array elements
constexpr size_t kDoubleBytes = 8;                         // bytes of one double
constexpr int kDoubleDigits = 6;                           // significant digits of the decimal double form
constexpr size_t kScalarB64Buffer = 16;                    // decode buffer of one double's Base64 text
constexpr size_t kScalarB64MaxChars = 20;                  // Base64 characters that fit that buffer
constexpr size_t kTokenCopy = 128;                         // longest scalar token copied for the C conversions
constexpr size_t kAlertText = 512;                         // bytes of one alert text
constexpr const char kSeparators[] = " \r\n\t";            // value splitter separators
constexpr const char kTokenChars[] = "{}[]()\"";           // single-character tokens
constexpr const char kOpenBrackets[] = "{[(";              // opening a group that is one token
constexpr const char kElementSeparators[] = "{}, \r\n\t";  // between array elements

bool in_set(const char *set, char c) { return c != '\0' && std::strchr(set, c) != nullptr; }

bool machine_little_endian() {
    const uint16_t one = 1;
    unsigned char b;
    std::memcpy(&b, &one, 1);
    return b == 1;
}

void swap_bytes8(unsigned char *p, size_t count) {
    for (size_t i = 0; i < count; ++i, p += kDoubleBytes)
        for (size_t a = 0, z = kDoubleBytes - 1; a < z; ++a, --z) {
            const unsigned char t = p[a];
            p[a] = p[z];
            p[z] = t;
        }
}

// ---------------------------------------------------------------- output
class Out {
  public:
    explicit Out(SimpleStream *s) : s_(s) {}
    ~Out() { flush(); }
    Out(const Out &) = delete;
    Out &operator=(const Out &) = delete;
    void flush() {
        if (n_ && s_) s_->ops->write(s_, buf_, n_);
        n_ = 0;
    }
    void put(const char *t, size_t n) {
        while (n) {
            if (n_ == kOutBuffer) flush();
            const size_t k = n < kOutBuffer - n_ ? n : kOutBuffer - n_;
            std::memcpy(buf_ + n_, t, k);
            n_ += k;
            t += k;
            n -= k;
        }
    }
    void put(const char *t) { put(t, std::strlen(t)); }
    void ch(char c) {
        if (n_ == kOutBuffer) flush();
        buf_[n_++] = c;
    }
    void i32(int v) { i64(v); }
    void i64(int64_t v) {
        char b[24];
        const auto res = std::to_chars(b, b + sizeof b, v);
        put(b, static_cast<size_t>(res.ptr - b));
    }
    // "%.6g": general form, six significant digits.
    void g6(double v) {
        char b[40];
        const auto res = std::to_chars(b, b + sizeof b, v, std::chars_format::general, kDoubleDigits);
        put(b, static_cast<size_t>(res.ptr - b));
    }
    void ptr(const void *p) {
        static const char kHex[] = "0123456789ABCDEF";
        uint64_t v = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
        char b[kPointerDigits];
        for (int i = kPointerDigits - 1; i >= 0; --i, v >>= 4) b[i] = kHex[v & 15];
        put(b, kPointerDigits);
    }
    // Base64 of n bytes padded with zero bytes to a multiple of 3, no '='.
    void b64(const void *bytes, size_t n) {
        const unsigned char *in = static_cast<const unsigned char *>(bytes);
        for (size_t i = 0; i < n; i += 3) {
            const uint32_t v = (uint32_t{in[i]} << 16) | (i + 1 < n ? uint32_t{in[i + 1]} << 8 : 0u) |
                               (i + 2 < n ? uint32_t{in[i + 2]} : 0u);
            ch(BASE64_ENCODE_LOOKUP[(v >> 18) & 63]);
            ch(BASE64_ENCODE_LOOKUP[(v >> 12) & 63]);
            ch(BASE64_ENCODE_LOOKUP[(v >> 6) & 63]);
            ch(BASE64_ENCODE_LOOKUP[v & 63]);
        }
    }
    // Character form C.
    void chr(unsigned char c) {
        if (c >= 32 && c <= 126 && c != '"' && c != '\\') {
            ch('\'');
            ch(static_cast<char>(c));
            ch('\'');
        } else {
            i32(c);
        }
    }
    // Quoted text Q of n bytes.
    void quoted(const char *t, size_t n) {
        ch('"');
        for (size_t i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(t[i]);
            switch (c) {
                case '\t':
                    put("\\t", 2);
                    break;
                case '\n':
                    put("\\n", 2);
                    break;
                case '\r':
                    put("\\r", 2);
                    break;
                case '"':
                    put("\\\"", 2);
                    break;
                case '\\':
                    put("\\\\", 2);
                    break;
                default:
                    if (c < 32 || c >= 127) {
                        const char e[4] = {'\\', static_cast<char>('0' + c / 100), static_cast<char>('0' + c / 10 % 10),
                                           static_cast<char>('0' + c % 10)};
                        put(e, 4);
                    } else {
                        ch(static_cast<char>(c));
                    }
            }
        }
        ch('"');
    }

  private:
    SimpleStream *s_;
    size_t n_ = 0;
    char buf_[kOutBuffer];
};

// ---------------------------------------------------------------- text spans
struct Span {
    const char *p = nullptr;
    size_t n = 0;
    bool empty() const { return n == 0; }
};

// End of the quoted string opening at i (index after its closing quote), or
// npos when it is not closed. A backslash escapes the next character.
constexpr size_t kNpos = static_cast<size_t>(-1);
size_t skip_quoted(const char *t, size_t len, size_t i) {
    for (size_t r = i + 1; r < len; ++r) {
        if (t[r] == '\\') {
            ++r;
            continue;
        }
        if (t[r] == '"') return r + 1;
    }
    return kNpos;
}

char closing_of(char c) { return c == '{' ? '}' : (c == '[' ? ']' : ')'); }

// End of the bracket group opening at i (index after its closing bracket), or npos.
size_t skip_group(const char *t, size_t len, size_t i) {
    const char close = closing_of(t[i]);
    size_t r = i + 1;
    while (r < len) {
        const char c = t[r];
        if (c == close) return r + 1;
        if (in_set(kOpenBrackets, c)) {
            r = skip_group(t, len, r);
            if (r == kNpos) return kNpos;
        } else if (c == '"') {
            r = skip_quoted(t, len, r);
            if (r == kNpos) return kNpos;
        } else {
            ++r;
        }
    }
    return kNpos;
}

// The value splitter's tokenizer: separators, single-character tokens,
// quoted strings and bracket groups as one token each.
class Tokens {
  public:
    Tokens(const char *t, size_t n) : t_(t), len_(n) {}
    bool next(Span &out) {
        while (pos_ < len_ && in_set(kSeparators, t_[pos_])) ++pos_;
        if (pos_ >= len_) return false;
        const size_t start = pos_;
        const char c = t_[start];
        size_t end;
        if (c == '"') {
            end = skip_quoted(t_, len_, start);
            if (end == kNpos) end = start + 1;
        } else if (in_set(kOpenBrackets, c)) {
            end = skip_group(t_, len_, start);
            if (end == kNpos) end = start + 1;
        } else if (in_set(kTokenChars, c)) {
            end = start + 1;
        } else {
            end = start;
            while (end < len_ && !in_set(kSeparators, t_[end]) && !in_set(kTokenChars, t_[end])) ++end;
        }
        out.p = t_ + start;
        out.n = end - start;
        pos_ = end;
        return true;
    }

  private:
    const char *t_;
    size_t len_;
    size_t pos_ = 0;
};

struct Parts {
    Span ptr, len, val, extra;
    bool has_ptr = false, has_len = false, has_val = false, has_extra = false;
};

// Splits a value text into pointer, length, value and extra parts; 1 when
// tokens remain after those.
int split_value(const char *text, Parts &parts) {
    Tokens tk(text, std::strlen(text));
    Span s;
    bool have = tk.next(s);
    if (have && !in_set("\"([{", s.p[0])) {
        parts.ptr = s;
        parts.has_ptr = true;
        have = tk.next(s);
    }
    if (have && s.p[0] == '[') {
        parts.len = s;
        parts.has_len = true;
        have = tk.next(s);
    }
    if (have) {
        parts.val = s;
        parts.has_val = true;
        have = tk.next(s);
    }
    if (have) {
        parts.extra = s;
        parts.has_extra = true;
        have = tk.next(s);
    }
    return have ? 1 : 0;
}

// Copies a span into a NUL-ended buffer (cut at size - 1).
const char *copy_token(Span s, char *buf, size_t size) {
    const size_t n = s.n < size - 1 ? s.n : size - 1;
    std::memcpy(buf, s.p, n);
    buf[n] = '\0';
    return buf;
}

// Removes one enclosing pair of first/last from a span (2+ characters).
Span strip(Span s, char first, char last) {
    if (s.n >= 2 && s.p[0] == first && s.p[s.n - 1] == last) {
        ++s.p;
        s.n -= 2;
    }
    return s;
}
Span strip_parens(Span s) { return strip(s, '(', ')'); }
Span strip_braces_or_parens(Span s) { return s.n && s.p[0] == '{' ? strip(s, '{', '}') : strip(s, '(', ')'); }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The number a pointer text stands for (hexadecimal after blanks and "0x";
// "NULL" and malformed text read as 0). Used only to compare and to name
// placeholders, never as an address.
uint64_t pointer_number(Span s) {
    size_t i = 0;
    while (i < s.n && (s.p[i] == ' ' || s.p[i] == '\t')) ++i;
    if (i + 1 < s.n && s.p[i] == '0' && (s.p[i + 1] == 'x' || s.p[i + 1] == 'X')) i += 2;
    uint64_t v = 0;
    int digits = 0;
    for (; i < s.n && digits < kPointerDigits; ++i, ++digits) {
        const int d = hex_digit(s.p[i]);
        if (d < 0) break;
        v = (v << 4) | static_cast<uint64_t>(d);
    }
    return v;
}

// The live object a logged pointer names (registered pointers only), or null.
void *pointer_value(Span s) {
    char buf[kTokenCopy];
    return strutils_ParsePointer(copy_token(s, buf, sizeof buf));
}

int64_t read_i64(Span s) {
    char buf[kTokenCopy];
    return static_cast<int64_t>(std::strtoll(copy_token(s, buf, sizeof buf), nullptr, 10));
}
int read_i32(Span s) { return static_cast<int>(read_i64(s)); }
double read_dbl(Span s) {
    char buf[kTokenCopy];
    return std::strtod(copy_token(s, buf, sizeof buf), nullptr);
}

// Decodes a Base64 span into 8 bytes of one double; 1 when fewer than 8 bytes decode.
int decode_double(Span b, int little_endian, double *out) {
    unsigned char buf[kScalarB64Buffer];
    uint64_t size = sizeof buf;
    const uint64_t n = b.n < kScalarB64MaxChars ? b.n : kScalarB64MaxChars;
    if (base64_decode(buf, &size, b.p, n) != 0 || size < kDoubleBytes) return 1;
    if ((little_endian != 0) != machine_little_endian()) swap_bytes8(buf, 1);
    std::memcpy(out, buf, kDoubleBytes);
    return 0;
}

// Decoded length of a quoted span (taken unchanged when not enclosed in
// double quotes); writes at most cap bytes into dst (dst may be null).
size_t unquote_into(Span q, char *dst, size_t cap) {
    if (q.n < 2 || q.p[0] != '"' || q.p[q.n - 1] != '"') {
        if (dst) std::memcpy(dst, q.p, q.n < cap ? q.n : cap);
        return q.n;
    }
    const char *t = q.p + 1;
    const size_t n = q.n - 2;
    size_t w = 0;
    auto emit = [&](char c) {
        if (dst && w < cap) dst[w] = c;
        ++w;
    };
    for (size_t r = 0; r < n;) {
        const char c = t[r];
        if (c != '\\' || r + 1 >= n) {
            emit(c);
            ++r;
            continue;
        }
        const char e = t[r + 1];
        const char *simple = std::strchr("\"\\nrt", e);
        if (e && simple) {
            emit(e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e);
            r += 2;
            continue;
        }
        if (r + 3 < n && e >= '0' && e <= '9' && t[r + 2] >= '0' && t[r + 2] <= '9' && t[r + 3] >= '0' &&
            t[r + 3] <= '9') {
            emit(static_cast<char>(((e - '0') * 100 + (t[r + 2] - '0') * 10 + (t[r + 3] - '0')) % 256));
            r += 4;
            continue;
        }
        emit('\\');
        ++r;
    }
    return w;
}

// Character read of one token: 0 with *c set, or 1 when it gives no character.
int read_char(Span s, char *c) {
    if (s.n >= 3 && s.p[0] == '\'' && s.p[2] == '\'') {
        *c = s.p[1];
        return 0;
    }
    if (s.n == 0) return 1;
    if (s.p[0] >= '0' && s.p[0] <= '9') {
        *c = static_cast<char>(read_i32(s) & 0xff);
        return 0;
    }
    if (s.p[0] == '\\' && s.n >= 2 && s.p[1] >= '0' && s.p[1] <= '9') {
        *c = static_cast<char>(read_i32(Span{s.p + 1, s.n - 1}) & 0xff);
        return 0;
    }
    if (s.n == 1) {
        *c = s.p[0];
        return 0;
    }
    return 1;
}

// Next element token of an array's value part: split at braces, commas and
// blanks; with chars, a character between single quotes is one token.
bool next_element(const char *t, size_t len, size_t &pos, Span &out, bool chars) {
    while (pos < len && in_set(kElementSeparators, t[pos])) ++pos;
    if (pos >= len) return false;
    size_t end = pos;
    if (chars && t[pos] == '\'' && pos + 2 < len && t[pos + 2] == '\'') {
        end = pos + 3;
    } else {
        while (end < len && !in_set(kElementSeparators, t[end])) ++end;
    }
    out.p = t + pos;
    out.n = end - pos;
    pos = end;
    return true;
}

// ---------------------------------------------------------------- playback services
bool is_callback(const Cf_ArgBinding *b) { return b->function && b->function->kind == 1; }
const char *fname(const Cf_ArgBinding *b) { return b->function ? b->function->name : ""; }
const char *aname(const Cf_ArgBinding *b) { return b->arg ? b->arg->name : ""; }

// Values that the user supplies in this line: an exported call's inputs in
// its call line, a callback's outputs in its return line.
bool user_supplied(const Cf_ArgBinding *b, int r) { return is_callback(b) ? r != 0 : r == 0; }

void alert(Cf_ArgPlayback *pb, int level, const char *text) {
    if (pb && pb->report_alert) pb->report_alert(pb->session, level, text);
}

template <class... A>
void alertf(Cf_ArgPlayback *pb, int level, const char *format, A... args) {
    if (!pb || !pb->report_alert) return;
    char text[kAlertText];
    zq_utils4c_snprintf(text, sizeof text, format, args...);
    pb->report_alert(pb->session, level, text);
}

int find_object(Cf_ArgPlayback *pb, const Cf_ObjectId *id, void **obj) {
    if (id->object_class == CF_OBJID_NULL) {
        *obj = nullptr;
        return 0;
    }
    return pb && pb->find_object ? pb->find_object(pb->session, id, obj) : 1;
}
int register_object(Cf_ArgPlayback *pb, const Cf_ObjectId *id, void *obj) {
    return pb && pb->register_object ? pb->register_object(pb->session, id, obj) : 0;
}
int find_resource(Cf_ArgPlayback *pb, Span s, void **ref) {
    char buf[kTokenCopy];
    if (pointer_number(s) == 0) {
        *ref = nullptr;
        return 0;
    }
    return pb && pb->find_resource ? pb->find_resource(pb->session, copy_token(s, buf, sizeof buf), ref) : 1;
}
int register_resource(Cf_ArgPlayback *pb, Span s, void *ref) {
    char buf[kTokenCopy];
    return pb && pb->register_resource ? pb->register_resource(pb->session, copy_token(s, buf, sizeof buf), ref) : 0;
}
Cf_CallbackFcn placeholder(Cf_ArgPlayback *pb, Span s) {
    const uint64_t v = pointer_number(s);
    if (v == 0 || !pb || !pb->make_placeholder) return nullptr;
    return pb->make_placeholder(pb->session, v);
}

int byte_order(const Cf_ArgPlayback *pb) { return pb ? pb->little_endian : machine_little_endian(); }

// ---------------------------------------------------------------- roots
enum class R {
    Int,
    Int64,
    Double,
    Char,
    VoidStar,
    Width,
    IntStar,
    IntOut,
    Int64Star,
    Int64Out,
    DblStar,
    DblOut,
    VoidStarStar,
    VoidStarOut,
    StarStar,
    ConstChrStar,
    ChrStar,
    ChrStarInOut,
    ConstChrStarOut,
    IntArray,
    Int64Array,
    DblArray,
    ChrArray,
    StrArray,
    VoidStarArray,
    Object,
    ObjectOut,
    Res,
    ResStar,
    ResOut,
    ResArray,
    Fn,
    FnOut,
    FnArray
};

// What a pointer-and-value form points at.
enum class V { I32, I64, Dbl, Ptr, Obj, Res, Fn };

constexpr V pv_value(R k) {
    switch (k) {
        case R::IntStar:
        case R::IntOut:
            return V::I32;
        case R::Int64Star:
        case R::Int64Out:
            return V::I64;
        case R::DblStar:
        case R::DblOut:
            return V::Dbl;
        case R::ObjectOut:
            return V::Obj;
        case R::ResStar:
        case R::ResOut:
            return V::Res;
        case R::FnOut:
            return V::Fn;
        default:
            return V::Ptr;
    }
}
constexpr bool is_pv(R k) {
    return k == R::IntStar || k == R::IntOut || k == R::Int64Star || k == R::Int64Out || k == R::DblStar ||
           k == R::DblOut || k == R::VoidStarStar || k == R::VoidStarOut || k == R::ObjectOut || k == R::ResStar ||
           k == R::ResOut || k == R::FnOut;
}
constexpr bool is_inout(R k) {
    return k == R::IntStar || k == R::Int64Star || k == R::DblStar || k == R::VoidStarStar || k == R::ResStar ||
           k == R::StarStar || k == R::ChrStarInOut;
}
constexpr bool is_array(R k) {
    return k == R::IntArray || k == R::Int64Array || k == R::DblArray || k == R::ChrArray || k == R::VoidStarArray ||
           k == R::ResArray || k == R::FnArray;
}
constexpr size_t element_size(R k) { return k == R::IntArray ? 4 : (k == R::ChrArray ? 1 : 8); }

// Direction of an array or names buffer from its descriptor.
int array_direction(const Cf_ArgBinding *b) {
    const Cf_ArgDescriptor *a = b->arg;
    if (a && a->kind >= CF_ARGKIND_ARRAY && a->kind <= CF_ARGKIND_MATPART && a->direction >= 0 && a->direction <= 2)
        return a->direction + 1;
    runtime_assert_error(nullptr,
                         "getArrayArgDirection could not determine direction of argument %s of %s - should "
                         "getArrayArgDirection have been called for this data-type?",
                         aname(b), fname(b));
    return CF_DIR_IN;
}

// The form a width-dependent type passes on to.
const Cf_ArgTypeOps *width_form(const Cf_ArgBinding *b) {
    const Cf_ArgShape *sh = cf_ArgTypeTable[b->type_id].shape;
    return cf_ArgTypeOpsTable[(b->is64 ? sh->form64 : sh->form32)->id];
}

template <R K>
int op_direction(const Cf_ArgBinding *b) {
    if constexpr (K == R::Width)
        return width_form(b)->direction(b);
    else if constexpr (is_array(K) || K == R::StrArray)
        return array_direction(b);
    else if constexpr (is_inout(K))
        return CF_DIR_INOUT;
    else if constexpr (is_pv(K) || K == R::ChrStar || K == R::ConstChrStarOut)
        return CF_DIR_OUT;
    else
        return CF_DIR_IN;
}

// ---------------------------------------------------------------- writers
void write_double(Out &o, double v, const Cf_LoggingState *st) {
    o.g6(v);
    if (!(st->flags & CF_LOGFLAG_NO_BINARY_DOUBLES)) {
        o.put(" {", 2);
        o.b64(&v, sizeof v);
        o.ch('}');
    }
}

void write_object(Out &o, const void *obj) {
    if (!obj) {
        o.put("NULL");
        return;
    }
    Cf_ObjectId id;
    char buf[kTokenCopy];
    cfLog_QLVOobject_id_FromObject(&id, obj);
    o.put(cfLog_QLVOobject_id_ToStringBuf(&id, buf, sizeof buf));
}

template <R K>
void write_pv_value(Out &o, const Cf_LoggingState *st, const void *p) {
    o.ch('(');
    constexpr V v = pv_value(K);
    if constexpr (v == V::I32)
        o.i32(*static_cast<const int *>(p));
    else if constexpr (v == V::I64)
        o.i64(*static_cast<const int64_t *>(p));
    else if constexpr (v == V::Dbl)
        o.g6(*static_cast<const double *>(p));
    else if constexpr (v == V::Obj)
        write_object(o, *static_cast<void *const *>(p));
    else
        o.ptr(*static_cast<void *const *>(p));
    o.ch(')');
    if constexpr (v == V::Dbl) {
        if (!(st->flags & CF_LOGFLAG_NO_BINARY_DOUBLES)) {
            o.put(" {", 2);
            o.b64(p, kDoubleBytes);
            o.ch('}');
        }
    }
}

template <R K>
int write_pv(Out &o, const Cf_LoggingState *st, int r, const void *value) {
    const void *p = *static_cast<void *const *>(value);
    constexpr bool blank_after_p = K == R::ResStar || K == R::ResOut || K == R::ObjectOut;
    if (!p) {
        if (K == R::FnOut && r) {
            o.put("NULL");
        } else {
            o.ptr(p);
            if (blank_after_p) o.ch(' ');
        }
        return 0;
    }
    if (!r) {
        o.ptr(p);
        if constexpr (!is_inout(K)) {
            if (K == R::ResOut || K == R::ObjectOut) o.ch(' ');
            return 0;
        }
        if (K != R::VoidStarStar) o.ch(' ');
    }
    write_pv_value<K>(o, st, p);
    return 0;
}

template <R K>
void write_element(Out &o, const void *base, int64_t i) {
    if constexpr (K == R::IntArray)
        o.i32(static_cast<const int *>(base)[i]);
    else if constexpr (K == R::Int64Array)
        o.i64(static_cast<const int64_t *>(base)[i]);
    else if constexpr (K == R::DblArray)
        o.g6(static_cast<const double *>(base)[i]);
    else if constexpr (K == R::ChrArray)
        o.chr(static_cast<const unsigned char *>(base)[i]);
    else
        o.ptr(static_cast<void *const *>(base)[i]);
}

bool elements_shown(int dir, int r) {
    return dir == CF_DIR_INOUT || (dir == CF_DIR_IN && !r) || (dir == CF_DIR_OUT && r);
}

// "{e1, e2, ...}" with a line break after every elements_per_line elements.
template <class F>
void write_group(Out &o, const Cf_LoggingState *st, int64_t n, F element) {
    const int64_t per = st->elements_per_line;
    o.ch('{');
    for (int64_t i = 0; i < n; ++i) {
        element(i);
        if (i + 1 < n) o.put(", ", 2);
        if (per > 0 && (i + 1) % per == 0) o.put(kLineBreak, sizeof kLineBreak - 1);
    }
    o.ch('}');
}

template <R K>
int write_array(Out &o, const Cf_LoggingState *st, int r, const Cf_ArgBinding *b, const void *value,
                const int64_t *sizes) {
    const void *p = *static_cast<void *const *>(value);
    if (!r || !p || !sizes) {
        o.ptr(p);
        o.ch(' ');
        if (!p || !sizes) return 0;
    }
    const int64_t n = sizes[0] < 0 ? 0 : sizes[0];
    o.ch('[');
    o.i64(n);
    o.put("] ", 2);
    if (!elements_shown(array_direction(b), r)) return 0;
    write_group(o, st, n, [&](int64_t i) { write_element<K>(o, p, i); });
    if constexpr (K == R::DblArray) {
        if (!(st->flags & CF_LOGFLAG_NO_BINARY_DOUBLES)) {
            o.put(" {", 2);
            o.b64(p, static_cast<size_t>(n) * kDoubleBytes);
            o.ch('}');
        }
    }
    return 0;
}

// The i-th string of a names buffer: its start and length.
Span names_item(const char *buf, int layout, int64_t width, int64_t total, int64_t i, int64_t &cursor) {
    int64_t start = layout == CF_NAMES_FIXED ? i * width : cursor;
    if (start >= total || start < 0) return Span{buf, 0};
    const void *nul = std::memchr(buf + start, '\0', static_cast<size_t>(total - start));
    const int64_t end = nul ? static_cast<const char *>(nul) - buf : total;
    cursor = end + 1;
    return Span{buf + start, static_cast<size_t>(end - start)};
}

// The size slots of a names buffer as (width, total bytes, count).
void names_slots(int layout, const int64_t *s, int64_t &width, int64_t &total, int64_t &count) {
    if (layout == CF_NAMES_FIXED) {
        width = s[0];
        total = s[1];
        count = s[2];
    } else {
        width = 0;
        total = s[0];
        count = s[1];
    }
    if (total < 0) total = 0;
    if (count < 0) count = 0;
    if (width < 0) width = 0;
}

int write_str_array(Out &o, const Cf_LoggingState *st, int r, const Cf_ArgBinding *b, const void *value,
                    const int64_t *sizes) {
    const char *p = *static_cast<const char *const *>(value);
    if (!r || !p || !sizes) {
        o.ptr(p);
        o.ch(' ');
        if (!p || !sizes) return 0;
    }
    if (b->names_layout != CF_NAMES_FIXED && b->names_layout != CF_NAMES_CONSECUTIVE) {
        runtime_assert_error(nullptr, "Unknown string array pack type");
        return 1;
    }
    int64_t width, total, count;
    names_slots(b->names_layout, sizes, width, total, count);
    o.ch('[');
    o.i64(count);
    o.ch(',');
    o.i64(b->names_layout == CF_NAMES_FIXED ? width : total);
    o.put("] ", 2);
    if (!elements_shown(array_direction(b), r)) return 0;
    int64_t cursor = 0;
    write_group(o, st, count, [&](int64_t i) {
        const Span s = names_item(p, b->names_layout, width, total, i, cursor);
        o.quoted(s.p, s.n);
    });
    return 0;
}

template <R K>
int op_write(Cf_LoggingState *st, int r, const Cf_ArgBinding *b, const void *value, const int64_t *sizes) {
    if constexpr (K == R::Width) {
        return width_form(b)->write(st, r, b, value, sizes);
    } else if constexpr (K == R::StarStar) {
        return 1;
    } else {
        Out o(st->stream);
        if constexpr (K == R::Int)
            o.i32(*static_cast<const int *>(value));
        else if constexpr (K == R::Int64)
            o.i64(*static_cast<const int64_t *>(value));
        else if constexpr (K == R::Double)
            write_double(o, *static_cast<const double *>(value), st);
        else if constexpr (K == R::Char)
            o.chr(*static_cast<const unsigned char *>(value));
        else if constexpr (K == R::VoidStar || K == R::Res || K == R::Fn)
            o.ptr(*static_cast<void *const *>(value));
        else if constexpr (K == R::Object)
            write_object(o, *static_cast<void *const *>(value));
        else if constexpr (is_pv(K))
            return write_pv<K>(o, st, r, value);
        else if constexpr (is_array(K))
            return write_array<K>(o, st, r, b, value, sizes);
        else if constexpr (K == R::StrArray)
            return write_str_array(o, st, r, b, value, sizes);
        else if constexpr (K == R::ConstChrStar) {
            const char *t = *static_cast<const char *const *>(value);
            o.ptr(t);
            if (t) {
                o.ch(' ');
                o.quoted(t, std::strlen(t));
            }
        } else if constexpr (K == R::ChrStar || K == R::ChrStarInOut) {
            const char *t = *static_cast<const char *const *>(value);
            if (!r || !t || !sizes) {
                o.ptr(t);
                o.ch(' ');
                if (!t || !sizes) return 0;
            }
            const int64_t n = sizes[0] < 0 ? 0 : sizes[0];
            o.ch('[');
            o.i64(n);
            o.ch(']');
            if (K == R::ChrStar && !r) return 0;
            o.ch(' ');
            const void *nul = std::memchr(t, '\0', static_cast<size_t>(n));
            o.quoted(t, nul ? static_cast<size_t>(static_cast<const char *>(nul) - t) : static_cast<size_t>(n));
        } else if constexpr (K == R::ConstChrStarOut) {
            const char *const *p = *static_cast<const char *const *const *>(value);
            if (!r || !p) {
                o.ptr(p);
                o.ch(' ');
                return 0;
            }
            o.ch(' ');
            if (*p)
                o.quoted(*p, std::strlen(*p));
            else
                o.put("(NULL)");
        }
        return 0;
    }
}

// ---------------------------------------------------------------- readers
void *&slot_ptr(void *value) { return *static_cast<void **>(value); }

// Scalar double (form D).
int read_scalar_double(Cf_ArgPlayback *pb, const char *text, double *out) {
    static const char kSplit[] = "{}() \r\n\t";
    const size_t len = std::strlen(text);
    Span tok[2];
    int k = 0;
    for (size_t i = 0; i < len && k < 2;) {
        while (i < len && in_set(kSplit, text[i])) ++i;
        if (i >= len) break;
        const size_t s = i;
        while (i < len && !in_set(kSplit, text[i])) ++i;
        tok[k++] = Span{text + s, i - s};
    }
    if (k == 2) return decode_double(tok[1], byte_order(pb), out);
    if (k == 1) {
        *out = read_dbl(tok[0]);
        return 0;
    }
    return 1;
}

int read_object_id(Span s, Cf_ObjectId *id) {
    char buf[kTokenCopy];
    return cfLog_QLVOobject_id_FromString(id, copy_token(s, buf, sizeof buf));
}

Span whole(const char *text) {
    Span s{text, std::strlen(text)};
    while (s.n && in_set(kSeparators, s.p[0])) ++s.p, --s.n;
    while (s.n && in_set(kSeparators, s.p[s.n - 1])) --s.n;
    return s;
}

// Scalar object argument.
int read_object(Cf_ArgPlayback *pb, const Cf_ArgBinding *b, const char *text, void *value) {
    Cf_ObjectId id;
    if (read_object_id(whole(text), &id) != 0) return 1;
    if (!is_callback(b)) {
        void *obj = nullptr;
        if (find_object(pb, &id, &obj) != 0) return 1;
        slot_ptr(value) = obj;
        return 0;
    }
    void *live = slot_ptr(value);
    const bool logged_null = id.object_class == CF_OBJID_NULL;
    if (live && !logged_null) return register_object(pb, &id, live) != 0;
    if (live) {
        alertf(pb, CF_ALERT_ERROR,
               "ERROR: Logfile specified a NULL QLVOobject for function pointer '%s' argument '%s', but a non-NULL "
               "QLVOobject was passed by optimizer",
               fname(b), aname(b));
        return 1;
    }
    if (!logged_null) {
        alertf(pb, CF_ALERT_ERROR,
               "ERROR: Logfile specified a non-NULL QLVOobject for function pointer '%s' argument '%s', but a NULL "
               "QLVOobject was passed by optimizer",
               fname(b), aname(b));
        return 1;
    }
    return 0;
}

// One resource reference (scalar or element) by the user-supplied rule.
int read_resource(Cf_ArgPlayback *pb, Span s, bool supplied, void **slot) {
    if (supplied) {
        void *ref = nullptr;
        if (find_resource(pb, s, &ref) != 0) return 1;
        *slot = ref;
        return 0;
    }
    return register_resource(pb, s, *slot) != 0;
}

template <R K>
int read_pv(Cf_ArgPlayback *pb, Cf_ScratchList *scratch, int r, const Cf_ArgBinding *b, const char *text, void *value) {
    Parts parts;
    if (split_value(text, parts) != 0) return 1;
    if (parts.has_ptr && pointer_number(parts.ptr) == 0) {
        slot_ptr(value) = nullptr;
        return 0;
    }
    constexpr V v = pv_value(K);
    void *p;
    if (!is_callback(b)) {
        if (!scratch) return 1;
        p = cf_scratch_realloc(scratch, slot_ptr(value), v == V::I32 ? 4 : 8);
        if (!p) return 1;
        slot_ptr(value) = p;
    } else {
        p = slot_ptr(value);
        if (!p) return 1;
    }
    if (!parts.has_val) {
        if (v == V::I32 || v == V::I64 || v == V::Dbl) return 0;
        if (r) return 1;
        return is_inout(K) ? 1 : 0;
    }
    const Span s = strip_parens(parts.val);
    if constexpr (v == V::I32) {
        *static_cast<int *>(p) = read_i32(s);
    } else if constexpr (v == V::I64) {
        *static_cast<int64_t *>(p) = read_i64(s);
    } else if constexpr (v == V::Dbl) {
        double d = read_dbl(s);
        if (parts.has_extra && decode_double(strip_braces_or_parens(parts.extra), byte_order(pb), &d) != 0) return 1;
        *static_cast<double *>(p) = d;
    } else if constexpr (v == V::Ptr) {
        *static_cast<void **>(p) = pointer_value(s);
    } else if constexpr (v == V::Res) {
        return read_resource(pb, s, is_callback(b), static_cast<void **>(p));
    } else if constexpr (v == V::Obj) {
        Cf_ObjectId id;
        if (read_object_id(s, &id) != 0) return 1;
        if (!is_callback(b)) {
            void *obj = *static_cast<void **>(p);
            return r && obj ? register_object(pb, &id, obj) != 0 : 0;
        }
        void *obj = nullptr;
        if (find_object(pb, &id, &obj) != 0) return 1;
        *static_cast<void **>(p) = obj;
    } else if constexpr (v == V::Fn) {
        *static_cast<Cf_CallbackFcn *>(p) = placeholder(pb, s);
    }
    return 0;
}

// Reads the array elements of a value part into base (n elements).
// count_only: the elements are only counted (a binary image replaces them).
template <R K>
void read_elements(Cf_ArgPlayback *pb, const Cf_ArgBinding *b, int r, Span val, void *base, int64_t n,
                   bool count_only) {
    size_t pos = 0;
    Span e;
    int64_t i = 0;
    const bool supplied = user_supplied(b, r);
    bool extra = false;
    while (next_element(val.p, val.n, pos, e, K == R::ChrArray)) {
        if (i >= n) {
            extra = true;
            break;
        }
        if (count_only) {
            ++i;
            continue;
        }
        if constexpr (K == R::IntArray)
            static_cast<int *>(base)[i] = read_i32(e);
        else if constexpr (K == R::Int64Array)
            static_cast<int64_t *>(base)[i] = read_i64(e);
        else if constexpr (K == R::DblArray)
            static_cast<double *>(base)[i] = read_dbl(e);
        else if constexpr (K == R::ChrArray)
            read_char(e, static_cast<char *>(base) + i);
        else if constexpr (K == R::VoidStarArray)
            static_cast<void **>(base)[i] = pointer_value(e);
        else if constexpr (K == R::FnArray)
            static_cast<Cf_CallbackFcn *>(base)[i] = placeholder(pb, e);
        else if constexpr (K == R::ResArray)
            read_resource(pb, e, supplied, static_cast<void **>(base) + i);
        ++i;
    }
    if (extra || i < n)
        alert(pb, CF_ALERT_WARNING,
              "Array size mismatch - number of array elements is different from specified array size");
}

// Replaces n doubles by the Base64 image of the extra part.
void read_binary_doubles(Cf_ArgPlayback *pb, Span extra, double *out, int64_t n) {
    const Span b = strip(extra, '{', '}');
    const size_t bytes = static_cast<size_t>(n) * kDoubleBytes;
    const uint64_t need = base64_decoded_length(b.n);
    unsigned char local[kScalarB64Buffer];
    unsigned char *tmp = need <= sizeof local ? local : static_cast<unsigned char *>(std::malloc(need));
    if (!tmp) {
        runtime_assert_warning(nullptr, "Out of memory!");
        return;
    }
    uint64_t size = need;
    base64_decode(tmp, &size, b.p, b.n);
    const size_t got = size < bytes ? static_cast<size_t>(size) / kDoubleBytes * kDoubleBytes : bytes;
    if ((byte_order(pb) != 0) != machine_little_endian()) swap_bytes8(tmp, got / kDoubleBytes);
    std::memcpy(out, tmp, got);
    if (tmp != local) std::free(tmp);
}

int64_t read_length(Span len) {
    const Span s = strip(len, '[', ']');
    return read_i64(s);
}

template <R K>
int read_array(Cf_ArgPlayback *pb, Cf_ScratchList *scratch, int r, const Cf_ArgBinding *b, const char *text, void *value,
               int64_t *sizes) {
    Parts parts;
    if (split_value(text, parts) != 0) return 1;
    const bool cb = is_callback(b);
    if (parts.has_ptr && pointer_number(parts.ptr) == 0) {
        if (!cb) {
            cf_scratch_free(scratch, slot_ptr(value));
            slot_ptr(value) = nullptr;
            if (sizes) sizes[0] = 0;
        } else if (slot_ptr(value)) {
            alertf(pb, CF_ALERT_WARNING,
                   "Expected function pointer '%s' argument '%s' to be passed NULL but was actually passed non-NULL",
                   fname(b), aname(b));
        }
        return 0;
    }
    if (!parts.has_len) {
        alertf(pb, CF_ALERT_ERROR,
               "Expected logfile entry for '%s' argument '%s' to specify array length but does not!", fname(b),
               aname(b));
        return 0;
    }
    int64_t n = read_length(parts.len);
    if (n < 0) n = 0;
    void *base;
    if (!cb) {
        if (!scratch) return 1;
        const size_t es = element_size(K);
        if (static_cast<uint64_t>(n) > SIZE_MAX / es / 2) return 1;
        base = cf_scratch_realloc(scratch, slot_ptr(value), static_cast<size_t>(n) * es);
        if (n > 0 && !base) return 1;
        slot_ptr(value) = base;
        if (sizes) sizes[0] = n;
    } else {
        base = slot_ptr(value);
        const int64_t have = sizes ? sizes[0] : 0;
        if (!base) {
            alertf(pb, CF_ALERT_WARNING,
                   "Expected function pointer '%s' argument '%s' to be passed non-NULL but was actually passed NULL",
                   fname(b), aname(b));
            return 0;
        }
        if (n != have) {
            alertf(pb, CF_ALERT_WARNING,
                   "Expected function pointer '%s' argument '%s' to be passed array of length %d but actually received "
                   "array of length %d",
                   fname(b), aname(b), static_cast<int>(n), static_cast<int>(have));
            return 0;
        }
    }
    const bool read_them = parts.has_val && (user_supplied(b, r) || K == R::ResArray);
    if (!read_them || n == 0) return 0;
    const bool binary = K == R::DblArray && parts.has_extra;
    read_elements<K>(pb, b, r, parts.val, base, n, binary);
    if (binary) read_binary_doubles(pb, parts.extra, static_cast<double *>(base), n);
    return 0;
}

int read_const_chr_star(Cf_ScratchList *scratch, const Cf_ArgBinding *b, const char *text, void *value) {
    Parts parts;
    if (split_value(text, parts) != 0) return 1;
    if (parts.has_ptr && pointer_number(parts.ptr) == 0) {
        slot_ptr(value) = nullptr;
        return 0;
    }
    if (is_callback(b)) return 0;
    if (!scratch) return 1;
    const Span q = parts.has_val ? parts.val : Span{"", 0};
    const size_t n = unquote_into(q, nullptr, 0);
    char *t = static_cast<char *>(cf_scratch_realloc(scratch, slot_ptr(value), n + 1));
    if (!t) return 1;
    unquote_into(q, t, n);
    t[n] = '\0';
    slot_ptr(value) = t;
    return 0;
}

int read_chr_buffer(Cf_ArgPlayback *pb, Cf_ScratchList *scratch, const Cf_ArgBinding *b, const char *text, void *value,
                    int64_t *sizes) {
    Parts parts;
    if (split_value(text, parts) != 0) return 1;
    const bool cb = is_callback(b);
    if (parts.has_ptr && pointer_number(parts.ptr) == 0) {
        if (!cb) {
            slot_ptr(value) = nullptr;
            if (sizes) sizes[0] = 0;
        }
        return 0;
    }
    int64_t n = parts.has_len ? read_length(parts.len) : 0;
    if (n < 0) n = 0;
    char *buf;
    if (cb) {
        const int64_t have = sizes ? sizes[0] : 0;
        if (n != have) {
            alertf(pb, CF_ALERT_WARNING,
                   "Expected function pointer '%s' argument '%s' to be length %d but optimizer returned length %d",
                   fname(b), aname(b), static_cast<int>(n), static_cast<int>(have));
            return 1;
        }
        buf = static_cast<char *>(slot_ptr(value));
    } else {
        if (!scratch) return 1;
        buf = static_cast<char *>(cf_scratch_realloc(scratch, slot_ptr(value), static_cast<size_t>(n)));
        if (n > 0 && !buf) return 1;
        slot_ptr(value) = buf;
        if (sizes) sizes[0] = n;
    }
    if (parts.has_val && buf && n > 0) {
        const size_t got = unquote_into(parts.val, buf, static_cast<size_t>(n));
        if (got < static_cast<size_t>(n)) buf[got] = '\0';
    }
    return 0;
}

int read_const_chr_star_out(Cf_ScratchList *scratch, int r, const Cf_ArgBinding *b, const char *text, void *value) {
    if (is_callback(b)) {
        runtime_assert_error(nullptr,
                             "Argument const_chr_star_out should NEVER be used with a function pointer as it cannot be "
                             "played back successfully!");
        return 1;
    }
    Parts parts;
    if (split_value(text, parts) != 0) return 1;
    if (parts.has_ptr && pointer_number(parts.ptr) == 0) {
        slot_ptr(value) = nullptr;
        return 0;
    }
    if (!scratch) return 1;
    auto *p = static_cast<char **>(cf_scratch_realloc(scratch, slot_ptr(value), sizeof(char *)));
    if (!p) return 1;
    slot_ptr(value) = p;
    if (!r || !parts.has_val) return 0;
    if (parts.val.n == 6 && std::memcmp(parts.val.p, "(NULL)", 6) == 0) {
        *p = nullptr;
        return 0;
    }
    const size_t n = unquote_into(parts.val, nullptr, 0);
    char *t = static_cast<char *>(cf_scratch_alloc(scratch, n + 1));
    if (!t) return 1;
    unquote_into(parts.val, t, n);
    t[n] = '\0';
    *p = t;
    return 0;
}

int read_str_array(Cf_ArgPlayback *pb, Cf_ScratchList *scratch, const Cf_ArgBinding *b, const char *text, void *value,
                   int64_t *sizes) {
    if (b->names_layout != CF_NAMES_FIXED && b->names_layout != CF_NAMES_CONSECUTIVE) {
        runtime_assert_error(nullptr, "Unknown string array pack type");
        return 1;
    }
    const bool fixed = b->names_layout == CF_NAMES_FIXED;
    const int nslots = fixed ? 3 : 2;
    Parts parts;
    if (split_value(text, parts) != 0) return 1;
    const bool cb = is_callback(b);
    if (parts.has_ptr && pointer_number(parts.ptr) == 0) {
        if (!cb) {
            slot_ptr(value) = nullptr;
            if (sizes)
                for (int k = 0; k < nslots; ++k) sizes[k] = 0;
        }
        return 0;
    }
    if (!parts.has_len) return 1;
    // "[count,second]": exactly two numbers.
    int64_t num[2];
    int got = 0;
    {
        size_t pos = 0;
        const Span l = parts.len;
        while (pos < l.n) {
            while (pos < l.n && in_set("[], \t", l.p[pos])) ++pos;
            if (pos >= l.n) break;
            const size_t s = pos;
            while (pos < l.n && !in_set("[], \t", l.p[pos])) ++pos;
            if (got == 2) return 1;
            num[got++] = read_i64(Span{l.p + s, pos - s});
        }
    }
    if (got != 2 || num[0] < 0 || num[1] < 0) return 1;
    const int64_t count = num[0];
    const int64_t width = fixed ? num[1] : 0;
    if (fixed && width > 0 && count > INT64_MAX / width) return 1;
    const int64_t total = fixed ? count * width : num[1];
    char *buf;
    if (cb) {
        int64_t w0, t0, c0;
        if (!sizes) return 1;
        names_slots(b->names_layout, sizes, w0, t0, c0);
        if (count != c0) {
            alert(pb, CF_ALERT_WARNING,
                  "Array size mismatch - number of string array elements is different from specified string count");
            return 1;
        }
        if (total != t0) {
            alert(pb, CF_ALERT_WARNING,
                  "Array size mismatch - number of array elements is different from specified array size");
            return 1;
        }
        buf = static_cast<char *>(slot_ptr(value));
    } else {
        if (!scratch) return 1;
        if (static_cast<uint64_t>(total) > SIZE_MAX / 2) return 1;
        buf = static_cast<char *>(cf_scratch_realloc(scratch, slot_ptr(value), static_cast<size_t>(total)));
        if (total > 0 && !buf) return 1;
        slot_ptr(value) = buf;
        if (sizes) {
            if (fixed) {
                sizes[0] = width;
                sizes[1] = total;
                sizes[2] = count;
            } else {
                sizes[0] = total;
                sizes[1] = count;
            }
        }
    }
    if (!parts.has_val || !buf) return 0;
    // The quoted strings of the value part, one after another or one per record.
    static const char kStrSeparators[] = "{}, \t\r\n";
    const Span v = parts.val;
    size_t pos = 0;
    int64_t at = 0;
    for (int64_t i = 0; pos < v.n; ++i) {
        while (pos < v.n && in_set(kStrSeparators, v.p[pos])) ++pos;
        if (pos >= v.n) break;
        size_t end;
        if (v.p[pos] == '"') {
            end = skip_quoted(v.p, v.n, pos);
            if (end == kNpos) end = pos + 1;
        } else {
            end = pos;
            while (end < v.n && !in_set(kStrSeparators, v.p[end]) && v.p[end] != '"') ++end;
        }
        const Span q{v.p + pos, end - pos};
        pos = end;
        const int64_t start = fixed ? i * width : at;
        if (start >= total) break;
        const size_t room = static_cast<size_t>(total - start);
        const size_t n = unquote_into(q, buf + start, room);
        if (n < room) buf[start + static_cast<int64_t>(n)] = '\0';
        at = start + static_cast<int64_t>(n) + 1;
    }
    return 0;
}

template <R K>
int op_read(Cf_ArgPlayback *pb, Cf_ScratchList *scratch, int r, const Cf_ArgBinding *b, const char *text, void *value,
            int64_t *sizes) {
    if (!text) text = "";
    if constexpr (K == R::Width)
        return width_form(b)->read(pb, scratch, r, b, text, value, sizes);
    else if constexpr (K == R::StarStar)
        return 1;
    else if constexpr (K == R::Int) {
        *static_cast<int *>(value) = read_i32(whole(text));
        return 0;
    } else if constexpr (K == R::Int64) {
        *static_cast<int64_t *>(value) = read_i64(whole(text));
        return 0;
    } else if constexpr (K == R::Double) {
        return read_scalar_double(pb, text, static_cast<double *>(value));
    } else if constexpr (K == R::Char) {
        char c;
        if (read_char(whole(text), &c) != 0) return 1;
        *static_cast<char *>(value) = c;
        return 0;
    } else if constexpr (K == R::VoidStar) {
        slot_ptr(value) = pointer_value(whole(text));
        return 0;
    } else if constexpr (K == R::Object) {
        return read_object(pb, b, text, value);
    } else if constexpr (K == R::Res) {
        return read_resource(pb, whole(text), !is_callback(b), static_cast<void **>(value));
    } else if constexpr (K == R::Fn) {
        *static_cast<Cf_CallbackFcn *>(value) = placeholder(pb, whole(text));
        return 0;
    } else if constexpr (is_pv(K)) {
        return read_pv<K>(pb, scratch, r, b, text, value);
    } else if constexpr (is_array(K)) {
        return read_array<K>(pb, scratch, r, b, text, value, sizes);
    } else if constexpr (K == R::StrArray) {
        return read_str_array(pb, scratch, b, text, value, sizes);
    } else if constexpr (K == R::ConstChrStar) {
        return read_const_chr_star(scratch, b, text, value);
    } else if constexpr (K == R::ChrStar || K == R::ChrStarInOut) {
        return read_chr_buffer(pb, scratch, b, text, value, sizes);
    } else {
        return read_const_chr_star_out(scratch, r, b, text, value);
    }
}

}  // namespace

// The 38 operation entries, one per root type (names as in argtypes.def).
#define CF_ROOT_TYPES(X)                                                                                            \
    X(int, Int)                                                                                                     \
    X(int64, Int64) X(double, Double) X(char, Char) X(void_star, VoidStar) X(int32or64, Width) X(int_star, IntStar) \
        X(int_out, IntOut) X(int64_star, Int64Star) X(int64_out, Int64Out) X(dbl_star, DblStar) X(dbl_out, DblOut)  \
            X(void_star_star, VoidStarStar) X(void_star_out, VoidStarOut) X(int32or64_star, Width)                  \
                X(int32or64_out, Width) X(int_star_star, StarStar) X(dbl_star_star, StarStar)                       \
                    X(const_chr_star, ConstChrStar) X(chr_star, ChrStar) X(chr_star_in_out, ChrStarInOut)           \
                        X(const_chr_star_out, ConstChrStarOut) X(int_array, IntArray) X(int64_array, Int64Array)    \
                            X(dbl_array, DblArray) X(chr_array, ChrArray) X(str_array, StrArray)                    \
                                X(int32or64_array, Width) X(void_star_array, VoidStarArray) X(QLVOobject, Object)   \
                                    X(QLVOobject_out, ObjectOut) X(QLVOresourceRef, Res)                            \
                                        X(QLVOresourceRef_star, ResStar) X(QLVOresourceRef_out, ResOut)             \
                                            X(QLVOresourceRef_array, ResArray) X(QLVOCallbackFcn, Fn)               \
                                                X(QLVOCallbackFcn_out, FnOut) X(QLVOCallbackFcn_array, FnArray)
#define CF_DEFINE_OPS(name, kind) \
    extern const Cf_ArgTypeOps cf_argops_##name = {&op_direction<R::kind>, &op_write<R::kind>, &op_read<R::kind>};
CF_ROOT_TYPES(CF_DEFINE_OPS)
#undef CF_DEFINE_OPS
#undef CF_ROOT_TYPES

// ---------------------------------------------------------------- scratch list
struct Cf_ScratchList {
    std::vector<void *> blocks;
};

Cf_ScratchList *cf_scratch_create() { return new (std::nothrow) Cf_ScratchList(); }

void cf_scratch_destroy(Cf_ScratchList *list) {
    if (!list) return;
    for (void *p : list->blocks) std::free(p);
    delete list;
}

void *cf_scratch_alloc(Cf_ScratchList *list, size_t n) {
    if (!list) return nullptr;
    void *p = std::calloc(n ? n : 1, 1);
    if (!p) return nullptr;
    try {
        list->blocks.push_back(p);
    } catch (...) {
        std::free(p);
        return nullptr;
    }
    return p;
}

void *cf_scratch_realloc(Cf_ScratchList *list, void *block, size_t n) {
    if (!list) return nullptr;
    for (void *&p : list->blocks) {
        if (p != block || !block) continue;
        if (n == 0) {
            cf_scratch_free(list, block);
            return nullptr;
        }
        void *q = std::realloc(p, n);
        if (!q) return nullptr;
        p = q;
        return q;
    }
    return n ? cf_scratch_alloc(list, n) : nullptr;
}

void cf_scratch_free(Cf_ScratchList *list, void *block) {
    if (!list || !block) return;
    for (size_t i = 0; i < list->blocks.size(); ++i)
        if (list->blocks[i] == block) {
            std::free(block);
            list->blocks[i] = list->blocks.back();
            list->blocks.pop_back();
            return;
        }
}

int cf_scratch_count(const Cf_ScratchList *list) { return list ? static_cast<int>(list->blocks.size()) : 0; }

// ---------------------------------------------------------------- record level
const Cf_ArgType *cf_arg_type_by_name(const char *name) {
    for (const Cf_ArgType &t : cf_ArgTypeTable)
        if (std::strcmp(t.name, name) == 0) return &t;
    return nullptr;
}

int cf_arg_direction(const Cf_ArgBinding *b) { return (*b->ops)->direction(b); }

int cf_arg_write(Cf_LoggingState *st, int in_return_line, const Cf_ArgBinding *b, const void *args, const void *sizes) {
    const char *rec = static_cast<const char *>(args);
    const int64_t *slot = sizes && b->size_offset >= 0
                              ? reinterpret_cast<const int64_t *>(static_cast<const char *>(sizes) + b->size_offset)
                              : nullptr;
    return (*b->ops)->write(st, in_return_line, b, rec + b->value_offset, slot);
}

int cf_arg_read(Cf_ArgPlayback *pb, Cf_ScratchList *scratch, int in_return_line, const Cf_ArgBinding *b, const char *text,
                void *args, void *sizes) {
    char *rec = static_cast<char *>(args);
    int64_t *slot = sizes && b->size_offset >= 0
                        ? reinterpret_cast<int64_t *>(static_cast<char *>(sizes) + b->size_offset)
                        : nullptr;
    return (*b->ops)->read(pb, scratch, in_return_line, b, text ? text : "", rec + b->value_offset, slot);
}

int cf_arg_write_value(const Cf_ArgBinding *b, const void *args, const void *sizes, int in_return_line,
                       int elements_per_line, uint32_t flags, zq_String *out) {
    SimpleStream *s = SimpleStream_String_Create();
    if (!s) return 1;
    Cf_LoggingState st{s, elements_per_line, flags};
    int r = cf_arg_write(&st, in_return_line, b, args, sizes);
    if (r == 0 && zq_String_Append(out, SimpleStream_String_GetText(s)) != 0) r = 1;
    s->ops->close(s);
    return r;
}

int cf_arg_read_value(Cf_ArgPlayback *pb, Cf_ScratchList *scratch, int in_return_line, const Cf_ArgBinding *b,
                      const char *text, void *args, void *sizes) {
    return cf_arg_read(pb, scratch, in_return_line, b, text, args, sizes);
}
