// messaging: raising numbered catalogue messages on a library object.
// Minimal form until the message catalogue and central printer are in place:
// the messages the utilities raise (14 "Out of memory (%d)", 845 "%s") are
// known here and printed to standard error with their type prefix.
#pragma once

// Raises catalogue message `id` on `object` (may be null) with its format values.
// `source`/`line` name the raising location, `unused` is ignored by the printer.
int zq_Messaging_Raise(void *object, const char *source, int line, int unused, int id, ...);

// Catalogue message ids used by the foundation.
constexpr int MSG_INSUFFICIENTMEMORY = 14;
constexpr int MSG_DISPLAYCSTRING = 845;

// Number of messages raised so far (for tests of the raising paths).
long zq_Messaging_RaisedCount(int id);
