// What screens of every module do to list views: features and modes, sort modes of the
// library categories, data-key helpers, remembered positions, and the hooks through which the
// list framework reaches the label bars and the player above it.
#pragma once

#include <cstdint>

struct qn_activity;
struct qn_listview;
struct qn_touch_listview;
struct qn_view;
struct qn_media_record;
struct qn_list_thread;
struct qn_layout;
struct wmt_rect;
struct wmt_view;

enum : int32_t {
    QN_SORT_CATEGORIES = 13,
    QN_SORT_MODES = 7,
    QN_LIST_KEY_MAX = 259,  // characters of a data key
};

// What the list framework asks of the modules above it; an absent entry does nothing (or
// answers 0 / -1).
struct qn_listview_hooks {
    // 1 when the list is a tab of the label bars.
    int32_t (*is_tab_list)(qn_activity* activity, const char* name);
    // Plays row n of the list the player was handed (parameters set by set_play_list): <0 fails.
    int32_t (*play_list_item)(int32_t row);
    // Hands the player the list it plays from: data key, total, list offsets; recordings is 1
    // for the recorder's own recordings list (its rows are its own, not a folder's).
    void (*set_play_list)(const char16_t* key, int32_t total, int32_t folders, int32_t playlists,
                          int32_t recordings);
    // The player's current record and index; 0 when a track is open.
    int32_t (*playing)(qn_media_record* record, int32_t* index);
    // Shows a short notice dialog ("no_song", "song_inexistence", ...) for ms milliseconds.
    void (*notice)(qn_activity* activity, const char* name, int32_t ms);
    // 1 when the drive path can be accessed.
    int32_t (*access)(const char16_t* path);
    // Opens a notice view ("orlo_where_songs", "orlo_exception") over an empty list with its
    // text key: the view, or null.
    qn_view* (*open_notice_view)(qn_activity* activity, const char* view, const char* text_key);
    // The activity's list worker (default: the one its record holds).
    qn_list_thread* (*activity_worker)(qn_activity* activity);
    // The activity's layout the lists add their ".listview" files to; absent or null: the list
    // keeps a full-screen rect and 60-pixel rows.
    qn_layout* (*activity_layout)(qn_activity* activity);
    // 1 when the activity shows its lists on screen, each list in a scene view of its own;
    // absent: the lists stay off screen.
    int32_t (*shows_lists)(qn_activity* activity);
    // The list name of the label bars' selected tab into out (64 bytes); absent: "".
    void (*current_tab_list)(qn_activity* activity, char* out);
    // Sets the module tab bar's horizontal offset (the library pages slide with it).
    void (*tab_bar_offset)(qn_activity* activity, int32_t x);
    // Opens a screen that is not a list ("orlo_settings", "orlo_module_label", ...) unless it
    // is already shown.
    void (*open_screen)(qn_activity* activity, const char* name);
    // Refreshes the status bars.
    void (*topbar_update)(qn_activity* activity);
    // 1 once the activity's on-create step has run; absent: 1.
    int32_t (*created)(qn_activity* activity);
};
void qn_listview_set_hooks(const qn_listview_hooks* hooks);
const qn_listview_hooks* qn_listview_get_hooks(void);

// The application's layers that lists stack over or move along with, registered at start-up
// (the list framework names none of them itself). A null name is no layer; each list of names
// ends with a null.
struct qn_listview_layer_names {
    const char* playing_plane;         // now playing: a list opens over it while it is in place
    const char* const* launchers;      // a list opened from the launcher lies over these
    const char* search_label;          // moves and closes with a streaming search result list
    const char* const* notices;        // the empty-list notices
    const char* const* page_overlays;  // what moves with the tab bar over a list page, in order
};
// Kept by pointer; null removes the names.
void qn_listview_set_layer_names(const qn_listview_layer_names* names);
const qn_listview_layer_names& qn_listview_get_layer_names(void);
int32_t qn_listview_is_tab_list(qn_activity* activity, const char* name);

// Feature bits and modes.
uint32_t qn_listview_set_feature(qn_listview* listview, int32_t bit, int32_t value);
void qn_listview_set_mode(qn_listview* listview, int32_t value);
void qn_listview_set_multi_select(qn_view* view, int32_t value);
void qn_listview_set_letter_index(qn_touch_listview* view, int32_t value);
void* qn_listview_get_user_data(qn_listview* listview);
int32_t qn_listview_set_user_data(qn_listview* listview, void* data);
int32_t qn_listview_is_book_folder(qn_listview* listview);

// Sort modes of the 13 categories (the first five also set the database's option slots).
int32_t qn_listview_set_sort_mode(int32_t category, int32_t mode);
int32_t qn_listview_get_sort_mode(int32_t category);

// Data keys.
int32_t qn_listview_is_search_key(const char16_t* key);
int32_t qn_listview_key_level(const char16_t* key);
void qn_listview_key_last_part(char16_t* out, const char16_t* key, int32_t size);
void qn_listview_key_append(char16_t* key, const char16_t* part);
int32_t qn_listview_key_backslashes(const char16_t* key);

// Remembered positions: drops entries whose key contains the pattern (flag 1) or the first
// whose key equals it (flag 0).
void qn_listview_forget_keys(const char16_t* pattern, int32_t flag);
// The row to scroll to so that the playing track shows (-1: nothing to locate).
int32_t qn_listview_playing_row(qn_listview* listview);
// The layer order of a list from the z-order of the node its layer stacks on: a numbered
// instance "##n" stacks 4n + 1 above it (room for its title bar and scrollbar in between).
int32_t qn_listview_instance_z(int32_t node_z, const char* name);
// The z-order of a list's scene view: from the node of its layout, "##n" copies 4n + 1 above it,
// book folders above the book shelf, lists above a now-playing plane that is on screen (not
// playlists, not the radio tab).
int32_t qn_listview_layer_order(qn_listview* listview, int32_t node_z);
// Applies a geometry change to the list's layer and runs its geometry hook.
void qn_listview_move(qn_listview* listview, const wmt_rect* rect, int32_t value, uint32_t flags);
void qn_listview_next_instance_name(qn_activity* activity, const char* name, char* out);

struct wmt_event;
// Slides the top list sideways in 180 ms to the right end of its range (flag) or the left: 1
// when started, 0 without a top list or its view.
int32_t qn_listview_scroll_to_end(qn_activity* activity, const wmt_event* event, int32_t flag);
// Slides the shown empty-list notices to the end of the view's range (flag: right) with the tab bar.
void qn_listview_slide_notices(qn_activity* activity, wmt_view* view, const wmt_event* event, int32_t flag);
// Slides the main pane home (x 0) from either side: the top list in 180 ms, or the shown
// empty-list notices with the tab bar at once. 1 when it moved, 0 with nothing to slide.
int32_t qn_listview_slide_home(qn_activity* activity, const wmt_event* event);
// Redraws the canvases that cover the visible part of the named list: 0, or -1 (logged).
int32_t qn_listview_refresh_canvas(qn_activity* activity, const char* name);
// Creates the list only when it is the label bars' selected tab: the list view, or null.
qn_listview* qn_listview_create_if_tab(qn_activity* activity, const char* name, const char16_t* key);
// Grows a view group's content to the node's layer size where it is smaller.
struct qn_layout_viewgroup_node;
void qn_listview_grow_content(qn_view* group, const qn_layout_viewgroup_node* node);
