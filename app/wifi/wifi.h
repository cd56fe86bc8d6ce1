// The Wi-Fi list "vg_listview_wifi": the radio switch, this device's network facts, the manual
// network entry and the DNS entry, a scan, the saved networks that are in range and the other
// networks found; taps connect, disconnect and (long press) forget, and the list rescans by
// itself every 10 seconds while nothing else runs.
//
// Device operations finish later on the system message thread: the list keeps a busy record of
// the network it waits for, and result callbacks only change busy records and post
// QN_MSG_LIST_REFRESH (2); everything else runs on the GUI thread.
#pragma once

#include <cstdint>

struct qn_activity;
struct qn_listview;
struct qn_wifi_network;

enum : int32_t {
    QN_WIFI_SCAN_TIMER = 16,
    QN_WIFI_SCAN_PERIOD_MS = 10000,
};

// Opens the list under its settings title bar (a list open already is closed through its bar
// first; nothing opens while its view is still live). 0.
int32_t qn_wifi_listview_create(qn_activity* activity);
// Fills the list's slot and registers the screen "wifi" with the settings (at start-up).
void qn_wifi_install(void);

// The three busy records: the network being connected, disconnected, forgotten.
enum : int32_t { QN_WIFI_CONNECTING = 0, QN_WIFI_DISCONNECTING = 1, QN_WIFI_FORGETTING = 2 };
// A copy of a busy record: 1, or 0 (and `out` zeroed) when it is empty.
int32_t qn_wifi_busy_record(int32_t which, qn_wifi_network* out);

// The rows of the last load: count, and a copy of row n (1, or 0 past the end).
int32_t qn_wifi_listview_row_count(void);
int32_t qn_wifi_listview_row(int32_t row, qn_wifi_network* out);
// The status text a row shows ("" none), at most `chars` units.
void qn_wifi_listview_row_status(const qn_wifi_network* row, char16_t* out, int32_t chars);
// Acts on a tapped or long-pressed row (row n of the last load). 1.
int32_t qn_wifi_listview_tap(qn_activity* activity, int32_t row);
int32_t qn_wifi_listview_long_press(qn_activity* activity, int32_t row);
// What timer 16 runs: a scan when Wi-Fi is on and nothing else is under way.
void qn_wifi_periodic_scan(qn_listview* listview);
// The password screen's connect: the network becomes the one being connected. Null does nothing.
void qn_wifi_password_done(const qn_wifi_network* network);
