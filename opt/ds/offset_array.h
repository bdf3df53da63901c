// offset_array: 1-based arrays, offset-indexed matrices and fixed-width string
// tables, the allocation layer of the containers and of the numerical support
// code that numbers its elements from 1.
//
// Entry points: oarr_alloc / _int / _dbl / _ptr / _bytes (allocate, release or
// resize in one of three modes), oarr_copy / _int / _dbl / _ptr / _bytes,
// oarr_free, oarr_alloc_strings, bytes_all_zero, omat_alloc / _free / _wrap /
// _rewrap.
// Callers: the chained hash tables, the string stack, the container kit, the
// constraint-branching support, diagnostics and the message tool kit.
// Ownership: every handle belongs to its caller (normally a field of the
// caller's record); the routines keep no state, take no locks and never clear
// memory. Blocks come from malloc/realloc/free, not from a problem's slots.
//
// A 1-based handle (OArr<T>) keeps the address of its block and subtracts one
// on every access, so that h[1] is the first element and h[n] the last. It is
// exactly one pointer wide and costs nothing at the point of use (the -1 folds
// into the addressing), and it never forms an address outside its block.
// A matrix handle (OMat) keeps its row-pointer block together with its lower
// row and column bounds; M[r][c] is element (r, c).
#pragma once

#include <cstddef>
#include <cstdint>

// 1-based array handle: element i (1..n) is block()[i - 1]. Null: no storage.
template <class T>
class OArr {
public:
    constexpr OArr() noexcept = default;
    T &operator[](std::ptrdiff_t i) const noexcept { return blk_[i - 1]; }
    // Address of the first element (element 1), or null.
    T *block() const noexcept { return blk_; }
    // Address of element i (1-based); i may be one past the last element.
    T *at(std::ptrdiff_t i) const noexcept { return blk_ + (i - 1); }
    explicit operator bool() const noexcept { return blk_ != nullptr; }
    bool operator==(std::nullptr_t) const noexcept { return blk_ == nullptr; }
    // Installs a block allocated elsewhere (or null); used by the allocation routines.
    void set_block(T *b) noexcept { blk_ = b; }

private:
    T *blk_ = nullptr;
};
static_assert(sizeof(OArr<double>) == sizeof(void *), "a 1-based handle is one pointer");

// Modes of the allocation routines.
constexpr int OARR_MODE_REPLACE = 0;        // allocate the new block, then release the old one
constexpr int OARR_MODE_RELEASE_FIRST = 1;  // release the old block, then allocate
constexpr int OARR_MODE_RESIZE = 2;         // reallocate, keeping the contents

namespace oarr_detail {
// Allocation core on the block address itself (see the mode rules in offset_array.cpp).
int alloc_block(int count, int mode, void **block, std::uint64_t elemSize);
// Copies min(count1, count2) elements between blocks; returns the number copied.
int copy_block(int count1, const void *src, int count2, void *dst, std::uint64_t elemSize);
void free_block(void **block);
}  // namespace oarr_detail

// Allocates, releases (count <= 0) or resizes a 1-based array of `count`
// elements of `elemSize` bytes. 0 on success, 1 on failure or unknown mode
// (handle state as the mode rules say).
template <class T>
int oarr_alloc(int count, int mode, OArr<T> *h, std::uint64_t elemSize = sizeof(T)) {
    void *b = h->block();
    int r = oarr_detail::alloc_block(count, mode, &b, elemSize);
    h->set_block(static_cast<T *>(b));
    return r;
}
int oarr_alloc_int(int count, int mode, OArr<std::int32_t> *h);
int oarr_alloc_dbl(int count, int mode, OArr<double> *h);
int oarr_alloc_ptr(int count, int mode, OArr<void *> *h);
// 0-based byte array: the handle is the block itself, elements h[0]..h[count-1].
int oarr_alloc_bytes(int count, int mode, char **h);

