// newalloc: sizing of a problem for loading: the dimension set-up with its
// limits (message 696) and default section names, the row, column and matrix
// arrays with their initial status words, the global-entity and set arrays
// with directive words and pseudo-costs, the quadratic objective count check,
// indicator rows, the bulk loader of internal work problems, and the slot copy
// used by the problem copy. Every routine returns 0, or -1 after reporting the
// failure on the problem. Owns nothing beyond the slots it fills.
#include <cmath>
#include <cstring>

#include "core/probmem.h"
#include "core/problem.h"
#include "core/standins.h"
#include "msg/messaging.h"
#include "params/ca_text.h"
#include "util/format.h"

namespace {
constexpr const char *kModule = "newalloc";
constexpr int64_t kLimitCount32 = 2147483646;            // rows+columns, entities, sets, quadratic elements
constexpr int64_t kLimitCount64 = 4611686018427387902LL; // coefficients, set members
constexpr int64_t kQuadTripletLimit = 0x40000000;         // triplet counts refused from here on
constexpr int32_t kStatusInitial = 0x40000000;            // status word of a new position
constexpr int32_t kDirectiveDefault = 0x1F40000;          // priority 500, no flags
constexpr int32_t kIndicatorRowMark = 0x4000000;          // row type bit of an indicator row
constexpr double kInfinity = 1e20;                        // bounds at or beyond it are infinite
constexpr const char *kLimitOwner = "Optimizer";
constexpr int kSkipMatrix = 0x2, kKeepNames = 0x8, kSkipBounds = 0x10, kSkipObjective = 0x20;
constexpr int kBorrowGlobals = 0x80;

int64_t nonneg(int64_t v) { return v < 0 ? 0 : v; }

int report_memory(QLVOprob p, int code) {
    int mode = 0;
    zq_Messaging_SetOutputMode(&p->ms, &mode);
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, code);
    return -1;
}

// Allocates a slot of `bytes`; 0, or the reported failure -1.
int slot_alloc(QLVOprob p, int slot, int64_t bytes, bool zero) {
    void *b = nullptr;
    int rc = probmem_alloc(p, slot, &b, static_cast<size_t>(bytes), zero ? 1 : 0);
    return rc ? report_memory(p, rc) : 0;
}

int64_t rows_cap(const CaProblem &c) { return static_cast<int64_t>(c.icom.nrow) + c.icom.nrspar; }
int64_t pos_cap(const CaProblem &c) { return static_cast<int64_t>(c.icom.nseq) + c.icom.ncspar; }
int64_t elem_cap(const CaProblem &c) { return c.icom.nelem + c.icom.nmspar; }
int64_t ent_cap(const CaProblem &c) { return static_cast<int64_t>(c.icom.nglent) + c.icom.ngspar; }
int64_t set_cap(const CaProblem &c) { return static_cast<int64_t>(c.icom.nsets) + c.icom.nsspar; }
int64_t member_cap(const CaProblem &c) { return c.icom.nsosm + c.icom.nsmspar; }

int check_global_limits(QLVOprob p) {
    const CaProblem &c = p->ca;
    if (newprob_check_limit(p, "global entities", ent_cap(c), kLimitCount32) ||
        newprob_check_limit(p, "special orderered sets", set_cap(c), kLimitCount32) ||
        newprob_check_limit(p, "SOS members", member_cap(c), kLimitCount64))
        return -1;
    return 0;
}

int fill_entity_words(QLVOprob p) {
    const int n = p->ca.icom.nglent;
    const float pc = static_cast<float>(p->ca.dssv.pseudocost);
    for (int e = 1; e <= n; ++e) {
        p->a.mdirective_v[e] = kDirectiveDefault;
        p->a.pcostup_v[e] = pc;
        p->a.pcostdn_v[e] = pc;
    }
    return 0;
}

