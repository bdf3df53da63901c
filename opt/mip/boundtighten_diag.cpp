// boundtighten_diag: developer facilities kept with the bound-tightening
// state: the consistency check of its invariants (reported as errors on the
// problem and returned, never ending the process), the rollback to a saved
// copy, the state image on a work-file channel (a versioned record of scalar
// fields and sizes, then the arrays the state owns; reading checks every size
// against the problem and restores no pointer), and clique covers from a
// clique table.
// Callers: tests and debugging sessions. Owns nothing beyond the state's arrays.
#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/problem.h"
#include "core/runtime_assert.h"
#include "io/kern_wf.h"
#include "mip/boundtighten.h"
#include "msg/messaging.h"
#include "util/format.h"

namespace {
constexpr int32_t kImageMagic = 0x42544e53;  // state image tag
constexpr int32_t kImageVersion = 1;
constexpr double kCheckShare = 10.0;         // x FEASTOL: activity differences reported as errors

// Owned-array bits of an image.
enum : int32_t {
    kOwnLb = 1, kOwnUb = 2, kOwnCinfo = 4, kOwnMax = 8, kOwnMin = 16, kOwnMaxInf = 32, kOwnMinInf = 64,
    kOwnGap = 128, kOwnRinfo = 256
};

// The image record: sizes, settings, counters and flags; no pointers.
struct StateImage {
    int32_t magic, version, ifinit, owned;
    int32_t kcfirst, kclast, nrows, nrowmax;
    double drangetol, dmintighten, dcoeftol;
    int32_t nmaxchanges, nmaxpasses, nmaxrowvisits, ifmarkchanged, ifskipsingleinf, ifstoponinfeas;
    double dcoverpartnertol;
    int32_t icoverthreshmode, ifcoverall;
    double dcoverthresh;
    int32_t ncoverpercol;
    double dminimplied, dmaximplied, dinfup, dinflo;
    int32_t npasses;
    int64_t nchanges, nrowvisits, nwork, nroundgain, ncoefchanged, ncoefzeroed;
    int32_t iffeasible, kinfeasrow, kstopcol, ifactvalid, ifindactvalid, ifmip;
};

int report_error(QLVOprob p, int line, const char *format, ...) {
    char buf[kReportBufferSize];
    char text[kReportBufferSize];
    va_list ap;
    va_start(ap, format);
    zq_utils4c_vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    runtime_assert_set_location(__FILE__, line);
    runtime_assert_format(buf, "Error", "%s", text);
    zq_Messaging_Raise(p, nullptr, 0, 0, MSG_DISPLAYCSTRING, buf);
    return -1;
}
}  // namespace

