// api/cf_arg_logging: the argument types of the call log and the text of
// their values. Every argument of a packed record Cf_Args_<function> has a
// binding (Cf_ArgBinding: descriptor, 64-bit flag, operation slot, offsets of
// its value and of its first size slot) that leads to one of 38 operation
// entries (Cf_ArgTypeOps: direction, write, read). `write` prints a value into
// a log line; `read` turns the text of a logged value back into the record,
// allocating what an exported call needs from the call's scratch list.
//
// The type table, its shapes, the operation table and the bindings of every
// packed record are generated from opt/api/argtypes.def and
// opt/api/interface.def (tools/apigen.py, cf_argtypes.cpp); the operations
// themselves live in cf_arg_logging.cpp. Callers: the line writers and line
// parsers of the recorder and of playback; cf_arg_write_value /
// cf_arg_read_value write or read one argument on their own.
//
// No state: the operations get everything through their arguments; the
// playback's translation services (objects, resources, placeholders, alerts)
// come in through Cf_ArgPlayback. A read never dereferences a logged address:
// pointers from a log are looked up (objects, registered pointers) or turned
// into placeholders, never used as they stand.
#pragma once
#include <cstddef>
#include <cstdint>

#include "api/cf_descriptors.h"
#include "api/cf_logging.h"

struct SimpleStream;
struct zq_String;
struct Cf_ArgType;
struct Cf_ArgTypeOps;
struct Cf_ArgBinding;

// Number of argument types and of root types (types with their own operations).
constexpr int CF_ARGTYPE_COUNT = 343;
constexpr int CF_ARGTYPE_ROOT_COUNT = 38;

// Shape kinds and modes.
constexpr int CF_SHAPE_VALUE = 1;    // a single value
constexpr int CF_SHAPE_POINTER = 2;  // reached through a pointer
constexpr int CF_SHAPE_WIDTH = 3;    // integer whose width follows the binding
constexpr int CF_MODE_VALUE = 1;
constexpr int CF_MODE_OUT = 2;
constexpr int CF_MODE_INOUT = 3;
constexpr int CF_MODE_ARRAY = 4;

// Directions returned by the direction operation.
constexpr int CF_DIR_IN = 1;
constexpr int CF_DIR_OUT = 2;
constexpr int CF_DIR_INOUT = 3;

// Names-buffer layouts of a str_array binding.
constexpr int CF_NAMES_FIXED = 1;        // fixed-width records: slots width, bytes, count
constexpr int CF_NAMES_CONSECUTIVE = 2;  // NUL-ended strings one after another: slots bytes, count

// Alert levels of playback.
constexpr int CF_ALERT_WARNING = 64;
constexpr int CF_ALERT_ERROR = 128;

struct Cf_ArgShape {
    int kind;                  // CF_SHAPE_*
    int mode;                  // CF_MODE_*, 0 for CF_SHAPE_WIDTH
    int object_flag;           // 1 for objects and resource references
    int cls;                   // 8, 16, 32, 64, 128 or 0 (not used by the log)
    const Cf_ArgType *form32;  // CF_SHAPE_WIDTH: the 32-bit and the 64-bit form
    const Cf_ArgType *form64;
};

struct Cf_ArgEnumInfo {
    const char *name;
};
struct Cf_ArgResourceKind {
    const char *name;
};

struct Cf_ArgType {
    int64_t id;
    const char *name;
    const char *ctype;       // declaration text, descriptive only
    const Cf_ArgType *base;  // root this type refines, or null for a root
    const Cf_ArgShape *shape;
    const Cf_FunctionDescriptor *callback;  // callback types: their descriptor (null until described)
    const Cf_ArgEnumInfo *enumeration;      // enumeration types and their _out forms
    const Cf_ArgResourceKind *resource;     // resource-reference types
};

// The call log's recorder settings the write operations read.
constexpr uint32_t CF_LOGFLAG_NO_BINARY_DOUBLES = 1u << 2;  // "dump_binary_doubles" "off"
struct Cf_LoggingState {
    SimpleStream *stream;       // the log
    int32_t elements_per_line;  // array elements per line (<= 0: one line)
    uint32_t flags;             // CF_LOGFLAG_*
};

