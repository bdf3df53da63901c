// problem: the layout of the problem object QLVOprob (struct qlvo_problem_s)
// and the core's operations on it: creation and initialisation (newprob,
// newinit), sizing for loading, copy, unload and destruction, tracked array
// slots, private heap, clocks, stop state, thread counts, defaults and name.
// One zero-filled block holds every fixed part; variable-sized data hangs off
// the array slots (probslots.def) and the private heap.
// Callers: the exported entry points, solver modules, the message system (via
// the embedded MsgProblemState), the parameter manager (via CaProblem).
// Owns: everything listed in struct qlvo_problem_s with an owner flag set.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/objheader.h"
#include "io/probio.h"
#include "mip/glocom.h"
#include "msg/msgobject.h"
#include "msg/tkfiles.h"
#include "params/ca_manager.h"
#include "qlvo.h"
#include "util/generics_utils.h"
#include "util/strutils.h"

struct zq_ThreadSync01_Mutex;
struct OnProbChangeTracker;
struct NamesManager;
struct DetimerCore;
struct DetimerProfile;
struct Detimer;
struct LuFactor;
struct CbbsGenericState;
struct EventObsList;
struct CallGraph;
struct ProbHeap;
struct NameListViews;

// ---- array slots ------------------------------------------------------------------

constexpr int kProbSlotCount = 158;   // slot ids 1..158
constexpr int kSlotFlagOwned = 1;     // allocated through the slot
constexpr int kSlotFlagBorrowed = 2;  // another owner keeps the block
constexpr int kSlotFlagResized = 4;   // realloc, resize or replace

struct ProbSlotHalf {
    void *block;
    int32_t flags;
    uint64_t size;  // bytes; 0 for borrowed blocks
};

struct ProbArraySlots {
    ProbSlotHalf current[kProbSlotCount + 1];  // index 0 unused
    ProbSlotHalf saved[kProbSlotCount + 1];
};

// Cached names of the slots: a base address and, unless its type is void, a
// 1-based view (element i is view[i]; matrix views count from MATRIXBASE).
struct ProbCachedArrays {
#define QLVO_SLOT(id, kept)
#define QLVO_SLOT_VIEW_void(name)
#define QLVO_SLOT_VIEW_int32_t(name) int32_t *name##_v;
#define QLVO_SLOT_VIEW_int64_t(name) int64_t *name##_v;
#define QLVO_SLOT_VIEW_double(name) double *name##_v;
#define QLVO_SLOT_VIEW_float(name) float *name##_v;
#define QLVO_SLOT_NAME(id, name, type, mb) void *name; QLVO_SLOT_VIEW_##type(name)
#include "core/probslots.def"
#undef QLVO_SLOT_NAME
#undef QLVO_SLOT
};

// ---- small sub-records --------------------------------------------------------------

// The problem's callback block: recording flag first, then the list heads.
struct CbLists;
struct ProbCbBlock {
    int32_t recordFlag;     // 1: calls of this problem's callbacks are recorded
    CbLists *lists;         // callback lists per kind and generic slots (callback/cbcore); null until attached
};

// Parallel MIP communication block MipParCom: mip/glocom.h.

// Current file text of the problem.
constexpr int kCurrentFileTextSize = 256;
struct ProbCurrentFile {
    int32_t valid;
    int32_t position;
    char text[kCurrentFileTextSize];
};

constexpr int kFileExtensionCount = 22;
constexpr int kFileExtensionSize = 33;  // 32 characters and the terminator
constexpr int kScaleFactorCount = 127;
constexpr int kCharTableSize = 64;

// ---- the problem -------------------------------------------------------------------------

struct qlvo_problem_s {
    QLVOobjectheader header;
    ProbCbBlock cb;
    ProbCachedArrays a;
    int32_t creationType;

    zq_String name;      // PROBNAME: the name without a known extension
    zq_String fullName;  // MATRIXFILENAME: the name as given

    int32_t namesShared;
    NamesManager *rowNames, *colNames, *setNames, *origSetNames;
    int32_t nameListInit[3];
    NameListViews *nameViews;  // the three name-list views, made on first request (namelist)

    // Sub-objects with owner flags.
    TkProblemFiles files;
    CbbsGenericState *cbbs;
    int32_t cbbsOwned;
    EventObsList *eventobs;
    int32_t eventobsOwned;
    CallGraph *profiler;
    int32_t profilerOwned;
    OnProbChangeTracker *tracker;
    int32_t trackerOwned;
    zq_ThreadSync01_Mutex *hSection_InOptimizationRoutine;
    int32_t inOptOwned;
    zq_ThreadSync01_Mutex *hSection_Msp_Parcomd;
    int32_t mspParcomdOwned;
    LuFactor *lu;
    DetimerCore *timerCore;
    DetimerProfile *timerProfile;
    Detimer *timer;
    void *presolveState;
    int32_t presolveOwned;

