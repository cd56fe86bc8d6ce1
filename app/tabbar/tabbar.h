// The module tab bar of the main activity in player mode: its tabs open the player's modules
// (settings, local music, songs list, the online service, internet radio, now playing) with the
// module's label bar and list; a long press on the online tab picks the streaming service in the
// "online_module" dialog. GUI thread only.
#pragma once

#include <cstdint>

#include "quarn/dialog/dialog.h"

struct qn_activity;
struct qn_bitmap;
struct qn_view;
struct wmt_view;
struct wmt_rect;
struct wmt_event;

// Module codes.
enum : int32_t {
    QN_MODULE_SETTINGS = 0,
    QN_MODULE_LOCAL_MUSIC = 1,
    QN_MODULE_SONGS_LIST = 2,
    QN_MODULE_RADIO = 3,
    QN_MODULE_TIDAL = 4,
    QN_MODULE_PLAYING = 5,
    QN_MODULE_ONLINE = 6,  // both services: the label groups only, no tab opens it
    QN_MODULE_QOBUZ = 7,
};

// One shown bar: the instance of its live view.
struct qn_module_label {
    uint32_t module;    // the module last opened
    const char* name;   // "vg_module_label_orlo"
    int32_t refresh;    // the next redraw marks the tab of `module`
    char tidal_search_list[64];
    qn_bitmap* background;  // external theme only
    qn_view* group;         // the layout's view group; its user data is this record
    wmt_view* view;
    qn_screen_desc desc;  // the bar's own copy of its layout descriptor
};

qn_module_label* qn_module_label_create(qn_activity* activity, const char* name);
// The bar's destroy function (run through its live view): 0, or -1 without a record.
int32_t qn_module_label_destroy(qn_module_label* bar);
// Moves the shown bar (wmt_view_set_geometry arguments): 0.
int32_t qn_module_label_move(qn_activity* activity, const wmt_rect* rect, int32_t value,
                             uint32_t flags);
// The module code of the bar shown as that view group, or -1 when it is not shown.
int32_t qn_module_label_get_module(qn_activity* activity, const char* view_group);
// Stores a module code in the bar shown as that view group (nothing when it is not shown).
void qn_module_label_set_module(qn_activity* activity, const char* view_group, int32_t code);
// Opens a module from a tab of the bar's scene view (event null: no slide). 1.
int32_t qn_module_label_open(qn_view* view, wmt_view* bar_view, wmt_event* event, int32_t code);
// Shows the focus image of the module's tab and of no other.
void qn_module_label_mark_tab(qn_module_label* bar, int32_t code);
// Moves and shows or hides the line indicator image view of that name.
void qn_module_label_set_line(qn_activity* activity, const char* image_view, int32_t hidden,
                              int32_t x);
// Shows the Tidal or the Qobuz pictures on the online tab (redrawn when a view is given).
void qn_module_label_update_online_icon(qn_activity* activity, wmt_view* view);
// The selected Tidal search list ("vg_listview_tidal_search_tracks" when none) and its key;
// either output may be null. 0, or -1 without a record.
int32_t qn_module_label_tidal_search_list(qn_module_label* bar, char* list, char16_t* key);
// Called when a list opens: answers the name unchanged.
const char* qn_module_label_on_list(qn_activity* activity, const char* list);
// Opens the "online_module" dialog (the open one when it is already shown).
qn_touch_dialog* qn_online_module_open(qn_activity* activity);