// Blocks owned by one replayed call, freed together after it. Unlike the
// core's scratch list (core/problem.h) its blocks start zeroed and a pointer it
// does not own is never resized (record slots may hold the caller's arrays).
struct Cf_ScratchList;
Cf_ScratchList *cf_scratch_create();
void cf_scratch_destroy(Cf_ScratchList *list);
// A block of n bytes (zeroed), or null when memory runs out.
void *cf_scratch_alloc(Cf_ScratchList *list, size_t n);
// Resizes a block of the list keeping its contents (a pointer the list does
// not own counts as none); n == 0 frees it and gives null. Null on failure.
void *cf_scratch_realloc(Cf_ScratchList *list, void *block, size_t n);
// Frees a block of the list (nothing for a pointer it does not own).
void cf_scratch_free(Cf_ScratchList *list, void *block);
int cf_scratch_count(const Cf_ScratchList *list);

// What a read needs of playback. Null services act as: alerts dropped,
// lookups fail, registrations succeed, placeholders unavailable (null).
struct Cf_ArgPlayback {
    void *session;
    int little_endian;  // byte order the log was written in
    void (*report_alert)(void *session, int level, const char *text);
    int (*find_object)(void *session, const Cf_ObjectId *id, void **object);     // 0 when found
    int (*register_object)(void *session, const Cf_ObjectId *id, void *object);  // stores the id, registers
    int (*find_resource)(void *session, const char *text, void **ref);           // 0 when found
    int (*register_resource)(void *session, const char *text, void *ref);
    Cf_CallbackFcn (*make_placeholder)(void *session, uint64_t logged);  // same value, same placeholder
};

struct Cf_ArgTypeOps {
    int (*direction)(const Cf_ArgBinding *b);
    int (*write)(Cf_LoggingState *st, int in_return_line, const Cf_ArgBinding *b, const void *value,
                 const int64_t *sizes);
    int (*read)(Cf_ArgPlayback *pb, Cf_ScratchList *scratch, int in_return_line, const Cf_ArgBinding *b, const char *text,
                void *value, int64_t *sizes);
};

struct Cf_ArgBinding {
    const Cf_FunctionDescriptor *function;  // kind 0 exported function, 1 callback type
    const Cf_ArgDescriptor *arg;
    int is64;  // the 64-bit twin's record
    int type_id;
    const Cf_ArgTypeOps *const *ops;  // slot in cf_ArgTypeOpsTable
    int64_t value_offset;             // in Cf_Args_<function>
    int64_t size_offset;              // first size slot in Cf_ArrayArgSizes_<function>, or -1
    int names_layout;                 // str_array: CF_NAMES_*, else 0
};

struct Cf_FunctionBindings {
    int func_id;
    const Cf_ArgBinding *args;
    int count;
};

extern const Cf_ArgType cf_ArgTypeTable[CF_ARGTYPE_COUNT];
extern const Cf_ArgTypeOps *const cf_ArgTypeOpsTable[CF_ARGTYPE_COUNT];
extern const int cf_ArgTypeRootIds[CF_ARGTYPE_ROOT_COUNT];
// Bindings of a recorded function id (64-bit twins included), or null.
const Cf_FunctionBindings *cf_function_bindings(int func_id);
extern const int cf_function_bindings_count;

// Type record by name, or null.
const Cf_ArgType *cf_arg_type_by_name(const char *name);

// The operations of a binding, on whole records.
int cf_arg_direction(const Cf_ArgBinding *b);
int cf_arg_write(Cf_LoggingState *st, int in_return_line, const Cf_ArgBinding *b, const void *args, const void *sizes);
int cf_arg_read(Cf_ArgPlayback *pb, Cf_ScratchList *scratch, int in_return_line, const Cf_ArgBinding *b, const char *text,
                void *args, void *sizes);

// One argument's text on its own: the value of binding b in the packed
// record (and its sizes record, or null) as a line would show it, appended
// to out. elements_per_line and flags as the recorder's settings. 0, or
// nonzero when the value cannot be written or memory ran out.
int cf_arg_write_value(const Cf_ArgBinding *b, const void *args, const void *sizes, int in_return_line,
                       int elements_per_line, uint32_t flags, zq_String *out);
// Reads one argument's text back into the records: cf_arg_read.
int cf_arg_read_value(Cf_ArgPlayback *pb, Cf_ScratchList *scratch, int in_return_line, const Cf_ArgBinding *b,
                      const char *text, void *args, void *sizes);
