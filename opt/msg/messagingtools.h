// messagingtools: the messaging administration: which listeners receive a
// message raised on an object, and the delivery itself.
//
// One administration per process (created with its root node, the global
// environment's, by the first Mu_StateUpdate without a parent) holds a tree of
// nodes, one per messaging unit. A node may have a listener set (at most
// kMsgMaxListeners listeners); sets, entries, listeners and filters are
// reference counted and shared between nodes of equal contents. Filters (types
// 1/3/4 and printed numbers) hold messages back at the administration level, in
// the four slots of a set (own mute, own stop, from-below mute, from-below stop)
// and per listener. Mu_Dispatch formats a message once and walks the node's
// chain of sets up to the root, calling each listener at most once, with the
// administration's mutex released around each call; a listener that raises a
// message with the same number while handling it does not get it again.
//
// Entry points: Mu_StateUpdate / Mu_NodeRelease (nodes), Mu_ListenerUpdate,
// Mu_Lock / Mu_Unlock, Mu_SetGiveOwn / Mu_SetShare, the filter operations,
// Mu_Dispatch / Mu_DispatchArgs. Callers: the printer and the per-object message
// settings (messaging.cpp), the global environment and the problem object.
// Owns: every record of the administration and its one recursive mutex, which
// also guards each messaging unit's repeat state and last error. All operations
// return 0 on success and 1 on failure, and print nothing.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "util/format.h"

struct MsgNode;
struct MessagingAdmin;

// Most listeners in one node's set.
constexpr int kMsgMaxListeners = 10;
// Filter slots of a listener set.
enum MsgSlot { kSlotOwnMute = 0, kSlotOwnStop = 1, kSlotBelowMute = 2, kSlotBelowStop = 3 };
// Which set of a filter an operation works on.
constexpr int kFilterTypes = 1;
constexpr int kFilterNumbers = 0;

// A listener: (node, object, type name, user data, thread id, text, type,
// number, repeat count, nesting depth, removal flag). With the removal flag 1
// (its last reference went) node, object, type name and text are null.
typedef int (*MsgListenerFn)(MsgNode *node, void *object, const char *typeName, void *userData, uint64_t thread,
                             const char *text, int type, int number, int repeat, int depth, int removal);
// Text hook of a dispatch: called once with the finished text.
typedef void (*MsgTextFn)(void *data, const char *text, int type, int number);

// Nodes.
int Mu_StateUpdate(MsgNode **slot, MsgNode *parent, MsgNode *move, const char *file, int line);
int Mu_NodeRelease(MsgNode **slot);
MessagingAdmin *Mu_NodeAdmin(const MsgNode *node);
MsgNode *Mu_NodeParent(const MsgNode *node);

// Listeners.
int Mu_ListenerUpdate(MsgNode *node, int add, int allNodes, MsgListenerFn fn, void *userData, int *status);
void Mu_Lock(MsgNode *node);
void Mu_Unlock(MsgNode *node);
int Mu_SetGiveOwn(MsgNode *node, int setIndex, int makePrivate, int *status);
int Mu_SetShare(MsgNode *node, int *status);

// Filters.
int Mu_AdminFilterSet(MessagingAdmin *admin, int add, int which, int value);
int Mu_AdminFilterGet(MessagingAdmin *admin, int which, int value);
int Mu_SlotFilterSet(MsgNode *node, int slot, int add, int which, int value, int *status);
int Mu_ListenerFilterSet(MsgNode *node, MsgListenerFn fn, void *userData, int allNodes, int add, int which, int value,
                         int *status);
int Mu_ListenerFilterGet(MsgNode *node, MsgListenerFn fn, void *userData, int which, int value);
int Mu_FiltersReset(MsgNode *node, int allNodes, int slots, int perListener, int *status);

// Delivery of one message raised on `node`'s object.
int Mu_Dispatch(MsgNode *node, void *object, const char *typeName, int type, int number, const char *file, int line,
                zq_FormatDoubleFn dblfmt, void *dblctx, MsgTextFn textFn, void *textData, const char *format,
                va_list ap);
int Mu_DispatchArgs(MsgNode *node, void *object, const char *typeName, int type, int number, const char *file,
                    int line, zq_FormatDoubleFn dblfmt, void *dblctx, MsgTextFn textFn, void *textData,
                    const char *format, ...);

// Operating-system id of the calling thread.
uint64_t Mu_ThreadId();

// Figures for tests and diagnostics (taken under the mutex).
struct MuStats {
    int liveNodes;
    int liveSets;
    int liveEntries;
    int liveListeners;
    int liveFilters;
};
int Mu_GetStats(const MsgNode *node, MuStats *stats);
// Listener count of the node's set (0 without a set), and whether two nodes hold the same set.
int Mu_NodeListenerCount(MsgNode *node);
int Mu_NodesShareSet(MsgNode *a, MsgNode *b);
// Brings the chains up to date and gives the reference count of the node's chain
// node (0 without a chain); *sameAs tells whether `other` ends on the same one.
int Mu_ChainRefCount(MsgNode *node, int *sameAs, MsgNode *other);
