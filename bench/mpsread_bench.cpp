// mpsread_bench: read speed of the MPS reader on the largest public models.
// Usage: mpsread_bench [file.mps[.gz] ...] [-r repeats]
// With no files: the five largest models of ../shared/data (netlib, miplib3,
// infeas). For each file prints the uncompressed size, the best time of the
// reader alone (input from memory) and of the whole read from the gzip file,
// with MB/s of uncompressed text, and the counts read.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_models.h"
#include "formats/mpsread_reader.h"
#include "io/compressiontools.h"

namespace {

constexpr int kDefaultRepeats = 5;       // best of this many reads
constexpr int kDefaultModels = 5;        // largest models read when no file is given
constexpr uint64_t kGzipChunk = 1 << 16; // bytes per GzipIO_Read when loading a file

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// A client that keeps what the reader needs to ask back (row and column bound types) and counts the rest.
struct Counter {
    const std::string *mem = nullptr;
    size_t memPos = 0;
    GzipIO *gz = nullptr;
    FILE *fp = nullptr;
    std::vector<int> rowType{0}, colType{0};
    std::vector<double> rowRhs{0}, colLb{0}, colUb{0};
    long long elems = 0;
    int ints = 0;
};
Counter *K(void *c) { return static_cast<Counter *>(c); }

int Open(void *c, void **h, const char *name, const char *) {
    Counter *k = K(c);
    k->memPos = 0;
    if (k->mem) return *h = k, 0;
    const size_t l = std::strlen(name);
    if (l > 3 && std::strcmp(name + l - 3, ".gz") == 0) return (*h = k->gz = GzipIO_OpenRead(name)) ? 0 : 1;
    return (*h = k->fp = std::fopen(name, "rb")) ? 0 : 1;
}
int Read(void *c, void *h, char *buf, int size) {
    Counter *k = K(c);
    if (h == k) {
        const size_t n = std::min(static_cast<size_t>(size), k->mem->size() - k->memPos);
        std::memcpy(buf, k->mem->data() + k->memPos, n);
        k->memPos += n;
        return static_cast<int>(n);
    }
    if (h == k->gz) {
        uint64_t total = 0, got = 0;
        while (total < static_cast<uint64_t>(size) &&
               GzipIO_Read(k->gz, buf + total, static_cast<uint64_t>(size) - total, &got) == 0 && got > 0)
            total += got;
        return static_cast<int>(total);
    }
    return h ? static_cast<int>(std::fread(buf, 1, static_cast<size_t>(size), k->fp)) : 0;
}
int Close(void *c, void **h) {
    Counter *k = K(c);
    if (*h && *h == k->gz) GzipIO_Close(k->gz), k->gz = nullptr;
    else if (*h && *h == k->fp) std::fclose(k->fp), k->fp = nullptr;
    *h = nullptr;
    return 0;
}
int Zero0(void *) { return 0; }
int ZeroI(void *, int) { return 0; }
int ZeroII(void *, int, int) { return 0; }
int RowGetType(void *c, int i, int *t) { return *t = K(c)->rowType[i], 0; }
int RowSet(void *c, int def, int i, int t, double b1, double b2) {
    Counter *k = K(c);
    if (def && i == static_cast<int>(k->rowType.size())) k->rowType.push_back(0), k->rowRhs.push_back(0);
    k->rowType[i] = t;
    k->rowRhs[i] = t == 2 ? b2 : b1;
    return 0;
}
int RowGet(void *c, int i, double *b) { return *b = K(c)->rowRhs[i], 0; }
int ColGetType(void *c, int j, int *t) { return *t = K(c)->colType[j], 0; }
int ColSet(void *c, int def, int j, int t, double lb, double ub) {
    Counter *k = K(c);
    if (def && j == static_cast<int>(k->colType.size())) k->colType.push_back(0), k->colLb.push_back(0), k->colUb.push_back(0);
    k->colType[j] = t;
    k->colLb[j] = lb;
    k->colUb[j] = ub;
    return 0;
}
int ColGetLb(void *c, int j, double *v) { return *v = K(c)->colLb[j], 0; }
int ColGetUb(void *c, int j, double *v) { return *v = K(c)->colUb[j], 0; }
int ColDisc(void *c, int, int, double) { return ++K(c)->ints, 0; }
int ColObj(void *, int, double) { return 0; }
int ColCoeffs(void *c, int, int len, const int *, const double *) { return K(c)->elems += len, 0; }
int Unknown(void *, int, const char *, int *) { return 0; }
int Dims(void *c, int r, int n, std::int64_t, int, std::int64_t, std::int64_t, int, int, int, std::int64_t) {
    K(c)->rowType.reserve(static_cast<size_t>(r) + 1);
    K(c)->colType.reserve(static_cast<size_t>(n) + 1);
    return 0;
}
int SetAdd(void *, int, int, double) { return 0; }
int SetRefCol(void *, int, int, int) { return 0; }
int QObj(void *, int, int, double) { return 0; }
int QCon(void *, int, int, int, double) { return 0; }
int Msg(void *, const char *, int, const char *, int, int kind, int, const char *text) {
    if (kind == MpsMsgKind_Error || kind == MpsMsgKind_CallbackFailure) std::fprintf(stderr, "%s\n", text);
    return 0;
}
int Bas(void *, int, const char *, const char *, double, double) { return 0; }
int SolNew(void *, const char *) { return 0; }
int SolVal(void *, const char *, double) { return 0; }
int RowQ(void *, int, int *b) { return *b = 0, 0; }
int Formula(void *, int, int, const char *) { return 0; }
int SlpData(void *, const char *, const char *, int, int, const char *) { return 0; }
int Indicator(void *, int, int, int, int) { return 0; }

const MpsReaderCallbacks kCallbacks = {Open,     Read,      Close,    ZeroII,   ZeroII,   Unknown,   ZeroI,
                                       Dims,     RowGetType, RowSet,  ZeroI,    ZeroI,    Indicator, RowGet,
                                       RowGet,   ColGetType, ColSet,  ColGetLb, ColGetUb, ColDisc,   ColObj,
                                       ColCoeffs, ZeroII,   SetAdd,   ZeroII,   SetRefCol, ZeroI,    QObj,
                                       QCon,     Msg,       Bas,      SolNew,   SolVal,   Zero0,     RowQ,
                                       Formula,  SlpData};

// One read; seconds, or a negative value on failure.
double ReadOnce(const char *name, const std::string *mem, Counter &k) {
    k = Counter{};
    k.mem = mem;
    zq_MpsFile01 r;
    if (zq_MpsFile01_Init(&r, 1) != 0) return -1;
    r.format = 0;
    const double t0 = Now();
    const int rc = zq_MpsFile01_Read(&r, name, &k, &kCallbacks, nullptr);
    const double t = Now() - t0;
    zq_MpsFile01_Free(&r, 0);
    return rc == 0 ? t : -1;
}

bool Load(const std::string &path, std::string &out) {
    out.clear();
    GzipIO *g = GzipIO_OpenRead(path.c_str());
    if (!g) return false;
    std::vector<char> buf(kGzipChunk);
    uint64_t got = 0;
    while (GzipIO_Read(g, buf.data(), kGzipChunk, &got) == 0 && got > 0) out.append(buf.data(), got);
    GzipIO_Close(g);
    return true;
}

std::vector<std::string> LargestModels(int count) { return bench_largest_models(QLVO_SHARED_DATA, count); }

}  // namespace

