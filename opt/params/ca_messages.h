// ca_messages: the catalogue messages the parameter code raises, with their
// numbers, types and exact texts. Private stand-in until the message
// catalogue and central printer are merged: formats the text with the
// library's format engine, records an error on the problem (last error code
// 32, last message number) and prints one line to standard error. Tests read
// the last raised message of the calling thread.
#pragma once

struct CaProblem;

enum CaMessageId {
    MSG_CA_INSUFFICIENTMEMORY = 14,
    MSG_INVALIDPARAMETERNAME = 131,
    MSG_ACCESSTOCONTROLVIAATTRIBUTEROUTINE = 146,
    MSG_BADINTERNALSTATECASTRUCT = 147,
    MSG_CAACCESSDENIEDBROADCAST = 165,
    MSG_ACCESSTOCONTROLVIAATTRIBUTEROUTINE2 = 166,
    MSG_ACCESSTOATTRIBUTEVIACONTROLROUTINE = 167,
    MSG_ACCESSTOATTRIBUTEVIACONTROLROUTINE2 = 168,
    MSG_FAILEDTOSETDEFAULTCONTROLS = 170,
    MSG_WRONGTYPEFORACCESSROUTINE = 171,
    MSG_WRONGTYPEFORACCESSROUTINE2 = 172,
    MSG_FAILEDTOCOPYCONTROLS = 174,
    MSG_NAMEDVALUE_GIVENNAMENOTEXPECTED = 182,
    MSG_NAMEDVALUE_NAMENOTRECOGNIZED = 183,
    MSG_NAMEDVALUE_FAILEDTOGETVALUE = 184,
    MSG_GENERIC_CA_PARSECONTROLS_ERROR = 207,
    MSG_GENERIC_CA_PARSECONTROLS_WARNING = 208,
    MSG_INVALIDPARAMETER = 364,
    MSG_OLDPARAMETERNAME = 510,
    MSG_VANISHINGPARAMETERNAME = 511,
    MSG_CA_DISPLAYCSTRING = 845,
    MSG_GE_GENERICERRORMSG = 950,
    MSG_UNEXPECTED_INT_ATTRIB_VALUE = 975,
    MSG_UNEXPECTED_DBL_ATTRIB_VALUE = 976,
};

constexpr int kCaErrorCode = 32;  // last error code an error message records

// Raises message `id` on the problem (may be null: the global environment).
void ca_raise(CaProblem *prob, int id, ...);

// Last message raised on this thread (id 0 and "" before the first one).
int ca_last_message_id();
const char *ca_last_message_text();
// Number of messages raised on this thread since the last reset.
int ca_message_count();
void ca_reset_messages();
// Keeps messages off standard error (tests).
void ca_set_messages_quiet(int quiet);
