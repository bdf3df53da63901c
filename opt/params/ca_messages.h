// ca_messages: raising catalogue messages on a problem's parameter record.
// A record embedded in a problem object (its owner set by the core) raises on
// that problem through the message system, which formats the catalogue text,
// records the problem's last error and delivers the line to its listeners. A
// bare record (no owner; the parameter tests') formats the text with the
// library's format engine and writes the line to standard error; a null record
// raises on the global environment. Every path records an error on the record
// itself (last error code 32, the message's printed number), which the
// parameter calls return. Tests read the last raised message of the calling
// thread.
#pragma once

struct CaProblem;

#include "msg/msgcat_ids.h"

constexpr int kCaErrorCode = 32;  // last error code an error message records

// Raises message `id` on the problem (may be null: the global environment).
void ca_raise(CaProblem *prob, int id, ...);

// Last message raised on this thread (id 0 and "" before the first one), as
// the catalogue's format gives it.
int ca_last_message_id();
const char *ca_last_message_text();
// Number of messages raised on this thread since the last reset.
int ca_message_count();
void ca_reset_messages();
// Keeps the messages of bare and null records off standard error (tests);
// messages of problems always reach the message system.
void ca_set_messages_quiet(int quiet);
