// ca_generic_impl: the expansion of one class description into its routines
// (included by ca_generic.h; see there).
#pragma once

// One field of a class description.
struct GcaFieldSpec {
    const char *name;
    int32_t id;
    int32_t accessType;
    int32_t categoryFlags;
    int32_t typePosition;
    int32_t listingFlags;
    size_t offset;  // of the value in the class's value record
    GcaValue defaultValue;
    GcaAccessBroadcast broadcast;
};

// Mode bits of the member-access routine.
enum GcaMemberMode {
    kGcaModeCopyMutex = 0x01,
    kGcaModeHandled = 0x02,
    kGcaModeNoBroadcast = 0x04,
    kGcaModeDefault = 0x08,
    kGcaModeFreeText = 0x10,
    kGcaModeSetup = 0x20,
};

template <class Desc>
struct GcaClassOps {
    static constexpr int N = Desc::kFieldCount;

    // ------------------------------------------------------------ class tables
    struct Tables {
        GcaField fields[N > 0 ? N : 1];
        const char *names[N + 1];
        int ids[N > 0 ? N : 1];
        int typeCodes[N > 0 ? N : 1];
        int listingFlags[N > 0 ? N : 1];
        GcaAccessBroadcast broadcasts[N > 0 ? N : 1];
        int32_t byName[N > 0 ? N : 1];
        int32_t byId[N > 0 ? N : 1];
        GcaClass cls;
        std::string routine[64];
        Tables() {
            for (int i = 0; i < N; ++i) {
                const GcaFieldSpec &s = Desc::kFields[i];
                fields[i] = GcaField{i, s.accessType, s.categoryFlags, s.typePosition, s.id, 0, s.name, 0, 0};
                names[i] = s.name;
                ids[i] = s.id;
                typeCodes[i] = kGcaTypeCode[s.accessType];
                listingFlags[i] = s.listingFlags;
                broadcasts[i] = s.broadcast;
            }
            names[N] = nullptr;
            cls = GcaClass{fields, names, ids, typeCodes, listingFlags, broadcasts, byName, byId, nullptr, 0, 0, N};
        }
    };
    static Tables &tables() {
        static Tables t;
        return t;
    }
    static GcaClass &cls() { return tables().cls; }

    enum Op {
        kOpGet = 0,      // + 2 * (accessType - 1): get, +1 set; names below
        kOpSetDefaults = 12,
        kOpSetDefaultControl,
        kOpSetDefaultControl2,
        kOpSetIntControl,
        kOpSetDblControl,
        kOpSetStrControl,
        kOpCopy,
        kOpCompare,
        kOpByName = 32,  // + the typed op: the "2" form
    };
    static const char *routine(int op) {
        static const char *const kNames[] = {"getintattrib",  "setintattrib",  "getintcontrol", "setintcontrol",
                                             "getdblattrib",  "setdblattrib",  "getdblcontrol", "setdblcontrol",
                                             "getstrattrib",  "setstrattrib",  "getstrcontrol", "setstrcontrol",
                                             "setdefaults",   "setdefaultcontrol", "setdefaultcontrol2",
                                             "setintcontrol", "setdblcontrol", "setstrcontrol", "\"copy\"",
                                             "\"compare\""};
        std::string &r = tables().routine[op];
        if (r.empty()) {
            r = std::string(Desc::kPrefix) + "_" + kNames[op >= kOpByName ? op - kOpByName : op];
            if (op >= kOpByName) r += "2";
        }
        return r.c_str();
    }

    static GcaObject *obj(void *owner) { return Desc::object_of(owner); }
    static void *value_at(GcaObject *o, int ordinal) { return o->values + cls().fields[ordinal].offset; }

    // ------------------------------------------------------------------ lookups
    static int find_by_id(int id, int *ordinal) {
        GcaClass &c = cls();
        int v;
        if (c.idHash && ca_intindex_find(c.idHash, id, &v)) {
            *ordinal = v;
            return 1;
        }
        int lo = 0, hi = N - 1;
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            int got = c.ids[c.byId[mid]];
            if (got == id) {
                *ordinal = c.byId[mid];
                return 1;
            }
            if (got < id)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        return 0;
    }
    static int find_by_name(const char *name, int *ordinal) {
        GcaClass &c = cls();
        int lo = 0, hi = N - 1;
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            int cmp = gca_compare_names(c.names[c.byName[mid]], name);
            if (cmp == 0) {
                *ordinal = c.byName[mid];
                return 1;
            }
            if (cmp < 0)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        return 0;
    }

