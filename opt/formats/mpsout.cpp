// mpsout: the MPS writer (see header).
//
// Every line is assembled in one growable character buffer with plain appends
// (no printf on the hot path) and handed to the problem's text output, which
// ends it with CR LF. Names are fetched as pointers (stored) or into a small
// buffer (generated); per-column data are read straight from the problem's
// arrays. The reduce option works on copies of the right-hand sides and of the
// objective constant; the problem itself is never changed.
#include "formats/mpsout.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/problem.h"
#include "core/runtime_assert.h"
#include "io/probtext.h"
#include "msg/messaging.h"
#include "params/ca_text.h"
#include "prob/names_problem.h"
#include "prob/probmatrix.h"
#include "util/numfields.h"
#include "util/textfile.h"

namespace {

constexpr const char *kModule = "mpsout";
constexpr int kNameUnit = 8;              // field widths are multiples of this
constexpr int kFixedWidth = 12;           // width of a number in form 0
constexpr int kScaleBias = 64;            // scale byte of factor 1
constexpr int kScaleShift = 24;           // the scale byte is the top byte of a status word
constexpr int kObjNameTries = 100000;     // OBJ00000 .. OBJ99999
constexpr int kPathSize = 1024;           // output file name buffer
constexpr int kNumberBuffer = 32;         // one formatted number

// Row type word bits.
constexpr int32_t kRowE = 1, kRowG = 2, kRowL = 4, kRowN = 8;
constexpr int32_t kRowKindMask = 0xF;
constexpr int32_t kRowDelayed = 0x100;
constexpr int32_t kRowModelCut = 0x40000;

// Status word bits read here beyond probmatrix.h.
constexpr int32_t kKcbBinaryKeep = 0x8000;  // a fixed binary that MPS18COMPATIBLE 2 still writes
constexpr int32_t kKcbQuadratic = 0x200000;
constexpr int32_t kEntityBits = kKcbInteger | kKcbBinary | kKcbSemi | kKcbPartial;
constexpr int32_t kPresolvedForm = 0x2;     // PRESOLVESTATE: problem in its presolved form
constexpr int32_t kMps18SkipFixedBinary = 2;

// Global-entity type codes (low four bits of the type word).
constexpr int32_t kEntTypeMask = 0xF;
constexpr int32_t kEntSet1 = 5, kEntSet2 = 6;
constexpr int kPartialShift = 4;

constexpr int kMsgOutOfMemory = 14;
constexpr int kMsgGeneralNonlinear = 784;

const char *const kDefRhs = "RHS1    ";
const char *const kDefRange = "RANGE1  ";
const char *const kDefBound = "BOUND1  ";
const char *const kDefObj = "__OBJ___";

bool blank(const char *s) {
    for (; s && *s; ++s)
        if (*s != ' ') return false;
    return true;
}

int round_up_unit(int n) { return ((n + kNameUnit - 1) / kNameUnit) * kNameUnit; }

// The writer's state for one call.
struct Writer {
    QLVOprob p;
    MpsOutOptions o;
    int W = kNameUnit;       // name field width
    int numWidth = 1;        // width of a "%*s" number field
    bool pairCols = false;   // two entries per COLUMNS line
    bool pairSets = false;   // two members per SETS line
    bool pairRhs = false;    // two entries per RHS / RANGES line
    bool globals = false;    // integrality and sets are written
    bool failed = false;     // a line could not be written
    std::string rhsName, rangeName, boundName, objName;
    std::string line;
    char nb[kSeqNameBuffer + 8];   // generated-name buffer
    char nb2[kSeqNameBuffer + 8];
    std::vector<double> rhs;       // right-hand sides in use (reduce adjusts them)
    std::vector<char> rowGone, colGone;
    std::vector<int32_t> colEntity;  // column position -> entity index (0 none)
    double objConst = 0.0;
    int iobj = 0;

    double row_factor(int i) const { return factor(p->a.mstatus_v[i]); }
    double col_factor(int j) const { return factor(p->a.mstatus_v[j]); }
    double factor(int32_t st) const {
        if (o.noUnscaling) return 1.0;
        int e = static_cast<int>(static_cast<uint32_t>(st) >> kScaleShift);
        if (e == 0) e = kScaleBias;
        return std::ldexp(1.0, kScaleBias - e);
    }

