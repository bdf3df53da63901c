// mpsread_handlers: section-start and set-start handlers of the MPS client (see header).
#include "formats/mpsread_handlers.h"

#include "core/problem.h"
#include "formats/mpsread_callbacks.h"

namespace {
constexpr int kEntityKindS1 = 5;  // global entity kind of a set of type 1
constexpr int kEntityKindS2 = 6;  // of any other set type
}  // namespace

int mpsread_section_start(MpsReadContext *ctx, int section, int firstPass) {
    auto &ic = ctx->prob->ca.icom;
    switch (section) {
        case MpsSection_ROWS:
            if (firstPass && ctx->keepNRows < 0) ctx->keptRows = 0;
            break;
        case MpsSection_COLUMNS:
            ic.nelem = 0;
            ic.nglent = 0;
            break;
        case MpsSection_SETS:
        case MpsSection_SOS:
            ic.nsets = 0;
            ic.nsmspar = ic.nsosm;  // the member limit becomes the free member space
            ic.nsosm = 0;
            break;
        case MpsSection_QUADOBJ:
        case MpsSection_QCMATRIX:
        case MpsSection_CSECTION:
            if (!firstPass) ctx->nQTermsSection = 0;
            break;
        default:
            break;
    }
    return 0;
}

int mpsread_set_init(MpsReadContext *ctx, int set, int type) {
    (void)set;
    QLVOprob p = ctx->prob;
    auto &ic = p->ca.icom;
    ctx->setHasMembers = 0;
    const int s = ++ic.nsets;
    const int e = ++ic.nglent;
    p->a.msstart_v[s] = ic.nsosm;
    p->a.qgtype_v[e] = type == 1 ? kEntityKindS1 : kEntityKindS2;
    p->a.mgcols_v[e] = s;
    return 0;
}