    // ---------------------------------------------------------- locking helpers
    static bool lock(GcaObject *o, int ordinal, int line) {
        void *m = o->fieldMutexes ? o->fieldMutexes[ordinal] : nullptr;
        return m && o->mutexLock && o->mutexLock(m, kGcaModule, line) == 0;
    }
    static void unlock(GcaObject *o, int ordinal, bool held, int line) {
        if (held && o->mutexUnlock) o->mutexUnlock(o->fieldMutexes[ordinal], kGcaModule, line);
    }
    static GcaValue stored(GcaObject *o, int ordinal) {
        GcaValue v{};
        void *p = value_at(o, ordinal);
        switch (cls().fields[ordinal].accessType) {
            case kGcaIntAttr:
            case kGcaIntCtrl:
                v.i = *static_cast<int32_t *>(p);
                break;
            case kGcaDblAttr:
            case kGcaDblCtrl:
                v.d = *static_cast<double *>(p);
                break;
            default:
                v.s = *static_cast<char **>(p);
        }
        return v;
    }
    static bool is_int(int at) { return at == kGcaIntAttr || at == kGcaIntCtrl; }
    static bool is_dbl(int at) { return at == kGcaDblAttr || at == kGcaDblCtrl; }

    // --------------------------------------------------------- typed accessors
    static int access(void *owner, int ordinal, int at, void *caller, GcaValue nv, int write, const char *name_of_routine) {
        GcaObject *o = obj(owner);
        GcaField &f = cls().fields[ordinal];
        int handled = 0;
        if (f.accessType != at) {
            gca_report(&o->userBlock, name_of_routine,
                       "Failed to access field '%s': Access function doesn't match field type", f.name);
            return 1;
        }
        bool held = lock(o, ordinal, kGcaLineAccess);
        void *storage = value_at(o, ordinal);
        GcaAccessBroadcast b = cls().broadcasts[ordinal];
        if (b) {
            char *bufAddr = static_cast<char *>(caller);
            void *loc = write ? storage : (at >= kGcaStrAttr ? static_cast<void *>(&bufAddr) : caller);
            if (b(owner, o, &f, loc, write ? nv : stored(o, ordinal), write, 0, &handled, nullptr) != 0) {
                gca_report(&o->userBlock, name_of_routine,
                           "Failed to access field '%s': User access broadcast returned an error", f.name);
                unlock(o, ordinal, held, kGcaLineAccess);
                return 1;
            }
        }
        if (!handled) {
            if (!write) {
                if (is_int(at))
                    *static_cast<int32_t *>(caller) = *static_cast<int32_t *>(storage);
                else if (is_dbl(at))
                    *static_cast<double *>(caller) = *static_cast<double *>(storage);
                else {
                    const char *s = *static_cast<char **>(storage);
                    std::strcpy(static_cast<char *>(caller), s ? s : "");
                }
            } else if (is_int(at)) {
                *static_cast<int32_t *>(storage) = nv.i;
            } else if (is_dbl(at)) {
                *static_cast<double *>(storage) = nv.d;
            } else if (nv.s != nullptr) {
                char *copy = strdup(nv.s);
                if (copy == nullptr) {
                    unlock(o, ordinal, held, kGcaLineAccess);
                    return 1;
                }
                std::free(*static_cast<char **>(storage));
                *static_cast<char **>(storage) = copy;
            }
        }
        if (write) {
            int64_t &c = o->setCounters[ordinal];
            c = c == -1 ? 1 : c + 1;
        }
        unlock(o, ordinal, held, kGcaLineAccess);
        return 0;
    }

