// writeprob: the problem-file writing driver (see header).
#include "formats/writeprob.h"

#include <cstring>

#include "core/problem.h"
#include "formats/mpsout.h"
#include "msg/messaging.h"
#include "prob/coefbuffer.h"
#include "prob/names_problem.h"
#include "prob/probmatrix.h"
#include "simplex/lpdualize.h"


namespace {

constexpr const char *kModule = "writeprob";
constexpr int kNameUnit = 8;            // MPS name widths are multiples of this
constexpr int kDualFlagsSize = 256;     // working flags text of the dual writer
constexpr int kDualFlagsCopied = 254;   // at most this many caller letters are kept
constexpr int kSenseMinimise = 2, kSenseMaximise = 1;  // lp_dualize sense codes

constexpr int kMsgOutOfMemory = 14;
constexpr int kMsgNoProblem = 87;
constexpr int kMsgInternal = 284;
constexpr int kMsgBadNameChar = 587;
constexpr int kMsgNoQpDual = 802;

bool flag(QLVOprob p, char c) { return p->flagLetters[c - 'a'] != 0; }
int round_up_unit(int n) { return ((n + kNameUnit - 1) / kNameUnit) * kNameUnit; }

// The first blank or tab of any row or column name (0 when none).
char first_blank_in_names(QLVOprob p) {
    const auto &ic = p->ca.icom;
    char buf[kSeqNameBuffer + 8];
    auto test = [&](int s) -> char {
        const char *n = prob_get_seq_name(p, s, 0, 1, buf);
        for (; n && *n; ++n)
            if (*n == ' ' || *n == '\t') return *n;
        return 0;
    };
    const int rows = ic.nrowo < ic.nrow ? ic.nrowo : ic.nrow;
    for (int i = 1; i <= rows; ++i)
        if (char c = test(i)) return c;
    for (int j = ic.kscol; j <= ic.nseq; ++j)
        if (char c = test(j)) return c;
    return 0;
}

int number_format(QLVOprob p) {
    if (flag(p, 'x')) return kMpsNumHex;
    if (flag(p, 'h')) return kMpsNumFixed12;
    return kMpsNumCompact;
}

}  // namespace

void writeprob_core(QLVOprob p) {
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    auto &ic = p->ca.icom;
    if (ic.istate <= 0) {
        zq_Messaging_Raise(p, kModule, 0, 0, kMsgNoProblem);
        return;
    }
    if (ic.probstatus & kStBuf) {
        int error = 0;
        zq_aems_flush(p, &error);
        if (error != 0 || p->ms.err.errorCode != 0) return;
    }
    if (!(ic.probstatus & kStColWise)) zq_colwis(p);
    auto &is = p->ca.issv;
    if (is.using_quelvo_mp_file_extensions != 0) is.using_quelvo_mp_file_extensions = 1;
    const bool forced = (flag(p, 'f') ? 1 : 0) + is.forceoutput != 0;
    if (flag(p, 'l')) {
        // No LP-format writer yet: a refusal, never a silent success.
        zq_Messaging_RaiseRefusal(p, kModule, 0, 0, MSG_GENERICERRORMSG,
                                  "Cannot write an LP format file: the LP writer is not available yet");
        return;
    }
    if (!flag(p, 's') && !forced) {
        const int w = round_up_unit(prob_max_name_length(p, 1));
        const int m = round_up_unit(is.mpsnamelength);
        if (w > kNameUnit && is.using_quelvo_mp_file_extensions == 0 && (is.frefmt != 0 || w != m)) {
            if (const char c = first_blank_in_names(p)) {
                zq_Messaging_Raise(p, kModule, 0, 0, kMsgBadNameChar, c);
                return;
            }
        }
    }
    const MpsOutOptions o{flag(p, 'n'), flag(p, 's'), number_format(p), flag(p, 'b'),
                          flag(p, 'o'), flag(p, 'c'), flag(p, 'r')};
    mpsout_write(p, &o);
}

int QLVOwriteprob_internal(QLVOprob p, const char *filename, const char *flags) {
    prob_set_current_file(p, filename ? filename : "");
    if (flags && *flags) opt_flags_set(p, flags);
    writeprob_core(p);
    opt_flags_clear(p);
    return p->ms.err.errorCode;
}

void writeprob_with_args(QLVOprob p, const char *filename, const char *flags) {
    if (filename && *filename) prob_set_current_file(p, filename);
    char lower[2] = {0, 0};
    for (const char *c = flags; c && *c; ++c) {
        lower[0] = (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c - 'A' + 'a') : *c;
        opt_flags_set(p, lower);
    }
    writeprob_core(p);
    opt_flags_clear(p);
}

int QLVOwritedualprob_internal(QLVOprob p, const char *filename, const char *flags) {
    char work[kDualFlagsSize];
    size_t n = 0;
    bool hasS = false;
    for (const char *c = flags; c && *c && n < kDualFlagsCopied; ++c) {
        work[n++] = *c;
        hasS |= *c == 's';
    }
    if (!hasS) work[n++] = 's';
    work[n] = '\0';
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    const auto &ic = p->ca.icom;
    if (ic.istate <= 0) {
        zq_Messaging_Raise(p, kModule, 0, 0, kMsgNoProblem);
        return p->ms.err.errorCode;
    }
    if (static_cast<int64_t>(ic.nqelem) + ic.nqcelem > 0) {
        zq_Messaging_Raise(p, kModule, 0, 0, kMsgNoQpDual);
        return p->ms.err.errorCode;
    }
    QLVOprob copy = nullptr;
    if (newprob_create(&copy, kProbWork, p) != 0 || !copy || newprob_copy(copy, p, "dualized", 0) != 0) {
        if (p->ms.err.errorCode == 0) zq_Messaging_Raise(p, kModule, 0, 0, kMsgOutOfMemory, 0);
        if (copy) newprob_free(&copy, 1);
        return p->ms.err.errorCode;
    }
    copy->ca.issv.dualize = 1;
    int sense = p->ca.dcom.objsense > 0 ? kSenseMinimise : kSenseMaximise;
    lp_dualize(copy, &sense);
    bool written = false;
    if (copy->ms.err.errorCode == 0 && copy->ca.icom.dualprob) {
        prob_set_current_file(copy, filename ? filename : "");
        opt_flags_set(copy, work);
        writeprob_core(copy);
        opt_flags_clear(copy);
        written = copy->ms.err.errorCode == 0;
    }
    if (!written) zq_Messaging_CopyLastError(&p->ms, &copy->ms);
    if (!written && p->ms.err.errorCode == 0) zq_Messaging_Raise(p, kModule, 0, 0, kMsgInternal);
    newprob_free(&copy, 1);
    return p->ms.err.errorCode;
}
