// solfile: the solution header record (a fixed summary of a problem and of its
// last solution, filled when an LP solve ends) and the binary solution file
// "<problem>.sol" that the end of a solve writes when SOLUTIONFILE is 1: a
// header of 32 items of 8 bytes, then one record of 8 items per row and per
// column, written in whole pages of 32768 bytes.
//
// Entry points: SolutionHeader_FillFromProblem/_Clear/_Reset, solhdr_of,
// solhdr_fill_from_problem, write_solution_file. Callers: the LP solve driver
// (lpsolve), solution retrieval. Owns one header per problem communication
// block (side table until the block carries it) and the file while writing.
#include "solve/solfile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/problem.h"
#include "msg/messaging.h"
#include "prob/names_problem.h"
#include "prob/probmatrix.h"
#include "solve/lpsol.h"

namespace {
constexpr const char *kModule = "solfile";
constexpr int kPathBuffer = 4096;
constexpr int kNameBytes = 8;           // a name in the file: 8 characters, blank padded
constexpr int kVersionDivisor = 100;    // major version = VERSION / 100
constexpr int kFileStatusOutside = 0x40;
constexpr int kTypeE = 1, kTypeG = 2, kTypeLR = 4;
constexpr int kStatusFixed = 0x10, kStatusEntity = 0x80;
constexpr int kByteRowDefault = 64;     // a row whose exponent byte is 0 counts as 64

struct Owned {
    SolutionHeader header{};
    SolutionHeaderSetCounts counts{};
};
std::mutex g_lock;
std::unordered_map<const void *, Owned *> g_headers;

const void *block_of(QLVOprob p) { return p->parcom ? static_cast<const void *>(p->parcom) : p; }

void set_text(zq_String *s, const char *text) { zq_String_Set(s, text ? text : ""); }
void empty_text(zq_String *s) {
    if (s->text && s->capacity) s->text[0] = '\0';
    s->length = 0;
}

// Exponent e of a status word: its top byte minus 64 (a byte of 0 counts as 64).
int exponent_of(int32_t st) {
    int b = static_cast<int8_t>(static_cast<uint32_t>(st) >> 24);
    if (b == 0) b = kByteRowDefault;
    return b - kByteRowDefault;
}

// A growing byte image of the file.
struct Image {
    std::vector<unsigned char> bytes;
    void put(const void *src, size_t n) {
        const size_t at = bytes.size();
        bytes.resize(at + n);
        std::memcpy(bytes.data() + at, src, n);
    }
    void i32(int32_t v) { put(&v, 4); }
    void f64(double v) { put(&v, 8); }
    void b(unsigned char v) { put(&v, 1); }
    void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
    void name(const char *text) {
        char buf[kNameBytes];
        std::memset(buf, ' ', sizeof buf);
        if (text) {
            const size_t n = std::min<size_t>(std::strlen(text), kNameBytes);
            std::memcpy(buf, text, n);
        }
        put(buf, sizeof buf);
    }
};
}  // namespace

SolutionHeader *solhdr_of(QLVOprob p, SolutionHeaderSetCounts **counts) {
    std::lock_guard<std::mutex> l(g_lock);
    Owned *&o = g_headers[block_of(p)];
    if (!o) o = new (std::nothrow) Owned;
    if (!o) return nullptr;
    if (counts) *counts = &o->counts;
    return &o->header;
}

void solhdr_release(QLVOprob p) {
    Owned *o = nullptr;
    {
        std::lock_guard<std::mutex> l(g_lock);
        auto it = g_headers.find(block_of(p));
        if (it == g_headers.end()) return;
        o = it->second;
        g_headers.erase(it);
    }
    SolutionHeader_Clear(&o->header, &o->counts);
    delete o;
}