    template <int AT, class OUT>
    static int get_ordinal(void *owner, unsigned ordinal, OUT value, const char *r) {
        return access(owner, static_cast<int>(ordinal), AT, value, GcaValue{}, 0, r);
    }
    template <int AT, class OUT>
    static int get_id(void *owner, int id, OUT value) {
        const char *r = routine(2 * (AT - 1));
        int ord;
        if (!find_by_id(id, &ord)) {
            gca_report(&obj(owner)->userBlock, r, "Unrecognized id: %i", id);
            return 1;
        }
        return access(owner, ord, AT, value, GcaValue{}, 0, r);
    }
    template <int AT, class OUT>
    static int get_name(void *owner, const char *name, OUT value) {
        const char *r = routine(kOpByName + 2 * (AT - 1));
        int ord;
        if (!find_by_name(name, &ord)) {
            gca_report(&obj(owner)->userBlock, r, "Unrecognized id: '%s'", name);
            return 1;
        }
        return access(owner, ord, AT, value, GcaValue{}, 0, r);
    }
    static GcaValue wrap(int v) {
        GcaValue g{};
        g.i = v;
        return g;
    }
    static GcaValue wrap(double v) {
        GcaValue g{};
        g.d = v;
        return g;
    }
    static GcaValue wrap(const char *v) {
        GcaValue g{};
        g.s = v;
        return g;
    }
    template <int AT, class IN>
    static int set_ordinal(void *owner, unsigned ordinal, IN value, const char *r) {
        return access(owner, static_cast<int>(ordinal), AT, nullptr, wrap(value), 1, r);
    }
    template <int AT, class IN>
    static int set_id(void *owner, int id, IN value) {
        const char *r = routine(2 * (AT - 1) + 1);
        int ord;
        if (!find_by_id(id, &ord)) {
            gca_report(&obj(owner)->userBlock, r, "Unrecognized id: %i", id);
            return 1;
        }
        return access(owner, ord, AT, nullptr, wrap(value), 1, r);
    }
    template <int AT, class IN>
    static int set_name(void *owner, const char *name, IN value) {
        const char *r = routine(kOpByName + 2 * (AT - 1) + 1);
        int ord;
        if (!find_by_name(name, &ord)) {
            gca_report(&obj(owner)->userBlock, r, "Unrecognized id: '%s'", name);
            return 1;
        }
        return access(owner, ord, AT, nullptr, wrap(value), 1, r);
    }

    // ----------------------------------------------------- member access, defaults
    static int member_access(GcaObject *o, void *owner, int ordinal, const int *modeLocation) {
        const int mode = *modeLocation;
        GcaField &f = cls().fields[ordinal];
        int handled = (mode & kGcaModeHandled) ? 1 : 0;
        bool held = false;
        if (o) {
            if (mode & kGcaModeDefault) o->setCounters[ordinal] = 0;
            held = lock(o, ordinal, kGcaLineWalkLock1);
        }
        if (mode & kGcaModeSetup) {
            f.offset = static_cast<int64_t>(Desc::kFields[ordinal].offset);
            f.key = gca_crc32(f.name, std::strlen(f.name), &f.nameByteSum);
        }
        if ((mode & kGcaModeCopyMutex) && o) Desc::copy_mutex(o, ordinal);
        GcaAccessBroadcast b = cls().broadcasts[ordinal];
        if (!(mode & kGcaModeNoBroadcast) && b) {
            if (b(owner, o, &f, o ? value_at(o, ordinal) : nullptr, Desc::kFields[ordinal].defaultValue, 1, 1, &handled,
                  nullptr) != 0) {
                if (o) unlock(o, ordinal, held, kGcaLineUnlock1Failed);
                return 1;
            }
        }
        if (o && !handled && (mode & kGcaModeDefault)) {
            void *p = value_at(o, ordinal);
            const GcaValue &d = Desc::kFields[ordinal].defaultValue;
            if (is_int(f.accessType)) {
                *static_cast<int32_t *>(p) = d.i;
            } else if (is_dbl(f.accessType)) {
                *static_cast<double *>(p) = d.d;
            } else {
                char *copy = strdup(d.s ? d.s : "");
                if (copy == nullptr) {
                    unlock(o, ordinal, held, kGcaLineUnlock1Failed);
                    return 1;
                }
                std::free(*static_cast<char **>(p));
                *static_cast<char **>(p) = copy;
            }
        }
        if (o && (mode & kGcaModeFreeText) && !is_int(f.accessType) && !is_dbl(f.accessType))
            std::free(*static_cast<char **>(value_at(o, ordinal)));
        if (o) unlock(o, ordinal, held, kGcaLineUnlock1);
        return 0;
    }