int main(int argc, char **argv) {
    int repeats = kDefaultRepeats;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc) repeats = std::atoi(argv[++i]);
        else files.push_back(argv[i]);
    }
    if (files.empty()) files = LargestModels(kDefaultModels);
    std::printf("%-12s %10s %9s %9s %9s %9s %8s %8s %10s %6s\n", "model", "MB", "s_reader", "MB/s", "s_gzip", "MB/s",
                "rows", "cols", "elems", "ints");
    double totalMB = 0, totalReader = 0, totalGzip = 0;
    for (const std::string &path : files) {
        std::string text;
        const bool gz = path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
        if (gz ? !Load(path, text) : false) {
            std::printf("%s: cannot read\n", path.c_str());
            continue;
        }
        if (!gz) {
            FILE *f = std::fopen(path.c_str(), "rb");
            if (!f) continue;
            char buf[1 << 16];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
            std::fclose(f);
        }
        Counter k;
        double bestMem = 1e30, bestFile = 1e30;
        for (int r = 0; r < repeats; ++r) {
            const double a = ReadOnce("mem", &text, k);
            const double b = ReadOnce(path.c_str(), nullptr, k);
            if (a < 0 || b < 0) {
                bestMem = bestFile = -1;
                break;
            }
            bestMem = std::min(bestMem, a);
            bestFile = std::min(bestFile, b);
        }
        std::string name = path.substr(path.rfind('/') + 1);
        name = name.substr(0, name.find('.'));
        const double mb = static_cast<double>(text.size()) / 1.0e6;
        if (bestMem < 0) {
            std::printf("%-12s read failed\n", name.c_str());
            continue;
        }
        std::printf("%-12s %10.2f %9.4f %9.1f %9.4f %9.1f %8zu %8zu %10lld %6d\n", name.c_str(), mb, bestMem,
                    mb / bestMem, bestFile, mb / bestFile, k.rowType.size() - 1, k.colType.size() - 1, k.elems, k.ints);
        totalMB += mb;
        totalReader += bestMem;
        totalGzip += bestFile;
    }
    if (totalReader > 0)
        std::printf("%-12s %10.2f %9.4f %9.1f %9.4f %9.1f\n", "total", totalMB, totalReader, totalMB / totalReader,
                    totalGzip, totalMB / totalGzip);
    return 0;
}
