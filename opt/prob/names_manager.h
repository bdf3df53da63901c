// names_manager: the store behind every list of names (a problem's rows,
// columns and sets, and each stand-alone name list).
//
// Names are 8-bit texts without NUL, kept without trailing blanks, shorter
// than NAMES_MAX_LENGTH characters, addressed by index 0..nameCount-1 (every
// operation taking indices also takes `oneBased`). Their texts lie back to back,
// NUL-terminated, in a few large storage blocks. A manager locates them either
// through runs (up to 128 consecutive names per record, the starting mode) or
// through one position record per name (individual-position mode, taken when
// the runs fragment or reads jump around). A text-to-index hash table is built
// on the first lookup by text and kept current by the stores. Names that were
// never set are generated from the manager's format ("R%d", "nm%d", ...), so a
// manager never holds gaps.
//
// Entry points: Create/Free; StoreNames (the core store); the setters AddName,
// AddNames, SetName, SetNameFixedWidth, CopyName, SetPrefixedName; the removals
// RemoveNames, RemoveNamesByIndices, RemoveAllNames; CopyFrom; the lookups
// FindName(s)(Str) and the duplicate checks; the reads GetNamePointers,
// GetName, GetNames, GetNameToBuffer, GetNameToString, GetNameLengths,
// GetLongestNameLength, EnsureCount, GenerateUpTo; Save/Load of the manager's
// record in a problem's work file.
// Callers: the problem loaders, the file readers and writers, the name-list
// object, presolve, infeasibility analysis, the save file.
// Owns: its record, blocks, run/position tables and lookup table (process heap,
// not the problem's tracked slots). While a parallel search shares the owning
// problem every operation runs under that problem's names mutex (re-entrant).
//
// Error codes of every operation: 0 success, 1 out of memory, 2 a name of
// NAMES_MAX_LENGTH characters or more, 3 the caller's buffer is too small.
#pragma once
#include <cstddef>
#include <cstdint>

#include "qlvo.h"
#include "util/generics.h"

struct zq_String;
struct zq_ThreadSync01_Mutex;

constexpr int NAMES_OK = 0;               // success
constexpr int NAMES_ERR_MEMORY = 1;       // out of memory
constexpr int NAMES_ERR_TOO_LONG = 2;     // a name of NAMES_MAX_LENGTH characters or more
constexpr int NAMES_ERR_BUFFER = 3;       // the caller's buffer is too small
constexpr int NAMES_ERR_NO_NAMES = 4;     // known to callers' reports; never returned here
constexpr int NAMES_MAX_LENGTH = 1048575; // a name must be shorter than this
constexpr int NAMES_FORMAT_SIZE = 32;     // bytes of nameFormat (31 characters and a NUL)
constexpr uint32_t NAMES_LENGTH_UNSET = 0xFFFFFFFFu;  // longestNameLength when not known

struct NameBlock {
    char *text;         // the block's bytes
    int32_t size;       // bytes allocated
    int32_t used;       // bytes up to the end of the last text written
    int32_t nameCount;  // names whose text lies in this block
};

struct NameRun {
    int32_t first, last;  // index range
    int32_t block;        // block number
    int32_t offset;       // byte offset of the first text in the block
    int32_t bytes;        // bytes of the run's texts and their NULs
};

struct NamePosition {
    int32_t block;
    int32_t offset;
};

struct NamesManager {
    void *owner;                // problem (kind 0) or name list (kind 4), or null
    int32_t nameCount;
    char nameFormat[NAMES_FORMAT_SIZE];
    int32_t generatorCounter;   // number of the last generated name minus one
    uint32_t longestNameLength; // or NAMES_LENGTH_UNSET
    int32_t longestNameCount;
    NameBlock *blocks;
    int32_t blockCount, blockCapacity;
    NameRun *runs;              // run mode only
    int32_t runCount, runCapacity;
    int32_t seqNextIndex;       // index following the last in-order read, or -1
    int32_t seqRun, seqBlock, seqOffset;
    int32_t randomReads;        // consecutive out-of-order reads
    NamePosition *positions;    // individual-position mode only
    int32_t positionCapacity;
    SimpleHashtable_cstr_to_int *hashIndex;  // lookup by text, built on demand
};

// ---- storage (creation, core store, modes) -------------------------------------
// A new manager in run mode; format null gives "nm%d". A format that is not one
// integer conversion (see NamesManager_IsValidFormat) also gives "nm%d".
// Null when memory runs out (nothing left allocated).
NamesManager *NamesManager_Create(void *owner, const char *format);
void NamesManager_Free(NamesManager *m);
int NamesManager_GetCount(NamesManager *m);
// The format of generated names ("" for a null manager).
const char *NamesManager_Format(const NamesManager *m);
// Stores length[k] characters of text[k] as the name of index first+k. Names
// between nameCount and first are generated; the manager grows past its end.
// 0 or 1.
int NamesManager_StoreNames(NamesManager *m, int first, int last, int oneBased, const char *const *text,
                            const unsigned int *length);
// 0, or 1 when not in run mode or out of memory (run mode then stays).
int NamesManager_UseIndividualPositions(NamesManager *m);
int NamesManager_FreeEmptyBlocks(NamesManager *m);
// Tests the invariants; a failure is the fatal report "names_manager assertion failed".
void NamesManager_CheckConsistency(NamesManager *m);
// The first invariant that does not hold (a short description), or null.
const char *NamesManager_FindInconsistency(NamesManager *m);
// 1 when the manager locates names through positions, 0 in run mode.
int NamesManager_IsIndividualMode(const NamesManager *m);
// 1 when `format` (NUL within NAMES_FORMAT_SIZE bytes) is literal text with
// exactly one conversion %[-+ 0#][width][.precision]d or i (width and precision
// at most two digits) and "%%" escapes; such a format is safe to use with one int.
int NamesManager_IsValidFormat(const char *format, size_t bytes);