int alloc_entity_words(QLVOprob p) {
    const int64_t ents = ent_cap(p->ca);
    if (slot_alloc(p, 12, ents * 4, false) || slot_alloc(p, 15, ents * 4, false) || slot_alloc(p, 16, ents * 4, false))
        return -1;
    return fill_entity_words(p);
}

int set_text(QLVOprob p, CaText *t, const char *text) {
    if (catext_set(t, text) != 0) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, 0);
        return -1;
    }
    return 0;
}
}  // namespace

int newprob_check_limit(QLVOprob p, const char *what, int64_t count, int64_t limit) {
    if (count <= limit) return 0;
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_LIMITEXCEEDED, what, static_cast<long long>(count),
                       static_cast<long long>(limit), kLimitOwner);
    return -1;
}

int64_t newprob_round_up8(int64_t n) { return (n + 7) / 8 * 8; }

int newprob_init_dimensions(QLVOprob p, int rows, int cols, int64_t elems) {
    CaProblem &c = p->ca;
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    if (rows < 0 || cols < 0) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_EMPTYMATRIX);
        return -1;
    }
    c.icom.probstatus = 0;
    c.icom.nmipsol = 0;
    p->search.phase = 0;
    c.icom.nqelem = 0;
    c.icom.nqcrows = 0;
    c.icom.nqcelem = 0;
    c.icom.nrspar = static_cast<int32_t>(nonneg(c.issv.nrxtra));
    c.icom.ncspar = static_cast<int32_t>(nonneg(c.issv.ncxtra));
    c.icom.nmspar = nonneg(c.issv.nmxtra);
    c.icom.nelemx = elems + c.icom.nmspar;
    if (newprob_check_limit(p, "rows+columns",
                            static_cast<int64_t>(rows) + cols + c.icom.nrspar + c.icom.ncspar, kLimitCount32) ||
        newprob_check_limit(p, "coefficients", c.icom.nelemx, kLimitCount64))
        return -1;
    // Within the limits the counts fit 32 bits; the capacities beside them are
    // worked out in 64 bits and kept in their 32-bit fields.
    const int64_t nrmax = static_cast<int64_t>(rows) + c.issv.nrxtra;
    const int64_t nseq = cols + nrmax;
    c.icom.nrow = rows;
    c.issv.nrmax = static_cast<int32_t>(nrmax);
    c.icom.kscol = static_cast<int32_t>(nrmax + 1);
    c.icom.nseq = static_cast<int32_t>(nseq);
    c.icom.ncol = cols;
    c.issv.ncmax = static_cast<int32_t>(nseq + c.issv.ncxtra);
    c.icom.nelem = elems;
    c.issv.nmmax = c.icom.nelemx + 2 * nseq;
    c.icom.lennm = static_cast<int32_t>(nseq + c.issv.ncxtra + 4);
    c.icom.iobj = -2;
    c.dcom.objrhs = 0;
    c.icom.nsets = c.icom.nsspar = 0;
    c.icom.nsosm = c.icom.nsmspar = 0;
    c.icom.nglent = c.icom.nglentdetected = c.icom.ngspar = 0;
    c.icom.nindicators = 0;
    if (set_text(p, &c.ccom.smatnm, "        ") || set_text(p, &c.ccom.scstnm, "        ") ||
        set_text(p, &c.ccom.sbndnm, "BND00001") || set_text(p, &c.ccom.srhsnm, "RHS00001") ||
        set_text(p, &c.ccom.srngnm, "RNG00001"))
        return -1;
    const char *name = p->name.text ? p->name.text : "";
    const char *from = std::strrchr(name, '\\');
    if (!from || from == name) from = name;
    return set_text(p, &c.ccom.smatnm, from);
}