int SolutionHeader_Reset(SolutionHeader *h) {
    zq_String names[4] = {h->sBoundName, h->sMatrixName, h->sObjectiveName, h->sRhsName};
    std::memset(static_cast<void *>(h), 0, sizeof *h);
    h->sBoundName = names[0];
    h->sMatrixName = names[1];
    h->sObjectiveName = names[2];
    h->sRhsName = names[3];
    empty_text(&h->sBoundName);
    empty_text(&h->sMatrixName);
    empty_text(&h->sObjectiveName);
    empty_text(&h->sRhsName);
    return 0;
}

int SolutionHeader_Clear(SolutionHeader *h, SolutionHeaderSetCounts *counts) {
    zq_String_Free(&h->sBoundName);
    zq_String_Free(&h->sMatrixName);
    zq_String_Free(&h->sObjectiveName);
    zq_String_Free(&h->sRhsName);
    std::memset(static_cast<void *>(h), 0, sizeof *h);
    if (counts) std::memset(counts, 0, sizeof *counts);
    return 0;
}

int SolutionHeader_FillFromProblem(QLVOprob p, SolutionHeader *h, SolutionHeaderSetCounts *counts, int *countOut,
                                   int source) {
    SolutionHeader_Reset(h);
    const auto &ic = p->ca.icom;
    const auto &cc = p->ca.ccom;
    h->nrow = (ic.probstatus & kPstateMipPresolved) ? ic.nrow : ic.nrow - ic.ncut;
    h->ncol = ic.nseq - ic.kscol + 1;
    h->ncut_info_only = ic.ncut;
    h->kscol = ic.kscol;
    h->nseq = ic.nseq;
    h->nrowo = ic.nrowo;
    h->ncolo = ic.nseqo - ic.kscolo + 1;
    h->kscolo = ic.kscolo;
    h->nseqo = ic.nseqo;
    h->mpsnamelength = prob_max_name_length(p, 1);
    h->iIsLITTLEENDIAN = 1;
    h->iIsI64BIT = 1;
    h->i_ifgagn = p->search.phase != 0 ? 1 : 0;
    h->iOptimizationSense = p->ca.dcom.objsense < 0 && (ic.indual != 0 || cc.qmstat != 'N') ? 2 : 1;
    h->iHasBasis = (ic.probstatus & kPstateNoBasis) ? 0 : 1;
    set_text(&h->sBoundName, cc.sbndnm.text);
    set_text(&h->sMatrixName, cc.smatnm.text);
    set_text(&h->sObjectiveName, cc.scstnm.text);
    set_text(&h->sRhsName, cc.srhsnm.text);
    h->dIncumbentMipObj = p->ca.dcom.mipobjval;
    h->dObjVal = p->ca.dcom.lpobjval;
    h->dSumInf = p->ca.dcom.sumprimalinf;
    h->iSolutionSource = source;
    h->iObjectiveRow = ic.iobjo;
    h->iMipInfeas = ic.mipinfeas;
    h->iPrimalInfeas = ic.ninf;
    h->iSimplexIter = ic.itcnt;
    h->iIcomStatus = ic.probstatus;
    h->iMajorVersionNo = p->ca.issv.iverno / kVersionDivisor;
    h->iVersionNo = p->ca.issv.iverno;
    h->qmstat = source == 2 ? 'O' : cc.qmstat;
    if (counts)
        for (int32_t &c : counts->counts) c = 1;
    if (countOut) *countOut = kSolHeaderFields;
    return 0;
}

void solhdr_fill_from_problem(QLVOprob p, int source) {
    SolutionHeaderSetCounts *counts = nullptr;
    SolutionHeader *h = solhdr_of(p, &counts);
    if (h) SolutionHeader_FillFromProblem(p, h, counts, nullptr, source);
}

