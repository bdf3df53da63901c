// mpsread_msgmap: turns the MPS reader's own messages (numbers 0 to 70, a kind
// and a finished text, handed to Msg_Report) into catalogue messages of a
// problem or another message object.
//
// Entry points: mpsread_catalogue_id (the mapping table) and
// mpsread_report_message (the body of a client's Msg_Report handler).
// Callers: the problem-building client and the basis and solution readers.
// Owns nothing; the per-read state (highest echoed line, message count) lives
// in the caller's MpsMessageMapState.
#pragma once

// Per-read state of the message handler.
struct MpsMessageMapState {
    int highestEchoedLine;  // comment lines at or below it are not echoed again
    int messageCount;       // messages raised or echoed (decides the closing empty line)
};

// Catalogue id of a reader message number, or -1 when it has none.
int mpsread_catalogue_id(int readerNumber);

// Handles one reader message: msgObject is where messages go; ownProblem tells
// whether that is the problem being loaded (then IFMSG 0 silences information
// and MPSECHO decides comment echoes). Always returns 0 (never asks the reader
// to stop).
int mpsread_report_message(void *msgObject, int ownProblem, int ifmsg, int mpsecho, MpsMessageMapState *state,
                           int readerNumber, int kind, int line, const char *text);
