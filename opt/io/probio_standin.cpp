// probio_standin: a stand-in problem behind the probio accessors, and the
// raising of the file code's catalogue messages on it (see probio.h). Replaced
// by the problem object's own fields and zq_Messaging_Raise when the problem
// object lands. Owns: the stand-in problems it creates (freed by destroy).
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "io/kern_wf.h"
#include "io/probio.h"
#include "msg/msgcatalogue.h"
#include "util/format.h"

namespace {

constexpr int kObjectKindProblem = 0;  // object header kind of a problem
constexpr int kPow2Bias = 63;          // scaling table entry k holds 2^(k - 63)
constexpr int kTextSize = 1024;        // longest message text kept

struct ProbStandin {
    int32_t kind;  // object header: 0 for a problem
    int32_t errorState;
    ProbIoStandinData data;
    ProbIoRecords records;
};

ProbStandin *sp(QLVOprob prob) { return reinterpret_cast<ProbStandin *>(prob); }

// The ids raised by the file code; the last text of each is kept for tests.
const int kTrackedIds[] = {MSG_FILECLOSEERROR2, MSG_FILECLOSEERROR3, MSG_FATALREADWORKFILE, MSG_CANNOTOPENFILE,
                           MSG_CANNOTOPENFILE2, MSG_FATALWORKFILE2,  MSG_FILEWRITEERROR,    MSG_INPUTLINETOOLONG,
                           MSG_FILENOTFOUND,    MSG_NOFILESPECIFIED, MSG_NOPROBLEMINPUT,    MSG_SOLCORRUPT,
                           MSG_GENERICCSTRING};
constexpr int kTracked = int(sizeof(kTrackedIds) / sizeof(kTrackedIds[0]));

thread_local char t_last[kTracked][kTextSize];
long g_count[kTracked];

int slot(int id) {
    for (int i = 0; i < kTracked; ++i)
        if (kTrackedIds[i] == id) return i;
    return -1;
}

}  // namespace

ProbIoRecords *probio_records(QLVOprob prob) { return &sp(prob)->records; }
int probio_is_problem(const void *object) {
    return object && *static_cast<const int32_t *>(object) == kObjectKindProblem;
}
double probio_message_tolerance(QLVOprob prob) { return sp(prob)->data.messageTolerance; }
double probio_outputtol(QLVOprob prob) { return sp(prob)->data.outputTol; }
int probio_error_state(QLVOprob prob) { return sp(prob)->errorState; }
void probio_set_error_state(QLVOprob prob, int state) { sp(prob)->errorState = state; }
void probio_set_output_mode(QLVOprob prob, int mode) { sp(prob)->data.outputMode = mode; }
void probio_reset_after_error(QLVOprob prob) {
    kern_wf_close_all(prob);
    sp(prob)->errorState = 0;
}
char probio_separator(QLVOprob prob) { return sp(prob)->data.separator; }
char probio_quote(QLVOprob prob) { return sp(prob)->data.quote; }
const char *probio_name(QLVOprob prob) { return sp(prob)->data.name; }
const char *probio_solution_ext(QLVOprob prob) { return sp(prob)->data.solutionExt; }
const char *probio_range_ext(QLVOprob prob) { return sp(prob)->data.rangeExt; }
double probio_pow2(QLVOprob, int k) {
    if (k < 0) k = 0;
    if (k > 2 * kPow2Bias) k = 2 * kPow2Bias;
    double v = 1.0;
    for (int e = k - kPow2Bias; e > 0; --e) v *= 2.0;
    for (int e = k - kPow2Bias; e < 0; ++e) v *= 0.5;
    return v;
}
int probio_rows(QLVOprob prob) { return sp(prob)->data.rows; }
int probio_rows_and_cols(QLVOprob prob) { return sp(prob)->data.rows + sp(prob)->data.cols; }
int probio_first_row_pos(QLVOprob prob) { return sp(prob)->data.firstRowPos; }
int probio_first_col_pos(QLVOprob prob) { return sp(prob)->data.firstColPos; }
const int32_t *probio_varstatus(QLVOprob prob) { return sp(prob)->data.varStatus; }
const float *probio_rng_move_limits(QLVOprob prob) { return sp(prob)->data.moveLimits; }
const int32_t *probio_rng_limiting_entries(QLVOprob prob) { return sp(prob)->data.limitingEntries; }
const float *probio_rng_activity(QLVOprob prob) { return sp(prob)->data.activity; }
const float *probio_rng_cost(QLVOprob prob) { return sp(prob)->data.cost; }
const int32_t *probio_rng_cost_limits(QLVOprob prob) { return sp(prob)->data.costLimits; }
int probio_fire_input(QLVOprob prob, char *buffer, int *length) {
    ProbIoStandinData &d = sp(prob)->data;
    if (!d.inputCallback) return 0;
    d.inputCallback(d.inputUser, buffer, length);
    return 1;
}

void probio_raise(void *object, int id, ...) {
    int s = slot(id);
    if (s < 0) return;
    const MessageCatalogueEntry &entry = zq_Messaging_Entry(id);
    va_list ap;
    va_start(ap, id);
    zq_utils4c_vsnprintf(t_last[s], kTextSize, entry.format, ap);  // the catalogue's own format
    va_end(ap);
    __atomic_add_fetch(&g_count[s], 1, __ATOMIC_RELAXED);
    if (entry.type == kMsgTypeError && probio_is_problem(object)) sp(static_cast<QLVOprob>(object))->errorState = 1;
    const char *prefix = entry.type == kMsgTypeError ? "Error: " : entry.type == kMsgTypeWarning ? "Warning: " : "";
    std::fprintf(stderr, "?%d %s%s\n", entry.printed, prefix, t_last[s]);
}

const char *probio_last_text(int id) {
    int s = slot(id);
    return s < 0 ? "" : t_last[s];
}

long probio_raised_count(int id) {
    int s = slot(id);
    return s < 0 ? 0 : __atomic_load_n(&g_count[s], __ATOMIC_RELAXED);
}

QLVOprob probio_standin_create(void) {
    auto *p = static_cast<ProbStandin *>(std::calloc(1, sizeof(ProbStandin)));
    if (!p) return nullptr;
    p->kind = kObjectKindProblem;
    p->data.separator = ',';
    p->data.quote = '"';
    std::strcpy(p->data.name, "problem");
    std::strcpy(p->data.solutionExt, "sol");
    std::strcpy(p->data.rangeExt, "rng");
    return reinterpret_cast<QLVOprob>(p);
}

void probio_standin_destroy(QLVOprob prob) {
    if (!prob) return;
    kern_wf_close_all(prob);
    std::free(sp(prob));
}

ProbIoStandinData *probio_standin_data(QLVOprob prob) { return &sp(prob)->data; }