int boundtighten_check_state(BoundTightenState *s) {
    const QLVOprob p = s->prob;
    const double pinf = p->ca.dcom.dplinf;
    int rc = 0;
    for (int j = s->kcfirst; j <= s->kclast; ++j) {
        const uint8_t f = s->mcinfo[j];
        if (f & kBtIgnored) continue;
        const int hl = (f & kBtHasLb) != 0, hu = (f & kBtHasUb) != 0, fx = (f & kBtFixed) != 0;
        if (hl != (s->dclb[j] > s->dinflo))
            rc = report_error(p, __LINE__, "Flag not matching lower bound. dclb[%i]=%g, mcinfo[%i].haslb=%i", j,
                              s->dclb[j], j, hl);
        if (hu != (s->dcub[j] < s->dinfup))
            rc = report_error(p, __LINE__, "Flag not matching upper bound. dcub[%i]=%g, mcinfo[%i].hasub=%i", j,
                              s->dcub[j], j, hu);
        if (fx != (hl && hu && s->dclb[j] == s->dcub[j]))
            rc = report_error(p, __LINE__,
                              "Fixed flag not matching bounds. dclb[%i]=%g, dcub[%i]=%g, mcinfo[%i].isfixed=%i", j,
                              s->dclb[j], j, s->dcub[j], j, fx);
    }
    for (int r = 1; r <= s->nrows; ++r) {
        const uint8_t f = s->mrinfo[r];
        if (f & kBtIgnored) continue;
        const int hl = (f & kBtHasLb) != 0, hu = (f & kBtHasUb) != 0;
        if (hl && s->drlb[r] != 0.0)
            rc = report_error(p, __LINE__, "Lower-bounded row not flagged. drlb[%i]=%g", r, s->drlb[r]);
        if (hu && !(s->drub[r] < pinf))
            rc = report_error(p, __LINE__, "Upper-bounded row not flagged. drub[%i]=%g", r, s->drub[r]);
        if ((f & kBtFixed) && !(hl && hu))
            rc = report_error(p, __LINE__,
                              "Unbounded row flagged as fixed. mrinfo[%i].isfixed=1, mrinfo[%i].haslb=%i, "
                              "mrinfo[%i].hasub=%i",
                              r, r, hl, r, hu);
        if ((f & kBtFixed) && s->drlb[r] != s->drub[r])
            rc = report_error(p, __LINE__, "Ranged row flagged as fixed. drlb[%i]=%g, drub[%i]=%g, mrinfo[%i].isfixed=1",
                              r, s->drlb[r], r, s->drub[r], r);
        if (hl && hu && s->drlb[r] == s->drub[r] && !(f & kBtFixed))
            rc = report_error(p, __LINE__, "Equality row %i missing fixed flag.", r);
    }
    const double ftol = p->ca.dssv.feastol, g = kCheckShare * ftol;
    for (int r = 1; r <= s->nrows; ++r) {
        if ((s->mrinfo[r] & kBtIgnored) || !(s->mrinfo[r] & kBtValid)) continue;
        const double mx = s->drmaxact[r], mn = s->drminact[r], gap = s->drmaxgap[r];
        const int32_t nx = s->nrmaxinf[r], nn = s->nrmininf[r];
        boundtighten_row_activity(s, r, 1);
        const double fmx = s->drmaxact[r], fmn = s->drminact[r], fgap = s->drmaxgap[r];
        const int32_t fnx = s->nrmaxinf[r], fnn = s->nrmininf[r];
        s->drmaxact[r] = mx;
        s->drminact[r] = mn;
        s->drmaxgap[r] = gap;
        s->nrmaxinf[r] = nx;
        s->nrmininf[r] = nn;
        if (fgap - gap > g * std::max(1.0, std::fabs(fgap) + std::fabs(gap))) {
            rc = report_error(p, __LINE__, "Row gap underestimated. drmaxgap[%i]=%g, actual=%g", r, gap, fgap);
            continue;
        }
        if (fnx != nx || fnn != nn) {
            rc = report_error(p, __LINE__, "Error in calculation of row activities (row=%i).", r);
            continue;
        }
        const double t = std::max(std::fabs(fmx - mx) / std::max(1.0, std::fabs(mx) + std::fabs(fmx)),
                                  std::fabs(fmn - mn) / std::max(1.0, std::fabs(mn) + std::fabs(fmn)));
        if (t > g) {
            rc = report_error(p, __LINE__, "Error in calculation of row activities (row=%i).", r);
        } else if (t > ftol) {
            runtime_assert_set_location(__FILE__, __LINE__);
            runtime_assert_warning(p, "Error in calculation of row activities (row=%i).", r);
        }
    }
    return rc;
}

void boundtighten_restore_from(BoundTightenState *s, const BoundTightenState *saved, zq_IndexQueue *rows,
                               zq_IndexQueue *cols) {
    if (!rows) {
        for (int q = cols->head; q != cols->tail; q = bt_queue_next(cols, q)) {
            const int j = bt_queue_at(cols, q);
            if (saved->dclb[j] != s->dclb[j]) boundtighten_change_bound(s, j, saved->dclb[j], 0, nullptr);
            if (saved->dcub[j] != s->dcub[j]) boundtighten_change_bound(s, j, saved->dcub[j], 1, nullptr);
        }
    } else {
        for (int q = rows->head; q != rows->tail; q = bt_queue_next(rows, q)) {
            const int r = bt_queue_at(rows, q);
            if (r < 1 || r > saved->nrows || (saved->mrinfo[r] & kBtIgnored)) continue;
            s->drmaxact[r] = saved->drmaxact[r];
            s->drminact[r] = saved->drminact[r];
            s->nrmaxinf[r] = saved->nrmaxinf[r];
            s->nrmininf[r] = saved->nrmininf[r];
            s->drmaxgap[r] = saved->drmaxgap[r];
        }
        for (int q = cols->head; q != cols->tail; q = bt_queue_next(cols, q)) {
            const int j = bt_queue_at(cols, q);
            s->dclb[j] = saved->dclb[j];
            s->dcub[j] = saved->dcub[j];
            s->mcinfo[j] = saved->mcinfo[j];
        }
    }
    s->iffeasible = 1;
}

