// offset_array: see offset_array.h. Blocks come straight from the C heap; no
// routine clears memory. The only state is the per-thread test hook that makes
// one chosen heap request fail.
#include "ds/offset_array.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {
// Countdown of the failure hook: < 0 off, 0 the next request fails.
thread_local int tl_failCountdown = -1;

bool injected_failure() {
    if (tl_failCountdown < 0) return false;
    if (tl_failCountdown == 0) {
        tl_failCountdown = -1;
        return true;
    }
    --tl_failCountdown;
    return false;
}

// count * elemSize in bytes, or false when it does not fit a size_t.
bool byte_size(int count, std::uint64_t elemSize, std::size_t *bytes) {
    const std::uint64_t n = static_cast<std::uint64_t>(count);
    if (elemSize != 0 && n > std::numeric_limits<std::size_t>::max() / elemSize) return false;
    *bytes = static_cast<std::size_t>(n * elemSize);
    return true;
}
}  // namespace

void oarr_test_fail_after(int n) { tl_failCountdown = n; }
bool oarr_test_failure_due() { return injected_failure(); }

void *oarr_heap_alloc(std::size_t size, bool zero) {
    if (injected_failure()) return nullptr;
    if (size == 0) size = 1;
    return zero ? std::calloc(1, size) : std::malloc(size);
}

void *oarr_heap_realloc(void *block, std::size_t size) {
    if (injected_failure()) return nullptr;
    if (size == 0) size = 1;
    return std::realloc(block, size);
}

