// Tests of the thread-sync controls and attributes and of its failure reports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sync/threadsync.h"
#include "sync/threadsync_ca.h"

namespace {

#define HERE __FILE__, __LINE__

struct Obj {
    zq_ThreadSync01 *ts = nullptr;
    Obj() { EXPECT_EQ(zq_ThreadSync01_New(&ts), 0); }
    ~Obj() { zq_ThreadSync01_Delete(&ts); }
};

// Runs f with standard output captured and returns the text.
template <class F>
std::string captured(F f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(ThreadSyncControls, DefaultsAfterCreation) {
    Obj o;
    EXPECT_EQ(o.ts->iUniformRandomSeed, 1234);
    EXPECT_EQ(o.ts->bBusyInfiniteWaitAllEvents, 1);
    EXPECT_EQ(o.ts->bUseLatencyTracking, 0);
    EXPECT_EQ(zq_ThreadSync01_Gca_StoredValue(o.ts, 23), 1234);
    EXPECT_EQ(o.ts->iMutexCount, 4);
}

TEST(ThreadSyncControls, AccessorsByIdAndName) {
    Obj o;
    zq_ThreadSync01 *ts = o.ts;
    int32_t v = -1;
    struct Case {
        const char *what;
        int rc;
        const char *message;  // nullptr: no warning
    };
    auto check = [&](const Case &c, auto call) {
        std::string out = captured([&] { EXPECT_EQ(call(), c.rc) << c.what; });
        if (c.message)
            EXPECT_NE(out.find(std::string("WARNING : threadsync(7108) : ") + c.message), std::string::npos)
                << c.what << ": " << out;
        else
            EXPECT_EQ(out, "") << c.what;
    };
    check({"unknown name", 1, "Unrecognized id: 'noSuchField'"},
          [&] { return zq_ThreadSync01_getintcontrol2(ts, "noSuchField", &v); });
    check({"attribute through control getter", 1,
           "Failed to access field 'iMutexCount': Access function doesn't match field type"},
          [&] { return zq_ThreadSync01_getintcontrol(ts, 6100, &v); });
    for (int gap : {6108, 6139, 6172})
        check({"gap id", 1, (std::string("Unrecognized id: ") + std::to_string(gap)).c_str()},
              [&] { return zq_ThreadSync01_getintattrib(ts, gap, &v); });
    check({"double accessor", 1, "Failed to access field 'bUseLatencyTracking': Access function doesn't match field type"},
          [&] {
              double d;
              return zq_ThreadSync01_getdblcontrol(ts, 6140, &d);
          });
    check({"string accessor on unknown", 1, "Unrecognized id: 1"}, [&] {
        char buf[8];
        return zq_ThreadSync01_getstrattrib(ts, 1, buf);
    });
    check({"name without case", 0, nullptr}, [&] { return zq_ThreadSync01_getintcontrol2(ts, "BUSELATENCYTRACKING", &v); });
    EXPECT_EQ(v, 0);
    check({"live attribute", 0, nullptr}, [&] { return zq_ThreadSync01_getintattrib(ts, 6100, &v); });
    EXPECT_EQ(v, 4);
    check({"attribute set stores in the block only", 0, nullptr},
          [&] { return zq_ThreadSync01_setintattrib(ts, 6101, 99); });
    EXPECT_EQ(zq_ThreadSync01_Gca_StoredValue(ts, 1), 99);
    zq_ThreadSync01_getintattrib(ts, 6101, &v);
    EXPECT_EQ(v, ts->iThreadCount);
    check({"seed", 0, nullptr}, [&] { return zq_ThreadSync01_setintcontrol(ts, 6145, 7); });
    uint32_t seed = 0;
    zq_ThreadSync01_UniformRandom_GetSeed(ts, &seed, HERE);
    EXPECT_EQ(seed, 7u);
    zq_ThreadSync01_setintcontrol2(ts, "Dls_CloseThread", 1);
    EXPECT_EQ(ts->Dls_CloseThread, 1);
    EXPECT_EQ(zq_ThreadSync01_setdefaults(ts), 0);
    EXPECT_EQ(ts->iUniformRandomSeed, 1234);
    EXPECT_EQ(ts->Dls_CloseThread, 0);
    EXPECT_EQ(ts->bBusyInfiniteWaitAllEvents, 1);
}

TEST(ThreadSyncControls, DefaultsTextListingAndStreams) {
    Obj o;
    zq_ThreadSync01 *ts = o.ts;
    std::string out = captured([&] { EXPECT_EQ(zq_ThreadSync01_setdefaultcontrol(ts, 6130), 1); });
    EXPECT_NE(out.find("Can't set default for field: 'HangDetection_bIsRunning'"), std::string::npos);
    out = captured([&] { EXPECT_EQ(zq_ThreadSync01_setdefaultcontrol(ts, 6108), 1); });
    EXPECT_NE(out.find("Unrecognized id: 6108"), std::string::npos);
    ts->Dls_HangDetection = 3;
    EXPECT_EQ(zq_ThreadSync01_setdefaultcontrol2(ts, "dls_hangdetection"), 0);
    EXPECT_EQ(ts->Dls_HangDetection, 0);
    out = captured([&] { EXPECT_EQ(zq_ThreadSync01_setdefaultcontrol2(ts, "ts_Dls_HangDetection"), 1); });
    EXPECT_NE(out.find("Unrecognized id: 'ts_Dls_HangDetection'"), std::string::npos);
    out = captured([&] { EXPECT_EQ(zq_ThreadSync01_setdefaultcontrol2(ts, "100%s"), 1); });
    EXPECT_NE(out.find("Unrecognized id: '100%s'"), std::string::npos) << "a % in a name is printed as it is";

    EXPECT_EQ(zq_ThreadSync01_Gca_SetControlFromText(ts, "Dls_ThreadCreate", "0x10"), 0);
    EXPECT_EQ(ts->Dls_ThreadCreate, 16);
    EXPECT_EQ(zq_ThreadSync01_Gca_SetControlFromText(ts, "iThreadCount", "1"), 1);
    EXPECT_EQ(zq_ThreadSync01_Gca_SetControlFromText(ts, "nothing", "1"), 1);
    ts->Dls_ThreadCreate = 0;

    out = captured([&] { EXPECT_EQ(zq_ThreadSync01_setintcontrol(ts, 6144, 1), 0); });
    EXPECT_NE(out.find("WARNING : threadsync(7079) : Stack tracing is not available"), std::string::npos);
    EXPECT_EQ(ts->bTrackCallStacksForRecord, 0);

    out = captured([&] { zq_ThreadSync01_Gca_List(ts); });
    int lines = 0;
    for (char c : out) lines += c == '\n';
    EXPECT_EQ(lines, 42);
    EXPECT_NE(out.find("    0   6100 Attr int ___ ___ ___ ___ iMutexCount\n"), std::string::npos) << out;
    EXPECT_NE(out.find("   41   6171 Ctrl int ___ ___ ___ ___ Dls_DoPlayback_flush_all_threads_from_playback_area\n"),
              std::string::npos);

    int id = 0, type = 0, flags = -1, ord = -1, found = 0;
    EXPECT_EQ(zq_ThreadSync01_Gca_Lookup(ts, "iuniformrandomseed", &id, &type, &flags), 1);
    EXPECT_EQ(id, 6145);
    EXPECT_EQ(type, 57);
    EXPECT_EQ(flags, 0);
    zq_ThreadSync01_Gca_IdToOrdinal(ts, 6171, &ord, &found);
    EXPECT_EQ(ord, 41);
    EXPECT_EQ(found, 1);

    // copy, compare and streams succeed and move no bytes
    Obj other;
    other.ts->Dls_CloseThread = 5;
    EXPECT_EQ(zq_ThreadSync01_copy(ts, other.ts), 0);
    EXPECT_EQ(ts->Dls_CloseThread, 0);
    int32_t diff = 0;
    EXPECT_EQ(zq_ThreadSync01_compare(ts, other.ts, &diff), 0);
    EXPECT_EQ(diff, 0);
    int calls = 0;
    auto stream = [](void *data, void *, int, int) {
        ++*static_cast<int *>(data);
        return 4;
    };
    EXPECT_EQ(zq_ThreadSync01_binary_write(ts, stream, &calls), 0);
    EXPECT_EQ(zq_ThreadSync01_binary_read(ts, stream, &calls), 0);
    EXPECT_EQ(calls, 0);

    unsigned char block[64];
    std::memset(block, 0xAB, sizeof block);
    zq_ThreadSync01_getuserblock(ts, block, 64);
    EXPECT_EQ(block[32], 0xAB) << "at most 32 bytes";
    zq_GcaReportBlock rb;
    std::memcpy(&rb, block, sizeof rb);
    EXPECT_EQ(rb.owner, ts);
    EXPECT_STREQ(rb.name, "ThreadSync01");
    rb.report = nullptr;  // drop reports
    zq_ThreadSync01_setuserblock(ts, &rb, 32);
    out = captured([&] { EXPECT_EQ(zq_ThreadSync01_setdefaultcontrol(ts, 1), 1); });
    EXPECT_EQ(out, "");
}

TEST(ThreadSyncReports, ErrorCallbacksPrintTheirLines) {
    Obj o;
    zq_SyncPort_ErrorReport r{};
    r.sFile = "threadsync";
    r.iLine = 3350;
    r.sOperation = "zq_SyncPort_Thread_WaitForSingle";
    r.sMessage = "Unexpected WAIT_ABANDONED";
    zq_SyncPort_ErrorCallback cb{zq_ThreadSync01_Sglt_OnError, o.ts};
    std::string out = captured([&] { EXPECT_EQ(cb.pfnOnError(&cb, &r), 0); });
    EXPECT_EQ(out, "threadsync(3350):zq_SyncPort_Thread_WaitForSingle:Unexpected WAIT_ABANDONED\n");
    cb.pfnOnError = zq_ThreadSync01_OnError;
    out = captured([&] { EXPECT_EQ(cb.pfnOnError(&cb, &r), 0); });
    EXPECT_EQ(out, "WARNING : threadsync(3350) : zq_SyncPort_Thread_WaitForSingle : Unexpected WAIT_ABANDONED\n");
    r.sMessage = nullptr;
    r.iSystemErrorCode = 12;
    r.bIsErrno = 1;
    r.sSystemErrorText = "Cannot allocate memory";
    out = captured([&] { zq_ThreadSync01_OnError(&cb, &r); });
    EXPECT_EQ(out,
              "WARNING : threadsync(3350) : zq_SyncPort_Thread_WaitForSingle : (System Error Code(errno):12):Cannot "
              "allocate memory\n");
    out = captured([&] { zq_ThreadSync01_Sglt_OnError(&cb, &r); });
    EXPECT_EQ(out, "threadsync(3350):zq_SyncPort_Thread_WaitForSingle:(System Error Code:12):Cannot allocate memory\n");
    std::string longText(3000, 'w');
    out = captured([&] { zq_ThreadSync01_Warning(o.ts, 1, "%s", longText.c_str()); });
    EXPECT_EQ(out.size(), std::strlen("WARNING : threadsync(1) : ") + 2054 + 1);
}