int newprob_alloc_rowcol_arrays(QLVOprob p, int skip, int readerFlag) {
    const CaProblem &c = p->ca;
    const int64_t rows = rows_cap(c), pos = pos_cap(c), elems = elem_cap(c);
    if (slot_alloc(p, 1, rows * 4, true) || slot_alloc(p, 2, pos * 4, false)) return -1;
    for (int64_t i = 1; i <= pos; ++i) p->a.mstatus_v[i] = kStatusInitial;
    if (readerFlag && (slot_alloc(p, 43, rows * 8, true) || slot_alloc(p, 129, rows * 4, true) ||
                       slot_alloc(p, 33, rows * 4, true) || slot_alloc(p, 138, pos * 4 + 4, true) ||
                       slot_alloc(p, 140, pos * 8, true) || slot_alloc(p, 65, pos * 8, true)))
        return -1;
    if (slot_alloc(p, 7, rows * 8, true) || slot_alloc(p, 42, pos * 8, true) || slot_alloc(p, 58, pos * 8, true))
        return -1;
    if (!(skip & kSkipBounds) && (slot_alloc(p, 9, pos * 8, true) || slot_alloc(p, 8, pos * 8, true))) return -1;
    if (!(skip & kSkipObjective) && slot_alloc(p, 6, pos * 8, true)) return -1;
    if (readerFlag && !(skip & kKeepNames)) {
        NamesManager_RemoveAllNames(p->rowNames);
        NamesManager_RemoveAllNames(p->colNames);
        NamesManager_RemoveAllNames(p->setNames);
    }
    if (!(skip & kSkipMatrix) && (slot_alloc(p, 3, pos * 8 + 8, true) || slot_alloc(p, 135, pos * 4 + 4, true) ||
                                  slot_alloc(p, 4, elems * 4, true) || slot_alloc(p, 5, elems * 8, true)))
        return -1;
    return 0;
}

int newprob_size_globals(QLVOprob p) {
    if (check_global_limits(p)) return -1;
    const CaProblem &c = p->ca;
    const int64_t ents = ent_cap(c);
    if (slot_alloc(p, 10, ents * 4, true) || slot_alloc(p, 11, ents * 4, false) || slot_alloc(p, 86, ents * 8, true))
        return -1;
    if (c.icom.nsets > 0 && (slot_alloc(p, 20, set_cap(c) * 8 + 8, false) ||
                             slot_alloc(p, 17, member_cap(c) * 4, false) || slot_alloc(p, 18, member_cap(c) * 8, false)))
        return -1;
    return alloc_entity_words(p);
}