    const char *seq_name(int s, char *buf) { return prob_get_seq_name(p, s, o.generatedNames, 1, buf); }
    const char *set_name(int s, char *buf) { return prob_get_set_name(p, s, o.generatedNames, buf); }

    void start(const char *s) {
        line.clear();
        put(s);
    }
    void put(const char *s) { line.append(s, std::strlen(s)); }
    void put(const char *s, size_t n) { line.append(s, n); }
    void blanks(int n) {
        if (n > 0) line.append(static_cast<size_t>(n), ' ');
    }
    // A name left-aligned in a field of width w (longer names whole).
    void name(const char *s, int w) {
        const size_t n = std::strlen(s);
        line.append(s, n);
        blanks(w - static_cast<int>(n));
    }
    // A number right-aligned in a field of width w.
    void number(double v, int w) {
        char b[kNumberBuffer];
        int n = 0;
        mpsout_format_number(p, v, b, o.numberFormat, &n);
        blanks(w - n);
        line.append(b, static_cast<size_t>(n));
    }
    void emit() {
        if (!failed) {
            const int n = static_cast<int>(line.size());
            txtout_write_line(p, line.data(), &n);
            if (p->ms.err.errorCode != 0) failed = true;
        }
        line.clear();
    }
    void emit(const char *text) {
        start(text);
        emit();
    }
    // "    %-*s  %-*s  %*s"
    void entry(const char *a, const char *b, double v) {
        start("    ");
        name(a, W);
        blanks(2);
        name(b, W);
        blanks(2);
        number(v, numWidth);
    }
    // "   %-*s  %12s" appended to a line
    void pair(const char *b, double v) {
        blanks(3);
        name(b, W);
        blanks(2);
        number(v, kFixedWidth);
    }
};

// The objective row name when the objective is no row of the problem.
std::string free_objective_name(QLVOprob p) {
    int idx = -1;
    auto taken = [&](const char *n) {
        idx = -1;
        prob_find_name_index(p, kNamesRows, n, &idx, 1, 0);
        return idx >= 0;
    };
    if (!taken(kDefObj)) return kDefObj;
    char b[kNumberBuffer];
    for (int k = 0; k < kObjNameTries; ++k) {
        std::snprintf(b, sizeof b, "OBJ%.5i", k);
        if (!taken(b)) return b;
    }
    return kDefObj;
}

void build_names(Writer &w) {
    QLVOprob p = w.p;
    const auto &cc = p->ca.ccom;
    auto vec = [&](const CaText &t, const char *def) {
        const char *s = catext_str(&t);
        return std::string(w.o.generatedNames || blank(s) ? def : s);
    };
    w.rhsName = vec(cc.srhsnm, kDefRhs);
    w.rangeName = vec(cc.srngnm, kDefRange);
    w.boundName = vec(cc.sbndnm, kDefBound);
    w.iobj = p->ca.icom.iobj >= 1 && p->ca.icom.iobj <= p->ca.icom.nrow ? p->ca.icom.iobj : 0;
    if (w.iobj && w.o.generatedNames)
        w.objName = kDefObj;
    else if (w.iobj)
        w.objName = w.seq_name(w.iobj, w.nb);
    else
        w.objName = free_objective_name(p);
    int longest = prob_max_name_length(p, 1);
    for (const std::string *s : {&w.rhsName, &w.rangeName, &w.boundName, &w.objName})
        if (static_cast<int>(s->size()) > longest) longest = static_cast<int>(s->size());
    w.W = round_up_unit(longest > 0 ? longest : 1);
    for (std::string *s : {&w.rhsName, &w.rangeName, &w.boundName, &w.objName})
        if (static_cast<int>(s->size()) < w.W) s->resize(static_cast<size_t>(w.W), ' ');
}

// Rows and columns left out by the reduce option, and the right-hand sides
// and objective constant in use.
void prepare_reduce(Writer &w) {
    QLVOprob p = w.p;
    const auto &ic = p->ca.icom;
    w.rhs.assign(static_cast<size_t>(ic.nrow) + 1, 0.0);
    for (int i = 1; i <= ic.nrow; ++i) w.rhs[static_cast<size_t>(i)] = p->a.drhs_v[i];
    w.objConst = p->ca.dcom.objrhs;
    w.rowGone.assign(static_cast<size_t>(ic.nrow) + 1, 0);
    w.colGone.assign(static_cast<size_t>(ic.nseq) + 2, 0);
    if (!w.o.reduce) return;
    for (int i = 1; i <= ic.nrow; ++i)
        if ((p->a.qrtype_v[i] & kRowKindMask) == kRowN && i != w.iobj) w.rowGone[static_cast<size_t>(i)] = 1;
    std::vector<char> member;
    if (ic.nsets > 0 && p->a.msstart_v) {
        member.assign(static_cast<size_t>(ic.nseq - ic.kscol) + 2, 0);
        const int64_t total = p->a.msstart_v[ic.nsets + 1];
        for (int64_t m = 1; m <= total; ++m) {
            const int c = p->a.mscols_v[m];
            if (c >= 1 && c <= ic.nseq - ic.kscol + 1) member[static_cast<size_t>(c)] = 1;
        }
    }
    const double *lb = p->a.dlb_v, *ub = p->a.dub_v;
    for (int j = ic.kscol; j <= ic.nseq; ++j) {
        if (lb[j] != ub[j] || (p->a.mstatus_v[j] & kKcbQuadratic)) continue;
        if (!member.empty() && member[static_cast<size_t>(j - ic.kscol + 1)]) continue;
        w.colGone[static_cast<size_t>(j)] = 1;
        const double v = lb[j];
        w.objConst += p->a.dobj_v[j] * v;
        for (int64_t q = p->a.mstart_v[j], e = q + p->a.mnel_v[j]; q < e; ++q)
            w.rhs[static_cast<size_t>(p->a.mrwind_v[q])] -= p->a.dmatval_v[q] * v;
    }
}

char kind_letter(int32_t t) {
    switch (t & kRowKindMask) {
        case kRowE: return 'E';
        case kRowG: return 'G';
        case kRowL: return 'L';
        default: return 'N';
    }
}

void write_row_line(Writer &w, int i) {
    w.start(" ");
    w.line.push_back(kind_letter(w.p->a.qrtype_v[i]));
    w.blanks(2);
    w.name(w.seq_name(i, w.nb), w.W);
    w.emit();
}

void write_rows(Writer &w) {
    QLVOprob p = w.p;
    const int nrow = p->ca.icom.nrow;
    w.emit("ROWS");
    w.start(" N  ");
    w.name(w.objName.c_str(), w.W);
    w.emit();
    bool delayed = false, cuts = false;
    for (int i = 1; i <= nrow; ++i) {
        if (i == w.iobj || w.rowGone[static_cast<size_t>(i)]) continue;
        const int32_t t = p->a.qrtype_v[i];
        const bool n = (t & kRowKindMask) == kRowN;
        if (!n && (t & (kRowDelayed | kRowModelCut))) {
            delayed |= (t & kRowDelayed) != 0;
            cuts |= (t & kRowModelCut) != 0;
            continue;
        }
        write_row_line(w, i);
    }
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t bit = pass == 0 ? kRowDelayed : kRowModelCut;
        if (pass == 0 ? !delayed : !cuts) continue;
        w.emit(pass == 0 ? "DELAYEDROWS" : "MODELCUTS");
        for (int i = 1; i <= nrow; ++i) {
            const int32_t t = p->a.qrtype_v[i];
            if (i == w.iobj || w.rowGone[static_cast<size_t>(i)] || (t & kRowKindMask) == kRowN || !(t & bit))
                continue;
            write_row_line(w, i);
        }
    }
}

