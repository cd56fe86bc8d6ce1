// The pull menus of the main activity. The pull-down menu (first theme only) is a panel of quick
// toggles dragged down from the top band, carrying its own status bar; the activity decides when
// a touch belongs to a menu, the menus move themselves within their scroll range and snap to
// open or rest at the end of a timed scroll. GUI thread only.
#pragma once

#include <cstdint>

#include "quarn/activity/activity.h"

struct qn_topbar;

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
};

// Takes the non-null entries; null puts every built-in back.
void qn_pull_menu_set_services(const qn_pull_menu_services* services);

qn_pull_down_menu* qn_pull_down_menu_create(qn_activity* activity, const char* name);
int32_t qn_pull_down_menu_destroy(qn_pull_down_menu* menu);
void qn_pull_down_menu_reset(qn_activity* activity);
// Brings one toggle view in step with its setting; with a scene view the view is invalidated.
int32_t qn_pull_down_menu_refresh_item(qn_activity* activity, wmt_view* layer, const char* name);
void qn_pull_down_menu_refresh_all(qn_pull_down_menu* menu);

void* qn_pull_up_menu_create(qn_activity* activity, const char* name);

// The activity's pull-menu reset hook: puts the menu of that slot back to rest.
void qn_pull_menu_reset(qn_activity* activity, int32_t menu);