int newprob_alloc_globals(QLVOprob p, int entities, int sets, int firstCol, const char *types, const int *cols,
                          const double *limits, const int64_t *setStarts, const int *setCols, const double *setRefs,
                          int flags) {
    CaProblem &c = p->ca;
    const bool borrow = (flags & kBorrowGlobals) != 0;
    if (borrow && (firstCol != c.icom.kscol || !types || !cols || !limits)) return -1;
    c.icom.nmipsol = 0;
    c.icom.stopstatus = 0;
    c.icom.StopDeterministicly = 0;
    p->search.phase = 0;
    c.icom.nsets = sets;
    c.icom.nsosm = sets > 0 && setStarts ? setStarts[sets] : 0;
    c.icom.nglent = entities;
    c.icom.nglentdetected = 0;
    c.icom.ngspar = static_cast<int32_t>(nonneg(c.issv.ngxtra));
    c.icom.nsspar = static_cast<int32_t>(nonneg(c.issv.nsxtra));
    c.icom.nsmspar = nonneg(c.issv.nsmxtra);
    if (check_global_limits(p)) return -1;
    const int64_t ents = ent_cap(c);
    if (!borrow) {
        if (slot_alloc(p, 10, ents * 4, true) || slot_alloc(p, 11, ents * 4, false) ||
            slot_alloc(p, 86, ents * 8, true))
            return -1;
        if (sets > 0 && (slot_alloc(p, 20, set_cap(c) * 8 + 8, false) || slot_alloc(p, 17, member_cap(c) * 4, false) ||
                         slot_alloc(p, 18, member_cap(c) * 8, false)))
            return -1;
        for (int e = 0; e < entities; ++e) {
            p->a.qgtype_v[e + 1] = types ? static_cast<unsigned char>(types[e]) : 0;
            p->a.mgcols_v[e + 1] = cols ? cols[e] : 0;
            p->a.dlim_v[e + 1] = limits ? limits[e] : 0;
        }
        if (sets > 0) {
            for (int s = 0; s <= sets; ++s) p->a.msstart_v[s + 1] = setStarts ? setStarts[s] : 0;
            for (int64_t m = 0; m < c.icom.nsosm; ++m) {
                p->a.mscols_v[m + 1] = setCols ? setCols[m] : 0;
                p->a.dref_v[m + 1] = setRefs ? setRefs[m] : 0;
            }
        }
    } else {
        probmem_attach_borrowed(p, 10, const_cast<char *>(types));
        probmem_attach_borrowed(p, 11, const_cast<int *>(cols));
        probmem_attach_borrowed(p, 86, const_cast<double *>(limits));
        if (sets > 0) {
            probmem_attach_borrowed(p, 20, const_cast<int64_t *>(setStarts));
            probmem_attach_borrowed(p, 17, const_cast<int *>(setCols));
            probmem_attach_borrowed(p, 18, const_cast<double *>(setRefs));
        }
    }
    if (alloc_entity_words(p)) return -1;
    // Mark the status word of each entity's column by its type code.
    for (int e = 1; e <= entities; ++e) {
        const int pos = c.icom.kscol + p->a.mgcols_v[e] - 1;
        const int code = p->a.qgtype_v[e] & 0xF;
        int32_t &st = p->a.mstatus_v[pos];
        switch (code) {
            case 1:
                st |= 0x1080;
                if (p->a.dlim_v[e] > 0) st |= 0x40000;
                break;
            case 3:
                st |= 0x21680;
                if (p->a.dub_v && p->a.dub_v[pos] > 1) p->a.dub_v[pos] = 1;
                if (p->a.dlb_v && p->a.dlb_v[pos] < 0) p->a.dlb_v[pos] = 0;
                break;
            case 2:
                st |= 0x40080;
                break;
            case 4:
                st |= 0x80080;
                break;
            default:
                break;
        }
    }
    for (int64_t m = 1; m <= c.icom.nsosm; ++m) p->a.mstatus_v[c.icom.kscol + p->a.mscols_v[m] - 1] |= 0x80;
    return 0;
}

int newprob_set_quadratic_objective(QLVOprob p, int64_t count, int, const int *, const int *, const double *) {
    if (count >= kQuadTripletLimit) {
        newprob_check_limit(p, "quadratic elements", 2 * count, kLimitCount32);
        return -3;
    }
    p->ca.icom.nqelem = 0;
    if (count == 0) return 0;
    p->ca.issv.nqmax = static_cast<int32_t>(count);
    // The quadratic layer builds and installs the matrix once it is in the library.
    return 0;
}

int newprob_load_indicators(QLVOprob p, const int32_t *records) {
    const int64_t rows = p->ca.icom.nrow;
    if (slot_alloc(p, 158, rows * 8, true)) return -1;
    int count = 0;
    for (int64_t r = 0; r < rows; ++r) {
        std::memcpy(&p->a.dindicator_v[r + 1], records + 2 * r, 8);
        if (records[2 * r + 1] != 0) {
            p->a.qrtype_v[r + 1] |= kIndicatorRowMark;
            ++count;
        }
    }
    p->ca.icom.nindicators = count;
    return 0;
}

int newprob_copy_slot(QLVOprob p, int slot, const void *source, uint64_t size, int borrow) {
    if (borrow) {
        probmem_attach_borrowed(p, slot, const_cast<void *>(source));
        return 0;
    }
    int rc = probmem_alloc_copy(p, slot, source, size);
    return rc ? report_memory(p, rc) : 0;
}