void write_columns(Writer &w) {
    QLVOprob p = w.p;
    const auto &ic = p->ca.icom;
    const int64_t *start = p->a.mstart_v;
    const int32_t *cnt = p->a.mnel_v, *rind = p->a.mrwind_v;
    const double *val = p->a.dmatval_v, *obj = p->a.dobj_v;
    w.emit("COLUMNS");
    for (int j = ic.kscol; j <= ic.nseq && !w.failed; ++j) {
        if (w.colGone[static_cast<size_t>(j)]) continue;
        const double cf = w.col_factor(j);
        const char *cname = w.seq_name(j, w.nb);
        int64_t q = start[j];
        const int64_t e = q + cnt[j];
        auto skip = [&]() {
            while (q < e && (rind[q] == w.iobj || w.rowGone[static_cast<size_t>(rind[q])])) ++q;
        };
        auto coef = [&](int64_t k) { return val[k] * w.row_factor(rind[k]) * cf; };
        skip();
        if (obj[j] != 0.0 || cnt[j] == 0) {
            w.entry(cname, w.objName.c_str(), obj[j] * cf);
            if (w.pairCols && q < e) {
                w.pair(w.seq_name(rind[q], w.nb2), coef(q));
                ++q;
                skip();
            }
            w.emit();
        }
        while (q < e && !w.failed) {
            w.entry(cname, w.seq_name(rind[q], w.nb2), coef(q));
            ++q;
            skip();
            if (w.pairCols && q < e) {
                w.pair(w.seq_name(rind[q], w.nb2), coef(q));
                ++q;
                skip();
            }
            w.emit();
        }
    }
}

