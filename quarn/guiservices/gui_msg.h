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
    int32_t type;     // QN_GUI_MSG_PLAIN, or the argument that holds an owned list-name copy
    int32_t code;     // QN_MSG_*; 0 is never posted
    intptr_t first;   // 0 when not used
    intptr_t second;  // 0 when not used
    uint32_t tick;    // tick of posting for messages with arguments, 0 for code-only ones
};

enum : int32_t { QN_GUI_QUEUE_SLOTS = 128 };

// Message types: which argument, if any, carries a list name the message owns.
enum : int32_t {
    QN_GUI_MSG_PLAIN = 0,
    QN_GUI_MSG_NAME_FIRST = 1,
    QN_GUI_MSG_NAME_SECOND = 2,
};
enum : int32_t { QN_GUI_LIST_NAME_CHARS = 259 };

// Opens the GUI queue (GUI start-up); answers it, or null. A queue already open is kept.
qn_messager* qn_gui_queue_create(void);
// Closes the queue and frees what it still holds (list-name copies included); posting is a silent no-op from then on.
void qn_gui_queue_destroy(void);
// The open queue, or null. Only the GUI thread reads from it.
qn_messager* qn_gui_queue(void);

// The GUI thread is the thread that opened the queue (claimed on opening, released on
// closing); views belong to it. qn_on_gui_thread answers 1 on it and while no queue is open.
// qn_gui_thread_check: in test builds, logs the call's name and aborts when called on another
// thread; nothing in other builds. The view calls of the graphics engine run it.
void qn_gui_thread_claim(void);
void qn_gui_thread_release(void);
int32_t qn_on_gui_thread(void);
void qn_gui_thread_check(const char* call);

// Each posting call answers the queue write's result (0 queued, -1 full) and -1 when it posted
// nothing (no queue, code 0, a state without a message).
int32_t qn_gui_post_message(int32_t code);
int32_t qn_gui_post_message_ex(int32_t code, intptr_t first, intptr_t second);
// Posts code with a heap copy of a list name (at most QN_GUI_LIST_NAME_CHARS bytes) in the
// argument `slot` names (QN_GUI_MSG_NAME_FIRST or _SECOND) and `other` in the remaining one. The
// poster's text may be gone before the GUI thread reads the message, and a plain integer in
// that argument is never mistaken for a name: the message's type says which argument is owned.
// The dispatcher frees the copy after the handler ran (qn_gui_msg_release); a handler that
// keeps the name copies it. Answers as qn_gui_post_message_ex (-1 also for a null name or a
// bad slot); a copy that was not queued is freed here.
int32_t qn_post_list_message(int32_t code, int32_t slot, const char* name, intptr_t other);
// The list name a message carries, or null when its type marks none.
const char* qn_gui_msg_name(const qn_gui_msg* msg);
// Frees the list-name copy a message carries and marks it plain; other messages are untouched.
void qn_gui_msg_release(qn_gui_msg* msg);

// A removal request as the poster of QN_MSG_DATA_DEALING allocates it (qn_malloc, freed by the
// busy dialog's close): the row item and the option word handed to the delete. The item must
// live as long as the request (a poster may keep it in the same block).
struct qn_list_remove_request {
    int32_t option;
    void* item;
};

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
