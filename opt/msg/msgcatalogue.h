// msgcatalogue: the message catalogue, one constant entry per message id.
// The table and the MSG_* id constants are generated at build time from
// opt/msg/messages.def by tools/msgcat.py. Lookup is one indexed access: the
// printer and the message status operations read it; nothing changes it.
// Owns nothing; any thread may read it without a lock.
#pragma once
#include <cstdint>

#include "msg/msgcat_ids.h"

struct MessageCatalogueEntry {
    const char *name;        // symbolic name; null for an id without a message
    const char *format;      // body for the library's format engine; never null
    int32_t type;            // 1 information, 3 warning, 4 error; 0 for id 0 and empty ids
    int32_t id;              // equal to the entry's index
    int32_t printed;         // number in prefixes and passed to listeners; 9999: none of its own
    int32_t objectClass;     // MessageObjectClass of the objects that raise it
    const char *className;   // "QLVOobject" for class 1, else the class's type name; may be null
    int32_t settled;         // 1 when the format is the message's text, 0 while not settled
};

// Message types.
constexpr int kMsgTypeInfo = 1;
constexpr int kMsgTypeWarning = 3;
constexpr int kMsgTypeError = 4;
// Printed number of entries that have no number of their own.
constexpr int kMsgNoNumber = 9999;
// Highest catalogue id.
constexpr int kMsgLastId = kMsgCatalogueSize - 1;

extern const MessageCatalogueEntry zq_MessageCatalogue[kMsgCatalogueSize];

// The entry of `id`; ids outside the table give the empty entry of id 0.
const MessageCatalogueEntry &zq_Messaging_Entry(int id);
// For 1 <= id <= 1016 stores type and printed number (outputs may be null), 0.
// Otherwise stores -1 into the printed-number output and returns 1.
int zq_Messaging_GetTypeAndNumber(int id, int *type, int *printed);
// Number of '%' characters in the entry's format ("%%" counts twice).
int zq_Messaging_CountFormatPercents(int id);
