// detimer: deterministic time. Every problem owns a timer; solvers charge
// counted work to its five counters and declare their state in six state
// values; at the end of a segment (a span of unchanged states) and whenever
// deterministic time is asked for, the group's system (detmodel) turns the
// segment's work into seconds, so the same solve always gives the same time.
// Beside it the timer keeps the user CPU time of the thread that runs it.
//
// Entry points: detimer_create/_destroy/_reset/_start/_stop/_add_work/
// _set_state/_set_param/_get_detime (timer); detimer_group_* (group shared by a
// problem and its working copies); detimer_load_builtin_model and
// detimer_global_* (process-wide defaults); detimer_datalog_* (CSV performance
// log); detimer_threadtimer_*, detimer_clock_*, detimer_time_unit; the profile.
// Callers: problem creation and destruction (core), the solve driver, the LP
// solvers, the concurrent solve.
// Owns: timers, groups, the global core and its two default systems, data-log
// files, profiles. Lock order: data log, timer, group, system; charging work
// takes no lock.
#include "solve/detimer.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <new>
#include <vector>

#include "core/standins.h"
#include "port/thread_id.h"
#include "port/time.h"
#include "util/format.h"

namespace {

constexpr const char *kBuiltinSystemKey = "lpdetmod.2";          // default system of every kind
constexpr double kGroupDatalogInterval = 0.01;                   // CPU seconds between lines of one timer
constexpr double kProfileLogInterval = 0.1;                      // seconds of profile clock between snapshots
constexpr const char *kDefaultDatalogFile = "detimer_performance.dat";
constexpr const char *kDefaultProfileFile = "detimer_profile.dat";
constexpr int kNameBuffer = 1024;                                // group name as copied into log lines
constexpr int kLineBuffer = 2048;                                // one log or report line
constexpr double k100nsPerSecond = 10000000.0;
constexpr int kKeyTableChains = 128;                             // chain heads of the profile's key table
constexpr int kKeyTableInitial = 12;                             // initial ints and entries of the key table

char *dup_text(const char *s) {
    if (!s) return nullptr;
    const size_t n = std::strlen(s) + 1;
    char *d = new (std::nothrow) char[n];
    if (d) std::memcpy(d, s, n);
    return d;
}

uint64_t current_thread() {
    uint64_t id = 0;
    zq_SyncPort_Thread_CurrentId(&id, nullptr);
    return id;
}

// The process-wide detimer core.
struct GlobalCore {
    int profiling = 0;
    int recording = 0;
    int profileLogging = 0;
    char *profileFile = nullptr;
    char *datalogFile = nullptr;
    DetimerSystem *slot[2] = {nullptr, nullptr};
};
GlobalCore *g_core = nullptr;

int slot_of_kind(int kind) { return kind == 0 || kind == 1 ? 0 : kind == 2 ? 1 : -1; }

}  // namespace

// ---- thread CPU timer ---------------------------------------------------------------------
struct DetimerThreadTimer {
    int paused;
    uint64_t owner;
};

DetimerThreadTimer *detimer_threadtimer_create() {
    DetimerThreadTimer *t = new (std::nothrow) DetimerThreadTimer;
    if (t) {
        t->paused = 1;
        t->owner = 0;
    }
    return t;
}
void detimer_threadtimer_free(DetimerThreadTimer *t) { delete t; }
void detimer_threadtimer_run_here(DetimerThreadTimer *t) {
    t->paused = 0;
    t->owner = current_thread();
}
void detimer_threadtimer_pause(DetimerThreadTimer *t) { t->paused = 1; }
int detimer_threadtimer_paused(DetimerThreadTimer *t) { return t->paused; }
int detimer_threadtimer_running_here(DetimerThreadTimer *t) { return !t->paused && t->owner == current_thread(); }
double detimer_threadtimer_cpu(DetimerThreadTimer *t) {
    if (!detimer_threadtimer_running_here(t)) return 0.0;
    uint64_t user = 0;
    if (!qlvo::port::thread_times_100ns(&user, nullptr)) return 0.0;
    return static_cast<double>(user) / k100nsPerSecond;
}

// ---- profile clock and time units ------------------------------------------------------------
struct DetimerClock {
    uint64_t last;
};
DetimerClock *detimer_clock_create() {
    DetimerClock *c = new (std::nothrow) DetimerClock;
    if (c) c->last = static_cast<uint64_t>(qlvo::port::monotonic_ns());
    return c;
}
void detimer_clock_free(DetimerClock *c) { delete c; }
uint64_t detimer_clock_now(DetimerClock *c) {
    const uint64_t now = static_cast<uint64_t>(qlvo::port::monotonic_ns());
    if (now > c->last) c->last = now;
    return c->last;
}
double detimer_clock_frequency(DetimerClock *) { return 1e9; }

