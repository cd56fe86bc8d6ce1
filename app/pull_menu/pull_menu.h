// The pull menus of the main activity. The pull-down menu (first theme only) is a panel of quick
// toggles dragged down from the top band, carrying its own status bar; the pull-up menu (every
// theme) rises from the bottom edge with the brightness and volume bars, the current track with
// its transport buttons and nine quick buttons, kept in step by a 200 ms sync while it stands
// open. The activity decides when a touch belongs to a menu, the menus move themselves within
// their scroll range and snap to open or rest at the end of a timed scroll. GUI thread only.
#pragma once

#include <cstdint>

#include "musicdb/media_record.h"
#include "quarn/activity/activity.h"

struct qn_topbar;
struct qn_dlna_track;

struct qn_pull_down_menu {
    intptr_t reserved;
    wmt_view* view;  // "vg_pull_down_menu_orlo"
    char* screen;    // the full layout path
    qn_activity* activity;
    qn_topbar* topbar;
};

// What the toggles reach outside the menu: the settings pages and their dialogs, the network
// lists, the message queue and the output's volume mode. Tests replace entries; a null entry
// keeps the built-in call.
struct qn_pull_menu_services {
    int32_t (*item_locked)(int32_t item);
    void (*output_select_dialog)(qn_activity* activity);
    void (*replaygain_dialog)(qn_activity* activity);
    void (*sleep_time_dialog)(qn_activity* activity);
    void (*usb_mode_dialog)(qn_activity* activity);
    void (*net_settings_refresh)(qn_activity* activity, const char* name);
    void (*play_settings_refresh)(qn_activity* activity, const char* name);
    void (*sys_settings_refresh)(qn_activity* activity, const char* name);
    void (*wifi_list_refresh)(qn_activity* activity);
    void (*bt_list_refresh)(qn_activity* activity);
    int32_t (*post_message)(int32_t code);
    void (*set_volume_mode)(int32_t mode);
    // The pull-up menu's volume bar and track block.
    int32_t (*output_device)(void);
    int32_t (*set_volume)(int32_t left_step, int32_t right_step);
    int32_t (*locked_volume)(qn_activity* activity);
    void (*notice)(const char* name, qn_activity* activity, int32_t timeout_ms);
    int32_t (*player_state)(void);
    void (*player_param)(int32_t number, void* out1, void* out2);
    void (*player_post)(int32_t code, intptr_t value);
    const qn_dlna_track* (*dlna_track)(int32_t index);
};

// Takes the non-null entries; null puts every built-in back.
void qn_pull_menu_set_services(const qn_pull_menu_services* services);

qn_pull_down_menu* qn_pull_down_menu_create(qn_activity* activity, const char* name);
int32_t qn_pull_down_menu_destroy(qn_pull_down_menu* menu);
void qn_pull_down_menu_reset(qn_activity* activity);
// Brings one toggle view in step with its setting; with a scene view the view is invalidated.
int32_t qn_pull_down_menu_refresh_item(qn_activity* activity, wmt_view* layer, const char* name);
void qn_pull_down_menu_refresh_all(qn_pull_down_menu* menu);

// The pull-up menu's control views by slot.
enum : int32_t {
    QN_PULL_UP_BRIGHTNESS = 0,
    QN_PULL_UP_VOLUME = 1,
    QN_PULL_UP_MUSIC = 2,  // placeholder shown while no track is open
    QN_PULL_UP_TITLE = 3,
    QN_PULL_UP_ARTIST = 4,
    QN_PULL_UP_NEXT = 5,
    QN_PULL_UP_PLAY = 6,
    QN_PULL_UP_PREV = 7,
    QN_PULL_UP_BT = 8,  // quick buttons 8..16
    QN_PULL_UP_WIFI = 9,
    QN_PULL_UP_AIRPLAY = 10,
    QN_PULL_UP_DLNA = 11,
    QN_PULL_UP_GAIN = 12,
    QN_PULL_UP_REPLAYGAIN = 13,
    QN_PULL_UP_OUTPUT = 14,
    QN_PULL_UP_USB = 15,
    QN_PULL_UP_SLEEP = 16,
    QN_PULL_UP_SLOTS = 17,
};

// refresh_item actions: a click on the button, or only bring it in step.
enum : int32_t { QN_PULL_UP_CLICK = 7, QN_PULL_UP_SHOW = -1 };

struct qn_pull_up_menu {
    wmt_view* view;  // "vg_pull_up_menu_orlo"
    char* screen;    // the full layout path
    qn_activity* activity;
    int32_t open_y;
    int32_t last_slot;  // slot of the last clicked quick button
    qn_view* views[QN_PULL_UP_SLOTS];
    int32_t last_state;  // player state last shown, -1 before the first sync
    int32_t force;       // 1: the next sync refreshes everything
    qn_media_record last_track;
    int32_t last_volume;
    int32_t last_brightness;
};

// Null when the activity already shows the menu or the layout cannot be had.
qn_pull_up_menu* qn_pull_up_menu_create(qn_activity* activity, const char* name);
int32_t qn_pull_up_menu_destroy(qn_pull_up_menu* menu);
void qn_pull_up_menu_reset(qn_activity* activity);
// The 200 ms timer's callback (its id is the record's address): runs only while the menu
// stands fully open or a refresh is forced.
void qn_pull_up_menu_sync(intptr_t id, qn_pull_up_menu* menu);
void qn_pull_up_menu_force_sync(qn_pull_up_menu* menu);
// One quick button (slots 8..16): a click (QN_PULL_UP_CLICK) or its picture only
// (QN_PULL_UP_SHOW). 0; -1 without scene view or activity, 1 without view.
int32_t qn_pull_up_menu_refresh_item(wmt_view* layer, qn_view* view, int32_t action, int32_t slot);

// The activity's pull-menu reset hook: puts the menu of that slot back to rest.
void qn_pull_menu_reset(qn_activity* activity, int32_t menu);
