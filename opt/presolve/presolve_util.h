// presolve_util: what every presolve and postsolve module shares: status
// codes, module names of the memory warnings, the presolve records' opcodes,
// the memory report and the bounded print helper of the presolve log.
// Callers: every module of opt/presolve. Owns nothing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/probmem.h"
#include "qlvo.h"

// Status codes of the presolve routines.
constexpr int kPresolveStatusOk = 0;
constexpr int kPresolveStatusInfeasible = 1;
constexpr int kPresolveStatusUnbounded = 2;
constexpr int kPresolveStatusNoTable = 3;
constexpr int kPresolveStatusMemory = 4;
constexpr int kPresolveStatusInterrupted = 5;
constexpr int kPresolveStatusNonConvex = 6;

// Module names of the "Memory allocation failure." warnings.
constexpr const char *kModulePresol = "presol";
constexpr const char *kModulePresolve = "presolve";
constexpr const char *kModulePostsl = "postsl";

// Opcodes of the presolve records (the last integer of every record).
enum PresolveOpcode : int32_t {
    PSOP_FORCING_ROW = 2,
    PSOP_ROW_BOUND = 3,
    PSOP_COLUMN_AT_BOUND = 4,
    PSOP_DOMINATED_COLUMN = 5,
    PSOP_ELIMINATION = 6,
    PSOP_FIXED_COLUMN = 7,
    PSOP_DUPLICATE_ROW = 8,
    PSOP_DUPLICATE_COLUMN = 9,
    PSOP_COLUMN_VALUE = 11,
    PSOP_BINARY_LINK = 12,
    PSOP_BOUND_CHANGES = 13,
    PSOP_DOMINATED_BINARY = 14,
    PSOP_ROW_NOTE = 15,
    PSOP_COEF_CHANGE = 16,
    PSOP_DUPLICATE_FIXED = 17,
    PSOP_DOMINATED_ROW = 20,
    PSOP_SINGLETON_COLUMNS = 21,
    PSOP_QUAD_ROW_TO_BOUNDS = 22,
    PSOP_QCQP_TO_QP = 23,
    PSOP_SKIP_BLOCK = 24,
    PSOP_ROW_SUBSTITUTION = 25,
    PSOP_BINARY_MIQP = 26,
    PSOP_QUADRATIC_ROW = 27,
    PSOP_COLUMN_SHIFT = 28,
    PSOP_DUPLICATE_BLOCK = 29,
    PSOP_ADDED_COLUMNS = 30,
    PSOP_XOR_LINK = 31,
    PSOP_QUAD_SPLIT = 32,
    PSOP_OBJECTIVE_TO_ROW = 33,
    PSOP_COLUMN_SCALE = 34,
    PSOP_ADDED_PAIRS = 35,
    PSOP_COLUMN_COPIES = 36,
};

// 1-based work arrays of presolve and postsolve: untracked problem blocks of
// n + 1 entries (entry 0 unused). Allocation and resizing return false when
// memory is short (the array is left as it was); freeing sets it to null.
template <class T>
bool presolve_array_alloc(QLVOprob p, T **a, int64_t n, bool zero) {
    void *b = nullptr;
    if (probmem_alloc(p, 0, &b, static_cast<size_t>(n + 1) * sizeof(T), zero ? 1 : 0) != 0) return false;
    *a = static_cast<T *>(b);
    return true;
}
template <class T>
bool presolve_array_resize(QLVOprob p, T **a, int64_t n) {
    void *b = *a;
    if (probmem_realloc(p, 0, &b, static_cast<size_t>(n + 1) * sizeof(T)) != 0) return false;
    *a = static_cast<T *>(b);
    return true;
}
template <class T>
void presolve_array_free(QLVOprob p, T **a) {
    void *b = *a;
    probmem_free(p, 0, &b);
    *a = nullptr;
}

// "Memory allocation failure." located in the module, then message 14.
void presolve_report_memory(QLVOprob p, const char *module, int line);

// Formats into a 512-byte buffer (truncating, never overrunning: names are
// user data) and raises message 845 with the text. The first serves the
// presolve driver, the second the main presolve and its passes.
constexpr int kPresolvePrintBuffer = 512;
void presolve_run_print(QLVOprob p, const char *format, ...);
void presolve_main_print(QLVOprob p, const char *format, ...);
// The formatting step of both, for tests: returns the length written.
int presolve_format_line(char *buffer, const char *format, ...);
