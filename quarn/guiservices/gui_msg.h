// The GUI message queue and its posting helpers: how every thread hands events to the GUI
// thread. One queue of 128 slots (127 messages), any number of writers, one reader (the GUI
// dispatcher); a full queue drops the message instead of blocking the poster.
#pragma once

#include <cstdint>

#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/system/system.h"

// One GUI message. The arguments may carry pointers (list names, records), so they are
// pointer-sized; the record exists only in memory.
struct qn_gui_msg {
    int32_t type;     // 0 for every message
    int32_t code;     // QN_MSG_*; 0 is never posted
    intptr_t first;   // 0 when not used
    intptr_t second;  // 0 when not used
    uint32_t tick;    // tick of posting for messages with arguments, 0 for code-only ones
};

enum : int32_t { QN_GUI_QUEUE_SLOTS = 128 };

// Opens the GUI queue (GUI start-up); answers it, or null. A queue already open is kept.
qn_messager* qn_gui_queue_create(void);
// Closes the queue and frees what it still holds; posting is a silent no-op from then on.
void qn_gui_queue_destroy(void);
// The open queue, or null. Only the GUI thread reads from it.
qn_messager* qn_gui_queue(void);

// Each posting call answers the queue write's result (0 queued, -1 full) and -1 when it posted
// nothing (no queue, code 0, a state without a message).
int32_t qn_gui_post_message(int32_t code);
int32_t qn_gui_post_message_ex(int32_t code, intptr_t first, intptr_t second);
// A list message (refresh, load failure, no song): the list name travels as a heap copy
// (qn_malloc) in `first`, which the handler frees; wparam in `second`. A copy that could not be
// queued is freed here.
int32_t qn_post_list_message(int32_t code, const char* list_name, int32_t wparam);
// Wired-output plug events of kinds 0..3 (state 1 in, 0 out; kind 2 also -1 error).
int32_t qn_gui_post_state_message(int32_t kind, int32_t state);
// USB storage: 1 inserted, 0 removed.
int32_t qn_gui_otg_message(int32_t state, intptr_t first, intptr_t second);
// Memory card: 1 inserted, 0 removed, 2 mounted.
int32_t qn_gui_sdcard_message(int32_t state, intptr_t first, intptr_t second);
// USB cable: 0 connected to a computer, 1 or 2 not connected. Every state is remembered.
int32_t qn_gui_usb_message(int32_t state);
// The last state given to qn_gui_usb_message; 2 before the first.
int32_t qn_gui_usb_state(void);

// The manager-running flag: 1 only while the activity manager runs activities (raised and
// lowered by the GUI start-up's run of the activities).
void qn_gui_set_manager_running(int32_t running);
int32_t qn_gui_manager_running(void);
// A low-battery report: level 0 posts QN_MSG_POWER_LOW, 1 QN_MSG_POWER_LOW_OFF, others nothing;
// -1 without posting while no activity runs or without a queue, else 0.
int32_t qn_gui_power_message(int32_t level);