// Sets: the SETS section (sos false) or the SOS section of the compatible layout.
void write_sets(Writer &w, bool sos) {
    QLVOprob p = w.p;
    const auto &ic = p->ca.icom;
    w.emit(sos ? "SOS" : "SETS");
    char sb[kSeqNameBuffer + 8];
    int set = 0;
    for (int e = 1; e <= ic.nglent && !w.failed; ++e) {
        const int32_t t = p->a.qgtype_v[e] & kEntTypeMask;
        if (t != kEntSet1 && t != kEntSet2) continue;
        const int s = p->a.mgcols_v[e] >= 1 ? p->a.mgcols_v[e] : ++set;
        set = s;
        const std::string sname = w.set_name(s, sb);
        w.start(" ");
        w.put(t == kEntSet1 ? "S1" : "S2");
        w.blanks(1);
        w.name(sname.c_str(), w.W);
        w.emit();
        for (int64_t m = p->a.msstart_v[s] + 1, end = p->a.msstart_v[s + 1]; m <= end && !w.failed; ++m) {
            const char *cn = w.seq_name(ic.kscol + p->a.mscols_v[m] - 1, w.nb);
            if (sos) {
                w.start("    ");
                w.name(cn, w.W);
                w.blanks(2);
                w.number(p->a.dref_v[m], 0);
            } else {
                w.entry(sname.c_str(), cn, p->a.dref_v[m]);
                if (w.pairSets && m < end) {
                    ++m;
                    w.pair(w.seq_name(ic.kscol + p->a.mscols_v[m] - 1, w.nb), p->a.dref_v[m]);
                }
            }
            w.emit();
        }
    }
}

void write_rhs_ranges(Writer &w) {
    QLVOprob p = w.p;
    const int nrow = p->ca.icom.nrow;
    bool header = false;
    if (w.objConst != 0.0) {
        w.emit("RHS");
        header = true;
        w.entry(w.rhsName.c_str(), w.objName.c_str(), -w.objConst);
        w.emit();
    }
    auto rhs_row = [&](int i) {
        return i != w.iobj && !w.rowGone[static_cast<size_t>(i)] && w.rhs[static_cast<size_t>(i)] != 0.0;
    };
    for (int i = 1; i <= nrow && !w.failed; ++i) {
        if (!rhs_row(i)) continue;
        if (!header) {
            w.emit("RHS");
            header = true;
        }
        w.entry(w.rhsName.c_str(), w.seq_name(i, w.nb), w.rhs[static_cast<size_t>(i)] * w.row_factor(i));
        if (w.pairRhs) {
            int k = i + 1;
            while (k <= nrow && !rhs_row(k)) ++k;
            if (k <= nrow) {
                w.pair(w.seq_name(k, w.nb), w.rhs[static_cast<size_t>(k)] * w.row_factor(k));
                i = k;
            }
        }
        w.emit();
    }
    auto range_row = [&](int i) {
        return i != w.iobj && !w.rowGone[static_cast<size_t>(i)] && (p->a.qrtype_v[i] & kRowKindMask) == kRowL &&
               (p->a.mstatus_v[i] & kKcbHub);
    };
    header = false;
    for (int i = 1; i <= nrow && !w.failed; ++i) {
        if (!range_row(i)) continue;
        if (!header) {
            w.emit("RANGES");
            header = true;
        }
        w.entry(w.rangeName.c_str(), w.seq_name(i, w.nb), p->a.dub_v[i] * w.row_factor(i));
        if (w.pairRhs) {
            int k = i + 1;
            while (k <= nrow && !range_row(k)) ++k;
            if (k <= nrow) {
                w.pair(w.seq_name(k, w.nb), p->a.dub_v[k] * w.row_factor(k));
                i = k;
            }
        }
        w.emit();
    }
}

