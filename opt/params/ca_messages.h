// ca_messages: raising catalogue messages on a problem's parameter record.
// Formats the catalogue entry's text with the library's format engine,
// records an error on the problem (last error code 32, the message's printed
// number) and writes the line to standard error. The problem object's own
// message listeners are reached once the problem object embeds CaProblem and
// routes these raises to zq_Messaging_Raise. Tests read the last raised
// message of the calling thread.
#pragma once

struct CaProblem;

#include "msg/msgcat_ids.h"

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
