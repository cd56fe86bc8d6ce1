// The Bluetooth screens: the settings list "vg_listview_bt" (the radio switch, this device's
// name, the link switch, the codec choice, the headphone volume, a scan, the paired and the
// found devices), its small dialogs, and the Bluetooth-input screen "vg_bt_input_orlo" on which
// the player plays what a phone sends and turns its keys into commands for the phone.
//
// Device operations finish later on the system message thread: the list keeps a busy record of
// the device it waits for and is told the outcome by result callbacks, which only change busy
// records and post QN_MSG_LIST_REFRESH; everything else runs on the GUI thread.
#pragma once

#include <cstdint>

struct bluetooth_device;
struct qn_activity;
struct qn_touch_dialog;

// Opens the list under its settings title bar (a list open already is closed through its bar
// first; nothing opens while its view is still live). 0.
void* qn_bt_listview_create(qn_activity* activity);
// Reloads the list when it is the activity's top list and rests in place.
void qn_bt_listview_refresh(qn_activity* activity);
// Fills the list's slot and registers the screen "bt" with the settings (at start-up).
void qn_bluetooth_install(void);

// The three busy records: the device being connected (or paired), disconnected, unpaired.
enum : int32_t { QN_BT_CONNECTING = 0, QN_BT_DISCONNECTING = 1, QN_BT_UNPAIRING = 2 };
// A copy of a busy record: 1, or 0 (and `out` zeroed) when it is empty.
int32_t qn_bt_busy_record(int32_t which, bluetooth_device* out);

// The rows of the last load: count, and a copy of row n (1, or 0 past the end).
int32_t qn_bt_listview_row_count(void);
int32_t qn_bt_listview_row(int32_t row, bluetooth_device* out);
// The status text a row shows ("" none), at most `chars` units.
void qn_bt_listview_row_status(const bluetooth_device* row, char16_t* out, int32_t chars);
// Acts on a tapped or long-pressed row (row n of the last load). 1.
int32_t qn_bt_listview_tap(qn_activity* activity, int32_t row);
int32_t qn_bt_listview_long_press(qn_activity* activity, int32_t row);

// The dialogs. Each answers the dialog, the open one of that name, or null.
qn_touch_dialog* qn_bt_connect_type_dialog_show(qn_activity* activity);
// "yes" runs action(data) and closes; the data is the caller's and must outlive the dialog.
qn_touch_dialog* qn_disconnect_dialog_show(qn_activity* activity, void (*action)(void* data),
                                           void* data);
qn_touch_dialog* qn_unpair_dialog_show(qn_activity* activity, void (*action)(void* data),
                                       void* data);
// Keeps the screen lit while open; closing it (any way) calls `cancel` once with 0.
qn_touch_dialog* qn_bt_scan_dialog_open(qn_activity* activity, int32_t zorder,
                                        int32_t (*cancel)(void));
void qn_bt_scan_dialog_forget(void);
qn_touch_dialog* qn_bt_vol_adjust_dialog_show(qn_activity* activity);
qn_touch_dialog* qn_bt_exit_dialog_show(qn_activity* activity, int32_t zorder);

// The Bluetooth-input screen (the mode screen "bt_input"; `name` "orlo_bt_input"): its record,
// or null. Destroy is its live view's destroy function: 0, or -1 for null.
struct qn_bt_input;
void* qn_bt_input_create(qn_activity* activity, const char* name);
int32_t qn_bt_input_destroy(void* screen);
// The refresh the screen's 250 ms timer runs.
void qn_bt_input_refresh(qn_bt_input* screen);

// What the screens reach of the device, the player and the system message thread; tests
// replace it. An entry left null keeps the built-in one; null puts every built-in back.
// `find_paired` has no built-in: the system fills it at start-up.
struct qn_bluetooth_services {
    int32_t (*find_paired)(const char* mac, bluetooth_device* out);  // copy; 1 found
    int32_t (*codec)(void);
    int32_t (*sink_rate)(void);
    const char* (*zel_state)(void);
    int32_t (*zel_rate)(void);
    int32_t (*backlight_status)(void);
    int32_t (*display_flipped)(void);
    int32_t (*wifi_turn_on)(void);
    int32_t (*wifi_turn_off)(void);
    void (*player_stop_and_clear)(void);
};
void qn_bluetooth_set_services(const qn_bluetooth_services* services);
