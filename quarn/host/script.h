// Private to the host module: the scripted session of the null host. With QN_SCRIPT naming a
// file or a pipe, the null host takes its input from that script, one command a line, through
// the same message road as the SDL window's events, so the whole program runs as it does for a
// person. The commands are described in script.cpp.
#pragma once

#include <cstddef>

#include "quarn/host/host.h"

// Starts reading QN_SCRIPT when it is set (the null host's window creation calls it).
void qn_script_start(void);
// Stops the reader and forgets the script (the null host's window destruction calls it).
void qn_script_stop(void);
// The GUI thread's next scripted message: true with *msg filled, false while the script waits
// (for time, a log line, a quiet screen) or has nothing more. Actions such as screenshots run
// here, between the messages around them.
bool qn_script_next(qn_host_msg* msg);
// True when the script's next message belongs to a touch already under way (a tap's release, a
// drag's next move) and its planned time has come: the loop takes it before the tick that is
// due, so a loop that ran late delivers the finger's moves at their own pace instead of letting
// the time that passed meanwhile turn a tap into a long press.
bool qn_script_message_due(void);
// True while script steps wait: their times and log matches are checked at every turn (a
// command that arrives wakes the loop).
bool qn_script_running(void);
// Every log record, so that the script can wait for one.
void qn_script_note_log(const char* record, size_t length);
// Every frame shown, so that the script can wait for the screen to rest.
void qn_script_note_present(const uint32_t* front, int32_t width, int32_t height);
