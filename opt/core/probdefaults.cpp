// probdefaults: a problem's starting state beyond the parameter table
// (prob_set_defaults, prob_reset), its optimisation flag letters, its name
// (as given, and without a known file extension), the current-file text, the
// big-M ladder, the reset of controls behind QLVOsetdefaults and the
// "Reading Problem" announcement. Owns: the two name strings of the problem.
#include <cctype>
#include <cstring>

#include "core/problem.h"
#include "core/standins.h"
#include "msg/messaging.h"
#include "params/ca_manager.h"

namespace {
constexpr const char *kModule = "probdefaults";
constexpr const char kDefaultName[] = "$$$$$$$$";
constexpr double kPlusInfinity = 1e20;   // dplinf and vmaxub
constexpr double kMinusInfinity = -1e20; // dmninf
constexpr int kScaleUnit = 64;           // scale factor entry holding 1.0
constexpr int kAnnouncePrecision = 64;   // characters of MATRIXNAME in "Reading Problem"
constexpr int kCodeError = 32;
constexpr int kErrorNullArgument = 86;

const char kStatusCodes[] = "LLLL****BSBSULULEQEQ????SBSB";
const char kTrailingChars[] = "+- ,\"=*?><";
const char *const kDefaultExtensions[kFileExtensionCount] = {
    "mps", "sol", "slx", "rng", "hdr", "asc", "bss", "wrk", "glb", "prt", "dir",
    "alt", "svf", "rsc", "rrt", "ana", "gol", "rec", "lp", "mat.gz", "mps.gz", "lp.gz"};
// Extensions cut off a problem name, in this order.
const char *const kNameStripList[] = {"mps", "mat", "qps", "lp", "mat.gz", "mps.gz", "lp.gz"};

bool ends_with_ext(const char *name, size_t len, const char *ext) {
    const size_t e = std::strlen(ext);
    if (len < e + 1 || name[len - e - 1] != '.') return false;
    for (size_t i = 0; i < e; ++i)
        if (std::tolower(static_cast<unsigned char>(name[len - e + i])) != ext[i]) return false;
    return true;
}

int copy_cut(const char *text, size_t len, char *buffer, int length) {
    if (length <= 0) return 1;
    const size_t room = static_cast<size_t>(length - 1);
    const size_t n = len < room ? len : room;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return len > room ? 1 : 0;
}
}  // namespace

void opt_flags_clear(QLVOprob p) { std::memset(p->flagLetters, 0, sizeof p->flagLetters); }

void opt_flags_set(QLVOprob p, const char *flags) {
    for (const char *c = flags; c && *c; ++c)
        if (*c >= 'a' && *c <= 'z') p->flagLetters[*c - 'a'] = 1;
}

void prob_set_current_file(QLVOprob p, const char *text) {
    p->currentFile.valid = 1;
    p->currentFile.position = 0;
    if (!text) return;
    size_t n = std::strlen(text);
    if (n > kCurrentFileTextSize - 1) n = kCurrentFileTextSize - 1;
    std::memcpy(p->currentFile.text, text, n);
    p->currentFile.text[n] = '\0';
    p->currentFile.position = static_cast<int32_t>(n);
}

void bigm_ladder_set(QLVOprob p) {
    const double m = p->ca.dssv.dbigm;
    double *t = p->ca.dcom.dbigmt;
    t[0] = -2 * m;
    for (int i = 1; i < 5; ++i) t[i] = t[i - 1] + m;
}

