// The list framework: list views made from their descriptors, the language list and the touch
// list view class.
#pragma once

#include <cstdint>
#include <vector>

#include "musicdb/list_tables.h"
#include "musicdb/media_record.h"

#include "quarn/graphics/graphics.h"
#include "quarn/host/host.h"
#include "lists/listview/loaders.h"
#include "lists/listview/rows.h"
#include "lists/listview/song_key.h"
#include "lists/listview/touch_listview.h"

struct qn_activity;
struct qn_list;
struct qn_list_thread;
struct qn_view;
struct qn_sub_back;
struct qn_listview_scrollbar;
struct qn_listview_mult_menu;

// One cached edge row of the previous page: drawn while the next page loads.
struct qn_cached_item {
    qn_media_record record;
    int32_t row;  // absolute row index
};

// The fields of a list view that the frame, the loaders and the row binder read.
//
// The page list, the item cache, the row total and the touch list view's counters are
// rewritten by loads on a list worker and read by the GUI thread: both sides hold the page lock
// (qn_listview_lock_page) while they touch them. A load builds its page outside the lock and
// swaps it in, so the lock is held only for the swap.
struct qn_layout_viewgroup_node;

// The gesture state of a list view's rows and its ticks (qn_listview_gestures).
//
// A tick names a song, never a row number nor a table's id: the song's path and CUE index
// (qn_song_key), which no other row of the list shares and which stays with the song however the
// rows around it come and go. "Select all" ticks the songs the list held when it was pressed
// (every one of them, rows never drawn too); a song that comes into the list later is drawn
// unticked and is not taken. The ticks are read out as songs only when an operation starts
// (lists/listview/ticked_rows.cpp), from the list as it then stands.
struct qn_listview_ticks {
    int32_t all;  // 1: "select all" was pressed last (its box is ticked)
    qn_song_key_set keys;  // the songs ticked
};
struct qn_listview_touch {
    int32_t rows_dragged;        // a vertical drag moved the rows in this gesture
    int32_t flinging;
    int32_t tap_allowed;
    int32_t axis;                // copy of the gesture's axis lock: 0, 1 horizontal, 2 vertical
    int32_t drag_direction;      // +1 when the last drag step went down, else -1
    int32_t pulled_past_top;
    int32_t press_stopped_fling;
    int32_t down_scroll_y;       // scroll offset at touch down
    int32_t rebuild_at_settle;   // the next scroll end reloads the list (pull to refresh)
    int32_t highlighted;         // press highlight shown at `highlight`
    wmt_rect highlight;
    // Row lock word (qn_listview_lock_rows): guards the ticks, which the GUI thread changes and
    // the row binder and the operations read.
    int32_t row_lock;
    qn_listview_ticks ticks;
};

struct qn_listview {
    char name[64];
    char16_t key[260];
    wmt_view* view;          // its scene view, or null
    int32_t row_height;
    int32_t content_height;  // of its scrolled area (qn_listview_fit_content)
    uint32_t features;       // feature bits (bit 4: the module bars slide with it, bit 10: snaps to two pages)
    qn_activity* activity;
    wmt_rect rect;              // the list's content rect
    qn_view* root;              // the layout view group named like the list (tag, ready flag)
    qn_touch_listview* touch;   // holds the row views and the page counters
    qn_list* page_list;         // page lock: qn_media_record rows of the loaded page
    qn_list* item_cache;        // page lock: qn_cached_item edge rows of the previous page
    int32_t row_total;          // page lock
    qn_mutex page_lock;
    qn_list_thread* own_thread;  // null when the activity's worker serves the list

    // Set at creation from the per-name set-up table and the descriptor.
    int32_t kind;            // the list's kind number: how code of every module recognises it
    int32_t multi_select;    // rows may be multi-selected
    char category_key[128];  // "all", "album", ... : where the playing track is looked up
    int32_t explorer_chain;  // a numbered folder list ("vg_listview_explorer##n")
    int32_t main_explorer;   // closing it returns to the storage choice
    int32_t drop_on_close;   // closing the list drops its folder list table
    int32_t destroying;
    int32_t first_draw;
    uint32_t create_tick;
    int32_t row_width;
    int32_t visible_rows;
    qn_listview* opened_over;        // a row menu: the list it lies over and goes with, or null
    void* user_data;                 // owned: freed with the list view
    char covered[8][64];             // views it covered when it opened, brought back on close
    qn_view* help_view;              // the empty-list notice it opened, or null
    qn_folder_counts folder;         // a folder list's sub-folders, songs, rows and playlists
    int32_t scroll_x, scroll_y;      // the list's scroll offset
    // A list of database pages asks its pages ahead of the rows on screen and draws a row whose
    // page is not in yet empty, then again once the page is in (GUI thread).
    int32_t pages_ahead;
    int32_t ahead_y;                 // scroll offset at the last look ahead: the direction
    int32_t ahead_start;             // row last asked for (-1 none since a page came in)
    int32_t blank_first, blank_end;  // rows drawn empty since a page came in (none when equal)
    void (*desc_destroy)(qn_listview* listview);  // the descriptor's destroy hook
    int32_t (*page_loader)(qn_touch_listview* view, qn_list** page, int32_t page_size,
                           int32_t* total);       // the descriptor's page loader
    void (*geometry_hook)(qn_listview* listview, const wmt_rect* rect, uint32_t flags);
    int32_t playing_mark_row;  // the row drawn with the playing mark, -1 none
    qn_layout_viewgroup_node* row_template;  // "vg_listview_item_<name>" of its layout, or null

