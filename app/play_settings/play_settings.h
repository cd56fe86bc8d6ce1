// The play settings screen: the list "vg_listview_play_set" of sixteen rows under a settings
// title bar, and the dialogs its rows open (four sliders, five choices and the line-out
// confirmation). Every value lives in the settings store; the list redraws from it whenever it
// is reloaded, and each dialog reloads it when it closes. The lock rule, the line-out and
// ReplayGain dialogs and the page refresh that other screens call are declared in
// app/settings/settings.h.
#pragma once

#include <cstdint>

struct qn_activity;
struct qn_touch_dialog;

enum : int32_t { QN_PLAY_SET_ROWS = 16 };

// Opens the list with its title bar; an open list's title bar is closed first, and nothing
// opens while the list's scene view is still live. 0.
int32_t qn_play_set_listview_open(qn_activity* activity);
// Fills the list's slot and registers the "play_set" screen with the settings (at start-up).
void qn_play_settings_install(void);

// The value text of a row ("" for switch rows and the digital filter), at most `chars` units.
void qn_play_settings_row_value(int32_t row, char16_t* out, int32_t chars);
// The picture of a switch row (0..5 of the row's attribute view), -1 for a dialog row.
int32_t qn_play_settings_row_picture(int32_t row);
// The settings item that locks a row (lines out, gain, balance, filter), or -1.
int32_t qn_play_settings_row_lock_item(int32_t row);
// Acts on a tapped row: opens its dialog or flips its switch (then reloads the list); locked
// rows do nothing. 1.
int32_t qn_play_settings_row_action(qn_activity* activity, int32_t row);
// The balance as the screens show it: "L3", "0", "R7".
void qn_play_settings_balance_text(int32_t balance, char16_t* out, int32_t chars);

// The dialogs, by base name. Each takes the caller's view (or null) and the activity and
// answers the dialog, the one of that name already open, or null.
qn_touch_dialog* qn_settings_balance_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_settings_max_vol_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_settings_default_vol_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_settings_dsd_gain_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_settings_play_mode_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_settings_break_play_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_settings_dsd_output_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_settings_digital_filter_dialog_show(void* view, qn_activity* activity);
// qn_settings_replaygain_dialog_show and qn_output_select_dialog_show: app/settings/settings.h.

// What the screen reaches of the device and the player; tests replace it. An entry left null
// keeps the built-in one; null puts every built-in back.
struct qn_play_settings_services {
    int32_t (*output_device)(void);  // 0..5
    int32_t (*track_is_mqa)(void);   // the playing track's MQA flag
    void (*set_balance)(int32_t balance);
    int32_t (*set_volume)(int32_t left, int32_t right);
    void (*set_volume_mode)(int32_t mode);
    int32_t (*player_post)(int32_t code, intptr_t value);
    int32_t (*topbar_update)(qn_activity* activity);
};
void qn_play_settings_set_services(const qn_play_settings_services* services);