void write_solution_file(QLVOprob p, int basisFlag) {
    const auto &ic = p->ca.icom;
    const auto &ss = p->ca.issv;
    int L = prob_max_name_length(p, 1);
    L = (L + kNameBytes - 1) / kNameBytes * kNameBytes;
    if ((ss.ifmem & 4) || ss.ifsolf == 0) return;
    LpSol *s = lpsol_of(p);
    if (!s) return;
    const int32_t R = (ic.probstatus & kPstateMipPresolved) ? ic.nrow : ic.nrow - ic.ncut;
    const int32_t C = ic.nseq - ic.kscol + 1;
    char path[kPathBuffer];
    int fitted = 0;
    if (QLVOgetprobname_buffer(p, path, sizeof path - 4, &fitted) != 0 || !fitted || path[0] == '\0') {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_CANNOTOPENFILE, path);
        return;
    }
    std::strcat(path, ".sol");
    const double dplinf = p->ca.dcom.dplinf, ftol = p->ca.dssv.feastol;
    const auto &cc = p->ca.ccom;
    Image img;
    // Header.
    img.name(cc.smatnm.text);
    img.i32(R);
    img.i32(C);
    img.i32(ic.iobj);
    img.b(static_cast<unsigned char>(cc.qmstat));
    img.b(p->ca.dcom.objsense < 0 && (ic.indual != 0 || cc.qmstat != 'N') ? 2 : 1);
    img.b(0);
    img.b(0);
    img.i32(ic.itcnt);
    img.i32(ic.ninf);
    if (ss.ifmem & 1) {
        img.i32(static_cast<int32_t>(ic.nelem & 0xffffffff));
        img.i32(0);
    } else {
        img.zeros(kSolItem);
    }
    img.zeros(2 * kSolItem);  // items 6 and 7: reserved
    img.b(0);
    img.b(static_cast<unsigned char>(L > 0 ? L / kNameBytes - 1 : 0));
    img.b(static_cast<unsigned char>(basisFlag ? 1 : 0));
    img.b(static_cast<unsigned char>(ss.iverno / kVersionDivisor));
    img.zeros(4);
    img.f64(p->ca.dcom.lpobjval);
    img.f64(p->ca.dcom.sumprimalinf);
    img.name(cc.scstnm.text);
    img.name(cc.srhsnm.text);
    img.name(cc.sbndnm.text);
    img.zeros(9 * kSolItem);   // items 14-22: reserved
    img.name(cc.srngnm.text);  // item 23
    img.zeros(9 * kSolItem);   // items 24-32: reserved
    char nameBuf[kSeqNameBuffer];
    // Row records.
    for (int32_t j = 1; j <= R; ++j) {
        const int32_t st = p->a.mstatus_v[j];
        const int e = exponent_of(st);
        const double f = std::ldexp(1.0, e);
        const int32_t type = p->a.qrtype_v[j];
        img.name(prob_get_seq_name(p, j, 0, 1, nameBuf));
        img.i32(type);
        int32_t fst = (st & 0xffff) | ((e + kByteRowDefault) << 16);
        const double x = s->value[j];
        if (basisFlag && (std::isnan(x) || ((st & kStatHasLower) && x < p->a.dlb_v[j] - ftol) ||
                          ((st & kStatHasUpper) && x > p->a.dub_v[j] + ftol)))
            fst |= kFileStatusOutside;
        if (type & kTypeG) fst &= ~kStatAtUpper;
        img.i32(fst);
        double v = (type & kTypeG) ? -x : x;
        v = j == ic.iobj ? v * p->ca.dcom.dobjsc : v / f;
        img.f64(v);
        img.f64(0.0);
        const double rhs = p->a.drhs_v[j] / f, r = p->a.dub_v[j];
        double lo, up;
        if (type & kTypeLR) {
            lo = r == dplinf ? -dplinf : rhs - r / f;
            up = rhs;
        } else if (type & kTypeG) {
            lo = rhs;
            up = dplinf;
        } else if (type & kTypeE) {
            lo = r != 0.0 ? rhs - r / f : rhs;
            up = rhs;
        } else {
            lo = up = rhs;
        }
        img.f64(lo);
        img.f64(up);
        img.zeros(kSolItem);
        img.f64(s->dual[j] * f);
    }
    // Column records.
    for (int32_t k = ic.kscol; k <= ic.nseq; ++k) {
        const int32_t st = p->a.mstatus_v[k];
        const int e = exponent_of(st);
        const double f = std::ldexp(1.0, e);
        img.name(prob_get_seq_name(p, k, 0, 1, nameBuf));
        img.i32(p->a.mnel_v[k]);
        int32_t fst = (st & 0xffff) | ((e + kByteRowDefault) << 16);
        const double x = s->value[k];
        if (((st & kStatHasLower) && x < p->a.dlb_v[k] - ftol) || ((st & kStatHasUpper) && x > p->a.dub_v[k] + ftol))
            fst |= kFileStatusOutside;
        img.i32(fst);
        img.f64(((st & kStatusFixed) && !(st & kStatAtValue) ? p->a.dlb_v[k] : x) * f);
        img.f64(p->a.dobj_v[k] / f);
        double lo = (st & kStatFree) ? -dplinf : p->a.dlb_v[k] * f;
        double up = p->a.dub_v[k] < dplinf ? p->a.dub_v[k] * f : p->a.dub_v[k];
        if (st & kStatusEntity) {
            if (st & kStatAtUpper)
                up = std::min(x, up);
            else if (!(st & kStatBasic))
                lo = std::max(x, lo);
        }
        img.f64(lo);
        img.f64(up);
        img.zeros(kSolItem);
        img.f64(s->dual[k] / f);
    }
    const size_t whole = (img.bytes.size() + kSolPage - 1) / kSolPage * kSolPage;
    img.zeros(whole - img.bytes.size());
    FILE *fp = std::fopen(path, "wb");
    if (!fp) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_CANNOTOPENFILE, path);
        return;
    }
    const bool ok = std::fwrite(img.bytes.data(), 1, img.bytes.size(), fp) == img.bytes.size();
    const bool closed = std::fclose(fp) == 0;
    if (!ok || !closed) zq_Messaging_Raise(p, kModule, 0, 0, MSG_SOLCORRUPT);
}