void detimer_time_unit(double seconds, double *value, const char **unit) {
    if (seconds == 0.0) {
        *value = 0.0;
        *unit = "s";
        return;
    }
    const int e = static_cast<int>(std::floor(std::log10(std::fabs(seconds))));
    if (e < -12) {
        *value = seconds * 1e15;
        *unit = "fs";
    } else if (e < -9) {
        *value = seconds * 1e12;
        *unit = "ps";
    } else if (e < -6) {
        *value = seconds * 1e9;
        *unit = "ns";
    } else if (e < -3) {
        *value = seconds * 1e6;
        *unit = "us";
    } else if (e < 0) {
        *value = seconds * 1000;
        *unit = "ms";
    } else {
        *value = seconds;
        *unit = "s";
    }
}

// ---- group ------------------------------------------------------------------------------------
struct DetimerCore {
    int idCounter = 0;
    int refs = 1;
    int openSolves = 0;
    char *name = nullptr;
    int followsDefaults = 1;
    DetimerSystem *system = nullptr;
    DetimerDatalog *datalog = nullptr;
    std::recursive_mutex lock;
};

// ---- timer --------------------------------------------------------------------------------------
struct Detimer {
    int id = 0;
    int32_t states[kDetimerStates] = {};
    uint64_t counters[kDetimerCounters] = {};
    double *params = nullptr;
    double detime = 0.0;
    double segmentStartDetime = 0.0;
    double time = 0.0;
    double lastReading = 0.0;
    double lastLogTime = 0.0;
    double segmentStartTime = 0.0;  // time at the segment start (data-log field 19)
    int depth = 0;
    const DetimerModel *cachedModel = nullptr;
    DetimerThreadTimer *thread = nullptr;
    DetimerSystem *system = nullptr;
    DetimerGroup *group = nullptr;
    std::recursive_mutex lock;
};

namespace {
// Sample: time += reading - last reading.
void sample(Detimer *t) {
    const double r = detimer_threadtimer_cpu(t->thread);
    t->time += r - t->lastReading;
    t->lastReading = r;
}
void start_segment(Detimer *t, double startDetime) {
    t->segmentStartDetime = startDetime;
    t->segmentStartTime = t->time;
    t->cachedModel = nullptr;
    for (uint64_t &c : t->counters) c = 0;
}
// Evaluation under the timer's lock.
void evaluate(Detimer *t) {
    if (detimer_threadtimer_paused(t->thread) || !t->system) return;
    const double e = detimer_system_estimate(t->system, t->states, t->counters, &t->cachedModel);
    const double d = t->segmentStartDetime + e;
    if (d > t->detime) t->detime = d;  // a NaN sum keeps the old value
}
}  // namespace

Detimer *detimer_create(DetimerGroup *group) {
    if (!group || standins_take_failure("detimer")) return nullptr;
    Detimer *t = new (std::nothrow) Detimer;
    if (!t) return nullptr;
    t->thread = detimer_threadtimer_create();
    if (!t->thread) {
        delete t;
        return nullptr;
    }
    t->params = new (std::nothrow) double[kDetimerParams]();  // may stay null: no parameters kept
    t->group = group;
    detimer_group_addref(group);
    detimer_reset(t);
    return t;
}

void detimer_destroy(Detimer *t) {
    if (!t) return;
    detimer_group_release(t->group);
    detimer_system_release(t->system);
    detimer_threadtimer_free(t->thread);
    delete[] t->params;
    delete t;
}
void detimer_free(Detimer *t) { detimer_destroy(t); }

void detimer_reset(Detimer *t) {
    {
        std::lock_guard<std::recursive_mutex> l(t->lock);
        for (int32_t &s : t->states) s = 0;
        for (uint64_t &c : t->counters) c = 0;
        if (t->params)
            for (int i = 0; i < kDetimerParams; ++i) t->params[i] = 0.0;
        t->detime = t->lastLogTime = t->segmentStartDetime = t->time = 0.0;
        t->segmentStartTime = 0.0;
        t->cachedModel = nullptr;
        DetimerSystem *old = t->system;
        {
            std::lock_guard<std::recursive_mutex> g(t->group->lock);
            t->system = t->group->system;
            detimer_system_addref(t->system);
            t->id = ++t->group->idCounter;
        }
        detimer_system_release(old);
        if (!detimer_threadtimer_paused(t->thread)) {
            sample(t);
            start_segment(t, 0.0);
        }
    }
}

void detimer_start(Detimer *t) {
    std::lock_guard<std::recursive_mutex> l(t->lock);
    const double d = t->detime;
    if (detimer_threadtimer_running_here(t->thread)) {
        ++t->depth;
        return;
    }
    detimer_threadtimer_run_here(t->thread);
    t->lastReading = detimer_threadtimer_cpu(t->thread);  // a new owner: its clock starts here
    sample(t);
    start_segment(t, d);
    t->depth = 0;
}

void detimer_stop(Detimer *t) {
    std::lock_guard<std::recursive_mutex> l(t->lock);
    const double d = t->detime;
    if (t->depth > 0) {
        --t->depth;
        return;
    }
    sample(t);
    start_segment(t, d);
    detimer_threadtimer_pause(t->thread);
    t->depth = 0;
}

void detimer_add_work(Detimer *t, int k, uint64_t a) {
    if (k == kDetimerCounterWrite) {
        k = kDetimerCounterRead;
        a = 3 * a;
    }
    if (k < 0 || k >= kDetimerCounters) return;
    if (t->group->datalog) detimer_datalog_write(t->group->datalog, t);
    if (!detimer_threadtimer_paused(t->thread)) t->counters[k] += a;
}

