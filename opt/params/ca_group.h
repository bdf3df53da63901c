// ca_group: a group of generic controls-and-attributes objects presented as
// one object with the same 52-slot operation table: every member contributes
// its fields under a combined id (10000 x member number + own id) and a
// combined name (member prefix + own name); typed operations go to the member
// that owns the field, whole-object operations run over all members.
// Entry points: zq_GcaGroup_Create/_Destroy/_GetCaInterface. User: the global
// environment's controls (ge_manager). Owns: the group record, its name copy,
// its index arrays and the copies of its members' tables; not the members.
#pragma once
#include "params/ca_generic.h"

struct GcaGroupMember {
    void *object;
    int32_t routeErrors;
    const char *prefix;
    GetCaInterfaceFn getCaInterface;
};

struct zq_GcaGroup {
    void *owner;
    char *name;
    uint32_t memberCount;
    uint32_t fieldCount;
    uint32_t idMultiplier;
    int32_t *memberOrdinal;
    int32_t *byName;
    int32_t *byId;
    int32_t *ids;
    const char **names;
    int32_t *types;
    int32_t *flags;
    GcaGroupMember *members;
    GenericCaOps *memberOps;
    char *nameBuffer;
    CaUserBlock memberUserBlock;
    CaUserBlock userBlock;
};

int zq_GcaGroup_Create(zq_GcaGroup **handle, void *owner, const char *name, CaErrorCallback callback,
                       const GcaGroupMember *members, int memberCount);
void zq_GcaGroup_Destroy(zq_GcaGroup **handle);
int zq_GcaGroup_GetCaInterface(GenericCaOps **table, uint64_t *size);
