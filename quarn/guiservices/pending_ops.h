// Pending device operations: 25 slots that a device operation marks when it starts and that
// complete when the device answers or, failing an answer, 2000 ms later; and the registry of
// result callbacks, one row per device-event keyword, that a completion calls.
#pragma once

#include <cstdint>

enum : int32_t {
    QN_PENDING_SLOTS = 25,
    QN_PENDING_ROWS = 44,  // callback rows, one per device-event keyword
    QN_PENDING_TIMEOUT_MS = 2000,
    QN_PENDING_BIT = 0x1,   // state bit 0: the operation is under way
    QN_PENDING_DONE = 0x2,  // state value 2: the operation completed (a time-out counts too)
};

// A result callback; called with the two user pointers given at registration, its result is
// ignored. It runs on the thread that completes the slot and must post to the GUI thread for
// any screen work.
typedef int32_t (*qn_message_callback)(void* data, void* buffer);

struct qn_message_callback_entry {
    qn_message_callback callback;
    void* data;
    void* buffer;
};

// Marks slot 0..24 pending and stamps the current tick as its start; answers the tick. Other
// slots are ignored (the tick is still answered).
uint32_t qn_message_thread_req_begin(int32_t slot);
// which 0: the pending bit; which non-zero: the done bit. A slot outside 0..24 answers 1.
int32_t qn_message_thread_req_state(int32_t which, int32_t slot);
// State := 0 for slot 0..24; answers 0.
int32_t qn_message_thread_req_clear(int32_t slot);
// Completes slot 0..24 with the device's answer: done (2) for ok, failed (0) otherwise.
void qn_message_thread_req_finish(int32_t slot, int32_t ok);
// 1 while any Wi-Fi slot (0..10) or Bluetooth slot (11..18) is pending.
int32_t qn_message_thread_wifi_busy(void);
int32_t qn_message_thread_bt_busy(void);

// Stores the callback and its two user pointers in row 0..43, replacing what was there.
void qn_message_thread_set_callback(qn_message_callback callback, void* data, void* buffer,
                                    int32_t row);
// Empties a row; answers the row.
int32_t qn_message_thread_clear_callback(int32_t row);
// Empties the Bluetooth rows 21, 22, 29, 23, 24, 25 and 27 (before a forced power-off).
void qn_message_thread_drop_bt_callbacks(void);
// A copy of row 0..43 (all null for an empty or unknown row); answers 1 when a callback is set.
int32_t qn_message_thread_get_callback(int32_t row, qn_message_callback_entry* out);
// The row whose callback completes slot 0..24, or -1 (slot 24 has none).
int32_t qn_message_thread_slot_row(int32_t slot);

// The time-out check the system message thread runs: every slot pending for more than 2000 ms
// becomes done and its row's callback, when set, is called.
void qn_message_thread_check_timeouts(void);
// Milliseconds until the next check can find a slot run out (QN_WAIT_FOREVER: none pending).
uint32_t qn_message_thread_next_timeout(void);
// Called after a slot is marked (the thread that checks the time-outs sleeps until then); null
// for none.
void qn_message_thread_set_begin_notify(void (*notify)(void));
// Forgets every slot and callback (start of the system message thread).
void qn_message_thread_reset_slots(void);