void detimer_set_state(Detimer *t, int i, int v) {
    if (i < 0 || i >= kDetimerStates) return;
    if (t->group->datalog) detimer_datalog_write(t->group->datalog, t);
    std::lock_guard<std::recursive_mutex> l(t->lock);
    if (detimer_threadtimer_paused(t->thread)) return;
    evaluate(t);
    const double d = t->detime;
    if (t->states[i] != v) {
        t->states[i] = v;
        sample(t);
        start_segment(t, d);
    }
}

void detimer_set_param(Detimer *t, int i, double x) {
    if (i < 0 || i >= kDetimerParams) return;
    if (t->group->datalog) detimer_datalog_write(t->group->datalog, t);
    std::lock_guard<std::recursive_mutex> l(t->lock);
    if (!detimer_threadtimer_paused(t->thread) && t->params) t->params[i] = x;
}

double detimer_get_detime(Detimer *t) {
    std::lock_guard<std::recursive_mutex> l(t->lock);
    evaluate(t);
    return t->detime;
}

double detimer_peek_detime(Detimer *t) {
    std::lock_guard<std::recursive_mutex> l(t->lock);
    return t->detime;
}

double detimer_get_time(Detimer *t) {
    std::lock_guard<std::recursive_mutex> l(t->lock);
    const double r = detimer_threadtimer_cpu(t->thread);
    return r > 0 ? t->time + (r - t->lastReading) : t->time;
}

int detimer_is_running(Detimer *t) { return t && !detimer_threadtimer_paused(t->thread); }
DetimerGroup *detimer_group_of(Detimer *t) { return t ? t->group : nullptr; }
int detimer_id(Detimer *t) { return t ? t->id : 0; }

void detimer_read(Detimer *t, int32_t *states, uint64_t *counters, double *params) {
    std::lock_guard<std::recursive_mutex> l(t->lock);
    if (states) std::memcpy(states, t->states, sizeof t->states);
    if (counters) std::memcpy(counters, t->counters, sizeof t->counters);
    if (params)
        for (int i = 0; i < kDetimerParams; ++i) params[i] = t->params ? t->params[i] : 0.0;
}

void detimer_report(Detimer *t) {
    static const char *const kParamNames[kDetimerParams] = {"factor size", "size ratio", "row size", "column size",
                                                            "threads"};
    std::lock_guard<std::recursive_mutex> l(t->lock);
    char line[kLineBuffer];
    auto out = [&](const char *fmt, auto... v) {
        zq_utils4c_snprintf(line, sizeof line, fmt, v...);
        std::fputs(line, stdout);
    };
    out("------- Detimer %4d ----------\n", t->id);
    out("Time:   % 14.6e\n", t->segmentStartTime);
    out("Detime  % 14.6e\n", t->segmentStartDetime);
    out("States\n");
    for (int i = 0; i < kDetimerStates; ++i) out("  %20s: %12d\n", detimer_state_name(i), t->states[i]);
    out("Efforts\n");
    for (int i = 0; i < kDetimerCounters; ++i)
        out("  %20s: %12I64u\n", detimer_counter_name(i), static_cast<unsigned long long>(t->counters[i]));
    out("Diagnostics\n");
    for (int i = 0; i < kDetimerParams; ++i) out("  %20s: %12f\n", kParamNames[i], t->params ? t->params[i] : 0.0);
    std::fflush(stdout);
}

// ---- group operations ----------------------------------------------------------------------------
DetimerGroup *detimer_group_create_with_system(DetimerSystem *system) {
    if (!system) return nullptr;
    DetimerGroup *g = new (std::nothrow) DetimerGroup;
    if (!g) return nullptr;
    g->system = system;
    detimer_system_addref(system);
    return g;
}

DetimerGroup *detimer_group_create() {
    if (standins_take_failure("detimer_core")) return nullptr;
    DetimerSystem *s = detimer_global_get_system(0);
    if (!s) return nullptr;
    DetimerGroup *g = detimer_group_create_with_system(s);
    detimer_system_release(s);
    return g;
}

void detimer_group_addref(DetimerGroup *g) {
    if (!g) return;
    std::lock_guard<std::recursive_mutex> l(g->lock);
    ++g->refs;
}

int detimer_group_release(DetimerGroup *g) {
    if (!g) return 0;
    {
        std::lock_guard<std::recursive_mutex> l(g->lock);
        if (--g->refs > 0) return 0;
    }
    detimer_system_release(g->system);
    if (g->datalog) detimer_datalog_close(g->datalog);
    delete[] g->name;
    delete g;
    return 1;
}

int detimer_group_next_id(DetimerGroup *g) {
    std::lock_guard<std::recursive_mutex> l(g->lock);
    return ++g->idCounter;
}

void detimer_group_set_name(DetimerGroup *g, const char *text) {
    if (!g) return;
    char *copy = dup_text(text);
    std::lock_guard<std::recursive_mutex> l(g->lock);
    delete[] g->name;
    g->name = copy;
}

