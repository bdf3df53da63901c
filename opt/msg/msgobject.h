// msgobject: what the message system reads and writes of the library's objects.
//
// The object manager and the problem object are built by the library core; the
// message system needs only the fields below. The core makes every object
// header (QLVOobjectheader) begin with a MsgObjectHeader, and gives each problem
// a MsgProblemState that the header links to. The printer, the listeners and the
// log file work only through these records, so the core can lay out the rest of
// its objects freely.
//
// Owned here: nothing. The records are embedded in the objects that own them;
// MessagingUnit text blocks and log streams are released by
// zq_Messaging_FreeUnit, a problem's log file by wrtty_logfile_close.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct MsgNode;
struct SimpleStream;

// Object kinds as the object manager numbers them.
enum ObjectKind : int32_t {
    kObjProblem = 0,
    kObjGlobalEnv = 1,
    kObjSolutionPool = 2,
    kObjMessagingRecord = 3,
    kObjNameList = 4,
    kObjEnumerator = 5,
    kObjPerturber = 6,
    kObjBranchObject = 7,
    kObjWorkQueue = 8,
    kObjDestroyed = 13,
};

// The message state of one object: one in every header, a second in a problem.
struct MessagingUnit {
    MsgNode *node;            // place in the messaging administration; null until created
    void *owner;              // object whose message handlers the unit listener fires
    SimpleStream *logStream;   // file opened by the log-file handler; null when none
    int32_t listenerFlag;     // 1 once a listener was added
    int32_t lastId;           // catalogue id of the last message raised on the object
    uint32_t repeatCount;     // repetitions counted since the last summary
    int32_t lastErrorType;    // type of the last error recorded (4)
    int32_t lastErrorNumber;  // printed number of the last error recorded
    char *lastErrorText;      // owned; null until the first error
    size_t lastErrorCapacity; // size of that block
};

// Size of a problem's last-error and collected texts (terminator included).
constexpr int kMsgProblemTextSize = 512;

// A problem's message output state.
struct ProbMessageState {
    int32_t savedErrorCode;    // saved by msg_output_suppress
    int32_t savedErrorNumber;
    int32_t savedOutputLog;
    double outputTolerance;    // |value| below it prints as 0 in the 12-character form
    int32_t toOutputFile;      // copy messages into the outermost open text output file
    int32_t quietLevel;        // 0 normal; > 0 nothing printed; < 0 collect into collectedText
    char lastErrorText[kMsgProblemTextSize];
    int32_t toListeners;       // 1: deliver every message; 0: only warnings and errors
    int32_t collectedLength;   // characters used in collectedText, terminators included
    char collectedText[kMsgProblemTextSize];
};

// A problem's error state.
struct ProbErrorState {
    int32_t errorCode;    // 0 none, 32 after an error message was recorded
    int32_t errorNumber;  // printed number of that message
};

// Longest log-file name of a problem (characters, terminator excluded).
constexpr int kLogFileNameMax = 199;

// A problem's log file.
struct ProbLogFile {
    FILE *file;                         // open log file or null
    int32_t state;                      // -1 none; 0 name set, not open; 1 open failed; 2 open
    char name[kLogFileNameMax + 1];     // empty when none
};

// Services of the problem that the message system calls; any may be null.
struct MsgProblemHooks {
    // Fires the problem's message callbacks with (text, length, mode); returns 1
    // when the problem has any message callback, else 0 (and fires nothing).
    int (*fireMessageCallbacks)(void *problem, const char *text, int length, int mode);
    // Writes a line into the problem's outermost open text output file, if any.
    void (*writeReportLine)(void *problem, const char *text, int length);
    // Takes (lock 1) or releases (lock 0) the section around log lines of a
    // problem that runs a parallel search; absent when it runs none.
    void (*logSection)(void *problem, int lock);
    // Takes or releases the problem's callback section held across a dispatch
    // (absent when the problem has no parallel communication block).
    void (*callbackSection)(void *problem, int lock);
    // After a fatal work-file message: closes every work-file channel of the
    // problem and clears its stop state.
    void (*resetAfterError)(void *problem);
};

// The message fields of a problem. The core fills it at problem initialisation:
// zq_Messaging_ProblemStateInit gives the defaults, then the core creates the
// problem's own node and listener (zq_Messaging_ProblemAttach).
struct MsgProblemState {
    void *problem;             // the problem object (its header begins with MsgObjectHeader)
    MessagingUnit ownUnit;     // the problem's own unit: the node its messages go to
    ProbMessageState msg;
    ProbErrorState err;
    int32_t *outputLog;        // storage of the control OUTPUTLOG (0, 1, 3, 4); null reads 1
    const int32_t *mipThreadId;  // storage of the attribute MIPTHREADID; null reads 0
    ProbLogFile *log;          // the log file in use (a derived problem uses its parent's)
    ProbLogFile ownLog;        // the problem's own log file record
    MsgProblemHooks hooks;
};

// Callback that fires an object's message-handler callbacks (owner, object the
// message was raised on, thread id, text, type, number).
typedef void (*MsgHandlerFireFn)(void *owner, void *object, uint64_t thread, const char *text, int type, int number);

// The first member of every object header.
struct MsgObjectHeader {
    int32_t kind;              // ObjectKind
    MessagingUnit unit;        // the header unit
    MsgProblemState *problem;  // kind 0: the problem's message fields; otherwise null
    MsgHandlerFireFn fireHandlers;  // fires this object's message handlers; null when none
    double *outputTolerance;   // enumerator: its output tolerance for "%g"; otherwise null
};
