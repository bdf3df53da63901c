// readprob: the problem-file reading front door (see header).
#include "formats/readprob.h"

#include <cstring>

#include "core/problem.h"
#include "core/runtime_assert.h"
#include "formats/mpsread_client.h"
#include "msg/messaging.h"
#include "port/files.h"
#include "util/textfile.h"

namespace {

constexpr const char *kModule = "readprob";
constexpr int kStatusFailed = 32;
constexpr int kErrNoName = 86;
constexpr int kMsgNotInitialised = 243;
constexpr int kMsgFileNotFound = 81;
constexpr int kMsgGeneric = 845;
constexpr int kLoadedMipStatus = 1;
constexpr int kPresolveLoadedBit = 1;

// Extension lists, in the order tried; the first is also the list of
// extensions that the problem-name setter removes.
const char *const kExtPlain[] = {"mps", "mat", "qps", "lp", "mat.gz", "mps.gz", "lp.gz", nullptr};
const char *const kExtLp[] = {"lp", "lp.gz", nullptr};
const char *const kExtGz[] = {"mps.gz", "mat.gz", "lp.gz", nullptr};
const char *const kExtLpGz[] = {"lp.gz", nullptr};

void fail(QLVOprob p) {
    p->ms.err.errorCode = kStatusFailed;
}

// Controls a reader may change during a read; restored afterwards.
struct SavedControls {
    int32_t mpsformat, lendbl, mpsnamelength, ngemax, mr, mc;
    int64_t mm;
};

void readprob_dispatch(QLVOprob p) {
    p->io.wf.compressed = 0;
    kern_clear_stop_state(p);
    if (p->ca.icom.istate < 0) {
        zq_Messaging_Raise(p, kModule, 0, 0, kMsgNotInitialised);
        fail(p);
        return;
    }
    newprob_unload_keeping_error(p);
    auto &is = p->ca.issv;
    const SavedControls saved{is.frefmt, is.lendbl, is.mpsnamelength, is.ngemax, is.nrmax, is.ncmax, is.nmmax};
    const bool lpFlag = p->flagLetters['l' - 'a'] != 0, zFlag = p->flagLetters['z' - 'a'] != 0;
    const char *const *exts = readprob_extensions(lpFlag, zFlag);

    char name[PATH_WORK_SIZE];
    QLVOgetprobname_full(p, PATH_WORK_SIZE, name);
    name[PATH_WORK_SIZE - 1] = '\0';
    const char *entry = nullptr;
    for (const char *const *e = exts; *e; ++e)
        if (path_match_ext(name, *e)) {
            entry = *e;
            break;
        }
    bool found = false;
    if (entry) {
        if (!qlvo::port::file_exists(name)) {
            zq_Messaging_Raise(p, kModule, 0, 0, kMsgFileNotFound, name);
            fail(p);
        } else {
            prob_set_name(p, name);
            found = true;
        }
    } else {
        char candidate[PATH_WORK_SIZE];
        const int at = path_find_with_ext(name, exts, candidate);
        if (at < 0) {
            path_add_ext_case(name, PATH_WORK_SIZE, exts[0], 0);
            zq_Messaging_Raise(p, kModule, 0, 0, kMsgFileNotFound, name);
            fail(p);
        } else {
            prob_set_name(p, name);
            std::memcpy(name, candidate, sizeof name);
            entry = exts[at];
            found = true;
        }
    }
    if (found) {
        const size_t el = std::strlen(entry);
        const bool lp = entry[0] == 'l' && entry[1] == 'p';
        const bool gz = el >= 2 && std::strcmp(entry + el - 2, "gz") == 0;
        p->io.wf.compressed = gz ? 1 : 0;
        int rc = 1;
        if (lp) {
            zq_Messaging_Raise(p, kModule, 0, 0, kMsgGeneric, "LP format files are not read yet");
            fail(p);
        } else {
            const int32_t cstyle = is.cstyle;
            is.cstyle = 1;
            rc = mps_read_problem(p, name, gz ? 1 : 0);
            is.cstyle = cstyle;
            if (rc != 0) {
                newprob_unload_keeping_error(p);
                fail(p);
            }
        }
        if (rc == 0) {
            p->ca.icom.istate = 1;
            p->ca.icom.mipstatus = kLoadedMipStatus;
            p->ca.icom.probstatus |= kPresolveLoadedBit;
        }
    }
    p->io.wf.compressed = 0;
    if (is.outputlog > 0) kern_flush_output(p);
    is.frefmt = saved.mpsformat;
    is.lendbl = saved.lendbl;
    is.mpsnamelength = saved.mpsnamelength;
    is.ngemax = saved.ngemax;
    is.nrmax = saved.mr;
    is.ncmax = saved.mc;
    is.nmmax = saved.mm;
}

}  // namespace

const char *const *readprob_extensions(int lpFormat, int compressed) {
    if (lpFormat) return compressed ? kExtLpGz : kExtLp;
    return compressed ? kExtGz : kExtPlain;
}

int QLVOreadprob_internal(QLVOprob prob, const char *probname, const char *flags) {
    if (!probname) {
        prob->ms.err.errorCode = kStatusFailed;
        prob->ms.err.errorNumber = kErrNoName;
        return kStatusFailed;
    }
    prob_set_name(prob, probname);
    prob->ms.err.errorCode = 0;
    if (flags && *flags) opt_flags_set(prob, flags);
    readprob_dispatch(prob);
    opt_flags_clear(prob);
    return prob->ms.err.errorCode != 0 ? kStatusFailed : 0;
}