namespace {
struct ArrayRef {
    int32_t bit;
    void *data;
    int64_t bytes;
};

std::vector<ArrayRef> owned_arrays(const BoundTightenState *s, int32_t owned) {
    const int64_t nc = s->kclast - s->kcfirst + 1, nr = s->nrows, c0 = s->kcfirst;
    std::vector<ArrayRef> v{
        {kOwnLb, s->dclb + c0, nc * 8},         {kOwnUb, s->dcub + c0, nc * 8},
        {kOwnCinfo, s->mcinfo + c0, nc},        {kOwnMax, s->drmaxact + 1, nr * 8},
        {kOwnMin, s->drminact + 1, nr * 8},     {kOwnMaxInf, s->nrmaxinf + 1, nr * 4},
        {kOwnMinInf, s->nrmininf + 1, nr * 4},  {kOwnGap, s->drmaxgap + 1, nr * 8},
        {kOwnRinfo, s->mrinfo + 1, nr}};
    std::vector<ArrayRef> out;
    for (const ArrayRef &a : v)
        if (owned & a.bit) out.push_back(a);
    return out;
}
}  // namespace

int boundtighten_write_state(const BoundTightenState *s, int channel) {
    const QLVOprob p = s->prob;
    StateImage im{};
    im.magic = kImageMagic;
    im.version = kImageVersion;
    im.ifinit = s->ifinit;
    if (s->ifinit) {
        const auto &sv = s->saved;
        im.owned = (s->dclb != sv.dclb ? kOwnLb : 0) | (s->dcub != sv.dcub ? kOwnUb : 0) |
                   (s->mcinfo != sv.mcinfo ? kOwnCinfo : 0) | (s->drmaxact != sv.drmaxact ? kOwnMax : 0) |
                   (s->drminact != sv.drminact ? kOwnMin : 0) | (s->nrmaxinf != sv.nrmaxinf ? kOwnMaxInf : 0) |
                   (s->nrmininf != sv.nrmininf ? kOwnMinInf : 0) | (s->drmaxgap != sv.drmaxgap ? kOwnGap : 0) |
                   (s->mrinfo != sv.mrinfo ? kOwnRinfo : 0);
        im.kcfirst = s->kcfirst, im.kclast = s->kclast, im.nrows = s->nrows, im.nrowmax = s->nrowmax;
        im.drangetol = s->drangetol, im.dmintighten = s->dmintighten, im.dcoeftol = s->dcoeftol;
        im.nmaxchanges = s->nmaxchanges, im.nmaxpasses = s->nmaxpasses, im.nmaxrowvisits = s->nmaxrowvisits;
        im.ifmarkchanged = s->ifmarkchanged, im.ifskipsingleinf = s->ifskipsingleinf;
        im.ifstoponinfeas = s->ifstoponinfeas, im.dcoverpartnertol = s->dcoverpartnertol;
        im.icoverthreshmode = s->icoverthreshmode, im.ifcoverall = s->ifcoverall;
        im.dcoverthresh = s->dcoverthresh, im.ncoverpercol = s->ncoverpercol;
        im.dminimplied = s->dminimplied, im.dmaximplied = s->dmaximplied, im.dinfup = s->dinfup;
        im.dinflo = s->dinflo, im.npasses = s->npasses, im.nchanges = s->nchanges, im.nrowvisits = s->nrowvisits;
        im.nwork = s->nwork, im.nroundgain = s->nroundgain, im.ncoefchanged = s->ncoefchanged;
        im.ncoefzeroed = s->ncoefzeroed, im.iffeasible = s->iffeasible, im.kinfeasrow = s->kinfeasrow;
        im.kstopcol = s->kstopcol, im.ifactvalid = s->ifactvalid, im.ifindactvalid = s->ifindactvalid;
        im.ifmip = s->ifmip;
    }
    if (kern_wf_write(p, channel, &im, sizeof im) != 0) return -1;
    if (!s->ifinit) return 0;
    for (const ArrayRef &a : owned_arrays(s, im.owned))
        if (kern_wf_write(p, channel, a.data, static_cast<uint64_t>(a.bytes)) != 0) return -1;
    return 0;
}

