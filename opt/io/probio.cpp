// probio: the file code's view of a problem (see probio.h). The accessors read
// and write the problem object's own fields: its file records, name, character
// and extension tables, scaling table, parameters and message state. Catalogue
// messages are raised on the problem through the message system.
// Two groups have no owner in the library yet and live here as the smallest
// stand-in (ProbIoSolutionData, one record per problem that was given one):
// the basis statuses and ranging results of the last solve, the sequence
// positions of the first row and column, and the input callback.
// Owns: the stand-in records (released by probio_solution_release) and the
// per-thread copies of the last text raised per id (for tests).
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "core/problem.h"
#include "io/kern_wf.h"
#include "io/probio.h"
#include "msg/messaging.h"
#include "msg/msgcatalogue.h"
#include "util/format.h"

namespace {

constexpr int kPow2Bias = 63;          // probio_pow2(k) is 2^(k - 63)
constexpr int kScaleTableUnit = 64;    // the problem's scaling table entry holding 1.0
constexpr int kSeparatorChar = 57;     // character table: list separator
constexpr int kQuoteChar = 58;         // character table: quote
constexpr int kSolutionExt = 1;        // extension table: solution file
constexpr int kRangeExt = 3;           // extension table: range file
constexpr int kTextSize = 1024;        // longest message text kept for tests

// The ids raised by the file code; the last text of each is kept for tests.
const int kTrackedIds[] = {MSG_FILECLOSEERROR2, MSG_FILECLOSEERROR3, MSG_FATALREADWORKFILE, MSG_CANNOTOPENFILE,
                           MSG_CANNOTOPENFILE2, MSG_FATALWORKFILE2,  MSG_FILEWRITEERROR,    MSG_INPUTLINETOOLONG,
                           MSG_FILENOTFOUND,    MSG_NOFILESPECIFIED, MSG_NOPROBLEMINPUT,    MSG_SOLCORRUPT,
                           MSG_GENERICCSTRING};
constexpr int kTracked = int(sizeof(kTrackedIds) / sizeof(kTrackedIds[0]));

thread_local char t_last[kTracked][kTextSize];

int slot(int id) {
    for (int i = 0; i < kTracked; ++i)
        if (kTrackedIds[i] == id) return i;
    return -1;
}

// Stand-in records of the solution data, by problem.
std::mutex g_solutionLock;
std::unordered_map<const qlvo_problem_s *, ProbIoSolutionData *> g_solution;

const ProbIoSolutionData *solution(QLVOprob prob) {
    std::lock_guard<std::mutex> lock(g_solutionLock);
    auto it = g_solution.find(prob);
    return it == g_solution.end() ? nullptr : it->second;
}

}  // namespace

ProbIoRecords *probio_records(QLVOprob prob) { return &prob->io; }
int probio_is_problem(const void *object) {
    return object && static_cast<const MsgObjectHeader *>(object)->kind == kObjProblem;
}
double probio_message_tolerance(QLVOprob prob) { return prob->ms.msg.outputTolerance; }
double probio_outputtol(QLVOprob prob) { return prob->ca.dssv.outputtol; }
int probio_error_state(QLVOprob prob) { return prob->ms.err.errorCode; }
void probio_set_error_state(QLVOprob prob, int state) { prob->ms.err.errorCode = state; }
void probio_set_output_mode(QLVOprob prob, int mode) { zq_Messaging_SetOutputMode(&prob->ms, &mode); }
void probio_reset_after_error(QLVOprob prob) {
    kern_wf_close_all(prob);
    kern_clear_stop_state(prob);
    kernel_reset_after_error(&prob->ms);
}
char probio_separator(QLVOprob prob) { return prob->charTable[kSeparatorChar]; }
char probio_quote(QLVOprob prob) { return prob->charTable[kQuoteChar]; }
const char *probio_name(QLVOprob prob) { return prob->name.text ? prob->name.text : ""; }
const char *probio_solution_ext(QLVOprob prob) { return prob->fileExt[kSolutionExt]; }
const char *probio_range_ext(QLVOprob prob) { return prob->fileExt[kRangeExt]; }
double probio_pow2(QLVOprob prob, int k) {
    if (k < 0) k = 0;
    if (k > 2 * kPow2Bias) k = 2 * kPow2Bias;
    return prob->scaleFactors[k - kPow2Bias + kScaleTableUnit];
}
int probio_rows(QLVOprob prob) { return prob->ca.icom.nrow; }
int probio_rows_and_cols(QLVOprob prob) { return prob->ca.icom.nrow + prob->ca.icom.ncol; }
int probio_first_row_pos(QLVOprob prob) {
    const ProbIoSolutionData *s = solution(prob);
    return s ? s->firstRowPos : 0;
}
int probio_first_col_pos(QLVOprob prob) {
    const ProbIoSolutionData *s = solution(prob);
    return s ? s->firstColPos : prob->ca.icom.nrow + prob->ca.issv.nrxtra;
}
// The arrays of the solution record, null when the problem has none.
template <typename T>
const T *solution_array(QLVOprob prob, T *ProbIoSolutionData::*member) {
    const ProbIoSolutionData *s = solution(prob);
    return s ? s->*member : nullptr;
}
const int32_t *probio_varstatus(QLVOprob prob) { return solution_array(prob, &ProbIoSolutionData::varStatus); }
const float *probio_rng_move_limits(QLVOprob prob) { return solution_array(prob, &ProbIoSolutionData::moveLimits); }
const int32_t *probio_rng_limiting_entries(QLVOprob prob) {
    return solution_array(prob, &ProbIoSolutionData::limitingEntries);
}
const float *probio_rng_activity(QLVOprob prob) { return solution_array(prob, &ProbIoSolutionData::activity); }
const float *probio_rng_cost(QLVOprob prob) { return solution_array(prob, &ProbIoSolutionData::cost); }
const int32_t *probio_rng_cost_limits(QLVOprob prob) { return solution_array(prob, &ProbIoSolutionData::costLimits); }
int probio_fire_input(QLVOprob prob, char *buffer, int *length) {
    const ProbIoSolutionData *s = solution(prob);
    if (!s || !s->inputCallback) return 0;
    s->inputCallback(s->inputUser, buffer, length);
    return 1;
}

ProbIoSolutionData *probio_solution_data(QLVOprob prob) {
    std::lock_guard<std::mutex> lock(g_solutionLock);
    ProbIoSolutionData *&s = g_solution[prob];
    if (!s) {
        s = new (std::nothrow) ProbIoSolutionData{};
        if (!s) {
            g_solution.erase(prob);
            return nullptr;
        }
        s->firstColPos = prob->ca.icom.nrow + prob->ca.issv.nrxtra;
    }
    return s;
}

void probio_solution_release(QLVOprob prob) {
    std::lock_guard<std::mutex> lock(g_solutionLock);
    auto it = g_solution.find(prob);
    if (it == g_solution.end()) return;
    delete it->second;
    g_solution.erase(it);
}

void probio_raise(void *object, int id, ...) {
    va_list ap;
    const int s = slot(id);
    if (s >= 0) {
        va_start(ap, id);
        zq_utils4c_vsnprintf(t_last[s], kTextSize, zq_Messaging_Entry(id).format, ap);
        va_end(ap);
    }
    va_start(ap, id);
    zq_Messaging_RaiseV(object, "", 0, 0, id, ap);
    va_end(ap);
}

const char *probio_last_text(int id) {
    int s = slot(id);
    return s < 0 ? "" : t_last[s];
}

long probio_raised_count(int id) { return zq_Messaging_RaisedCount(id); }

