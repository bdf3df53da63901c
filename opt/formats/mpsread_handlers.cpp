// mpsread_handlers: section-start and set-start handlers of the MPS client (see header).
#include "formats/mpsread_handlers.h"

#include "formats/mpsread_callbacks.h"

namespace {
constexpr int kEntityKindS1 = 5;  // global entity kind of a set of type 1
constexpr int kEntityKindS2 = 6;  // of any other set type
}  // namespace

int mpsread_section_start(MpsReadContext *ctx, int section, int firstPass) {
    MpsLoadTarget *p = ctx->prob;
    switch (section) {
        case MpsSection_ROWS:
            if (firstPass && ctx->keepNRows < 0) ctx->keptRows = 0;
            break;
        case MpsSection_COLUMNS:
            p->nElems = 0;
            p->nGlobalEntities = 0;
            break;
        case MpsSection_SETS:
        case MpsSection_SOS:
            p->nSets = 0;
            p->spareSetMembers = p->nSetMembers;
            p->nSetMembers = 0;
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
    MpsLoadTarget *p = ctx->prob;
    ctx->setHasMembers = 0;
    const int s = ++p->nSets;
    const int e = ++p->nGlobalEntities;
    p->setStart[s] = p->nSetMembers;
    p->entityKind[e] = type == 1 ? kEntityKindS1 : kEntityKindS2;
    p->entityIndex[e] = s;
    return 0;
}
