// msgcatalogue: lookups in the generated catalogue table (see msgcatalogue.h).
#include "msg/msgcatalogue.h"

const MessageCatalogueEntry &zq_Messaging_Entry(int id) {
    if (id < 0 || id > kMsgLastId) return zq_MessageCatalogue[0];
    return zq_MessageCatalogue[id];
}

int zq_Messaging_GetTypeAndNumber(int id, int *type, int *printed) {
    if (id < 1 || id > kMsgLastId) {
        if (printed) *printed = -1;
        return 1;
    }
    if (type) *type = zq_MessageCatalogue[id].type;
    if (printed) *printed = zq_MessageCatalogue[id].printed;
    return 0;
}

int zq_Messaging_CountFormatPercents(int id) {
    const char *f = zq_Messaging_Entry(id).format;
    int n = 0;
    for (; *f; ++f)
        if (*f == '%') ++n;
    return n;
}
