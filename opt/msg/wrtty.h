// wrtty: a problem's message lines on their way to the user: the problem's
// default listener, the line writer with the problem's log file, and the
// log-file message handler that sends any object's messages to a file.
//
// wrtty_line writes one line: to the problem's message callbacks when it has
// any (and then also to its log file), else to its log file, else to standard
// output when the console gate allows it (the messages switch, set by
// QLVOenablemessages). Log files are appended to and use CR LF line ends.
// QLVOsetlogfile_internal opens the named file at once: a name of 200 or more
// characters, or a file that cannot be opened, leaves the current log file as it
// was and raises an error on the problem (479, 956). Callers: the printer's
// delivery (through the default listener), the problem object (create and
// destroy), the exported QLVOsetlogfile / QLVOlogfilehandler / QLVOenablemessages.
// Owns: each problem's open log file, each unit's log stream.
#pragma once
#include <cstdint>

#include "msg/messaging.h"
#include "msg/messagingtools.h"

// Length of a log-file name the handler accepts (characters).
constexpr int kLogHandlerNameMax = 1024;

// The messages switch: 0 until enabled; while 0 a problem with neither message
// callbacks nor a log file shows nothing on the console.
void zq_Messaging_SetMessagesSwitch(int on);
int zq_Messaging_MessagesSwitch();

// 0 on success; otherwise raises the message on the problem and returns its error code (32).
int QLVOsetlogfile_internal(MsgProblemState *problem, const char *name);
// What QLVOsetlogfile returns: the problem's error code after the call.
int QLVOsetlogfile_impl(MsgProblemState *problem, const char *name);
int wrtty_logfile_close(MsgProblemState *problem);
// mode: message type 1/3/4, 0 text without line end, -1 flush request. With
// mode > 0 exactly `length` characters of the text are written.
void wrtty_line(MsgProblemState *problem, const char *text, int length, int mode, int consoleGate);

int zq_Messaging_ProblemListener(MsgNode *node, void *object, const char *typeName, void *problem, uint64_t thread,
                                 const char *text, int type, int number, int repeat, int depth, int removal);

// The log-file message handler (exported as QLVOlogfilehandler): registered with
// a file name as context, its first call opens that file for the unit.
int zq_Messaging_LogFileHandler(void *object, void *context, uint64_t thread, const char *text, int type, int number);