    // Kernel state.
    MsgProblemState ms;          // message output, error state, log file
    CaProblem ca;                // every control and attribute
    ProbArraySlots slots;
    MipParCom ownParcom;
    MipParCom *parcom;           // ownParcom, or the source's for a parallel-search copy
    GloCom search;               // the search block (p_glocom), mip/glocom.h
    ProbIoRecords io;            // work-file channels, text files, line builder, paged binary files
    uint8_t flagLetters[26];
    ProbCurrentFile currentFile;
    char charTable[kCharTableSize];
    char fileExt[kFileExtensionCount][kFileExtensionSize];
    double scaleFactors[kScaleFactorCount + 1];  // entries 1..127
    char msgText128[128];
    RandState rand;
    void *rowIndexWork;  // cached index work arrays released after every change
    void *colIndexWork;
};

// Access to the embedded records.
inline CaProblem *prob_ca(QLVOprob p) { return &p->ca; }
inline MsgProblemState *prob_ms(QLVOprob p) { return &p->ms; }

// Creation types.
constexpr int kProbUser = 1;
constexpr int kProbParallelMip = 2;
constexpr int kProbConcurrent = 4;
constexpr int kProbWork = 254;

// ---- creation, unload, destruction ---------------------------------------------------
int newprob_alloc_block(QLVOprob *out);
int newprob_create(QLVOprob *out, int type, QLVOprob parent);
int newinit_init_problem(QLVOprob p);
int newinit_init_derived(QLVOprob p, QLVOprob parent);
void newprob_unload(QLVOprob p);
// Unloads the problem after a failed load or read, keeping the error state and
// the last error text that explain why (every count reads 0 afterwards).
void newprob_unload_keeping_error(QLVOprob p);
void newprob_free(QLVOprob *pp, int keepFiles);
int QLVOcreateprob_internal(QLVOprob *out);
int QLVOdestroyprob_internal(QLVOprob p);
int QLVOunloadprob_internal(QLVOprob p);

// ---- sizing for loading -----------------------------------------------------------------
int newprob_init_dimensions(QLVOprob p, int rows, int cols, int64_t elems);
int newprob_alloc_rowcol_arrays(QLVOprob p, int skip, int readerFlag);
int newprob_size_globals(QLVOprob p);
int newprob_alloc_globals(QLVOprob p, int entities, int sets, int firstCol, const char *types, const int *cols,
                          const double *limits, const int64_t *setStarts, const int *setCols,
                          const double *setRefs, int flags);
int newprob_set_quadratic_objective(QLVOprob p, int64_t count, int scaling, const int *c1, const int *c2,
                                    const double *v);
int newprob_load_indicators(QLVOprob p, const int32_t *records);
int64_t newprob_round_up8(int64_t n);
int newprob_copy_slot(QLVOprob p, int slot, const void *source, uint64_t size, int borrow);
// Raises 696 when count exceeds limit; 0 when within.
int newprob_check_limit(QLVOprob p, const char *what, int64_t count, int64_t limit);

// ---- bulk loader of internal work problems ----------------------------------------
struct NewprobMatrix {
    int rows, cols, firstCol;
    const double *rowLower, *rowUpper;  // slack bounds per row (rows entries)
    const double *obj;                  // per column (cols entries)
    const int64_t *colStart;            // cols + 1 entries, from MATRIXBASE
    const int32_t *rowInd;
    const double *values;
    const double *lb, *ub;              // per column
    int flags;
};
int newprob_alloc_matrix(QLVOprob p, const NewprobMatrix *m);

// ---- copy ---------------------------------------------------------------------------------
int newprob_copy(QLVOprob dest, QLVOprob src, const char *name, int share);
int QLVOcopyprob_internal(QLVOprob dest, QLVOprob src, const char *name);
int QLVOcopycontrols_internal2(QLVOprob dest, QLVOprob src);
int newprob_make_unique_name(QLVOprob p, char *buffer);
constexpr int kProbNameMax = 1024;  // longest problem name (characters)