int boundtighten_read_state(QLVOprob p, BoundTightenState *s, int channel) {
    StateImage im{};
    if (kern_wf_read(p, channel, &im, sizeof im) != 0) return -1;
    if (im.magic != kImageMagic || im.version != kImageVersion) return -1;
    if (!im.ifinit) return 0;
    const auto &ic = p->ca.icom;
    // Sizes must describe this problem: the column range and the row counts.
    const bool sane = im.kcfirst >= ic.kscol && im.kclast <= ic.nseq && im.kclast >= im.kcfirst &&
                      im.nrows >= 0 && im.nrows <= ic.nrow && im.nrowmax >= im.nrows && im.nrowmax <= ic.kscol - 1 &&
                      (im.owned & ~0x1FF) == 0;
    if (!sane) return -1;
    *s = BoundTightenState{};
    s->kcfirst = im.kcfirst;
    s->kclast = im.kclast;
    s->nrows = im.nrows;
    s->nrowmax = im.nrowmax;
    s->ifmip = im.ifmip;
    if (boundtighten_alloc(p, s) != 0) return -1;
    s->drangetol = im.drangetol, s->dmintighten = im.dmintighten, s->dcoeftol = im.dcoeftol;
    s->nmaxchanges = im.nmaxchanges, s->nmaxpasses = im.nmaxpasses, s->nmaxrowvisits = im.nmaxrowvisits;
    s->ifmarkchanged = im.ifmarkchanged, s->ifskipsingleinf = im.ifskipsingleinf;
    s->ifstoponinfeas = im.ifstoponinfeas, s->dcoverpartnertol = im.dcoverpartnertol;
    s->icoverthreshmode = im.icoverthreshmode, s->ifcoverall = im.ifcoverall;
    s->dcoverthresh = im.dcoverthresh, s->ncoverpercol = im.ncoverpercol;
    s->dminimplied = im.dminimplied, s->dmaximplied = im.dmaximplied, s->dinfup = im.dinfup, s->dinflo = im.dinflo;
    s->npasses = im.npasses, s->nchanges = im.nchanges, s->nrowvisits = im.nrowvisits, s->nwork = im.nwork;
    s->nroundgain = im.nroundgain, s->ncoefchanged = im.ncoefchanged, s->ncoefzeroed = im.ncoefzeroed;
    s->iffeasible = im.iffeasible, s->kinfeasrow = im.kinfeasrow, s->kstopcol = im.kstopcol;
    s->ifactvalid = im.ifactvalid, s->ifindactvalid = 0;
    for (const ArrayRef &a : owned_arrays(s, im.owned))
        if (kern_wf_read(p, channel, a.data, static_cast<uint64_t>(a.bytes)) != 0) {
            boundtighten_release(s);
            return -1;
        }
    // Arrays the writer did not own start from the problem's data.
    if (!(im.owned & kOwnCinfo)) boundtighten_refresh_column_flags(s);
    if (!(im.owned & kOwnRinfo)) boundtighten_refresh_row_flags(s);
    if (!(im.owned & (kOwnMax | kOwnMin | kOwnMaxInf | kOwnMinInf | kOwnGap))) s->ifactvalid = 0;
    return 0;
}
