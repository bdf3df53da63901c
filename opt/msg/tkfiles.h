// tkfiles: tracked file handles of the messaging tool kit.
//
// A tracked handle is a file opened from an fopen-like mode string ("r", "w+",
// "ab", "rz" for gzip-compressed input, ...) and registered in a registry that
// belongs to a problem, so that no file outlives the problem: destroying the
// registry closes every handle still open. Writing a line appends CR LF.
// Entry points: tk_file_open / _close / _read / _write / _write_line, the
// registry's create / destroy and a problem's attach / release. Callers: the
// problem's readers and writers (MPS reader, SLX and basis writers, the pool's
// writer without a registry), problem creation and destruction. Owns: each
// handle (one allocation with its texts, and the file's descriptor or, for "z"
// modes, its gzip reader from the file layer) and each registry with its slot array
// and tracked mutex (the thread-sync singleton must be up to create a registry).
// Registries may be shared by problems and threads (registration runs
// under the registry's mutex); one handle is used by one thread at a time.
// Nothing here prints: callers report failures themselves.
#pragma once
#include <cstddef>
#include <cstdint>

struct TrackedFileHandles01;
struct GzipIO;

// Mode flags of a handle.
constexpr int kTkFileBinary = 1;
constexpr int kTkFileText = 2;
constexpr int kTkFileGzip = 4;

struct TrackedFileHandle {
    TrackedFileHandles01 *registry;  // registry that holds the handle, or null
    int32_t fd;                      // descriptor; -1 when none is open
    int32_t index;                   // slot in the registry's Handles
    int32_t openFlags;               // access flags derived from the mode
    int32_t permission;              // 0666 once a mode letter was recognised, else 0
    int32_t modeFlags;               // kTkFileBinary, kTkFileText, kTkFileGzip
    const char *cwd;                 // working directory when opened (empty when unknown)
    const char *name;                // the file name as given
    const char *modeText;            // recognised parts of the mode, lower case
    GzipIO *gz;                      // open reader of a gzip-compressed handle (GzipIO_OpenRead)
};

// Describes the registry's Handles array (capacity, bytes, element size, storage).
struct TkArrayDescriptor {
    int32_t capacity;
    size_t allocated;
    int32_t elementSize;
    TrackedFileHandle ***storage;  // points at the registry's Handles field
};

struct TrackedFileHandles01 {
    int32_t count;      // upper bound of the highest slot in use
    int32_t open;       // registered handles
    int32_t freeHint;   // lowest slot that may be free
    TkArrayDescriptor *descriptor;
    TrackedFileHandle **Handles;  // slots 1..capacity; slot 0 holds nothing
    void *adminMutex;             // zq_ThreadSync01_Mutex; guards the registry and every registration
};

// A problem's registry link: the core embeds one in each problem.
struct TkProblemFiles {
    TrackedFileHandles01 *registry;
    int32_t owned;  // 1 when the problem owns (and destroys) the registry
};

int tk_file_open(TrackedFileHandles01 *registry, TrackedFileHandle **handle, const char *name, const char *mode);
void tk_file_close(TrackedFileHandle **handle);
int64_t tk_file_read(TrackedFileHandle *handle, void *buffer, size_t count, int *error);
int64_t tk_file_write(TrackedFileHandle *handle, const void *data, size_t count, int *error);
int64_t tk_file_write_line(TrackedFileHandle *handle, const char *text, size_t length, int *error);

int tk_filereg_create(TrackedFileHandles01 **registry);
void tk_filereg_destroy(TrackedFileHandles01 **registry);
int tk_filereg_attach_prob(TkProblemFiles *problem, TrackedFileHandles01 *share);
void tk_filereg_release_prob(TkProblemFiles *problem);
// Capacity of the registry's Handles array (for tests).
int tk_filereg_capacity(const TrackedFileHandles01 *registry);

// Descriptions of the Handles field for callers that walk records.
int tk_filereg_names_handles(const char *text, int *flag);
int tk_filereg_owns_field(const TrackedFileHandles01 *registry, const void *address, int *flag);
void tk_filereg_clear_slots(TrackedFileHandles01 *registry, int event, int first, const int *last);
int tk_filereg_match_clear(TrackedFileHandles01 *registry, const void *address, int *flag, int first,
                           const int *last);
