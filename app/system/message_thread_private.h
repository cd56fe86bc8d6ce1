// The mailbox of the system message thread: the device event source writes one text, sets the
// pending flag and raises `arrived`; the thread handles it, clears the flag and raises the taken
// signal.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/system/message_thread.h"
#include "quarn/host/host.h"

struct qn_message_mailbox {
    std::atomic<int32_t> pending{0};
    qn_mutex taken = nullptr;    // created raised; a writer takes it before it writes
    qn_mutex arrived = nullptr;  // created lowered; a writer raises it after the flag
    char text[QN_DEVICE_EVENT_BYTES] = {};
};

// The mailbox while the thread runs, else null.
qn_message_mailbox* qn_message_thread_mailbox(void);