// Copies min(count1, count2) elements from element 1 of *src to element 1 of
// *dst; returns the number copied (0 for a null handle or a count <= 0).
template <class T>
int oarr_copy(int count1, const OArr<T> *src, int count2, OArr<T> *dst, std::uint64_t elemSize = sizeof(T)) {
    return oarr_detail::copy_block(count1, src->block(), count2, dst->block(), elemSize);
}
int oarr_copy_int(int count1, const OArr<std::int32_t> *src, int count2, OArr<std::int32_t> *dst);
int oarr_copy_dbl(int count1, const OArr<double> *src, int count2, OArr<double> *dst);
int oarr_copy_ptr(int count1, const OArr<void *> *src, int count2, OArr<void *> *dst);
int oarr_copy_bytes(int count1, char *const *src, int count2, char **dst);

// Releases a 1-based array and nulls the handle; nothing for a null handle.
template <class T>
void oarr_free(OArr<T> *h) {
    void *b = h->block();
    oarr_detail::free_block(&b);
    h->set_block(nullptr);
}

// 1 when all n bytes are zero (also for n = 0), else 0.
int bytes_all_zero(const void *buffer, std::uint64_t n);

// Table of `count` fixed-width strings: *chars holds count * width bytes and
// (*table)[i] (1-based) points at slot i. Every string is empty afterwards.
// count * width <= 0 releases both. 0, or 1 when memory runs out.
int oarr_alloc_strings(int count, int width, char **chars, OArr<char *> *table);

// Offset matrix of doubles: M[r][c] for r in rlo..rhi, c in clo..chi. Rows lie
// back to back in one data block. The row block holds nrow + 1 pointer slots
// (slot 0 spare); slot 1 + (r - rlo) addresses element (r, clo).
struct OMatRow {
    double *first;  // element (r, clo)
    int clo;
    double &operator[](std::ptrdiff_t c) const noexcept { return first[c - clo]; }
    double *at(std::ptrdiff_t c) const noexcept { return first + (c - clo); }
};

struct OMat {
    double **rows = nullptr;  // row block; null: no matrix
    int rlo = 0;              // row bound the handle is built for
    int clo = 0;              // column bound the rows are built for
    bool ownsData = false;    // true for omat_alloc, false for omat_wrap
    OMatRow operator[](std::ptrdiff_t r) const noexcept { return OMatRow{rows[1 + (r - rlo)], clo}; }
    // Row pointer of row r (address of element (r, clo)).
    double *row(std::ptrdiff_t r) const noexcept { return rows[1 + (r - rlo)]; }
    explicit operator bool() const noexcept { return rows != nullptr; }
};

// Allocates the row and data blocks. Empty range: 0, M untouched. Out of
// memory: 1, M null, nothing allocated. The old matrix is not released.
int omat_alloc(OMat *M, int rlo, int rhi, int clo, int chi);
// Releases the data block (when owned and present) and the row block; M null.
void omat_free(OMat *M, int rlo, int rhi, int clo, int chi);
// Row block over the caller's `length` doubles; M[rlo][clo] is data[0].
// Empty range: 0, nothing done. nrow * ncol > length: 1, M untouched.
// Out of memory: 1, M null.
int omat_wrap(OMat *M, int rlo, int rhi, int clo, int chi, double *data, int length);
// Reuses a row block built for rows oldlo..oldhi for the rows rlo..rhi over
// `data` (M[rlo][clo] is data[0]) when it has enough slots; else nothing.
void omat_rewrap(OMat *M, int rlo, int rhi, int clo, int chi, double *data, int unused, int oldlo, int oldhi);
// Releases the row block of a wrapped matrix (lo: its current rlo) and nulls M.
void oarr_free(OMat *M, int lo);

// Plain heap blocks of the container modules (records, key copies), from the
// same heap and under the same test hook as the arrays.
void *oarr_heap_alloc(std::size_t size, bool zero);
void *oarr_heap_realloc(void *block, std::size_t size);
char *oarr_heap_strdup(const char *text);
void oarr_heap_free(void *block);

// Test hook for the failure paths: the next `n` heap requests of the calling
// thread through this module succeed and the one after fails once (n < 0: no
// failure). Only the module tests call it.
void oarr_test_fail_after(int n);
// True (once) when the test hook makes the current heap request fail; for the
// modules that allocate elsewhere (the toolkit's problem memory) but share the hook.
bool oarr_test_failure_due();
