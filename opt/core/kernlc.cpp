// kernlc: kernel services of a problem: its clock (wall or processor time in
// hundredths of a second, 32-bit wrapping arithmetic), process-wide time
// readings, the stop state and interrupts (kept in p_parcom, read through the
// pending override StopDeterministicly), thread counts with the memory limit
// of the parallel MIP search, the floating-point control word, work-file
// channel reset and small integer utilities.
// Owns: nothing but the remembered process handle and first fall-back time.
#include <cfenv>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/ge_manager.h"
#include "core/problem.h"
#include "msg/messaging.h"
#include "port/time.h"
#include "util/format.h"
#include "sync/threadsync.h"

namespace {
constexpr const char *kKernlc = "kernlc";
constexpr const char *kSetacv = "setacv";
constexpr uint64_t kHighWordFactor = 42950;      // 2^32 * 100ns in hundredths, rounded
constexpr uint64_t kLowWordDivisor = 100000;     // 100ns units per hundredth
constexpr int kMinutesPerDay = 1440;
constexpr int64_t kNsPerHundredth = 10000000;  // nanoseconds in a hundredth of a second
constexpr int kEpochYear = 1990;
constexpr uint64_t kAutoMemoryLimitMb = 1073741824;  // 2^30 MB: no limit of its own
constexpr int kWorkFileClearText = 200;

int g_process_handle = 0;  // set once a problem exists
int64_t g_perf_base = -1;   // system time of the first fall-back reading

// Elapsed (wall) time for the solve clock and its limits: the monotonic clock
// in hundredths, so that a limit of a second is a second and not whatever
// is left of the current calendar second.
int32_t wall_hundredths() {
    return static_cast<int32_t>(static_cast<uint32_t>(qlvo::port::monotonic_ns() / kNsPerHundredth));
}

int32_t cpu_hundredths() {
    uint64_t user = 0, kernel = 0;
    if (g_process_handle && qlvo::port::process_times_100ns(&user, &kernel)) {
        uint32_t hi = static_cast<uint32_t>(user >> 32), lo = static_cast<uint32_t>(user);
        return static_cast<int32_t>(static_cast<uint32_t>(hi * kHighWordFactor + lo / kLowWordDivisor));
    }
    return static_cast<int32_t>(std::clock() * 1000 / CLOCKS_PER_SEC / 10);
}

bool stop_lock_needed(QLVOprob p) { return p->parcom->lockSwitch == 1 && p->parcom->users != 0 && p->parcom->hSection_IfStop; }
}  // namespace

void kern_note_process_handle() { g_process_handle = 1; }

// ---- clock ------------------------------------------------------------------------------------
void kern_clock_read(int mode, int *out) {
    if (mode == -1)
        *out = 0;
    else if (mode == 0)
        *out = wall_hundredths();
    else
        *out = cpu_hundredths();
}

void kern_clock_start(QLVOprob p) {
    int r;
    kern_clock_read(p->ca.icom.ifcpu, &r);
    p->ca.icom.istime = r;
    p->parcom->timeChecks[0] = p->parcom->timeChecks[1] = 0;
    p->ca.icom.stopstatus = 0;
}

namespace {
int32_t elapsed_hundredths(QLVOprob p) {
    int r;
    kern_clock_read(p->ca.icom.ifcpu, &r);
    return static_cast<int32_t>(static_cast<uint32_t>(r) - static_cast<uint32_t>(p->ca.icom.istime));
}
}  // namespace

int kern_elapsed(QLVOprob p, int seconds) {
    int32_t d = elapsed_hundredths(p);
    return seconds ? d / 100 : d;
}

void zq_timget(QLVOprob p, int *out) { *out = elapsed_hundredths(p) / 100; }

void kern_elapsed_scaled(QLVOprob p, int *out) {
    int32_t d = elapsed_hundredths(p);
    const int unit = p->ca.issv.timeunit;
    *out = unit <= 0 ? d : static_cast<int>(static_cast<int64_t>(d) * unit / 100);
}

