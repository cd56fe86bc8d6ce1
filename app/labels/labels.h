// The label bars: the tabs of the lists of one module, shown under the module tab bar, and the
// label group table that ties each tab to its list view, layout views and list key, with the
// selected group and, per group, the selected tab (each group reopens on the tab last chosen in
// it). GUI thread only.
#pragma once

#include <cstdint>

#include "quarn/dialog/dialog.h"

struct qn_activity;
struct qn_listview;
struct qn_bitmap;
struct qn_view;
struct wmt_view;
struct wmt_rect;
struct wmt_event;

enum : int32_t {
    QN_LABEL_GROUPS = 6,
    QN_LABEL_TABS = 8,
    QN_LABEL_NAME_BYTES = 64,  // every name buffer below
};

// ---------------------------------------------------------------------------------------------
// The label group table.

// 1 when some group holds the list view name; changes no selection.
int32_t qn_label_is_tab_list(qn_activity* activity, const char* list);
// The selected group's selected list; the buffer stays as it was when no group is selected.
void qn_label_current_list(qn_activity* activity, char* out);
// The list of the tab with that view-group name.
void qn_label_list_of_tab(qn_activity* activity, const char* group_view, char* out);
// At most `length` units of the list's data key (terminated when there is room).
void qn_label_list_key(qn_activity* activity, const char* list, char16_t* out, int32_t length);
// The tab text-view name of the list.
void qn_label_tab_text_name(qn_activity* activity, const char* list, char* out);
int32_t qn_label_group_count(void);
void qn_label_group_view_name(int32_t index, char* out);
// The label bar name of group 0 to 5, or null.
const char* qn_label_group_bar_name(int32_t index);
// Selects the group of that label bar, on its last chosen tab; an unknown name selects none.
void qn_label_select(qn_activity* activity, const char* bar);
// Selects the group holding the list, on the list's tab; an unknown list selects none.
void qn_label_select_list(qn_activity* activity, const char* list);
// Tells the module tab bar the module of the group holding the list; selects nothing.
void qn_label_set_module_of_list(qn_activity* activity, const char* list);
// Group 0 selected and every group on its first tab, as at start.
void qn_label_reset_groups(void);

// The module tab bar sits above this module: it hands in how a module code is stored in it
// (activity, view-group name, code). Null: codes go nowhere.
typedef void (*qn_label_module_sink)(qn_activity* activity, const char* view_group, int32_t code);
void qn_label_set_module_sink(qn_label_module_sink sink);

// ---------------------------------------------------------------------------------------------
// The label bars.

// One shown label bar: the instance of its live view.
struct qn_label_bar {
    const char* name;     // "songlist_label" for every bar
    wmt_view* view;       // its scene view
    qn_screen_desc desc;  // the bar's own copy of its layout descriptor
    char current[QN_LABEL_NAME_BYTES];  // the current list when the bar was made
    qn_bitmap* background;              // external theme only
};

// Creates and shows the label bar of that name: the record, or null when no group has that
// label bar or its layout lacks the group's view group.
qn_label_bar* qn_label_create(qn_activity* activity, const char* name);
// The bar's destroy function (run through its live view): 0, or -1 without a record.
int32_t qn_label_destroy(qn_label_bar* bar);
// Moves the first shown label bar, in group order (wmt_view_set_geometry arguments): 1, or 0
// when none is shown.
int32_t qn_label_move(qn_activity* activity, const wmt_rect* rect, int32_t value, uint32_t flags);
// Shows the tab of that list as the current one in the bar of that scene view.
void qn_label_mark_tab(wmt_view* bar_view, const char* list);
// The gesture handlers of every tab: the tab click (1), the press highlight and its release.
int32_t qn_label_tab_click(qn_view* view, wmt_view* layer, wmt_event* event);
int32_t qn_label_tab_down(qn_view* view, wmt_view* layer, wmt_event* event);
int32_t qn_label_tab_release(qn_view* view, wmt_view* layer, wmt_event* event);

// ---------------------------------------------------------------------------------------------
// What the label and module bars ask of screens built elsewhere (the list framework, the
// streaming search and login screens, the folder scanner, the network and notice dialogs). A
// missing table or entry does nothing (answers 0); the network and dialog entries fall back to
// the device layer and the touch dialogs.
struct qn_bar_services {
    void (*listview_reset_position)(qn_listview* listview);
    void (*listview_locate_playing)(qn_listview* listview);
    void (*listview_destroy_current)(qn_activity* activity);
    // Scrolls the list page to the upper (direction 1) or lower (0) end of its x range.
    void (*listview_scroll_to_end)(qn_listview* listview, int32_t direction, int32_t ms,
                                   uint32_t start_time);
    void (*listview_slide_notices)(qn_activity* activity, wmt_view* view, wmt_event* event,
                                   int32_t flag);
    void* (*tidal_search_create)(qn_activity* activity, const char* layout, int32_t unused,
                                 const char* service_key);
    void (*tidal_record_open)(qn_activity* activity, const char* service_key);
    void (*tidal_search_destroy)(void* screen);
    void* (*tidal_login_create)(qn_activity* activity, const char* layout, const char* service);
    int32_t (*tidal_is_logged_in)(void);
    int32_t (*qobuz_is_logged_in)(void);
    void (*keyboard_close)(qn_activity* activity);
    void (*explorer_scan_check)(const char* drive);
    int32_t (*network_connected)(void);
    void (*show_dialog)(qn_activity* activity, const char* name, int32_t ms);
    // Opens the library pages side by side, the song-list page in place when song_list is set;
    // absent: the music tabs open their label bar and list.
    int32_t (*library_pages_open)(qn_activity* activity, int32_t song_list);
};

// Kept by pointer; null removes the table.
void qn_bar_set_services(const qn_bar_services* services);
const qn_bar_services& qn_bar_services_get(void);
// The helpers every caller of the table shares.
int32_t qn_bar_network_connected(void);
void qn_bar_show_dialog(qn_activity* activity, const char* name, int32_t ms);
// Creates the streaming search screen of the service ("tidal_record" or "qobuz_record") and
// opens its history list.
void qn_bar_open_search(qn_activity* activity, const char* service_key);
// What both bars' destroy functions do: their layer, canvas, live view and layout subtree go,
// and the background picture (either may be null).
void qn_bar_take_down(wmt_view* view, qn_bitmap* background);
// Closes the streaming search screen when one is shown.
void qn_bar_close_search(qn_activity* activity);