// ---- defaults, flags, name --------------------------------------------------------------
int prob_reset(QLVOprob p);
void prob_set_defaults(QLVOprob p);
void bigm_ladder_set(QLVOprob p);
void opt_flags_clear(QLVOprob p);
void opt_flags_set(QLVOprob p, const char *flags);
void prob_set_current_file(QLVOprob p, const char *text);
void prob_set_name(QLVOprob p, const char *text);
int QLVOsetprobname_internal(QLVOprob p, const char *text);
int QLVOgetprobname_internal(QLVOprob p, char *buffer);
int QLVOgetprobname_buffer(QLVOprob p, char *buffer, int length, int *fitted);
int64_t QLVOgetprobname_full(QLVOprob p, int length, char *buffer);
void prob_announce_read(QLVOprob p);
int QLVOsetdefaults_prob(QLVOprob p);
// The MIPABSCUTOFF rule as a direct operation; returns the resulting MIPABSCUTOFF.
double newinit_set_cutoff(QLVOprob p, double value, int tighten);
// Copies the owner's gap-notification controls when another problem owns p_parcom.
void newinit_refresh_gapnotify(QLVOprob p);

// ---- clocks, stop state, thread counts ----------------------------------------------------
void kern_clock_read(int mode, int *out);
void kern_clock_start(QLVOprob p);
int kern_elapsed(QLVOprob p, int seconds);
void zq_timget(QLVOprob p, int *out);
void kern_elapsed_scaled(QLVOprob p, int *out);
int kern_perf_time(int64_t *out);
void kern_proc_user_time(QLVOprob p, unsigned *out);
void kern_proc_kernel_time(QLVOprob p, unsigned *out);
int kern_datetime_text(char *buffer, int size);
void kern_minutes_since_1990(void *unused, int *out);
int QLVOinterrupt_internal(QLVOprob p, int reason);
void kern_clear_stop_state(QLVOprob p);
void kern_get_stop_state(QLVOprob p, int *out);
int kern_thread_count(QLVOprob p);
int kern_limit_mip_threads_by_memory(QLVOprob p, int report);
int kern_mip_threads_for(int cores, int maxMemoryMb, uint64_t totalVirtualMb, double baseMb, double workerMb,
                         unsigned *limitOut, unsigned *workerOut);
int kern_fpu_control(int mode, unsigned *saved);
int kern_ishift(const int *value, const int *n);
void kern_zero_ints(int32_t *a, const int *n);
void kern_zero_halfwords(int16_t *a, const int *n);
int kern_error_class(QLVOprob p);
void kern_wf_reset(QLVOprob p);
void kern_blank_text200(QLVOprob p, char *text);
int64_t kern_wf_seek_end(QLVOprob p, int channel);
int64_t kern_wf_seek(QLVOprob p, int channel, int64_t position, int *failed);
void kern_wf_tell(QLVOprob p, int channel, int64_t *position, int *failed);
void kern_wf_size(QLVOprob p, int channel, int64_t *position, int *failed);
int kern_wf_select_part(QLVOprob p, int channel, int record, int *indexInPart);
void kern_set_thread_group(void *thread, int index);
void kern_store_pointer(void *unused, void *value, void **out);
int kern_pause_prompt(QLVOprob p, int *out);
void kern_exit(void *unused, int code);
void kern_exit_by_ref(void *unused, const int *code);
void kern_debug_break();
void kern_nop();

// ---- process clock handle (set when a problem is created) ---------------------------------
void kern_note_process_handle();

// ---- private heap, scratch lists, chunk arenas ------------------------------------------
void prob_heap_create(QLVOprob p);
void prob_heap_destroy(QLVOprob p);
void *prob_heap_alloc(QLVOprob p, size_t bytes);
void *prob_heap_calloc(QLVOprob p, size_t count, size_t size);
void prob_heap_free(QLVOprob p, void *block);
struct StoredBounds {
    int32_t count;
    int32_t *cols;
    char *types;
    double *values;
};
void prob_heap_free_struct(QLVOprob p, StoredBounds **record);
int64_t prob_heap_block_count(QLVOprob p);

struct ScratchList;
int scratch_list_create(ScratchList **handle);
void *scratch_list_alloc(ScratchList **handle, size_t size);
void scratch_list_free(ScratchList **handle, void *block);
int scratch_list_realloc(ScratchList **handle, void **block, size_t size);
void *scratch_list_realloc_ptr(ScratchList **handle, void *block, size_t size);
void scratch_list_free_all(ScratchList **handle);
int scratch_list_count(ScratchList *const *handle);

struct ArenaChunk {
    char *block;
    uint64_t capacity;
    uint64_t used;
};
struct ChunkArena {
    ArenaChunk *chunks;
    int32_t count;
    int32_t capacity;
};
int chunk_arena_init(ChunkArena *arena);
int chunk_arena_alloc(ChunkArena *arena, size_t bytes, void **out);
void chunk_arena_free(ChunkArena *arena);

int int_max_of(int count, ...);
void byte_swap_elements(int native, void *buffer, int64_t count, int elementSize);
int64_t mem_fill_baadf00d(void *buffer, int64_t length);
