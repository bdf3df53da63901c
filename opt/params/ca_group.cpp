// ca_group: groups of generic controls-and-attributes objects (see ca_group.h).
#include "params/ca_group.h"

#include <cstdarg>
#include <string>

namespace {
constexpr uint32_t kIdMultiplier = 10000;   // combined id = multiplier x member number + own id

zq_GcaGroup *grp(void *g) { return static_cast<zq_GcaGroup *>(g); }
int member_of(zq_GcaGroup *g, unsigned pos) { return g->ids[pos] / static_cast<int>(g->idMultiplier) - 1; }

int find_id(zq_GcaGroup *g, int id, int *pos) {
    int lo = 0, hi = static_cast<int>(g->fieldCount) - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int got = g->ids[g->byId[mid]];
        if (got == id) {
            *pos = g->byId[mid];
            return 1;
        }
        if (got < id)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return 0;
}
int find_name(zq_GcaGroup *g, const char *name, int *pos) {
    int lo = 0, hi = static_cast<int>(g->fieldCount) - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int cmp = gca_compare_names(g->names[g->byName[mid]], name);
        if (cmp == 0) {
            *pos = g->byName[mid];
            return 1;
        }
        if (cmp < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return 0;
}

const char *const kTypedRoutines[12] = {
    "zq_GcaGroup_getintattrib", "zq_GcaGroup_setintattrib", "zq_GcaGroup_getintcontrol", "zq_GcaGroup_setintcontrol",
    "zq_GcaGroup_getdblattrib", "zq_GcaGroup_setdblattrib", "zq_GcaGroup_getdblcontrol", "zq_GcaGroup_setdblcontrol",
    "zq_GcaGroup_getstrattrib", "zq_GcaGroup_setstrattrib", "zq_GcaGroup_getstrcontrol", "zq_GcaGroup_setstrcontrol"};

// Typed operation t by position, id and name, over the member slot Slot.
template <int T, class V, int (*GenericCaOps::*Slot)(void *, unsigned, V, const char *)>
struct Typed {
    static int by_pos(void *gp, unsigned pos, V value, const char *routine) {
        zq_GcaGroup *g = grp(gp);
        if (pos >= g->fieldCount) {
            gca_report(&g->userBlock, routine, "Index out of range: %i", static_cast<int>(pos));
            return 1;
        }
        int m = member_of(g, pos);
        return (g->memberOps[m].*Slot)(g->members[m].object, static_cast<unsigned>(g->memberOrdinal[pos]), value,
                                       routine);
    }
    static int by_id(void *gp, int id, V value) {
        int pos;
        if (!find_id(grp(gp), id, &pos)) {
            gca_report(&grp(gp)->userBlock, kTypedRoutines[T], "Unrecognized id: %i", id);
            return 1;
        }
        return by_pos(gp, static_cast<unsigned>(pos), value, kTypedRoutines[T]);
    }
    static int by_name(void *gp, const char *name, V value) {
        int pos;
        if (!find_name(grp(gp), name, &pos)) {
            gca_report(&grp(gp)->userBlock, kTypedRoutines[T], "Unrecognized id: '%s'", name);
            return 1;
        }
        return by_pos(gp, static_cast<unsigned>(pos), value, kTypedRoutines[T]);
    }
};

void getuserblock(void *g, void *buffer, uint64_t size) { std::memcpy(buffer, &grp(g)->userBlock, size < 32 ? size : 32); }
void setuserblock(void *g, const void *buffer, uint64_t size) {
    std::memcpy(&grp(g)->userBlock, buffer, size < 32 ? size : 32);
}
int getfieldinfo(void *gp, const char *name, int *id, int *type, int *flags) {
    zq_GcaGroup *g = grp(gp);
    int pos;
    if (!find_name(g, name, &pos)) return 0;
    if (id) *id = g->ids[pos];
    if (type) *type = g->types[pos];
    if (flags) *flags = g->flags[pos];
    return 1;
}
void findordinalbyid(void *g, int id, int *pos, int *found) {
    int p;
    *found = find_id(grp(g), id, &p);
    if (*found) *pos = p;
}
void findordinalbyname(void *g, const char *name, int *pos, int *found) {
    int p;
    *found = find_name(grp(g), name, &p);
    if (*found) *pos = p;
}
int setdefault_pos(void *gp, unsigned pos, const char *routine) {
    zq_GcaGroup *g = grp(gp);
    if (pos >= g->fieldCount) {
        gca_report(&g->userBlock, routine, "Index out of range: %i", static_cast<int>(pos));
        return 1;
    }
    int m = member_of(g, pos);
    return g->memberOps[m].setdefaultcontrol_ordinal(g->members[m].object, static_cast<unsigned>(g->memberOrdinal[pos]),
                                                     routine);
}
int setdefault_id(void *gp, int id) {
    int pos;
    if (!find_id(grp(gp), id, &pos)) {
        gca_report(&grp(gp)->userBlock, "zq_GcaGroup_setdefaultcontrol_", "Unrecognized id: %i", id);
        return 1;
    }
    return setdefault_pos(gp, static_cast<unsigned>(pos), "zq_GcaGroup_setdefaultcontrol_");
}
int setdefault_name(void *gp, const char *name) {
    int pos;
    if (!find_name(grp(gp), name, &pos)) {
        gca_report(&grp(gp)->userBlock, "zq_GcaGroup_setdefaultcontrol2_", "Unrecognized id: '%.128s'", name);
        return 1;
    }
    return setdefault_pos(gp, static_cast<unsigned>(pos), "zq_GcaGroup_setdefaultcontrol2_");
}
int report_sum(zq_GcaGroup *g, int sum, const char *routine, const char *format) {
    if (sum == 0) return 0;
    gca_report(&g->userBlock, routine, format, sum);
    return 1;
}
int setdefaults(void *gp) {
    zq_GcaGroup *g = grp(gp);
    int sum = 0;
    for (uint32_t m = 0; m < g->memberCount; ++m) sum += g->memberOps[m].setdefaults(g->members[m].object);
    return report_sum(g, sum, "zq_GcaGroup_setdefaults_", "Failed to set defaults for %i objects");
}
void getfieldtables(void *gp, int **ids, const char ***names, int **types, int **flags) {
    zq_GcaGroup *g = grp(gp);
    if (ids) *ids = g->ids;
    if (names) *names = g->names;
    if (types) *types = g->types;
    if (flags) *flags = g->flags;
}
int printfields(void *gp) {
    zq_GcaGroup *g = grp(gp);
    for (uint32_t i = 0; i < g->fieldCount; ++i)
        gca_print_field_line(static_cast<int>(i), g->ids[i], g->types[i], g->flags[i], g->names[i]);
    return 0;
}
int copy(void *dp, void *sp) {
    zq_GcaGroup *d = grp(dp), *s = grp(sp);
    int sum = 0;
    for (uint32_t m = 0; m < d->memberCount; ++m) sum += d->memberOps[m].copy(d->members[m].object, s->members[m].object);
    return report_sum(d, sum, "zq_GcaGroup_copy_", "Failed to copy fields for %i objects");
}
int compare(void *ap, void *bp, int *differences) {
    zq_GcaGroup *a = grp(ap), *b = grp(bp);
    if (differences) *differences = 0;
    int sum = 0;
    for (uint32_t m = 0; m < a->memberCount; ++m) {
        int d = 0;
        sum += a->memberOps[m].compare(a->members[m].object, b->members[m].object, &d);
        if (differences) *differences += d;
    }
    return report_sum(a, sum, "zq_GcaGroup_compare_", "Failed to compare fields for %i objects");
}
int binary_write(void *gp, GcaStreamFn fn, void *user) {
    zq_GcaGroup *g = grp(gp);
    int sum = 0;
    for (uint32_t m = 0; m < g->memberCount; ++m) sum += g->memberOps[m].binary_write(g->members[m].object, fn, user);
    return report_sum(g, sum, "zq_GcaGroup_binary_write_", "Failed to write fields for %i objects");
}
int binary_read(void *gp, GcaStreamFn fn, void *user) {
    zq_GcaGroup *g = grp(gp);
    int sum = 0;
    for (uint32_t m = 0; m < g->memberCount; ++m) sum += g->memberOps[m].binary_read(g->members[m].object, fn, user);
    return report_sum(g, sum, "zq_GcaGroup_binary_read_", "Failed to read fields for %i objects");
}

int setcontrolfromtext(void *gp, const char *name, const char *text);

GenericCaOps g_group_ops = {
#define QLVO_GROUP_SLOTS(T, OUT, IN, tag)                                                              \
    Typed<2 * (T), OUT, &GenericCaOps::get##tag##_ordinal>::by_pos,                                    \
        Typed<2 * (T), OUT, &GenericCaOps::get##tag##_ordinal>::by_id,                                 \
        Typed<2 * (T), OUT, &GenericCaOps::get##tag##_ordinal>::by_name,                               \
        Typed<2 * (T) + 1, IN, &GenericCaOps::set##tag##_ordinal>::by_pos,                             \
        Typed<2 * (T) + 1, IN, &GenericCaOps::set##tag##_ordinal>::by_id,                              \
        Typed<2 * (T) + 1, IN, &GenericCaOps::set##tag##_ordinal>::by_name,
    QLVO_GROUP_SLOTS(0, int *, int, intattrib) QLVO_GROUP_SLOTS(1, int *, int, intcontrol)
    QLVO_GROUP_SLOTS(2, double *, double, dblattrib) QLVO_GROUP_SLOTS(3, double *, double, dblcontrol)
    QLVO_GROUP_SLOTS(4, char *, const char *, strattrib) QLVO_GROUP_SLOTS(5, char *, const char *, strcontrol)
#undef QLVO_GROUP_SLOTS
    getuserblock, setuserblock, setcontrolfromtext, getfieldinfo, findordinalbyid, findordinalbyname,
    setdefault_pos, setdefault_id, setdefault_name, setdefaults, getfieldtables, printfields, copy, compare,
    binary_write, binary_read,
};

int setcontrolfromtext(void *gp, const char *name, const char *text) {
    zq_GcaGroup *g = grp(gp);
    int pos;
    if (!find_name(g, name, &pos)) return 1;
    int type = g->types[pos];
    if (!(type & 0x20)) return 1;
    if (type & 0x01) {
        char *end;
        long long v = std::strtoll(text, &end, 0);
        if (v > INT32_MAX) v = INT32_MAX;
        if (v < INT32_MIN) v = INT32_MIN;
        return g_group_ops.setintcontrol(gp, g->ids[pos], static_cast<int>(v)) == 0 ? 0 : 1;
    }
    if (type & 0x02) return g_group_ops.setdblcontrol(gp, g->ids[pos], std::strtod(text, nullptr)) == 0 ? 0 : 1;
    if (type & 0x04) return g_group_ops.setstrcontrol(gp, g->ids[pos], text) == 0 ? 0 : 1;
    return 1;
}

int less_id(const void *ctx, int a, int b) {
    const zq_GcaGroup *g = static_cast<const zq_GcaGroup *>(ctx);
    return g->ids[a] < g->ids[b];
}
int less_name(const void *ctx, int a, int b) {
    const zq_GcaGroup *g = static_cast<const zq_GcaGroup *>(ctx);
    return gca_compare_names(g->names[a], g->names[b]) < 0;
}
}  // namespace

int zq_GcaGroup_GetCaInterface(GenericCaOps **table, uint64_t *size) {
    return gca_get_ca_interface(&g_group_ops, table, size);
}

int zq_GcaGroup_Create(zq_GcaGroup **handle, void *owner, const char *name, CaErrorCallback callback,
                       const GcaGroupMember *members, int memberCount) {
    zq_GcaGroup *g = static_cast<zq_GcaGroup *>(std::calloc(1, sizeof(zq_GcaGroup)));
    *handle = g;
    if (g == nullptr) return 1;
    g->owner = owner;
    if (name && (g->name = strdup(name)) == nullptr) return 1;
    g->memberUserBlock = CaUserBlock{owner, g, g->name, callback};
    g->userBlock = g->memberUserBlock;
    g->idMultiplier = kIdMultiplier;
    size_t nameBytes = 0;
    uint32_t taken = 0, fields = 0;
    for (int k = 0; k < memberCount; ++k) {
        const GcaGroupMember &mr = members[k];
        if (mr.getCaInterface == nullptr) continue;
        GenericCaOps *ops = nullptr;
        uint64_t size = kGenericCaOpsSize;
        if (mr.getCaInterface(&ops, &size) != 0) return 1;
        ++taken;
        if (mr.routeErrors && callback) ops->setuserblock(mr.object, &g->memberUserBlock, 32);
        const char **names = nullptr;
        ops->getfieldtables(mr.object, nullptr, &names, nullptr, nullptr);
        size_t plen = mr.prefix ? std::strlen(mr.prefix) : 0;
        for (int i = 0; names && names[i] && names[i][0]; ++i) {
            nameBytes += plen + std::strlen(names[i]) + 1;
            ++fields;
        }
    }
    g->memberCount = taken;
    g->fieldCount = fields;
    const size_t n1 = fields ? fields : 1;
    g->memberOrdinal = static_cast<int32_t *>(std::calloc(n1, sizeof(int32_t)));
    g->byName = static_cast<int32_t *>(std::calloc(n1, sizeof(int32_t)));
    g->byId = static_cast<int32_t *>(std::calloc(n1, sizeof(int32_t)));
    g->ids = static_cast<int32_t *>(std::calloc(fields + 1, sizeof(int32_t)));
    g->names = static_cast<const char **>(std::calloc(fields + 1, sizeof(char *)));
    g->types = static_cast<int32_t *>(std::calloc(fields + 1, sizeof(int32_t)));
    g->flags = static_cast<int32_t *>(std::calloc(fields + 1, sizeof(int32_t)));
    g->members = static_cast<GcaGroupMember *>(std::calloc(taken ? taken : 1, sizeof(GcaGroupMember)));
    g->memberOps = static_cast<GenericCaOps *>(std::calloc(taken ? taken : 1, sizeof(GenericCaOps)));
    g->nameBuffer = static_cast<char *>(std::calloc(nameBytes ? nameBytes : 1, 1));
    if (!g->memberOrdinal || !g->byName || !g->byId || !g->ids || !g->names || !g->types || !g->flags ||
        !g->members || !g->memberOps || !g->nameBuffer)
        return 1;
    uint32_t number = 0, pos = 0;
    char *nb = g->nameBuffer;
    for (int k = 0; k < memberCount; ++k) {
        const GcaGroupMember &mr = members[k];
        if (mr.getCaInterface == nullptr) continue;
        GenericCaOps *ops = nullptr;
        uint64_t size = kGenericCaOpsSize;
        if (mr.getCaInterface(&ops, &size) != 0) return 1;
        g->members[number] = mr;
        g->memberOps[number] = *ops;
        ++number;
        if (mr.routeErrors && callback) ops->setuserblock(mr.object, &g->memberUserBlock, 32);
        int *ids = nullptr, *types = nullptr, *flags = nullptr;
        const char **names = nullptr;
        ops->getfieldtables(mr.object, &ids, &names, &types, &flags);
        for (int i = 0; names && names[i] && names[i][0]; ++i, ++pos) {
            int n = std::sprintf(nb, "%s%s", mr.prefix ? mr.prefix : "", names[i]);
            g->names[pos] = nb;
            nb += n + 1;
            g->ids[pos] = static_cast<int32_t>(kIdMultiplier * number) + ids[i];
            int ord = 0, found = 0;
            ops->findordinalbyid(mr.object, ids[i], &ord, &found);
            g->memberOrdinal[pos] = ord;
            g->types[pos] = types[i];
            g->flags[pos] = flags[i];
        }
    }
    for (uint32_t i = 0; i < fields; ++i) g->byId[i] = g->byName[i] = static_cast<int32_t>(i);
    gca_shell_sort(g->byId, static_cast<int>(fields), less_id, g, 1023);
    gca_shell_sort(g->byName, static_cast<int>(fields), less_name, g, 1023);
    return 0;
}

void zq_GcaGroup_Destroy(zq_GcaGroup **handle) {
    zq_GcaGroup *g = *handle;
    if (g == nullptr) return;
    std::free(g->name);
    std::free(g->memberOrdinal);
    std::free(g->byName);
    std::free(g->byId);
    std::free(g->ids);
    std::free(g->names);
    std::free(g->types);
    std::free(g->flags);
    std::free(g->members);
    std::free(g->memberOps);
    std::free(g->nameBuffer);
    std::free(g);
    *handle = nullptr;
}
