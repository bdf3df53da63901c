// ge_manager: the controls and attributes of the global environment: its own
// one-field class zq_QLVOglobalenv (bMutexCallbacks, id 6000) and the controls
// group "QLVOglobalenv" that joins it ("ge_", ids 16000...) with the
// thread-synchronisation object's controls ("ts_", ids 26100...), reached by
// callers through the exported QLVO_ge_* functions.
// Entry points: ge_controls_init / ge_controls_release (run by the global
// environment's initialisation and release), the QLVO_ge_* family.
// Owns: the own class's object, the global resource mutex and the group.
#pragma once
#include "params/ca_group.h"

// The members of the global environment record this part uses.
struct GeControls {
    GcaObject *gca;
    void *gca_hGlobalResourceMutex;
    zq_GcaGroup *gcaGroup;
    GenericCaOps *gcaGroupOps;
};

// Builds the own controls object and the group; 0, or 1 after undoing both.
int ge_controls_init();
// Destroys the own object, then the group, then the global resource mutex.
void ge_controls_release();
GeControls *ge_controls();

int zq_QLVOglobalenv_Create(GcaObject **location, void *owner, CaErrorCallback callback, GcaMutexCreateFn mcreate,
                            GcaMutexDestroyFn mdestroy, GcaMutexLockFn mlock, GcaMutexUnlockFn munlock,
                            void *globalMutex);
void zq_QLVOglobalenv_Destroy(GcaObject **location);
int zq_QLVOglobalenv_GetCaInterface(GenericCaOps **table, uint64_t *size);
void zq_GlobalEnv_fErrorMessageCallback(CaUserBlock *block, const char *routine, const char *text);
int ge_create_controls_group(zq_GcaGroup **location, void *owner, CaErrorCallback callback);

// The exported family (declared for callers in the public header).
extern "C" {
int QLVO_ge_getcalist(int **ids, const char ***names, int **typeCodes, int **listingFlags);
int QLVO_ge_getintattrib(int id, int *value);
int QLVO_ge_getintattrib2(const char *name, int *value);
int QLVO_ge_setintattrib(int id, int value);
int QLVO_ge_setintattrib2(const char *name, int value);
int QLVO_ge_getintcontrol(int id, int *value);
int QLVO_ge_getintcontrol2(const char *name, int *value);
int QLVO_ge_setintcontrol(int id, int value);
int QLVO_ge_setintcontrol2(const char *name, int value);
int QLVO_ge_getdblattrib(int id, double *value);
int QLVO_ge_getdblattrib2(const char *name, double *value);
int QLVO_ge_setdblattrib(int id, double value);
int QLVO_ge_setdblattrib2(const char *name, double value);
int QLVO_ge_getdblcontrol(int id, double *value);
int QLVO_ge_getdblcontrol2(const char *name, double *value);
int QLVO_ge_setdblcontrol(int id, double value);
int QLVO_ge_setdblcontrol2(const char *name, double value);
int QLVO_ge_getstrattrib(int id, char *value);
int QLVO_ge_getstrattrib2(const char *name, char *value);
int QLVO_ge_setstrattrib(int id, const char *value);
int QLVO_ge_setstrattrib2(const char *name, const char *value);
int QLVO_ge_getstrcontrol(int id, char *value);
int QLVO_ge_getstrcontrol2(const char *name, char *value);
int QLVO_ge_setstrcontrol(int id, const char *value);
int QLVO_ge_setstrcontrol2(const char *name, const char *value);
int QLVO_ge_setdefaults(void);
int QLVO_ge_setdefaultcontrol(int id);
int QLVO_ge_setdefaultcontrol2(const char *name);
}

constexpr int kGeNotInitialised = 255;  // result of a QLVO_ge_* call before QLVOinit