// One bound line: " %2s %-*s  %-*s  %s" (with a value) or without one.
void bound_line(Writer &w, const char *code, const char *cname, const double *value) {
    w.start(" ");
    w.put(code);
    w.blanks(1);
    w.name(w.boundName.c_str(), w.W);
    w.blanks(2);
    if (value) {
        w.name(cname, w.W);
        w.blanks(2);
        w.number(*value, 0);
    } else {
        w.put(cname);
    }
    w.emit();
}

void write_bounds(Writer &w) {
    QLVOprob p = w.p;
    const auto &ic = p->ca.icom;
    const double plinf = p->ca.dcom.dplinf, mninf = p->ca.dcom.dmninf;
    const double *lbs = p->a.dlb_v, *ubs = p->a.dub_v;
    const int32_t *st = p->a.mstatus_v;
    int first = 0;
    for (int j = ic.kscol; j <= ic.nseq; ++j) {
        if (w.colGone[static_cast<size_t>(j)]) continue;
        if (lbs[j] != 0.0 || ubs[j] < plinf || (st[j] & (kKcbInteger | kKcbSemi | kKcbPartial))) {
            first = j;
            break;
        }
    }
    if (!first) return;
    w.emit("BOUNDS");
    const bool mps18fixedBinary = (p->ca.issv.mps18compatible & kMps18SkipFixedBinary) != 0;
    for (int j = first; j <= ic.nseq && !w.failed; ++j) {
        if (w.colGone[static_cast<size_t>(j)]) continue;
        const double L = lbs[j], U = ubs[j], cf = w.col_factor(j);
        const bool lf = L > mninf, uf = U < plinf;
        const double Ls = lf ? L / cf : L, Us = uf ? U / cf : U;
        const int32_t s = st[j];
        const bool entity = w.globals && (s & kEntityBits);
        const int ent = w.colEntity.empty() ? 0 : w.colEntity[static_cast<size_t>(j - ic.kscol + 1)];
        const char *cn = w.seq_name(j, w.nb);
        bool entityLines = entity;
        const double limit = ent ? p->a.dlim_v[ent] : 0.0;
        // A semi-continuous column fixed at its upper bound keeps its SC line (and
        // limit): an FX line alone would lose the entity.
        const bool semi = entity && (s & kKcbSemi) && limit > 0.0;
        if (lf && uf && L == U && !semi) {
            bound_line(w, "FX", cn, &Us);
            entityLines = entity && !w.o.compatible && (s & (kKcbInteger | kKcbBinary));
            if (!entityLines) continue;
        }
        if (entityLines) {
            if (semi) {
                bound_line(w, (s & kKcbInteger) ? "SI" : "SC", cn, &Us);
                const double lim = limit / cf;
                if (lim != 0.0 && lim != 1.0) bound_line(w, "LO", cn, &lim);
                continue;
            }
            if (s & kKcbBinary) {
                if (mps18fixedBinary && lf && uf && L == U && !(s & kKcbBinaryKeep)) continue;
                bound_line(w, "BV", cn, nullptr);
                continue;
            }
            if ((s & kKcbInteger) && !(s & kKcbSemi)) {
                if (lf && !uf) {
                    bound_line(w, "LI", cn, &Ls);
                } else {
                    bound_line(w, "UI", cn, &Us);
                    if (Ls != 0.0) bound_line(w, "LO", cn, &Ls);
                }
                continue;
            }
            if (s & kKcbPartial) {
                const double pl = ent ? static_cast<double>(p->a.qgtype_v[ent] >> kPartialShift) : 0.0;
                bound_line(w, "PI", cn, &pl);
                if (uf) bound_line(w, "UP", cn, &Us);
                if (Ls != 0.0) bound_line(w, "LO", cn, &Ls);
                continue;
            }
        }
        // Continuous column.
        if (s & kKcbFre) {
            bound_line(w, "FR", cn, nullptr);
        } else if (!lf) {
            if (uf) bound_line(w, "UP", cn, &Us);
            bound_line(w, "MI", cn, nullptr);
        } else if (uf) {
            bound_line(w, "UP", cn, &Us);
            if (Ls != 0.0) bound_line(w, "LO", cn, &Ls);
        } else if (Ls != 0.0) {
            bound_line(w, "LO", cn, &Ls);
        }
    }
}

void raise_memory(QLVOprob p, int line) {
    runtime_assert_set_location(kModule, line);
    runtime_assert_warning(p, "Memory allocation failure.");
    zq_Messaging_Raise(p, kModule, 0, 0, kMsgOutOfMemory, 0);
}

