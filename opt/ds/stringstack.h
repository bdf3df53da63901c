// stringstack: a stack of string copies kept in large pooled character blocks
// (one allocation serves many strings). Every pushed string gets the next
// 1-based position; strings leave only from the top.
//
// Entry points: zq_StringStack_Create / _Destroy / _Push / _Pop / _Clear (the reset), and
// the readers _GetAt / _GetTop / _Find.
// Callers: the MPS reader's name lists, the solution pool, call-stack capture,
// the solution checker, constraint branching, the string-keyed double table.
// Ownership: the stack owns its record, its block records, its blocks and its
// pointer array; a handed-out copy stays valid until it is popped or the stack
// is reset or destroyed. No locks.
#pragma once

#include <cstdint>

#include "ds/offset_array.h"

struct zq_StringStackBlock {
    std::int32_t size;  // bytes in the block
    std::int32_t used;  // bytes taken, from the start
    char *data;         // the block (0-based)
};

struct zq_StringStack {
    std::int32_t blockCapacity;             // block records allocated
    std::int32_t blockCount;                // block records holding a block
    std::int32_t currentBlock;              // 0-based: blocks[currentBlock + 1] takes the next string
    std::int32_t stringCapacity;            // slots of `strings`
    std::int32_t top;                       // strings on the stack; the last is strings[top]
    OArr<zq_StringStackBlock> blocks;       // 1-based block records
    OArr<char *> strings;                   // 1-based copies, inside the blocks
    std::int32_t longBlockFactor;           // block size factor for a string at least as long as the average
    std::int32_t shortBlockFactor;          // block size factor (on the average) for a shorter string
    std::int32_t maxLength;                 // largest stored length seen, terminator included
    double averageLength;                   // smoothed stored length, terminator included
    double smoothing;                       // weight of the newest length in averageLength
};

// Allocates an empty stack with the default factors. 0, or 1 (handle null).
int zq_StringStack_Create(zq_StringStack **handle);
// Releases every block, the block records, the pointer array and the record;
// nulls the handle. A null handle is left alone.
void zq_StringStack_Destroy(zq_StringStack **handle);
// Empties the stack and restores the default factors; keeps every block for reuse.
void zq_StringStack_Clear(zq_StringStack *stack);
// Copies `text` onto the stack. outCopy/outPosition (optional) receive the
// copy's address and its 1-based position (null and 0 on failure).
// 0, or 1 when memory runs out (nothing pushed).
int zq_StringStack_Push(zq_StringStack *stack, const char *text, char **outCopy, std::int32_t *outPosition);
// Removes the top string and gives its bytes back to its block. 1 with the new
// count in outTop (optional) while strings remain; 0 with 0 when the stack is
// (now) empty, every block then emptied.
int zq_StringStack_Pop(zq_StringStack *stack, std::int32_t *outTop);
// Length + 1 of string `index` (1..top) in *length; with a buffer, copies it
// (terminator included). 1 when the index is out of range or the buffer is too
// small (nothing copied), else 0.
int zq_StringStack_GetAt(const zq_StringStack *stack, std::int32_t index, char *buffer, std::int32_t bufferSize,
                         std::int32_t *length);
// As GetAt for the top string.
int zq_StringStack_GetTop(const zq_StringStack *stack, char *buffer, std::int32_t bufferSize, std::int32_t *length);
// 1 with the first position (in push order) whose string equals `name`
// (ignoring letter case when ignoreCase is nonzero), else 0 with *index 0.
int zq_StringStack_Find(const zq_StringStack *stack, const char *name, std::int32_t *index, int ignoreCase);

// Bytes held: the record, every block with storage, one block record per slot
// of the block table and one pointer per slot of the string table.
std::int64_t zq_StringStack_MemorySize(const zq_StringStack *stack);