    static int setdefaultcontrol_ordinal(void *owner, unsigned ordinal, const char *r) {
        GcaObject *o = obj(owner);
        GcaField &f = cls().fields[ordinal];
        if (f.accessType % 2 != 0) {
            gca_report(&o->userBlock, r, "Can't set default for field: '%s'", f.name);
            return 1;
        }
        const int mode = kGcaModeDefault;
        if (member_access(o, owner, static_cast<int>(ordinal), &mode) != 0) {
            gca_report(&o->userBlock, r, "Failed to set default");
            return 1;
        }
        return 0;
    }
    static int setdefaultcontrol(void *owner, int id) {
        int ord;
        const char *r = routine(kOpSetDefaultControl);
        if (!find_by_id(id, &ord)) {
            gca_report(&obj(owner)->userBlock, r, "Unrecognized id: %i", id);
            return 1;
        }
        return setdefaultcontrol_ordinal(owner, static_cast<unsigned>(ord), r);
    }
    static int setdefaultcontrol2(void *owner, const char *name) {
        int ord;
        const char *r = routine(kOpSetDefaultControl2);
        if (!find_by_name(name, &ord)) {
            gca_report(&obj(owner)->userBlock, r, "Unrecognized id: '%s'", name);
            return 1;
        }
        return setdefaultcontrol_ordinal(owner, static_cast<unsigned>(ord), r);
    }
    static int setdefaults(void *owner) {
        GcaObject *o = obj(owner);
        int visited = 0, failed = 0;
        const int mode = kGcaModeDefault;
        for (int i = 0; i < N; ++i) {
            if (cls().fields[i].accessType % 2 != 0) continue;
            ++visited;
            if (member_access(o, owner, i, &mode) != 0) ++failed;
        }
        if (failed) {
            gca_report(&o->userBlock, routine(kOpSetDefaults), "Failed to set defaults for %i of %i fields", failed,
                       visited);
            return 1;
        }
        return 0;
    }

    // ------------------------------------------------------ whole-object walks
    static int refresh(GcaOperationContext *ctx, int ordinal, const char *const phases[2], void *ownerA, GcaObject *objA,
                       void *locA, GcaValue valA, int writeA, void *ownerB, GcaObject *objB, void *locB, int *handled) {
        GcaAccessBroadcast b = cls().broadcasts[ordinal];
        ctx->phaseCount = 2;
        *handled = 0;
        for (int ph = 0; ph < 2; ++ph) {
            ctx->phaseIndex = ph;
            ctx->phase = phases[ph];
            if (!b) continue;
            GcaValue none{};
            int rc = ph == 0 ? b(ownerA, objA, &cls().fields[ordinal], locA, none, 0, 0, handled, ctx)
                             : b(ownerB, objB, &cls().fields[ordinal], locB, valA, writeA, 0, handled, ctx);
            if (rc != 0) return -1;
            if (*handled) return 1;
        }
        return 0;
    }