void prob_set_defaults(QLVOprob p) {
    p->currentFile.valid = 1;
    p->currentFile.position = 0;
    p->ca.dcom.dplinf = kPlusInfinity;
    p->ca.dcom.dmninf = kMinusInfinity;
    p->ca.dcom.vmaxub = kPlusInfinity;
    p->ca.icom.indual = 0;
    p->ca.icom.ifsndj = 0;
    p->ca.icom.ncut = 0;
    p->ca.icom.istate = 0;
    p->ca.icom.lpstatus = 0;
    p->search.word = 0;
    rand_seed(&p->rand, p->ca.issv.randomseed);
    std::memcpy(p->charTable, kStatusCodes, 28);
    for (int i = 0; i < 26; ++i) p->charTable[28 + i] = static_cast<char>('A' + i);
    std::memcpy(p->charTable + 54, kTrailingChars, 10);
    for (int i = 0; i < kFileExtensionCount; ++i) std::strcpy(p->fileExt[i], kDefaultExtensions[i]);
    std::memset(p->msgText128, ' ', sizeof p->msgText128);
    p->io.wf.compressed = 0;
    p->scaleFactors[kScaleUnit] = 1.0;
    for (int e = kScaleUnit - 1; e >= 1; --e) p->scaleFactors[e] = p->scaleFactors[e + 1] / 2;
    for (int e = kScaleUnit + 1; e <= kScaleFactorCount; ++e) p->scaleFactors[e] = p->scaleFactors[e - 1] * 2;
    p->ms.msg.outputTolerance = 0.0;
    p->ms.msg.toOutputFile = 0;
}

int prob_reset(QLVOprob p) {
    opt_flags_clear(p);
    p->io.txt.inputCount = 0;
    p->io.txt.outputCount = 0;
    if (zq_String_Set(&p->name, kDefaultName) != 0) return -1;
    p->search.copyMark = 0;
    p->parcom = &p->ownParcom;
    p->ownParcom.owner = p;
    p->ownParcom.uniqueNameCounter = 0;
    p->ownParcom.nextSolutionNumber = 1;
    return zq_CaManager_ProbSetAllDefaults(&p->ca) != 0 ? -1 : 0;
}

void prob_set_name(QLVOprob p, const char *text) {
    p->ms.err.errorCode = 0;
    if (zq_String_Set(&p->name, text) != 0 || zq_String_Set(&p->fullName, text) != 0) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, 0);
        return;
    }
    size_t len = p->name.length;
    for (const char *ext : kNameStripList)
        if (ends_with_ext(p->name.text, len, ext)) len -= std::strlen(ext) + 1;
    p->name.text[len] = '\0';
    p->name.length = len;
    p->currentFile.valid = 1;
    p->currentFile.position = 0;
    detimer_set_probname(p->timer, p->name.text);
}

int QLVOsetprobname_internal(QLVOprob p, const char *text) {
    if (!text) {
        p->ms.err.errorCode = kCodeError;
        p->ms.err.errorNumber = kErrorNullArgument;
    } else {
        prob_set_name(p, text);
    }
    return p->ms.err.errorCode;
}

int QLVOgetprobname_internal(QLVOprob p, char *buffer) {
    if (!buffer) {
        p->ms.err.errorCode = kCodeError;
        p->ms.err.errorNumber = kErrorNullArgument;
    } else {
        copy_cut(p->name.text ? p->name.text : "", p->name.length, buffer, kProbNameMax);
    }
    return p->ms.err.errorCode;
}

int QLVOgetprobname_buffer(QLVOprob p, char *buffer, int length, int *fitted) {
    int r = copy_cut(p->name.text ? p->name.text : "", p->name.length, buffer, length);
    if (fitted) *fitted = r == 0;
    return r;
}

int64_t QLVOgetprobname_full(QLVOprob p, int length, char *buffer) {
    copy_cut(p->fullName.text ? p->fullName.text : "", p->fullName.length, buffer, length);
    return p->name.length != p->fullName.length ? static_cast<int64_t>(p->name.length) : 0;
}

void prob_announce_read(QLVOprob p) {
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_BLANKLINE);
    const CaText &m = p->ca.ccom.smatnm;
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_PROBLEMNAME, kAnnouncePrecision, m.text ? m.text : "");
}

int QLVOsetdefaults_prob(QLVOprob p) {
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    if (zq_CaManager_ProbResetAll(&p->ca, 1, 0) != 0)
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_FAILEDTOSETDEFAULTCONTROLS);
    return p->ms.err.errorCode;
}