// ---- header to and from a stream ---------------------------------------------------------
namespace {
constexpr int kHeaderFieldsInFile = 23;
// Field numbers (1-based, header field order) of what the file carries.
enum Field {
    kFNcutInfo = 3, kFNrowo = 6, kFNcolo = 7, kFLittle = 11, kFI64 = 12, kFIfgagn = 13, kFSense = 14, kFHasBasis = 15,
    kFBoundName = 16, kFMatrixName = 17, kFObjName = 18, kFRhsName = 19, kFMipObj = 20, kFObjVal = 21, kFSumInf = 22,
    kFSource = 23, kFObjRow = 24, kFMipInfeas = 25, kFPrimalInfeas = 26, kFSimplexIter = 27, kFIcomStatus = 28,
    kFMajor = 29, kFQmstat = 31
};
constexpr int kSolHeaderLastItem = 13;  // items after this one are zero in the header writer

void text_of_name(const unsigned char *b, zq_String *s) {
    char t[kNameBytes + 1];
    std::memcpy(t, b, kNameBytes);
    int n = kNameBytes;
    while (n > 0 && (t[n - 1] == ' ' || t[n - 1] == '\0')) --n;
    t[n] = '\0';
    zq_String_Set(s, t);
}
}  // namespace

int solfile_write_header(FILE *stream, const SolutionHeader *h, int *countOut) {
    Image img;
    img.name(h->sMatrixName.text);
    img.i32(h->nrowo);
    img.i32(h->ncolo);
    img.i32(h->iObjectiveRow);
    img.b(static_cast<unsigned char>(h->qmstat));
    img.b(static_cast<unsigned char>(h->iOptimizationSense));
    img.b(static_cast<unsigned char>(h->i_ifgagn));
    img.b(0);
    img.i32(h->iSimplexIter);
    img.i32(h->iPrimalInfeas);
    img.i32(h->iMipInfeas);
    img.i32(h->iIcomStatus);
    img.f64(h->dIncumbentMipObj);
    img.i32(h->iSolutionSource);
    img.i32(h->ncut_info_only);
    img.b(static_cast<unsigned char>(h->iIsLITTLEENDIAN));
    img.b(static_cast<unsigned char>(h->iIsI64BIT));
    img.b(static_cast<unsigned char>(h->iHasBasis));
    img.b(static_cast<unsigned char>(h->iMajorVersionNo));
    img.zeros(4);
    img.f64(h->dObjVal);
    img.f64(h->dSumInf);
    img.name(h->sObjectiveName.text);
    img.name(h->sRhsName.text);
    img.name(h->sBoundName.text);
    img.zeros((kSolHeaderItems - kSolHeaderLastItem) * kSolItem);
    if (countOut) *countOut = kHeaderFieldsInFile;
    for (size_t at = 0; at < img.bytes.size(); at += kSolItem)
        if (std::fwrite(img.bytes.data() + at, 1, kSolItem, stream) != kSolItem) return 1;
    return 0;
}