    static int walk(void *owner1, void *owner2, int operation, int *differences) {
        GcaObject *o1 = obj(owner1), *o2 = owner2 ? obj(owner2) : nullptr;
        GcaOperationContext ctx{};
        ctx.operation = operation;
        ctx.owner1 = owner1;
        ctx.object1 = o1;
        ctx.owner2 = owner2;
        ctx.object2 = o2;
        ctx.differences = differences;
        ctx.firstField = 1;
        int failures = 0;
        for (int i = 0; i < N; ++i) {
            if (i == N - 1) ctx.lastField = 1;
            GcaField &f = cls().fields[i];
            void *l1 = value_at(o1, i);
            void *l2 = o2 ? value_at(o2, i) : nullptr;
            ctx.location1 = l1;
            ctx.location2 = l2;
            ctx.key = ctx.key2 = f.key;
            bool held2 = o2 && lock(o2, i, kGcaLineWalkLock2);
            bool held1 = lock(o1, i, kGcaLineWalkLock1);
            bool ok = true;
            int handled = 0;
            if (operation == 1) {  // copy: owner1 destination, owner2 source
                static const char *const kPhases[2] = {"copy: Refresh Internal Data On Source",
                                                       "copy: Refresh User Data On Destination From Internal Data On Source"};
                int rc = refresh(&ctx, i, kPhases, owner2, o2, l2, stored(o2, i), 1, owner1, o1, nullptr, &handled);
                if (rc < 0) {
                    ok = false;
                } else if (rc == 0) {
                    if (is_int(f.accessType))
                        std::memcpy(l1, l2, 4);
                    else if (is_dbl(f.accessType))
                        std::memcpy(l1, l2, 8);
                    else if (*static_cast<char **>(l2) != nullptr) {
                        char *copy = strdup(*static_cast<char **>(l2));
                        if (copy == nullptr) {
                            ok = false;
                        } else {
                            std::free(*static_cast<char **>(l1));
                            *static_cast<char **>(l1) = copy;
                        }
                    }
                }
            } else {  // compare
                static const char *const kPhases[2] = {"compare: Refresh Internal Data On Object 1",
                                                       "compare: Refresh Internal Data On Object 2"};
                int rc = refresh(&ctx, i, kPhases, owner2, o2, l2, GcaValue{}, 0, owner1, o1, l1, &handled);
                if (rc < 0) {
                    ok = false;
                } else if (rc == 0) {
                    bool differ;
                    if (is_int(f.accessType))
                        differ = *static_cast<int32_t *>(l1) != *static_cast<int32_t *>(l2);
                    else if (is_dbl(f.accessType))
                        differ = !(*static_cast<double *>(l1) == *static_cast<double *>(l2));
                    else {
                        const char *a = *static_cast<char **>(l1), *b = *static_cast<char **>(l2);
                        differ = std::strcmp(a ? a : "", b ? b : "") != 0;
                    }
                    if (differ && differences) ++*differences;
                }
            }
            unlock(o1, i, held1, ok ? kGcaLineUnlock1 : kGcaLineUnlock1Failed);
            if (o2) unlock(o2, i, held2, ok ? kGcaLineUnlock2 : kGcaLineUnlock2Failed);
            if (!ok) ++failures;
            ctx.firstField = 0;
        }
        if (failures) {
            gca_report(&o1->userBlock, routine(operation == 1 ? kOpCopy : kOpCompare),
                       "Failed to set defaults for %i of %i fields", failures, N);
            return 1;
        }
        return 0;
    }
    static int copy(void *dest, void *source) { return walk(dest, source, 1, nullptr); }
    static int compare(void *owner1, void *owner2, int *differences) { return walk(owner1, owner2, 2, differences); }
    static int binary_unavailable(void *, GcaStreamFn, void *) { return 1; }