void detimer_group_get_name(DetimerGroup *g, char *buffer, int size) {
    if (!buffer || size <= 0) return;
    std::lock_guard<std::recursive_mutex> l(g->lock);
    const char *n = g->name ? g->name : "";
    size_t len = std::strlen(n);
    if (len > static_cast<size_t>(size - 1)) len = static_cast<size_t>(size - 1);
    std::memcpy(buffer, n, len);
    buffer[len] = '\0';
}

void detimer_group_set_system(DetimerGroup *g, DetimerSystem *system) {
    detimer_system_addref(system);
    DetimerSystem *old;
    {
        std::lock_guard<std::recursive_mutex> l(g->lock);
        old = g->system;
        g->system = system;
        g->followsDefaults = 0;
    }
    detimer_system_release(old);
}

void detimer_group_use_defaults(DetimerGroup *g) {
    DetimerSystem *s = g_core ? detimer_global_get_system(0) : nullptr;
    DetimerSystem *old;
    {
        std::lock_guard<std::recursive_mutex> l(g->lock);
        old = g->system;
        g->system = s;
        g->followsDefaults = 1;
    }
    detimer_system_release(old);
}

void detimer_group_choose_system(DetimerGroup *g, int kind) {
    if (!g) return;
    std::lock_guard<std::recursive_mutex> l(g->lock);
    if (!g->followsDefaults || g->openSolves != 0) return;
    const int slot = slot_of_kind(kind);
    if (slot < 0 || !g_core || !g_core->slot[slot]) return;
    DetimerSystem *s = g_core->slot[slot];
    detimer_system_addref(s);
    DetimerSystem *old = g->system;
    g->system = s;
    detimer_system_release(old);
}

DetimerSystem *detimer_group_system(DetimerGroup *g) { return g ? g->system : nullptr; }

void detimer_group_open_solve(DetimerGroup *g) {
    if (!g) return;
    std::lock_guard<std::recursive_mutex> l(g->lock);
    if (!g->datalog && g_core && g_core->recording && g_core->datalogFile)
        g->datalog = detimer_datalog_open(g_core->datalogFile, kGroupDatalogInterval);
    ++g->openSolves;
}

void detimer_group_close_solve(DetimerGroup *g) {
    if (!g) return;
    std::lock_guard<std::recursive_mutex> l(g->lock);
    const int was = g->openSolves--;
    if (was == 1 && g->datalog) {
        detimer_datalog_close(g->datalog);
        g->datalog = nullptr;
    }
}

int detimer_group_open_solves(DetimerGroup *g) {
    std::lock_guard<std::recursive_mutex> l(g->lock);
    return g->openSolves;
}

// ---- what the core calls ---------------------------------------------------------------------------
DetimerCore *detimer_core_create() { return detimer_group_create(); }
void detimer_core_addref(DetimerCore *core) { detimer_group_addref(core); }
void detimer_core_release(DetimerCore *core) { detimer_group_release(core); }
int detimer_core_refcount(const DetimerCore *core) { return core ? core->refs : 0; }
void detimer_set_probname(Detimer *t, const char *name) {
    if (t) detimer_group_set_name(t->group, name);
}
const char *detimer_probname(const Detimer *t) { return t && t->group->name ? t->group->name : ""; }

// ---- global core -----------------------------------------------------------------------------------
int detimer_load_builtin_model() {
    if (g_core) return 1;
    if (standins_take_failure("detimer_model")) return 0;
    GlobalCore *c = new (std::nothrow) GlobalCore;
    if (!c) return 0;
    c->slot[0] = detimer_system_from_key(kBuiltinSystemKey);
    c->slot[1] = detimer_system_from_key(kBuiltinSystemKey);
    if (!c->slot[0] || !c->slot[1]) {
        detimer_system_release(c->slot[0]);
        detimer_system_release(c->slot[1]);
        delete c;
        return 0;
    }
    g_core = c;
    return 1;
}

void detimer_global_free() {
    GlobalCore *c = g_core;
    if (!c) return;
    g_core = nullptr;
    delete[] c->profileFile;
    delete[] c->datalogFile;
    detimer_system_release(c->slot[0]);
    detimer_system_release(c->slot[1]);
    delete c;
}
void detimer_free_builtin_model() { detimer_global_free(); }
int detimer_builtin_model_loaded() { return g_core != nullptr; }

DetimerSystem *detimer_global_get_system(int kind) {
    const int slot = slot_of_kind(kind);
    if (!g_core || slot < 0) return nullptr;
    detimer_system_addref(g_core->slot[slot]);
    return g_core->slot[slot];
}

void detimer_global_set_system(DetimerSystem *system, int kind) {
    const int slot = slot_of_kind(kind);
    if (!g_core || slot < 0) return;
    detimer_system_addref(system);
    detimer_system_release(g_core->slot[slot]);
    g_core->slot[slot] = system;
}

int detimer_global_set_profiling(int flag) {
    if (g_core) g_core->profiling = flag;
    return 1;
}

int detimer_global_set_profile_logging(int flag) {
    if (!g_core) return 0;
    if (flag && !g_core->profileFile && !(g_core->profileFile = dup_text(kDefaultProfileFile))) return 0;
    g_core->profileLogging = flag;
    return 1;
}

