// Broadcasts: tell every screen on display that something happened elsewhere, without the
// sender knowing which screens exist. A sender queues a code, a text and a value for the
// current activity; the activity's thread "qn_broadcast" delivers the queued messages in
// sending order to the on_broadcast slot of every live view group of the current activity.
//
// Handlers run on the broadcast thread with the queue lock held: they take their page's own
// lock, ask for redraws only through the dirty list or qn_view_invalidate, and never send.
//
// Start-up: qn_broadcast_fill_hooks() on the activity's hook table before
// qn_activity_set_hooks(); each activity then makes and frees its queue itself.
#pragma once

#include <atomic>
#include <cstdint>

#include "quarn/activity/activity.h"

enum : int32_t {
    QN_BROADCAST_PLAYER = 0,     // the player's state or list changed
    QN_BROADCAST_TRACK = 1,      // the track or the play state changed
    QN_BROADCAST_BT_SOURCE = 2,  // a Bluetooth audio source connected
    QN_BROADCAST_BT_STATE = 3,   // a Bluetooth audio source reported another state
    QN_BROADCAST_TEXT_UNITS = 260,
    QN_BROADCAST_SNAPSHOT = 128,  // live view groups reached per message
};

// The text a code-1 sender passes when only the play state changed.
#define QN_BROADCAST_STATE_ONLY (reinterpret_cast<const char16_t*>(intptr_t(-1)))

// One queued broadcast. The text is copied at sending (a sender's text may change or go before
// delivery); a null text and the state-only marker are kept as flags.
struct qn_broadcast_msg {
    int32_t used;       // 1 while queued
    int32_t text_kind;  // 0 null, 1 the copied text, 2 the state-only marker
    int32_t value;
    int32_t code;
    char16_t text[QN_BROADCAST_TEXT_UNITS];  // cut to 259 units and a 0
};

struct qn_broadcast {
    qn_module_thread thread;  // its quit word is the exit flag
    qn_mutex queue_lock;      // held during a whole delivery pass
    qn_mutex wake;            // raised by every send
    qn_list* queue;           // qn_broadcast_msg items, oldest first
    std::atomic<int32_t> waiting_senders{0};  // sends with their copy made, waiting for the queue
};

qn_broadcast* qn_broadcast_create(void);
int32_t qn_broadcast_free(qn_broadcast* broadcast);  // delivers what is queued, then stops
void qn_broadcast_send(int32_t code, const char16_t* text, int32_t value);
void qn_broadcast_thread(void* broadcast);

void qn_broadcast_fill_hooks(qn_activity_hooks* hooks);