    // -------------------------------------------------------------- the rest
    static void getuserblock(void *owner, void *buffer, uint64_t size) {
        std::memcpy(buffer, &obj(owner)->userBlock, size < 32 ? size : 32);
    }
    static void setuserblock(void *owner, const void *buffer, uint64_t size) {
        std::memcpy(&obj(owner)->userBlock, buffer, size < 32 ? size : 32);
    }
    static int getfieldinfo(void *, const char *name, int *id, int *type, int *flags) {
        int ord;
        if (!find_by_name(name, &ord)) return 0;
        if (id) *id = cls().ids[ord];
        if (type) *type = cls().typeCodes[ord];
        if (flags) *flags = cls().listingFlags[ord];
        return 1;
    }
    static void findordinalbyid(void *, int id, int *ordinal, int *found) {
        int ord;
        *found = find_by_id(id, &ord);
        if (*found) *ordinal = ord;
    }
    static void findordinalbyname(void *, const char *name, int *ordinal, int *found) {
        int ord;
        *found = find_by_name(name, &ord);
        if (*found) *ordinal = ord;
    }
    static void getfieldtables(void *, int **ids, const char ***names, int **types, int **flags) {
        if (ids) *ids = const_cast<int *>(cls().ids);
        if (names) *names = const_cast<const char **>(cls().names);
        if (types) *types = const_cast<int *>(cls().typeCodes);
        if (flags) *flags = const_cast<int *>(cls().listingFlags);
    }
    static int printfields(void *) {
        for (int i = 0; cls().names[i]; ++i)
            gca_print_field_line(i, cls().ids[i], cls().typeCodes[i], cls().listingFlags[i], cls().names[i]);
        return 0;
    }
    static int setcontrolfromtext(void *owner, const char *name, const char *text) {
        int ord;
        if (!find_by_name(name, &ord)) return 1;
        int type = cls().typeCodes[ord];
        if (!(type & 0x20)) return 1;
        int id = cls().ids[ord], o2;
        if (type & 0x01) {
            const char *r = routine(kOpSetIntControl);
            if (!find_by_id(id, &o2)) {
                gca_report(&obj(owner)->userBlock, r, "Unrecognized id: %i", id);
                return 1;
            }
            long v = std::strtol(text, nullptr, 0);  // beyond 32 bits: the nearest limit, never wrapped
            if (v > INT32_MAX) v = INT32_MAX;
            if (v < INT32_MIN) v = INT32_MIN;
            return set_ordinal<kGcaIntCtrl>(owner, o2, static_cast<int>(v), r);
        }
        if (type & 0x02) {
            const char *r = routine(kOpSetDblControl);
            if (!find_by_id(id, &o2)) {
                gca_report(&obj(owner)->userBlock, r, "Unrecognized id: %i", id);
                return 1;
            }
            return set_ordinal<kGcaDblCtrl>(owner, o2, std::strtod(text, nullptr), r);
        }
        if (type & 0x04) {
            const char *r = routine(kOpSetStrControl);
            if (!find_by_id(id, &o2)) {
                gca_report(&obj(owner)->userBlock, r, "Unrecognized id: %i", id);
                return 1;
            }
            return set_ordinal<kGcaStrCtrl>(owner, o2, text, r);
        }
        return 1;
    }

    // ------------------------------------------------------ create, destroy
    static int less_id(const void *, int a, int b) { return cls().ids[a] < cls().ids[b]; }
    static int less_name(const void *, int a, int b) { return gca_compare_names(cls().names[a], cls().names[b]) < 0; }

    static void destroy(GcaObject **location) {
        GcaObject *o = *location;
        if (o == nullptr) return;
        void *g = o->hGlobalResourceMutex;
        bool held = g && o->mutexLock && o->mutexLock(g, kGcaModule, kGcaLineDestroyLock) == 0;
        const int mode = kGcaModeFreeText | kGcaModeNoBroadcast | kGcaModeHandled;
        for (int i = 0; i < N; ++i) member_access(o, o->owner, i, &mode);
        GcaClass &c = cls();
        if (c.instanceCount == 1) {
            ca_intindex_destroy(&c.idHash);
            c.instanceCount = 0;
        } else if (c.instanceCount > 1) {
            --c.instanceCount;
        }
        if (o->mutexDestroy)
            for (int i = 0; i < N; ++i) o->mutexDestroy(&o->fieldMutexes[i], kGcaModule, kGcaLineDestroyMutex);
        GcaMutexUnlockFn unlockFn = o->mutexUnlock;
        std::free(o);
        *location = nullptr;
        if (held && unlockFn) unlockFn(g, kGcaModule, kGcaLineDestroyUnlock);
    }

