// api/cf_descriptors: the static description records of the exported
// interface: function descriptors, argument descriptors, the record headers
// shared by every packed argument record and array-length record, and the
// function-id table. The records themselves are generated from
// opt/api/interface.def into cf_generated.h / cf_tables.cpp; this header
// only fixes their shapes. Read-only data: any thread reads it without locks.
#pragma once
#include <cstdint>

// Context classes: the problem contexts a function may be called in.
constexpr int FCXT_DEFAULT = 0;          // no context bit allowed
constexpr int FCXT_BARRIER = 1;          // barrier context bit allowed
constexpr int FCXT_LOGGING_CALLBACK = 2; // logging-callback context bit allowed
constexpr int FCXT_ANY = -1;             // no context check

// Argument kinds of an argument descriptor.
constexpr int CF_ARGKIND_SCALAR = 0;
constexpr int CF_ARGKIND_OBJECT = 1;
constexpr int CF_ARGKIND_CHARBUFFER = 2;
constexpr int CF_ARGKIND_ARRAY = 3;
constexpr int CF_ARGKIND_NAMES = 4;
constexpr int CF_ARGKIND_MATSTART = 5;
constexpr int CF_ARGKIND_MATPART = 6;

// Object access modes of an object argument.
constexpr int CF_ACCESS_READ = 0;
constexpr int CF_ACCESS_MODIFY = 1;
constexpr int CF_ACCESS_NONE = 2;
constexpr int CF_ACCESS_NOTOBJECT = 3;

// Object classes an object argument expects (the call-log object classes);
// CF_OBJCLASS_ANY accepts every kind (type QLVOobject).
constexpr int CF_OBJCLASS_ANY = -1;

// Highest function id; ids 1..CF_MAX_FUNCTION_ID have names.
constexpr int CF_MAX_FUNCTION_ID = 878;

struct Cf_ArgDescriptor {
  const char *type_name;   // log type ("int", "QLVOprob", "dbl_array")
  const char *name;        // argument name used in messages
  int kind;                // CF_ARGKIND_*
  int access;              // CF_ACCESS_*
  int object_class;        // expected object class (kind 1), else 0
  int direction;           // arrays: 0 in, 1 out, 2 in/out
  const char *length_rule; // length text of the description, or ""
};

struct Cf_FunctionDescriptor {
  int kind;                // 0 exported function, 1 callback type
  const char *name;
  int guard;               // 2 unguarded, else 1
  int modifies_problem;    // change-tracker bracket
  int nargs;
  const Cf_ArgDescriptor *args;
  int context_class;       // FCXT_*
  const char *ended_object;  // "_" when the call ends no object
  const char *legacy_name;   // "QV..." or ""
  int failed_check_result;   // 0: single check (32 / last error), 1: several checks
  int has_witharraysizes;
};

// Header of every packed argument record and every array-length record.
struct Cf_RecordHeader {
  int func_id;
  int rec_size;
};

// Generic function pointer stored for callback arguments.
typedef void (*Cf_CallbackFcn)(void);

// Name of a function id ("UNKNOWN" outside the table or for reserved ids).
const char *cf_function_name(int id);
// Descriptor of a recorded function id, or nullptr.
const Cf_FunctionDescriptor *cf_function_descriptor(int id);
// Sizes of the generated records of one recorded function (sizes record 0
// when the function has no array or buffer argument).
struct Cf_RecordSizeRow {
  int func_id;
  const char *name;
  int args_size;
  int sizes_size;
};
extern const Cf_RecordSizeRow cf_record_sizes[];
extern const int cf_record_size_count;
// Every guarded export, callable with all-zero arguments: before QLVOinit
// each must refuse at its guard without reading an argument.
struct Cf_ZeroCall {
  int func_id;
  const char *name;
  int (*call)();
};
extern const Cf_ZeroCall cf_zero_calls[];
extern const int cf_zero_call_count;
// Counts the build asserted: named ids, descriptors, 64-bit twins.
extern const int cf_named_function_count;
extern const int cf_descriptor_count;
extern const int cf_variant64_count;
