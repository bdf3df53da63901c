// detimer: the deterministic timer of a problem, its group, the process-wide
// detimer core with the default systems, the data log, the thread CPU timer,
// the profile clock and the profile. See detimer.cpp.
//
// The core of the library knows the timer objects by the names DetimerCore (the
// group shared by a problem and its working copies), Detimer (the timer) and
// DetimerProfile; the routines the core calls are declared first.
#pragma once
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "solve/detmodel.h"

struct DetimerCore;      // a timer group
struct Detimer;          // a problem's timer
struct DetimerProfile;   // work charged to named sections
using DetimerGroup = DetimerCore;

// ---- what the library core calls ----------------------------------------------
int detimer_load_builtin_model();  // 1 on success: the global core with two "lpdetmod.2" systems
void detimer_free_builtin_model(); // the same as detimer_global_free
int detimer_builtin_model_loaded();
DetimerCore *detimer_core_create();  // a new group; none without the global core
void detimer_core_addref(DetimerCore *core);
void detimer_core_release(DetimerCore *core);
int detimer_core_refcount(const DetimerCore *core);
DetimerProfile *detimer_profile_create();  // a profile outside any group
void detimer_profile_addref(DetimerProfile *profile);
int detimer_profile_release(DetimerProfile *profile);  // 1 when freed
Detimer *detimer_create(DetimerCore *group);
void detimer_free(Detimer *timer);
void detimer_set_probname(Detimer *timer, const char *name);
const char *detimer_probname(const Detimer *timer);

// ---- timer --------------------------------------------------------------------------
constexpr int kDetimerStateAlgorithm = 0;
constexpr int kDetimerStateFactorClass = 1;
constexpr int kDetimerStateRowClass = 2;
constexpr int kDetimerStateColumnClass = 3;
constexpr int kDetimerStateParallel = 4;
constexpr int kDetimerStatePlatform = 5;
constexpr int kDetimerCounterRead = 0;
constexpr int kDetimerCounterWrite = 1;
constexpr int kDetimerParamRowSize = 2;
constexpr int kDetimerParamColumnSize = 3;

void detimer_destroy(Detimer *timer);
void detimer_reset(Detimer *timer);
void detimer_start(Detimer *timer);
void detimer_stop(Detimer *timer);
void detimer_add_work(Detimer *timer, int counter, uint64_t amount);
void detimer_set_state(Detimer *timer, int state, int value);
void detimer_set_param(Detimer *timer, int index, double value);
double detimer_get_detime(Detimer *timer);
double detimer_peek_detime(Detimer *timer);
double detimer_get_time(Detimer *timer);
int detimer_is_running(Detimer *timer);
DetimerGroup *detimer_group_of(Detimer *timer);
int detimer_id(Detimer *timer);
// Copies of the current states, counters and parameters (for tests and the profile).
void detimer_read(Detimer *timer, int32_t *states, uint64_t *counters, double *params);
void detimer_report(Detimer *timer);

// ---- group ----------------------------------------------------------------------------
DetimerGroup *detimer_group_create();
DetimerGroup *detimer_group_create_with_system(DetimerSystem *system);
void detimer_group_addref(DetimerGroup *group);
int detimer_group_release(DetimerGroup *group);
int detimer_group_next_id(DetimerGroup *group);
void detimer_group_set_name(DetimerGroup *group, const char *text);
void detimer_group_get_name(DetimerGroup *group, char *buffer, int size);
void detimer_group_set_system(DetimerGroup *group, DetimerSystem *system);
void detimer_group_use_defaults(DetimerGroup *group);
void detimer_group_choose_system(DetimerGroup *group, int kind);  // 0 generic, 1 LP, 2 MIP
DetimerSystem *detimer_group_system(DetimerGroup *group);         // borrowed
void detimer_group_open_solve(DetimerGroup *group);
void detimer_group_close_solve(DetimerGroup *group);
int detimer_group_open_solves(DetimerGroup *group);

// ---- global detimer core ------------------------------------------------------------
void detimer_global_free();
DetimerSystem *detimer_global_get_system(int kind);  // a new reference, or none
void detimer_global_set_system(DetimerSystem *system, int kind);
int detimer_global_set_profiling(int flag);
int detimer_global_set_profile_logging(int flag);
int detimer_global_set_recording(int flag);
int detimer_global_set_profile_file(const char *name);
int detimer_global_set_datalog_file(const char *name);
int detimer_global_profiling();
int detimer_global_recording();
const char *detimer_global_datalog_file();
const char *detimer_global_profile_file();

// ---- data log ----------------------------------------------------------------------------
struct DetimerDatalog;
DetimerDatalog *detimer_datalog_open(const char *name, double interval);
void detimer_datalog_close(DetimerDatalog *log);
void detimer_datalog_write(DetimerDatalog *log, Detimer *timer);

// ---- thread CPU timer -------------------------------------------------------------------
struct DetimerThreadTimer;
DetimerThreadTimer *detimer_threadtimer_create();
void detimer_threadtimer_free(DetimerThreadTimer *t);
void detimer_threadtimer_run_here(DetimerThreadTimer *t);
void detimer_threadtimer_pause(DetimerThreadTimer *t);
int detimer_threadtimer_paused(DetimerThreadTimer *t);
int detimer_threadtimer_running_here(DetimerThreadTimer *t);
double detimer_threadtimer_cpu(DetimerThreadTimer *t);

// ---- profile clock and time units -----------------------------------------------------------
struct DetimerClock;
DetimerClock *detimer_clock_create();
void detimer_clock_free(DetimerClock *c);
uint64_t detimer_clock_now(DetimerClock *c);
double detimer_clock_frequency(DetimerClock *c);
void detimer_time_unit(double seconds, double *value, const char **unit);

// ---- profile ---------------------------------------------------------------------------------
constexpr int kDetimerProfileKeys = 13;
const char *detimer_profile_key_name(int key);
DetimerProfile *detimer_profile_create(DetimerGroup *group, const char *logFile);
void detimer_profile_open_section(DetimerProfile *profile, Detimer *timer, int key);
void detimer_profile_close_section(DetimerProfile *profile, Detimer *timer);
// Prepares the profile slot of a problem for a solve (releases, keeps or creates).
void detimer_open_profile(DetimerProfile **slot, DetimerGroup *group);
// Console output of the profile: lines go to the sink one by one (the problem's
// message 845 in the library; tests collect them).
using DetimerLineSink = void (*)(void *context, const char *line);
void detimer_profile_report(DetimerProfile *profile, DetimerLineSink sink, void *context);
void detimer_profile_print_function(DetimerProfile *profile, int key, DetimerLineSink sink, void *context);