    static int create(GcaObject **location, void *owner, CaErrorCallback callback, GcaMutexCreateFn mcreate,
                      GcaMutexDestroyFn mdestroy, GcaMutexLockFn mlock, GcaMutexUnlockFn munlock, void *globalMutex) {
        bool held = globalMutex && mlock && mlock(globalMutex, kGcaModule, kGcaLineCreateLock) == 0;
        const size_t head = (sizeof(GcaObject) + 15) / 16 * 16;
        const size_t vals = (sizeof(typename Desc::Values) + 15) / 16 * 16;
        const size_t total = head + vals + sizeof(int64_t) * N + sizeof(void *) * N;
        GcaObject *o = static_cast<GcaObject *>(std::calloc(1, total));
        *location = o;
        if (o == nullptr) {
            if (held && munlock) munlock(globalMutex, kGcaModule, kGcaLineCreateUnlockFailed);
            return 1;
        }
        o->values = reinterpret_cast<char *>(o) + head;
        o->setCounters = reinterpret_cast<int64_t *>(o->values + vals);
        o->fieldMutexes = reinterpret_cast<void **>(o->setCounters + N);
        GcaClass &c = cls();
        if (c.instanceCount > 0) {
            ++c.instanceCount;
        } else {
            const int mode = kGcaModeSetup | kGcaModeNoBroadcast | kGcaModeHandled;
            for (int i = 0; i < N; ++i) member_access(nullptr, owner, i, &mode);
            if (!c.sorted) {
                for (int i = 0; i < N; ++i) c.byId[i] = c.byName[i] = i;
                gca_shell_sort(c.byId, N, less_id, nullptr, 511);
                gca_shell_sort(c.byName, N, less_name, nullptr, 511);
                c.sorted = 1;
            }
            c.idHash = ca_intindex_create();
            if (c.idHash && ca_intindex_reset(c.idHash, N) == 0) {
                for (int i = 0; i < N; ++i)
                    if (ca_intindex_add(c.idHash, c.ids[i], i) != 0) {
                        ca_intindex_destroy(&c.idHash);
                        break;
                    }
            } else {
                ca_intindex_destroy(&c.idHash);
            }
            if (c.idHash) c.instanceCount = 1;
        }
        o->initialUserBlock = CaUserBlock{owner, o, Desc::kLabel, callback};
        o->userBlock = o->initialUserBlock;
        o->owner = owner;
        o->hGlobalResourceMutex = globalMutex;
        o->mutexCreate = mcreate;
        o->mutexDestroy = mdestroy;
        o->mutexLock = mlock;
        o->mutexUnlock = munlock;
        bool failed = false;
        if (mcreate) {
            for (int i = 0; i < N && !failed; ++i) {
                std::string name = std::string(Desc::kMutexPrefix) + "_" + c.names[i];
                if (mcreate(&o->fieldMutexes[i], name.c_str(), kGcaModule, kGcaLineCreateMutex) != 0) failed = true;
            }
        }
        const int first = kGcaModeCopyMutex | kGcaModeNoBroadcast | kGcaModeDefault;
        for (int i = 0; i < N && !failed; ++i)
            if (member_access(o, owner, i, &first) != 0) failed = true;
        const int offer = kGcaModeHandled | kGcaModeDefault;
        for (int i = 0; i < N && !failed; ++i)
            if (member_access(o, owner, i, &offer) != 0) failed = true;
        if (failed) {
            if (held && munlock) munlock(globalMutex, kGcaModule, kGcaLineCreateUnlockFailed);
            destroy(location);
            return 1;
        }
        if (held && munlock) munlock(globalMutex, kGcaModule, kGcaLineCreateUnlock);
        return 0;
    }

    static int get_ca_interface(GenericCaOps **table, uint64_t *size) { return gca_get_ca_interface(&ops(), table, size); }

    static GenericCaOps &ops() {
        static GenericCaOps t = {
#define QLVO_GCA_SLOTS(AT, OUT, IN) \
    get_ordinal<AT, OUT>, get_id<AT, OUT>, get_name<AT, OUT>, set_ordinal<AT, IN>, set_id<AT, IN>, set_name<AT, IN>,
            QLVO_GCA_SLOTS(kGcaIntAttr, int *, int) QLVO_GCA_SLOTS(kGcaIntCtrl, int *, int)
            QLVO_GCA_SLOTS(kGcaDblAttr, double *, double) QLVO_GCA_SLOTS(kGcaDblCtrl, double *, double)
            QLVO_GCA_SLOTS(kGcaStrAttr, char *, const char *) QLVO_GCA_SLOTS(kGcaStrCtrl, char *, const char *)
#undef QLVO_GCA_SLOTS
            getuserblock, setuserblock, setcontrolfromtext, getfieldinfo, findordinalbyid, findordinalbyname,
            setdefaultcontrol_ordinal, setdefaultcontrol, setdefaultcontrol2, setdefaults, getfieldtables,
            printfields, copy, compare, binary_unavailable, binary_unavailable,
        };
        return t;
    }
};