int detimer_global_set_recording(int flag) {
    if (!g_core) return 0;
    if (flag && !g_core->datalogFile && !(g_core->datalogFile = dup_text(kDefaultDatalogFile))) return 0;
    g_core->recording = flag;
    return 1;
}

int detimer_global_set_profile_file(const char *name) {
    if (!g_core) return 0;
    delete[] g_core->profileFile;
    g_core->profileFile = nullptr;
    if (!name) return 1;
    g_core->profileFile = dup_text(name);
    return g_core->profileFile ? 1 : 0;
}

int detimer_global_set_datalog_file(const char *name) {
    if (!g_core) return 0;
    if (!name) {
        g_core->recording = 0;
        delete[] g_core->datalogFile;
        g_core->datalogFile = nullptr;
        return 1;
    }
    delete[] g_core->datalogFile;
    g_core->datalogFile = dup_text(name);
    return g_core->datalogFile ? 1 : 0;
}

int detimer_global_profiling() { return g_core ? g_core->profiling : 0; }
int detimer_global_recording() { return g_core ? g_core->recording : 0; }
const char *detimer_global_datalog_file() { return g_core ? g_core->datalogFile : nullptr; }
const char *detimer_global_profile_file() { return g_core ? g_core->profileFile : nullptr; }

// ---- data log ------------------------------------------------------------------------------------------
struct DetimerDatalog {
    FILE *file = nullptr;
    char *name = nullptr;
    double interval = 0.0;
    int headerWritten = 0;
    std::mutex lock;
};

DetimerDatalog *detimer_datalog_open(const char *name, double interval) {
    if (!name) return nullptr;
    DetimerDatalog *log = new (std::nothrow) DetimerDatalog;
    if (!log) return nullptr;
    log->interval = interval;
    bool existed = false;
    if (FILE *probe = std::fopen(name, "r")) {
        std::fclose(probe);
        existed = true;
    }
    log->file = std::fopen(name, existed ? "a" : "w");
    log->name = dup_text(name);
    if (!log->file || !log->name) {
        if (log->file) std::fclose(log->file);
        delete[] log->name;
        delete log;
        return nullptr;
    }
    if (existed) {
        const long pos = std::ftell(log->file);
        if (std::fseek(log->file, 0, SEEK_END) == 0) {
            const long size = std::ftell(log->file);
            if (size >= 0) log->headerWritten = size > 0 ? 1 : 0;
        } else if (pos >= 0) {
            std::fseek(log->file, pos, SEEK_SET);
        }
    }
    return log;
}

void detimer_datalog_close(DetimerDatalog *log) {
    if (!log) return;
    std::fputs("\n", log->file);
    std::fflush(log->file);
    std::fclose(log->file);
    delete[] log->name;
    delete log;
}

void detimer_datalog_write(DetimerDatalog *log, Detimer *t) {
    const double T = detimer_get_time(t);
    double D, L;
    {
        std::lock_guard<std::recursive_mutex> l(t->lock);
        D = t->detime;
        L = t->lastLogTime;
    }
    std::lock_guard<std::mutex> ll(log->lock);
    if (!(T > L + log->interval)) return;
    std::lock_guard<std::recursive_mutex> tl(t->lock);
    t->lastLogTime = T;
    char line[kLineBuffer];
    if (!log->headerWritten) {
        log->headerWritten = 1;
        std::fputs("problem,id", log->file);
        for (int i = 0; i < kDetimerStates; ++i) std::fprintf(log->file, ",%s", detimer_state_name(i));
        for (int i = 0; i < kDetimerCounters; ++i) std::fprintf(log->file, ",%s", detimer_counter_name(i));
        std::fputs(",factor size,size ratio,row size,column size,threads", log->file);
        std::fputs(",time,detime,global time,global detime\n", log->file);
    }
    char name[kNameBuffer];
    detimer_group_get_name(t->group, name, sizeof name);
    zq_utils4c_snprintf(line, sizeof line, "%s,%d", name, t->id);
    std::fputs(line, log->file);
    for (int32_t s : t->states) {
        zq_utils4c_snprintf(line, sizeof line, ",%d", s);
        std::fputs(line, log->file);
    }
    for (uint64_t c : t->counters) {
        zq_utils4c_snprintf(line, sizeof line, ",%I64u", static_cast<unsigned long long>(c));
        std::fputs(line, log->file);
    }
    for (int i = 0; i < kDetimerParams; ++i) {
        zq_utils4c_snprintf(line, sizeof line, ",%f", t->params ? t->params[i] : 0.0);
        std::fputs(line, log->file);
    }
    zq_utils4c_snprintf(line, sizeof line, ",%e,%e,%e,%e\n", T - t->segmentStartTime, D - t->segmentStartDetime, T, D);
    std::fputs(line, log->file);
}

