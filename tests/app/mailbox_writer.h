// The test builds' writer into the system message thread's mailbox, as the device's event
// source writes: waits until the mailbox is free, writes the text and waits until the thread
// took (and handled) it. In-process only; the player has no such entry.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

#include "app/system/message_thread_private.h"

namespace message_thread_test {

inline void post_event(const char* text) {
    qn_message_mailbox* box = qn_message_thread_mailbox();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(qn_mutex_lock(box->taken, 5000), 0);
    std::snprintf(box->text, sizeof box->text, "%s", text);
    box->pending.store(1, std::memory_order_release);
    qn_mutex_unlock(box->arrived);
    ASSERT_EQ(qn_mutex_lock(box->taken, 5000), 0);
    qn_mutex_unlock(box->taken);
}

}  // namespace message_thread_test
