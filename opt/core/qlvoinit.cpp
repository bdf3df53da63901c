// qlvoinit: QLVOinit and QLVOfree (reference-counted under the library lock;
// the first init starts the global environment and composes the banner through
// a temporary problem, the last free releases it), and the small exported
// accessors of process-wide settings: version, banner, working directory,
// messages switch, checked mode, allocator hooks, crashed state, profiler
// sections. Owns: nothing beyond the global environment record's fields.
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "core/ge_manager.h"
#include "core/kvrnbridge.h"
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "msg/messaging.h"
#include "msg/wrtty.h"
#include "qlvo.h"
#include "util/format.h"

namespace {
constexpr int kCwdBufferSize = 1025;          // working-directory buffer
constexpr int kChdirPathPrecision = 1024;     // precision of the path in message 950
constexpr const char kLibraryFileName[] = "qlvo.dll";
constexpr int kChdirFailed = 1;              // QLVOchdir when the directory cannot be changed

void copy_bounded(char *dest, const char *src, size_t size) {
    size_t n = std::strlen(src);
    if (n > size - 1) n = size - 1;
    std::memcpy(dest, src, n);
    dest[n] = '\0';
}
}  // namespace

int QLVOinit_internal(const char *path) {
    QLVOglobalenv *g = zq_ge();
    zq_Library_Lock();
    if (g->initInProgress) {
        zq_Library_Unlock();
        return 0;
    }
    g->initInProgress = 1;
    int result = 2;
    if (QLVO_ge_init() == 0) {
        if (g->initCount > 0) {
            ++g->initCount;
            result = 0;
        } else {
            copy_bounded(g->path, path && *path ? path : "", sizeof g->path);
            copy_bounded(g->libraryFile, kLibraryFileName, sizeof g->libraryFile);
            g->banner[0] = '\0';
            QLVOprob p = nullptr;
            if (newprob_create(&p, kProbUser, nullptr) == 0 && p) {
                copy_bounded(g->banner, p->ms.msg.collectedText, kBannerSize + 1);
                newprob_free(&p, 0);
            }
            g->initCount = 1;
            result = 0;
        }
    }
    g->initInProgress = 0;
    zq_Library_Unlock();
    return result;
}

int QLVOfree_internal() {
    // The sibling library's users count down first (every QLVOfree is one).
    kvrn_bridge_release();
    QLVOglobalenv *g = zq_ge();
    zq_Library_Lock();
    if (!g->releaseInProgress && g->initCount > 0) {
        if (--g->initCount == 0) {
            g->releaseInProgress = 1;
            g->banner[0] = '\0';
            QLVO_ge_release();
        }
        g->releaseInProgress = 0;
    }
    zq_Library_Unlock();
    return 0;
}

int QLVOgetcwd_internal(char *buffer, int size, int *length) {
    if (!buffer && size == 0) return 0;
    char cwd[kCwdBufferSize];
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
    const int len = static_cast<int>(std::strlen(cwd));
    if (buffer && size > 0) {
        int n = len < size - 1 ? len : size - 1;
        std::memcpy(buffer, cwd, n);
        buffer[n] = '\0';
    }
    if (length) *length = len + 1;
    return 0;
}

int QLVOchdir_internal(const char *path) {
    if (path && chdir(path) == 0) return 0;
    char text[kChdirPathPrecision + 128];
    zq_utils4c_snprintf(text, sizeof text, "couldn't change working directory to \"%.*s\": no such file or directory",
                        kChdirPathPrecision, path ? path : "");
    zq_Messaging_RaiseGlobal(nullptr, 0, 0, MSG_GE_GENERICERRORMSG, text);
    return kChdirFailed;
}

int QLVOgetversion_internal(char *buffer) {
    if (buffer) std::memcpy(buffer, zq_ge()->version, std::strlen(zq_ge()->version) + 1);
    return 0;
}

int QLVOgetbanner_internal(char *buffer) {
    if (buffer) copy_bounded(buffer, zq_ge()->banner, kBannerSize);
    return 0;
}

// Checked mode of the entry frame: stored unchanged, any non-zero value is on.
int QLVOsetcheckedmode_internal(int flag) {
    zq_ge()->checkedMode = flag;
    return 0;
}

int QLVOgetcheckedmode_internal(int *flag) {
    if (flag) *flag = zq_ge()->checkedMode != 0;
    return 0;
}

// Implementations of plain exports (no entry frame).
int QLVOenablemessages_internal(int flag) {
    zq_Library_Lock();
    zq_ge()->messagesSwitch = flag;
    zq_Messaging_SetMessagesSwitch(flag);
    zq_Library_Unlock();
    return 0;
}

// A plain export written here: its arguments are allocator hooks, which the
// interface description has no type for.
extern "C" QLVO_API int QLVOsetallocators(void *(*mallocHook)(size_t), void *(*callocHook)(size_t, size_t),
                                          void *(*reallocHook)(void *, size_t), void (*freeHook)(void *)) {
    zq_Library_Lock();
    QLVOglobalenv *g = zq_ge();
    g->mallocHook = mallocHook;
    g->callocHook = callocHook;
    g->reallocHook = reallocHook;
    g->freeHook = freeHook;
    zq_Library_Unlock();
    return 0;
}

int QLVOset_in_crashed_state_internal(int flag) {
    zq_ge()->crashed = flag;
    zq_ge()->crashedCompanion = flag == 0;
    return 0;
}

int QLVOget_in_crashed_state_internal(int *flag) {
    if (flag) *flag = zq_ge()->crashed;
    return 0;
}