// ---- profile ----------------------------------------------------------------------------------------------
namespace {
const char *const kProfileKeyNames[kDetimerProfileKeys] = {
    "dual_simplex",     "dual_invert",      "dual_crash",        "dual_price",         "dual_btran",
    "dual_spmv",        "dual_ratio",       "dual_ftran",        "dual_ftran_bfrt",    "dual_ftran_dse",
    "dual_update_dual", "dual_update_primal", "dual_update_rank1"};
const char *const kAlgorithmNames[] = {"primal", "dual", "barrier", "network", "crossover", "dual crash", "cprimal",
                                       "cdual"};

struct ProfileEntry {
    uint64_t counters[kDetimerCounters] = {};
    double params[kDetimerParams] = {};
    int hits = 0;
    uint64_t ticks = 0;
    double detime = 0.0;
};

// Map from (function key, six states) to an entry, in insertion order, chained
// by the one-at-a-time hash into a fixed number of heads.
struct KeyTable {
    std::vector<int> ints;        // per entry: key, n, n values
    std::vector<int> position;    // start of each entry in ints
    std::vector<int> next;        // 1-based next entry of the chain, 0 ends it
    std::vector<ProfileEntry *> payload;
    int heads[kKeyTableChains] = {};
    KeyTable() {
        ints.reserve(kKeyTableInitial);
        position.reserve(kKeyTableInitial);
    }
    ~KeyTable() {
        for (ProfileEntry *e : payload) delete e;
    }
    static int chain(int key, int n, const int *v) {
        uint64_t h = 0;
        auto mix = [&](int x) {
            const uint32_t u = static_cast<uint32_t>(x);
            for (int b = 0; b < 4; ++b) {
                h += (u >> (8 * b)) & 0xffu;
                h += h << 10;
                h ^= h >> 6;
            }
        };
        mix(key);
        mix(n);
        for (int i = 0; i < n; ++i) mix(v[i]);
        h += h << 3;
        h ^= h >> 11;
        h += h << 15;
        return static_cast<int>(h & (kKeyTableChains - 1));
    }
    ProfileEntry *find(int key, int n, const int *v) const {
        for (int e = heads[chain(key, n, v)]; e != 0; e = next[e - 1]) {
            const int *p = &ints[position[e - 1]];
            if (p[0] == key && p[1] == n && std::memcmp(p + 2, v, sizeof(int) * n) == 0) return payload[e - 1];
        }
        return nullptr;
    }
    void insert(int key, int n, const int *v, ProfileEntry *e) {
        const int c = chain(key, n, v);
        position.push_back(static_cast<int>(ints.size()));
        ints.push_back(key);
        ints.push_back(n);
        ints.insert(ints.end(), v, v + n);
        payload.push_back(e);
        next.push_back(heads[c]);
        heads[c] = static_cast<int>(payload.size());
    }
};

struct ProfileLevel {
    uint64_t counters[kDetimerCounters];
    double params[kDetimerParams];
    double detime;
    uint64_t clock;
    int started;
    int32_t states[kDetimerStates];
    int key;
    int timerId;
    int active;
};
}  // namespace

struct DetimerProfile {
    std::vector<ProfileLevel> levels;
    KeyTable table;
    DetimerClock *clock = nullptr;
    int depth = 0;
    int refs = 1;
    int error = 0;
    DetimerGroup *group = nullptr;
    std::recursive_mutex lock;
    DetimerDatalog *log = nullptr;
    uint64_t totalTicks = 0;
    double lastLogTicks = -1.0;
};

const char *detimer_profile_key_name(int key) {
    return key >= 0 && key < kDetimerProfileKeys ? kProfileKeyNames[key] : "";
}

DetimerProfile *detimer_profile_create(DetimerGroup *group, const char *logFile) {
    DetimerProfile *p = new (std::nothrow) DetimerProfile;
    if (!p) return nullptr;
    p->clock = detimer_clock_create();
    if (!p->clock) {
        delete p;
        return nullptr;
    }
    p->group = group;
    detimer_group_addref(group);
    if (logFile) p->log = detimer_datalog_open(logFile, detimer_clock_frequency(p->clock) * kProfileLogInterval);
    return p;
}

DetimerProfile *detimer_profile_create() { return detimer_profile_create(nullptr, nullptr); }

void detimer_profile_addref(DetimerProfile *p) {
    if (!p) return;
    std::lock_guard<std::recursive_mutex> l(p->lock);
    ++p->refs;
}

int detimer_profile_release(DetimerProfile *p) {
    if (!p) return 0;
    {
        std::lock_guard<std::recursive_mutex> l(p->lock);
        if (--p->refs > 0) return 0;
    }
    detimer_group_release(p->group);
    if (p->log) detimer_datalog_close(p->log);
    detimer_clock_free(p->clock);
    delete p;
    return 1;
}

void detimer_profile_open_section(DetimerProfile *p, Detimer *t, int key) {
    if (!p || !t || !detimer_is_running(t)) return;
    std::lock_guard<std::recursive_mutex> l(p->lock);
    if (p->error) return;
    if (p->depth >= static_cast<int>(p->levels.size())) {
        try {
            p->levels.push_back(ProfileLevel{});
        } catch (...) {
            p->error = 1;
            return;
        }
    }
    ProfileLevel &lv = p->levels[p->depth];
    lv.key = key;
    lv.active = 1;
    lv.timerId = t->id;
    detimer_read(t, lv.states, lv.counters, lv.params);
    lv.detime = detimer_peek_detime(t);
    lv.clock = detimer_clock_now(p->clock);
    lv.started = 1;
    ++p->depth;
}