    // Row drawing: the row templates, cover and MQA slots (rows.h).
    int32_t press_row;
    qn_bitmap* press_picture;  // the theme's look of a pressed row, or null (a plain tint)
    int32_t multi_select_mode;
    qn_row_template row_templates[QN_ROW_TEMPLATES];
    int32_t image_templates, text_templates;
    int32_t cover_template;  // entry of the "iv_cover" view, or -1
    qn_slot_lock slot_lock;  // the cover and MQA slots: the loader's thread writes them
    qn_cover_slot cover_slots[QN_COVER_SLOTS];
    qn_mqa_slot mqa_slots[QN_COVER_SLOTS];
    qn_row_cover_item cover_items[QN_COVER_SLOTS];  // GUI thread, after request 6
    void* cover_loader;
    int32_t rows_drawn;
    int32_t spinner_frame;
    uint32_t spinner_tick;
    int32_t spinner_draws;
    qn_list* genre_words;     // 520-byte texts: English words 0..7, Chinese 8..15
    int32_t genre_pictures;   // cover slots 0..7 hold the genre label pictures

    // Touch handling: gesture state and the selection list.
    qn_listview_touch touch_state;  // gestures.h

    // Objects stacked over the list while it lives.
    qn_sub_back* sub_back;             // its list-page title bar, or null
    qn_listview_scrollbar* scrollbar;  // its scrollbar, or null
    qn_listview_mult_menu* mult_menu;  // the multi-select bar while that mode is on, or null
};

// A remembered scroll position, kept in the shared context's list marks.
struct qn_list_mark {
    char16_t key[512];
    char16_t path[260];  // the row that was on top
    char16_t name[260];
    int32_t x, y;
    uint8_t reserved[3600 - 2064 - 8];
};
static_assert(sizeof(qn_list_mark) == 3600, "a list mark is one context mark record");

// The page state of a list view: the page list, the item cache and the page lock. 0, or -1
// when something could not be made (nothing is left allocated then).
int32_t qn_listview_page_state_create(qn_listview* listview);
void qn_listview_page_state_free(qn_listview* listview);
void qn_listview_lock_page(qn_listview* listview);
void qn_listview_unlock_page(qn_listview* listview);

qn_listview* qn_listview_create(qn_activity* activity, const char* name, const char16_t* key);
// 0, or -1 for null.
int32_t qn_listview_destroy(qn_listview* listview);
void qn_language_listview_open(qn_activity* activity);
int32_t qn_touch_listview_register(void);
int32_t qn_touch_listview_unregister(void);
// Reloads a list: its page loader runs again and the touch list view takes the new page.
void qn_listview_refresh(qn_activity* activity, const char* name);
void qn_listview_refresh_obj(qn_activity* activity, qn_listview* listview);
// Posts the list's first load again to its worker, after a reset so that the worker runs the
// list's init (a streaming list fetches its key anew).
void qn_listview_post_reload(qn_listview* listview);
// The activity's list worker (the one lists tagged 1 share), or null.
qn_list_thread* qn_listview_activity_worker(qn_activity* activity);
// The worker that serves the list's loads (the activity's for lists tagged 1, else the list's
// own), or null. A deferred row action handed to it runs with the list's newest request.
qn_list_thread* qn_listview_worker(qn_listview* listview);
// Scrolls the named list to the playing track's row (nothing to answer).
void qn_listview_locate_playing(qn_activity* activity, const char* name);
void qn_listview_destroy_current(qn_activity* activity);
// Redraws the rows of the named list that are on screen: 0, or -1 (logged) for a null or
// unknown name.
int32_t qn_listview_redraw_visible(qn_activity* activity, const char* name);
// Scrolls the named list back to its first row.
void qn_listview_reset_position(qn_activity* activity, const char* name);
// After a song was added to the history: on the GUI thread, the running activity opens the
// history list when no list is on top and the history is the selected tab, or reloads the
// history list by name when it is on top. 0 (the work is queued for the GUI thread).
int32_t qn_listview_history_refresh(void);
// Moves the top list view once the activity is created, every registered one before, by the
// rectangle (wmt_view_set_geometry value and flags). 0.
int32_t qn_listview_move_all(qn_activity* activity, const wmt_rect* rect, int32_t value, uint32_t flags);
// 1 when the list view has the feature bit, else 0 (also for a null list view).
int32_t qn_listview_has_feature(qn_listview* listview, int32_t bit);
// Moves the shown overlays of the current list page with it: 1 when a list view is current
// (they move only when it slides with the bars), else 0 (they always move).
int32_t qn_list_overlays_set_geometry(qn_activity* activity, const wmt_rect* rect, int32_t value,
                                      uint32_t flags);

// Opens the user's own playlists of the key's streaming service to choose one that gets a copy
// of the record ("qobuz_collect_playlist##_tracks" for Qobuz keys, else the Tidal counterpart).
// 0, or -1 when the copy cannot be made.
int32_t qn_listview_open_online_playlist(qn_activity* activity, const qn_media_record* record,
                                      const char16_t* key);