int kern_perf_time(int64_t *out) {
    // The monotonic clock has a fixed frequency: hundredths since an arbitrary origin.
    *out = qlvo::port::monotonic_ns() / 10000000;
    (void)g_perf_base;
    return 0;
}

void kern_proc_user_time(QLVOprob, unsigned *out) { *out = static_cast<unsigned>(cpu_hundredths()); }

void kern_proc_kernel_time(QLVOprob, unsigned *out) {
    uint64_t user = 0, kernel = 0;
    if (!g_process_handle || !qlvo::port::process_times_100ns(&user, &kernel)) {
        *out = 0;
        return;
    }
    uint32_t hi = static_cast<uint32_t>(kernel >> 32), lo = static_cast<uint32_t>(kernel);
    *out = static_cast<unsigned>(hi * kHighWordFactor + lo / kLowWordDivisor);
}

int kern_datetime_text(char *buffer, int size) {
    static const char kError[] = "Error from GetDateFormat or GetTimeFormat";
    if (size <= 0) return 1;
    const size_t n = qlvo::port::format_local_date(buffer, static_cast<size_t>(size), "%d/%m/%Y %H:%M:%S",
                                                   static_cast<std::time_t>(qlvo::port::wall_seconds()));
    if (n == 0) {
        size_t k = std::strlen(kError);
        if (k > static_cast<size_t>(size - 1)) k = size - 1;
        std::memcpy(buffer, kError, k);
        buffer[k] = '\0';
        return 1;
    }
    return 0;
}

void kern_minutes_since_1990(void *, int *out) {
    std::tm t{};
    qlvo::port::local_date(static_cast<std::time_t>(qlvo::port::wall_seconds()), &t);
    const int year = t.tm_year + 1900;
    int64_t days = 0;
    for (int y = kEpochYear; y < year; ++y) days += ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 366 : 365;
    days += t.tm_yday;
    *out = static_cast<int>(days * kMinutesPerDay + t.tm_hour * 60 + t.tm_min);
}

// ---- stop state ---------------------------------------------------------------------------------
int QLVOinterrupt_internal(QLVOprob p, int reason) {
    if (!p) return 32;
    const bool lock = stop_lock_needed(p);
    if (lock) zq_ThreadSync01_Sglt_Mutex_Lock01(p->parcom->hSection_IfStop, kSetacv, __LINE__);
    p->parcom->stopState = reason;
    if (lock) zq_ThreadSync01_Sglt_Mutex_Unlock(p->parcom->hSection_IfStop, kSetacv, __LINE__);
    return p->ms.err.errorCode;
}

void kern_clear_stop_state(QLVOprob p) {
    p->ca.icom.StopDeterministicly = 0;
    p->parcom->stopWords[0] = p->parcom->stopWords[1] = 0;
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    const bool lock = stop_lock_needed(p);
    if (lock) zq_ThreadSync01_Sglt_Mutex_Lock01(p->parcom->hSection_IfStop, kKernlc, __LINE__);
    p->parcom->stopState = 0;
    if (lock) zq_ThreadSync01_Sglt_Mutex_Unlock(p->parcom->hSection_IfStop, kKernlc, __LINE__);
}

void kern_get_stop_state(QLVOprob p, int *out) {
    if (p->ca.icom.StopDeterministicly) {
        *out = p->ca.icom.StopDeterministicly;
        return;
    }
    const bool lock = stop_lock_needed(p);
    if (lock) zq_ThreadSync01_Sglt_Mutex_Lock01(p->parcom->hSection_IfStop, kKernlc, __LINE__);
    *out = p->parcom->stopState;
    if (lock) zq_ThreadSync01_Sglt_Mutex_Unlock(p->parcom->hSection_IfStop, kKernlc, __LINE__);
}

// ---- thread counts ---------------------------------------------------------------------------------
int kern_thread_count(QLVOprob p) {
    const int t = p->ca.issv.threads;
    if (t >= 1) return t;
    if (t == 0) return 1;
    const int c = p->ca.icom.nLogicalProcessorsDetected;
    return c >= 1 ? c : 1;
}