int newprob_alloc_matrix(QLVOprob p, const NewprobMatrix *m) {
    // The whole input is checked before the problem's data is touched: bad input
    // leaves the problem as it was and is reported.
    const char *bad = nullptr;
    if (!m || m->rows < 0 || m->cols < 0)
        bad = "negative dimensions";
    else if (m->flags && m->firstCol != m->rows + p->ca.issv.nrxtra + 1)
        bad = "first column position";
    else if (!m->colStart || (m->cols > 0 && (!m->rowInd || !m->values)))
        bad = "matrix arrays";
    else if (m->cols > 0 && (!m->lb || !m->ub))
        bad = "bounds";
    else if (m->rows > 0 && (!m->rowLower || !m->rowUpper))
        bad = "right-hand sides";
    else {
        for (int r = 0; r < m->rows && !bad; ++r) {
            const double l = m->rowLower[r], u = m->rowUpper[r];
            const bool ok = (l == 0 && u == 0) || (l == 0 && u != 0 && u > 0) || (l <= -kInfinity && u == 0) ||
                            (l <= -kInfinity && u >= kInfinity);
            if (!ok) bad = "row bounds";
        }
    }
    if (bad) {
        char text[128];
        zq_utils4c_snprintf(text, sizeof text, "Invalid input to the matrix loader: %s", bad);
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_GE_GENERICERRORMSG, text);
        return -1;
    }
    newprob_unload(p);
    const int64_t mbase = p->ca.issv.matrixbase;
    const int64_t elems = m->cols > 0 ? m->colStart[m->cols] - mbase : 0;
    if (newprob_init_dimensions(p, m->rows, m->cols, elems) != 0) return -1;
    prob_announce_read(p);
    if (newprob_alloc_rowcol_arrays(p, 0, 1) != 0) return -1;
    CaProblem &c = p->ca;
    for (int r = 1; r <= m->rows; ++r) {
        const double l = m->rowLower[r - 1], u = m->rowUpper[r - 1];
        int type, bits;
        if (l == 0 && u == 0) {
            type = 1;
            bits = 0x410;
        } else if (l == 0 && u < kInfinity) {
            type = 4;
            bits = 0x600;
        } else if (l == 0) {
            type = 4;
            bits = 0x200;
        } else if (u == 0) {
            type = 2;
            bits = 0x400;
        } else {
            type = 8;
            bits = 0x1;
        }
        p->a.qrtype_v[r] = type;
        p->a.mstatus_v[r] = 2 | bits | kStatusInitial;
        p->a.drhs_v[r] = u < kInfinity ? u : 0;
    }
    for (int r = m->rows + 1; r < c.icom.kscol; ++r) p->a.mstatus_v[r] = 18;
    int64_t at = mbase;
    p->a.mstart_v[c.icom.kscol] = mbase;
    for (int j = 0; j < m->cols; ++j) {
        const int pos = c.icom.kscol + j;
        int32_t st = kStatusInitial;
        if (m->lb[j] > -kInfinity) st |= 0x200;
        if (m->ub[j] < kInfinity) st |= 0x400;
        if (!(st & 0x600)) st |= 1;
        p->a.mstatus_v[pos] = st;
        p->a.dlb_v[pos] = m->lb[j];
        p->a.dub_v[pos] = m->ub[j];
        p->a.dobj_v[pos] = m->obj ? m->obj[j] : 0;
        const int64_t b = m->colStart[j], e = m->colStart[j + 1];
        p->a.mnel_v[pos] = static_cast<int32_t>(e - b);
        for (int64_t k = b; k < e; ++k, ++at) {
            p->a.mrwind_v[at] = m->rowInd[k - mbase];
            p->a.dmatval_v[at] = m->values[k - mbase];
        }
        p->a.mstart_v[pos + 1] = at;
    }
    c.icom.probstatus = (c.icom.probstatus & ~0x80040) | 0x20;
    c.issv.ifmem = 1;
    return 0;
}