namespace {
void write_profile_log(DetimerProfile *p) {
    std::lock_guard<std::mutex> ll(p->log->lock);
    std::lock_guard<std::recursive_mutex> l(p->lock);
    if (p->error) return;
    if (!(static_cast<double>(p->totalTicks) > p->lastLogTicks + p->log->interval)) return;
    p->lastLogTicks = static_cast<double>(p->totalTicks);
    FILE *f = p->log->file;
    if (!p->log->headerWritten) {
        p->log->headerWritten = 1;
        std::fputs("problem,function", f);
        for (int i = 0; i < kDetimerStates; ++i) std::fprintf(f, ",%s", detimer_state_name(i));
        for (int i = 0; i < kDetimerCounters; ++i) std::fprintf(f, ",%s", detimer_counter_name(i));
        std::fputs(",factor size,size ratio,row size,column size,threads,time,calls\n", f);
    }
    char name[kNameBuffer] = "";
    if (p->group) detimer_group_get_name(p->group, name, sizeof name);
    char line[kLineBuffer];
    const double freq = detimer_clock_frequency(p->clock);
    for (size_t e = 0; e < p->table.payload.size(); ++e) {
        const int *k = &p->table.ints[p->table.position[e]];
        const ProfileEntry *pe = p->table.payload[e];
        zq_utils4c_snprintf(line, sizeof line, "%s,%s", name, detimer_profile_key_name(k[0]));
        std::fputs(line, f);
        for (int i = 0; i < k[1]; ++i) std::fprintf(f, ",%d", k[2 + i]);
        for (uint64_t c : pe->counters) {
            zq_utils4c_snprintf(line, sizeof line, ",%I64u", static_cast<unsigned long long>(c));
            std::fputs(line, f);
        }
        for (double v : pe->params) {
            zq_utils4c_snprintf(line, sizeof line, ",%f", v);
            std::fputs(line, f);
        }
        zq_utils4c_snprintf(line, sizeof line, ",%e,%d\n", static_cast<double>(pe->ticks) / freq, pe->hits);
        std::fputs(line, f);
    }
}
}  // namespace

void detimer_profile_close_section(DetimerProfile *p, Detimer *t) {
    if (!p || !t || !detimer_is_running(t)) return;
    {
        std::lock_guard<std::recursive_mutex> l(p->lock);
        if (p->error) return;
        const uint64_t now = detimer_clock_now(p->clock);
        int lvIndex = -1;
        for (int i = p->depth - 1; i >= 0; --i)
            if (p->levels[i].active && p->levels[i].timerId == t->id) {
                lvIndex = i;
                break;
            }
        if (lvIndex < 0) return;  // this timer opened nothing: nothing to charge
        ProfileLevel &lv = p->levels[lvIndex];
        ProfileEntry *e = p->table.find(lv.key, kDetimerStates, lv.states);
        if (!e) {
            e = new (std::nothrow) ProfileEntry;
            if (e) {
                try {
                    p->table.insert(lv.key, kDetimerStates, lv.states, e);
                } catch (...) {
                    delete e;
                    e = nullptr;
                }
            }
            if (!e) p->error = 1;
        }
        if (e) {
            const double d = detimer_get_detime(t);
            uint64_t counters[kDetimerCounters];
            double params[kDetimerParams];
            detimer_read(t, nullptr, counters, params);
            e->detime += d - lv.detime;
            e->ticks += now - lv.clock;
            for (int k = 0; k < kDetimerCounters; ++k) e->counters[k] += counters[k] - lv.counters[k];
            if (t->params)
                for (int k = 0; k < kDetimerParams; ++k) e->params[k] = params[k];
            ++e->hits;
        }
        p->totalTicks += now - lv.clock;
        lv.active = 0;
        lv.timerId = 0;
        if (lvIndex == p->depth - 1) {
            while (p->depth > 0 && !p->levels[p->depth - 1].active) --p->depth;
        }
    }
    if (p->log) write_profile_log(p);
}

void detimer_open_profile(DetimerProfile **slot, DetimerGroup *group) {
    detimer_group_addref(group);
    bool keep = false;
    if (*slot) {
        if (detimer_profile_release(*slot)) {
            *slot = nullptr;
        } else {
            detimer_profile_addref(*slot);
            keep = true;
        }
    }
    if (!keep && detimer_global_profiling())
        *slot = detimer_profile_create(group, g_core && g_core->profileLogging ? g_core->profileFile : nullptr);
    // The library core expects every problem to hold a profile (its working
    // copies share it): without profiling the slot gets an empty one of no group.
    if (!*slot) *slot = detimer_profile_create();
    detimer_group_release(group);
}

namespace {
constexpr const char *kProfileErrorText = "Profiling had unrecoverable errors and no data can be displayed\n";

void emit(DetimerLineSink sink, void *ctx, const char *fmt, ...) {
    char line[kLineBuffer];
    va_list ap;
    va_start(ap, fmt);
    zq_utils4c_vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    sink(ctx, line);
}
}  // namespace