void write_all(Writer &w) {
    QLVOprob p = w.p;
    const auto &ic = p->ca.icom;
    if (p->ca.issv.using_quelvo_mp_file_extensions != 0) w.emit("* Using Quelvo-MP extensions");
    w.start("NAME          ");
    w.put(catext_str(&p->ca.ccom.smatnm));
    w.emit();
    if (p->ca.dcom.objsense < 0 && p->ca.issv.mps18compatible == 0) w.emit("OBJSENSE  MAXIMIZE");
    write_rows(w);
    write_columns(w);
    if (w.globals && !w.o.compatible && ic.nsets > 0) write_sets(w, false);
    write_rhs_ranges(w);
    write_bounds(w);
    if (w.globals && w.o.compatible && ic.nsets > 0) write_sets(w, true);
    w.emit("ENDATA");
}

}  // namespace

char *mpsout_format_number(QLVOprob prob, double value, char *buffer, int numberFormat, int *length) {
    int n = 0;
    if (numberFormat == kMpsNumHex) {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        static const char kHex[] = "0123456789abcdef";
        buffer[0] = '0';
        buffer[1] = 'x';
        for (int k = 0; k < 16; ++k) buffer[2 + k] = kHex[(bits >> (60 - 4 * k)) & 0xF];
        n = 18;
    } else if (numberFormat == kMpsNumFixed12) {
        numfmt_fixed12(prob, &value, buffer);
        n = kFixedWidth;
    } else {
        numfmt_compact(prob, &value, buffer, &n);
    }
    buffer[n] = '\0';
    if (length) *length = n;
    return buffer;
}

void mpsout_write(QLVOprob p, const MpsOutOptions *options) {
    if (p->ca.icom.iGeneralNLP > 0) {
        zq_Messaging_Raise(p, kModule, 0, 0, kMsgGeneralNonlinear);
        return;
    }
    Writer *wp = new (std::nothrow) Writer();
    if (!wp) {
        raise_memory(p, __LINE__);
        return;
    }
    Writer &w = *wp;
    w.p = p;
    w.o = *options;
    if (w.o.compatible && w.o.numberFormat == kMpsNumHex) w.o.numberFormat = kMpsNumCompact;
    w.numWidth = w.o.numberFormat == kMpsNumFixed12 ? kFixedWidth : 1;
    const auto &ic = p->ca.icom;
    bool ok = true;
    try {
        build_names(w);
        if (!(ic.probstatus & kStColWise)) zq_colwis(p);
        prepare_reduce(w);
        w.globals = ic.nglent > 0 && !(ic.probstatus & kPresolvedForm);
        if (w.globals) {
            w.colEntity.assign(static_cast<size_t>(ic.nseq - ic.kscol) + 2, 0);
            for (int e = 1; e <= ic.nglent; ++e) {
                const int32_t t = p->a.qgtype_v[e] & kEntTypeMask;
                const int c = p->a.mgcols_v[e];
                if (t != kEntSet1 && t != kEntSet2 && c >= 1 && c <= ic.nseq - ic.kscol + 1)
                    w.colEntity[static_cast<size_t>(c)] = e;
            }
        }
        w.line.reserve(static_cast<size_t>(6 * w.W + 64));
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    if (!ok) {
        raise_memory(p, __LINE__);
        delete wp;
        return;
    }
    w.pairSets = w.o.numberFormat == kMpsNumFixed12 && w.W == kNameUnit && !w.o.onePerLine;
    w.pairCols = w.pairSets && !w.o.reduce;
    w.pairRhs = w.o.numberFormat == kMpsNumFixed12 && w.W == kNameUnit;
    // The working bounds of bound tightening are not kept apart from the
    // column bounds in this library: with or without b the column bounds are used.

    char path[kPathSize];
    if (p->currentFile.valid && p->currentFile.text[0]) {
        std::snprintf(path, sizeof path, "%s", p->currentFile.text);
        path_add_default_ext(path, sizeof path, "mps");
    } else if (path_from_probname(p, path, sizeof path, "mps") != 0) {
        path[0] = '\0';
    }
    int status = 0;
    txtout_open(p, path, &status);
    if (status != 0) {
        delete wp;
        return;
    }
    try {
        write_all(w);
    } catch (const std::bad_alloc &) {
        raise_memory(p, __LINE__);
    }
    txtout_close(p);
    delete wp;
}
