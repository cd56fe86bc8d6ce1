// The system message thread: it completes pending device operations on time-out and turns the
// device's event texts (one at a time, through a one-text mailbox) into GUI messages, slot
// results, result callbacks and service calls. It also keeps the list of paired Bluetooth
// devices that the Bluetooth screens read.
#pragma once

#include <cstdint>

#include "quarn/guiservices/bluetooth_list.h"
#include "quarn/guiservices/pending_ops.h"

struct qn_list;

enum : int32_t {
    QN_DEVICE_EVENT_BYTES = 260,  // the mailbox text with its terminating zero
    QN_DEVICE_EVENT_ROWS = 44,
};

// Start-up and final clean-up. Stopping answers 0.
void qn_message_thread_init(void);
int32_t qn_message_thread_done(void);

// Asks the device once whether Wi-Fi is connected, until it has answered 1.
void qn_message_thread_check_wifi_once(void);

// Runs the keyword row that matches `text` (at most 259 characters are read). The thread calls
// it for each mailbox text; it is safe to call for any text.
void qn_message_thread_handle_event(const char* text);
// The Bluetooth status line ("BT:CHANGE <mac> <profile> <state>").
void qn_message_thread_bt_change(const char* text);

// The paired-device list (`bluetooth_device` items), refilled from the device's pair file.
qn_list* qn_message_thread_bt_device(void);
void freshen_pair_list(void);
// The first paired device with exactly this address, or null; the record stays valid until
// the list is next refilled.
bluetooth_device* qn_message_thread_find_paired(const char* mac);
// A copy of that device taken under the list's lock: 1, or 0 when it is not paired.
int32_t qn_message_thread_copy_paired(const char* mac, bluetooth_device* out);
// Empties the paired-device list and fills it with `count` devices (the placeholders of an
// unreadable pair file).
void qn_message_thread_replace_pairs(const bluetooth_device* devices, int32_t count);
// 0 when the device offers the profile (exact name), 1 when it does not.
int32_t qn_bt_device_lacks_profile(const bluetooth_device* device, const char* profile);