// ---- lookup and duplicate checks --------------------------------------------------
// length -1: NUL-terminated; 0: the empty name; n >= 1: at most n characters;
// below -1: NUL-terminated, taken without removing trailing blanks.
int NamesManager_FindName(NamesManager *m, const char *text, int length, int oneBasedResult);
int NamesManager_FindNameStr(NamesManager *m, const char *text, int oneBasedResult);
int NamesManager_FindNames(NamesManager *m, const char *const *texts, int n, int length, int oneBasedResult,
                           int *output);
int NamesManager_FindNamesStr(NamesManager *m, const char *const *texts, int n, int oneBasedResult, int *output);
// The buffer holds last-first+1 consecutive NUL-terminated texts. Index 1 and
// index 2 are manager indices (plus 1 when oneBased). 0, or 1 out of memory.
int NamesManager_CheckDuplicateNames(NamesManager *m, int first, int last, int oneBased, const char *buffer,
                                     int *found, int *index1, int *index2);
int NamesManager_CheckDuplicateNameArray(NamesManager *m, int first, int last, int oneBased,
                                         const char *const *texts, const unsigned int *lengths, int *found,
                                         int *index1, int *index2);

// ---- retrieval and generated names ----------------------------------------------------
int NamesManager_GetNamePointers(NamesManager *m, int first, int last, int oneBased, const char **output);
const char *NamesManager_GetName(NamesManager *m, int index, int oneBased);
int NamesManager_EnsureCount(NamesManager *m, int count);
int NamesManager_GenerateUpTo(NamesManager *m, int index);
void NamesManager_GetNameLengths(NamesManager *m, int first, int last, int oneBased, unsigned int *output);
unsigned int NamesManager_GetLongestNameLength(NamesManager *m);
// Entries: plain (consecutive NUL-terminated texts), cut to width-1 characters
// (truncate), blank-filled to width-1 characters (pad); each ends with a NUL.
// 0, 1 (generation failed) or 3 (buffer below the needed size; nothing written).
int NamesManager_GetNames(NamesManager *m, int first, int last, int oneBased, int pad, int truncate, int width,
                          char *buffer, uint64_t size, uint64_t *needed);
int NamesManager_GetNameToBuffer(NamesManager *m, int index, int oneBased, int pad, int truncate, int width,
                                 char *buffer, uint64_t size, uint64_t *needed);
int NamesManager_GetNameToString(NamesManager *m, int index, int oneBased, int pad, int fixedWidth, int width,
                                 zq_String *string);

// ---- setting, copying and removing ------------------------------------------------
int NamesManager_AddName(NamesManager *m, int first, int last, int oneBased, const char *const *texts);
int NamesManager_AddNames(NamesManager *m, int first, int last, int oneBased, const char *buffer);
int NamesManager_SetName(NamesManager *m, int index, int oneBased, const char *text);
int NamesManager_SetNameFixedWidth(NamesManager *m, int index, int oneBased, const char *text, int width);
int NamesManager_CopyName(NamesManager *m, int index, int oneBased, NamesManager *source, int sourceIndex,
                          int sourceOneBased);
int NamesManager_SetPrefixedName(NamesManager *m, int index, int oneBased, NamesManager *source, int sourceIndex,
                                 int sourceOneBased, const char *prefix);
int NamesManager_RemoveNames(NamesManager *m, int first, int last, int oneBased);
int NamesManager_RemoveNamesByIndices(NamesManager *m, const int *indices, int count);
// 0, or 1 when a manager in individual-position mode cannot get its run table
// back: it is then emptied all the same and stays usable in individual mode.
int NamesManager_RemoveAllNames(NamesManager *m);  // a null manager: nothing to do
// A null source empties the target; a null target does nothing.
int NamesManager_CopyFrom(NamesManager *target, const NamesManager *source);

// ---- save and load ---------------------------------------------------------------------
// A byte channel: each call moves exactly `bytes` bytes and returns 0, else non-zero.
struct NamesByteChannel {
    void *context;
    int (*write)(void *context, const void *data, uint64_t bytes);
    int (*read)(void *context, void *data, uint64_t bytes);
};
// Writes the manager's record (null manager: the marker -1 alone). 0, or 1.
int NamesManager_SaveTo(NamesManager *m, const NamesByteChannel *channel);
// Reads a record into an existing manager after checking it whole; a record
// that fails a check, ends early or cannot be held leaves the manager empty and
// usable and gives 1 (allocation failures also raise message 14 on
// messageObject). The no-manager marker gives an empty manager and 0.
int NamesManager_LoadFrom(NamesManager *m, void *messageObject, const NamesByteChannel *channel);
// The same through the problem's work-file channel.
int NamesManager_Save(NamesManager *m, QLVOprob prob, int channel);
int NamesManager_Load(NamesManager *m, QLVOprob prob, int channel);

// ---- seams ---------------------------------------------------------------------------------
// Finds the names mutex of a problem that is shared by a parallel search, or
// null when no lock is to be taken. Null restores the built-in resolver.
typedef zq_ThreadSync01_Mutex *(*NamesLockResolver)(void *problem);
void NamesManager_SetLockResolver(NamesLockResolver resolver);
// Heap functions of the manager (malloc/realloc/free by default); tests
// install failing ones. Null restores the defaults.
void NamesManager_SetAllocator(void *(*alloc)(size_t), void *(*resize)(void *, size_t), void (*release)(void *));
