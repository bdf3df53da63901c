// lnptools_mem: see lnptools_mem.h.
#include "ds/lnptools_mem.h"

#include "core/probmem.h"
#include "core/runtime_assert.h"
#include "ds/offset_array.h"
#include "msg/messaging.h"

void lnp_report_failure(QLVOprob prob, const char *source, int line) {
    if (source) {
        runtime_assert_set_location(source, line);
        runtime_assert_warning(prob, "Memory allocation failure.");
    }
    // The catalogue text "Out of memory (%d)" reads one int: pass it, never leave it to chance.
    zq_Messaging_Raise(prob, "", 0, 0, MSG_INSUFFICIENTMEMORY, 0);
}

int lnp_alloc(QLVOprob prob, void **p, std::size_t size, bool zero, const char *source, int line) {
    if (size == 0) {
        *p = nullptr;
        return 0;
    }
    int r = -1;
    if (!oarr_test_failure_due()) r = probmem_alloc(prob, 0, p, size, zero ? 1 : 0);
    if (r == 0 && *p) return 0;
    *p = nullptr;
    lnp_report_failure(prob, source, line);
    return -1;
}

int lnp_realloc(QLVOprob prob, void **p, std::size_t size, const char *source, int line) {
    if (size == 0) {
        probmem_free(prob, 0, p);
        return 0;
    }
    void *b = *p;
    int r = -1;
    if (!oarr_test_failure_due()) r = probmem_realloc(prob, 0, &b, size);
    if (r == 0 && b) {
        *p = b;
        return 0;
    }
    lnp_report_failure(prob, source, line);
    return -1;
}

void lnp_free(QLVOprob prob, void **p) { probmem_free(prob, 0, p); }