char *oarr_heap_strdup(const char *text) {
    const std::size_t n = std::strlen(text) + 1;
    char *copy = static_cast<char *>(oarr_heap_alloc(n, false));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

void oarr_heap_free(void *block) { std::free(block); }

namespace oarr_detail {

int alloc_block(int count, int mode, void **block, std::uint64_t elemSize) {
    if (count <= 0) {
        free_block(block);
        return 0;
    }
    std::size_t bytes = 0;
    if (mode < OARR_MODE_REPLACE || mode > OARR_MODE_RESIZE) return 1;
    if (!byte_size(count, elemSize, &bytes)) {
        if (mode == OARR_MODE_RELEASE_FIRST) free_block(block);
        return 1;
    }
    switch (mode) {
        case OARR_MODE_REPLACE: {
            void *b = oarr_heap_alloc(bytes, false);
            if (!b) return 1;
            free_block(block);
            *block = b;
            return 0;
        }
        case OARR_MODE_RELEASE_FIRST: {
            free_block(block);
            void *b = oarr_heap_alloc(bytes, false);
            if (!b) return 1;
            *block = b;
            return 0;
        }
        default: {  // OARR_MODE_RESIZE
            void *b = oarr_heap_realloc(*block, bytes);
            if (!b) return 1;
            *block = b;
            return 0;
        }
    }
}

int copy_block(int count1, const void *src, int count2, void *dst, std::uint64_t elemSize) {
    if (!src || !dst) return 0;
    const int n = count1 < count2 ? count1 : count2;
    if (n <= 0) return 0;
    std::memcpy(dst, src, static_cast<std::size_t>(n) * elemSize);
    return n;
}

void free_block(void **block) {
    if (*block) {
        std::free(*block);
        *block = nullptr;
    }
}

}  // namespace oarr_detail

int oarr_alloc_int(int count, int mode, OArr<std::int32_t> *h) { return oarr_alloc(count, mode, h); }
int oarr_alloc_dbl(int count, int mode, OArr<double> *h) { return oarr_alloc(count, mode, h); }
int oarr_alloc_ptr(int count, int mode, OArr<void *> *h) { return oarr_alloc(count, mode, h); }

int oarr_alloc_bytes(int count, int mode, char **h) {
    void *b = *h;
    const int r = oarr_detail::alloc_block(count, mode, &b, 1);
    *h = static_cast<char *>(b);
    return r;
}

int oarr_copy_int(int count1, const OArr<std::int32_t> *src, int count2, OArr<std::int32_t> *dst) {
    return oarr_copy(count1, src, count2, dst);
}
int oarr_copy_dbl(int count1, const OArr<double> *src, int count2, OArr<double> *dst) {
    return oarr_copy(count1, src, count2, dst);
}
int oarr_copy_ptr(int count1, const OArr<void *> *src, int count2, OArr<void *> *dst) {
    return oarr_copy(count1, src, count2, dst);
}
int oarr_copy_bytes(int count1, char *const *src, int count2, char **dst) {
    return oarr_detail::copy_block(count1, *src, count2, *dst, 1);
}

int bytes_all_zero(const void *buffer, std::uint64_t n) {
    const unsigned char *p = static_cast<const unsigned char *>(buffer);
    for (std::uint64_t i = 0; i < n; ++i)
        if (p[i] != 0) return 0;
    return 1;
}

int oarr_alloc_strings(int count, int width, char **chars, OArr<char *> *table) {
    const std::int64_t total = static_cast<std::int64_t>(count) * width;
    if (total <= 0 || count <= 0) {
        void *c = *chars;
        oarr_detail::free_block(&c);
        *chars = nullptr;
        oarr_free(table);
        return 0;
    }
    if (total > std::numeric_limits<int>::max()) return 1;
    if (oarr_alloc_bytes(static_cast<int>(total), OARR_MODE_RESIZE, chars) != 0) return 1;
    if (oarr_alloc(count, OARR_MODE_RESIZE, table) != 0) return 1;
    for (int i = 1; i <= count; ++i) {
        char *slot = *chars + static_cast<std::ptrdiff_t>(i - 1) * width;
        (*table)[i] = slot;
        slot[0] = '\0';
    }
    return 0;
}

namespace {
// Points the row slots 1..nrow at consecutive rows of `data`.
void set_rows(double **rows, int nrow, int ncol, double *data) {
    double *p = data;
    for (int i = 1; i <= nrow; ++i, p += ncol) rows[i] = p;
}
}  // namespace

int omat_alloc(OMat *M, int rlo, int rhi, int clo, int chi) {
    if (rlo > rhi || clo > chi) return 0;
    const std::int64_t nrow = static_cast<std::int64_t>(rhi) - rlo + 1;
    const std::int64_t ncol = static_cast<std::int64_t>(chi) - clo + 1;
    double **rows = static_cast<double **>(oarr_heap_alloc(static_cast<std::size_t>(nrow + 1) * sizeof(double *), false));
    double *data = rows ? static_cast<double *>(oarr_heap_alloc(static_cast<std::size_t>(nrow * ncol) * sizeof(double), false))
                        : nullptr;
    if (!data) {
        oarr_heap_free(rows);
        *M = OMat{};
        return 1;
    }
    rows[0] = nullptr;  // spare slot
    set_rows(rows, static_cast<int>(nrow), static_cast<int>(ncol), data);
    M->rows = rows;
    M->rlo = rlo;
    M->clo = clo;
    M->ownsData = true;
    return 0;
}

void omat_free(OMat *M, int rlo, int, int, int) {
    if (!M->rows) return;
    (void)rlo;  // the handle knows its own row base
    if (M->ownsData && M->rows[1]) oarr_heap_free(M->rows[1]);
    oarr_heap_free(M->rows);
    *M = OMat{};
}

int omat_wrap(OMat *M, int rlo, int rhi, int clo, int chi, double *data, int length) {
    if (rlo > rhi || clo > chi) return 0;
    const std::int64_t nrow = static_cast<std::int64_t>(rhi) - rlo + 1;
    const std::int64_t ncol = static_cast<std::int64_t>(chi) - clo + 1;
    if (nrow * ncol > length) return 1;
    double **rows = static_cast<double **>(oarr_heap_alloc(static_cast<std::size_t>(nrow + 1) * sizeof(double *), false));
    if (!rows) {
        *M = OMat{};
        return 1;
    }
    rows[0] = nullptr;
    set_rows(rows, static_cast<int>(nrow), static_cast<int>(ncol), data);
    M->rows = rows;
    M->rlo = rlo;
    M->clo = clo;
    M->ownsData = false;
    return 0;
}

void omat_rewrap(OMat *M, int rlo, int rhi, int clo, int chi, double *data, int, int oldlo, int oldhi) {
    if (!M->rows || rlo > rhi || clo > chi) return;
    if (static_cast<std::int64_t>(oldhi) - oldlo < static_cast<std::int64_t>(rhi) - rlo) return;
    // The slot that served row oldlo now serves row rlo.
    M->rlo = rlo;
    M->clo = clo;
    M->ownsData = false;  // the rows now address the caller's data
    set_rows(M->rows, rhi - rlo + 1, chi - clo + 1, data);
}

void oarr_free(OMat *M, int) {
    if (!M->rows) return;
    oarr_heap_free(M->rows);
    *M = OMat{};
}