int solfile_read_header(FILE *stream, SolutionHeader *h, SolutionHeaderSetCounts *counts, int *countOut) {
    SolutionHeader_Reset(h);
    int fields = 0;
    auto mark = [&](int field) {
        if (counts) counts->counts[field - 1] = 1;
        ++fields;
    };
    unsigned char item[kSolItem];
    int rc = 0;
    for (int n = 1; n <= kSolHeaderItems && rc == 0; ++n) {
        if (std::fread(item, 1, kSolItem, stream) != kSolItem) {
            rc = 1;
            break;
        }
        int32_t w0, w1;
        double d;
        std::memcpy(&w0, item, 4);
        std::memcpy(&w1, item + 4, 4);
        std::memcpy(&d, item, 8);
        switch (n) {
            case 1: text_of_name(item, &h->sMatrixName), mark(kFMatrixName); break;
            case 2: h->nrowo = w0, h->ncolo = w1, mark(kFNrowo), mark(kFNcolo); break;
            case 3:
                h->iObjectiveRow = w0, mark(kFObjRow);
                h->qmstat = static_cast<char>(item[4]), mark(kFQmstat);
                h->iOptimizationSense = item[5], mark(kFSense);
                h->i_ifgagn = item[6], mark(kFIfgagn);
                break;
            case 4: h->iSimplexIter = w0, h->iPrimalInfeas = w1, mark(kFSimplexIter), mark(kFPrimalInfeas); break;
            case 5: h->iMipInfeas = w0, h->iIcomStatus = w1, mark(kFMipInfeas), mark(kFIcomStatus); break;
            case 6: h->dIncumbentMipObj = d, mark(kFMipObj); break;
            case 7: h->iSolutionSource = w0, h->ncut_info_only = w1, mark(kFSource), mark(kFNcutInfo); break;
            case 8:
                h->iIsLITTLEENDIAN = item[0], h->iIsI64BIT = item[1], h->iHasBasis = item[2];
                h->iMajorVersionNo = item[3];
                mark(kFLittle), mark(kFI64), mark(kFHasBasis), mark(kFMajor);
                break;
            case 9: h->dObjVal = d, mark(kFObjVal); break;
            case 10: h->dSumInf = d, mark(kFSumInf); break;
            case 11: text_of_name(item, &h->sObjectiveName), mark(kFObjName); break;
            case 12: text_of_name(item, &h->sRhsName), mark(kFRhsName); break;
            case 13: text_of_name(item, &h->sBoundName), mark(kFBoundName); break;
            default: break;  // items 14-32 are read and passed over
        }
    }
    if (countOut) *countOut = fields;
    return rc;
}