void detimer_profile_report(DetimerProfile *p, DetimerLineSink sink, void *ctx) {
    if (!p || !sink) return;
    if (p->error) {
        sink(ctx, kProfileErrorText);
        return;
    }
    sink(ctx, "-------------------------------- Detimer profile -------------------------------");
    uint64_t ticks[kDetimerProfileKeys] = {};
    double det[kDetimerProfileKeys] = {};
    uint64_t hits[kDetimerProfileKeys] = {};
    double totalTicks = 0.0, totalDet = 0.0;
    for (size_t e = 0; e < p->table.payload.size(); ++e) {
        const int key = p->table.ints[p->table.position[e]];
        if (key < 0 || key >= kDetimerProfileKeys) continue;
        const ProfileEntry *pe = p->table.payload[e];
        ticks[key] += pe->ticks;
        det[key] += pe->detime;
        hits[key] += static_cast<uint64_t>(pe->hits);
        totalTicks += static_cast<double>(pe->ticks);
        totalDet += pe->detime;
    }
    const double freq = detimer_clock_frequency(p->clock);
    if (totalTicks != 0.0 || totalDet != 0.0) {
        emit(sink, ctx, "%-20s %11s %11s %11s %11s %11s", "FUNCTION", "CALLS", "TIME", "DETIME", "TIME/CALL",
             "DETIME/CALL");
        for (int k = 0; k < kDetimerProfileKeys; ++k) {
            if (ticks[k] == 0 && det[k] == 0.0 && hits[k] == 0) continue;
            double tv, dv;
            const char *tu, *du;
            detimer_time_unit(static_cast<double>(ticks[k]) / freq, &tv, &tu);
            detimer_time_unit(det[k], &dv, &du);
            if (hits[k]) {
                double tc, dc;
                const char *tcu, *dcu;
                detimer_time_unit(static_cast<double>(ticks[k]) / (freq * static_cast<double>(hits[k])), &tc, &tcu);
                detimer_time_unit(det[k] / static_cast<double>(hits[k]), &dc, &dcu);
                emit(sink, ctx, "%-20s %11I64u % 9.2f%-2s % 9.2f%-2s % 9.2f%-2s % 9.f%-2s", kProfileKeyNames[k],
                     static_cast<unsigned long long>(hits[k]), tv, tu, dv, du, tc, tcu, dc, dcu);
            } else {
                emit(sink, ctx, "%-20s %11I64u % 9.2f%-2s % 9.2f%-2s %11s %11s", kProfileKeyNames[k], 0ull, tv, tu,
                     dv, du, "", "");
            }
        }
    }
    double tv, dv;
    const char *tu, *du;
    detimer_time_unit(static_cast<double>(p->totalTicks) / freq, &tv, &tu);
    detimer_time_unit(totalDet, &dv, &du);
    emit(sink, ctx, "-------- Profiled components took %5.1f%-2s time and %5.1f%-2s detime total --------", tv, tu, dv,
         du);
}

void detimer_profile_print_function(DetimerProfile *p, int key, DetimerLineSink sink, void *ctx) {
    if (!p || !sink) return;
    if (p->error) {
        sink(ctx, kProfileErrorText);
        return;
    }
    emit(sink, ctx, "Function: %s", detimer_profile_key_name(key));
    const double freq = detimer_clock_frequency(p->clock);
    for (size_t e = 0; e < p->table.payload.size(); ++e) {
        const int *k = &p->table.ints[p->table.position[e]];
        if (k[0] != key) continue;
        const ProfileEntry *pe = p->table.payload[e];
        char line[kNameBuffer];
        size_t used = 0;
        auto add = [&](const char *fmt, auto... v) {
            if (used >= sizeof line - 1) return;
            const int n = zq_utils4c_snprintf(line + used, sizeof line - used, fmt, v...);
            if (n > 0) used += static_cast<size_t>(n);
            if (used > sizeof line - 1) used = sizeof line - 1;
        };
        add(" States:");
        bool any = false;
        for (int s = 0; s < kDetimerStates && s < k[1]; ++s) {
            const int v = k[2 + s];
            if (v == 0) continue;
            any = true;
            if (s == 0)
                add(" %s:%-10s", detimer_state_name(s), v >= 1 && v <= 8 ? kAlgorithmNames[v - 1] : "unknown");
            else
                add(" %s:%-4d", detimer_state_name(s), v);
        }
        if (!any) add("  none");
        double tv, dv;
        const char *tu, *du;
        detimer_time_unit(static_cast<double>(pe->ticks) / freq, &tv, &tu);
        detimer_time_unit(pe->detime, &dv, &du);
        add(" Hits:%-5d Time:%5.1f%-2s Detime:%5.1f%-2s", pe->hits, tv, tu, dv, du);
        add(" Effort:");
        bool anyWork = false;
        for (int c = 0; c < kDetimerCounters; ++c) {
            if (pe->counters[c] == 0) continue;
            anyWork = true;
            add(" %s:%-10I64u", detimer_counter_name(c), static_cast<unsigned long long>(pe->counters[c]));
        }
        if (!anyWork) add("  none");
        sink(ctx, line);
    }
}
