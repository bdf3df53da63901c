// lnptools_mem: the memory path of the MIP toolkit (index lists, sets, queues,
// heaps, integer-keyed maps, ordered lists, arenas, byte buffers, sorting).
// Every toolkit container takes a problem at creation and allocates untracked
// blocks from it (slot 0). A failure is reported in the toolkit manner: the
// location (source, line) is recorded, "Memory allocation failure." goes out as
// a warning on the problem and message 14 (insufficient memory) is raised; the
// caller then returns its failure code with its container unchanged.
// Entry points: lnp_alloc, lnp_realloc, lnp_free, lnp_report_failure, and the
// typed lnp_alloc_n / lnp_realloc_n. No state, no locks.
#pragma once

#include <cstddef>

#include "qlvo.h"

// Reports an allocation failure of the toolkit at (source, line); a null
// source raises message 14 alone (the index list reports no location).
void lnp_report_failure(QLVOprob prob, const char *source, int line);
// Allocates size bytes (zeroed when zero) into *p. 0, or -1 after the report
// (*p null). Size 0 stores null and succeeds.
int lnp_alloc(QLVOprob prob, void **p, std::size_t size, bool zero, const char *source, int line);
// Resizes *p keeping its contents. 0, or -1 after the report (*p unchanged).
int lnp_realloc(QLVOprob prob, void **p, std::size_t size, const char *source, int line);
// Releases *p and nulls it; nothing for null.
void lnp_free(QLVOprob prob, void **p);

template <class T>
int lnp_alloc_n(QLVOprob prob, T **p, std::size_t n, bool zero, const char *source, int line) {
    void *b = nullptr;
    int r = lnp_alloc(prob, &b, n * sizeof(T), zero, source, line);
    *p = static_cast<T *>(b);
    return r;
}
template <class T>
int lnp_realloc_n(QLVOprob prob, T **p, std::size_t n, const char *source, int line) {
    void *b = *p;
    int r = lnp_realloc(prob, &b, n * sizeof(T), source, line);
    *p = static_cast<T *>(b);
    return r;
}
template <class T>
void lnp_free_n(QLVOprob prob, T **p) {
    void *b = *p;
    lnp_free(prob, &b);
    *p = nullptr;
}