int kern_mip_threads_for(int cores, int maxMemoryMb, uint64_t totalVirtualMb, double baseMbD, double workerMbD,
                         unsigned *limitOut, unsigned *workerOut) {
    uint64_t limit = maxMemoryMb > 0 ? static_cast<uint64_t>(maxMemoryMb) : kAutoMemoryLimitMb;
    if (totalVirtualMb && totalVirtualMb < limit) limit = totalVirtualMb;
    const uint64_t base = static_cast<uint64_t>(static_cast<unsigned>(baseMbD));
    const uint64_t worker = static_cast<uint64_t>(static_cast<unsigned>(workerMbD));
    if (limitOut) *limitOut = static_cast<unsigned>(limit);
    if (workerOut) *workerOut = static_cast<unsigned>(worker);
    if (worker == 0) return cores;
    uint64_t n;
    if (limit / 3 <= base)
        n = 1;
    else
        n = (limit / 3 - base) / worker;
    if (n == 0) n = 1;
    int r = n < static_cast<uint64_t>(cores) ? static_cast<int>(n) : cores;
    return r >= 1 ? r : 1;
}

int kern_limit_mip_threads_by_memory(QLVOprob p, int report) {
    const int cores = p->ca.icom.nLogicalProcessorsDetected;
    if (p->ca.issv.threads >= 0 || cores < 2) return kern_thread_count(p);
    const CaProblem &ca = p->ca;
    const double origCols = ca.icom.original_cols_dummy_field;
    const double base = 5.2e-5 * ca.icom.nrowo + 4e-5 * origCols + 1.2e-5 * static_cast<double>(ca.icom.nelem) +
                        2.8e-5 * ca.icom.nglnto;
    const double cols = ca.icom.nseq - ca.icom.nrow - ca.icom.nrspar;
    const double worker =
        3e-4 * ca.icom.nrow + 2e-4 * cols + 2.4e-5 * static_cast<double>(ca.icom.nelem) + 2.8e-5 * ca.icom.nglent;
    unsigned limit = 0, workerMb = 0;
    const int n = kern_mip_threads_for(cores, ca.issv.maxmemory, 0, base, worker, &limit, &workerMb);
    if (report && n < cores) {
        char line[160];
        zq_utils4c_snprintf(line, sizeof line, "Limiting number of MIP search threads to %i due to memory restrictions.", n);
        zq_Messaging_Raise(p, kKernlc, 0, 0, MSG_DISPLAYCSTRING, line);
        zq_utils4c_snprintf(line, sizeof line, "Memory limit is %i MB and expected worker size is %i MB.",
                            static_cast<int>(limit), static_cast<int>(workerMb));
        zq_Messaging_Raise(p, kKernlc, 0, 0, MSG_DISPLAYCSTRING, line);
    }
    return n;
}

// ---- floating point and utilities ------------------------------------------------------------------
int kern_fpu_control(int mode, unsigned *saved) {
    std::feclearexcept(FE_ALL_EXCEPT);
    if (mode == 1) {
        if (saved) *saved = static_cast<unsigned>(std::fegetround());
        std::fesetround(FE_TONEAREST);
    } else if (saved) {
        std::fesetround(static_cast<int>(*saved));
    }
    return 0;
}

int kern_ishift(const int *value, const int *n) {
    const uint32_t v = static_cast<uint32_t>(*value);
    const int s = *n;
    if (s >= 0) return static_cast<int>(v << (s & 31));
    return static_cast<int>(v >> ((-s) & 31));
}

void kern_zero_ints(int32_t *a, const int *n) {
    if (*n > 0) std::memset(a, 0, static_cast<size_t>(*n) * sizeof(int32_t));
}
void kern_zero_halfwords(int16_t *a, const int *n) {
    if (*n > 0) std::memset(a, 0, static_cast<size_t>(*n) * sizeof(int16_t));
}

int kern_error_class(QLVOprob p) {
    if (p->ms.err.errorCode != 32) return 0;
    return p->ms.err.errorNumber == 20 || p->ms.err.errorNumber == 245 ? -1 : -1000;
}

void kern_wf_reset(QLVOprob p) {
    for (WorkFileChannel &c : p->io.wf.ch) {
        c.fd = 0;
        c.state = 0;
        c.recordLength = 0;
        c.nextRecord = 0;
    }
}

void kern_blank_text200(QLVOprob, char *text) { std::memset(text, ' ', kWorkFileClearText); }

// ---- work-file channels -------------------------------------------------------------------
namespace {
constexpr int kPartPermission = 0666;  // permission of part files created here

WorkFileChannel *wf_channel(QLVOprob p, int channel) {
    return channel >= 0 && channel < WF_CHANNELS ? &p->io.wf.ch[channel] : nullptr;
}
}  // namespace

int64_t kern_wf_seek_end(QLVOprob p, int channel) {
    WorkFileChannel *c = wf_channel(p, channel);
    return c ? static_cast<int64_t>(lseek(c->fd, 0, SEEK_END)) : -1;
}

int64_t kern_wf_seek(QLVOprob p, int channel, int64_t position, int *failed) {
    WorkFileChannel *c = wf_channel(p, channel);
    const int64_t r = c ? static_cast<int64_t>(lseek(c->fd, position, SEEK_SET)) : -1;
    if (failed) *failed = static_cast<int32_t>(r) != static_cast<int32_t>(position);
    return r;
}

void kern_wf_tell(QLVOprob p, int channel, int64_t *position, int *failed) {
    WorkFileChannel *c = wf_channel(p, channel);
    *position = c ? static_cast<int64_t>(lseek(c->fd, 0, SEEK_CUR)) : -1;
    *failed = *position == -1;
}

void kern_wf_size(QLVOprob p, int channel, int64_t *position, int *failed) {
    kern_wf_seek_end(p, channel);
    kern_wf_tell(p, channel, position, failed);
}

int kern_wf_select_part(QLVOprob p, int channel, int record, int *indexInPart) {
    WorkFileChannel *c = wf_channel(p, channel);
    if (!c || c->recordsPerPart <= 0 || record < 1) return 1;
    const int part = (record - 1) / c->recordsPerPart;
    if (part >= WF_MAX_PARTS) return 1;
    if (c->partFd[part] <= 0) {
        if (p->io.wf.compressed) return 1;
        bool freeSlot = false;  // a part file takes a free channel for the moment of its opening
        for (const WorkFileChannel &other : p->io.wf.ch)
            if (other.state == 0) freeSlot = true;
        if (!freeSlot) return 1;
        char name[WF_NAME_SIZE + 16];
        std::snprintf(name, sizeof name, "%s.%d", c->fileName, part);
        const int fd = (c->openFlags & O_CREAT) ? open(name, c->openFlags, kPartPermission) : open(name, c->openFlags);
        if (fd < 0) return 1;
        c->partFd[part] = fd;
    }
    c->fd = c->partFd[part];
    c->currentPart = part;
    c->nextRecord = record;
    c->lastOfPart = (part + 1) * c->recordsPerPart - 1;
    *indexInPart = record - part * c->recordsPerPart;
    return 0;
}

// ---- small services ------------------------------------------------------------------------
void kern_set_thread_group(void *, int) {
    // One processor group on this platform: threads stay where they are.
}

void kern_store_pointer(void *, void *value, void **out) { *out = value; }

int kern_pause_prompt(QLVOprob, int *out) {
    std::fputs("Press RETURN to continue or any other character to quit...", stdout);
    std::fflush(stdout);
    const int c = std::getchar();
    *out = c == '\n' ? 0 : 1;
    return *out;
}

void kern_exit(void *, int code) { std::exit(code); }
void kern_exit_by_ref(void *, const int *code) { std::exit(*code); }
void kern_debug_break() { std::raise(SIGTRAP); }
void kern_nop() {}
