// What differs from list to list: the per-name set-up (kind number, features, category key),
// the list-view descriptors (layout file, page loader, gesture handlers, row set-up, binder,
// destroy hook, init function), their lookup, and the text menus some of them show.
#pragma once

#include <cstdint>

#include "quarn/activity/view_walks.h"
#include "lists/listthread/listthread.h"
#include "quarn/widgets/view_base.h"

struct qn_list;
struct qn_listview;
struct qn_touch_listview;

// Fills the first page at creation and at every refresh: the rows, or 0 or less when empty.
typedef int32_t (*qn_listview_page_loader)(qn_touch_listview* view, qn_list** page,
                                           int32_t page_size, int32_t* total);

enum : int32_t {
    QN_LISTVIEW_DESC_ROWS = 63,
    QN_LISTVIEW_SETUP_ROWS = 67,
    QN_LISTVIEW_PATH_SIZE = 260,
};

struct qn_listview_desc {
    char path[QN_LISTVIEW_PATH_SIZE];  // the ".listview" layout (current theme in a lookup's copy)
    qn_listview_page_loader loader;    // null: the list's owner has not filled its slot
    void (*destroy_hook)(qn_listview* listview);
    qn_view_handler handler;  // the view group's name is the list name
    int32_t (*row_setup)(qn_touch_listview* view);
    qn_view_draw_rect_fn binder;  // draws the visible rows
    qn_listblock_fn init;
};

// One row of the per-name set-up table.
struct qn_listview_setup_row {
    int32_t multi_select;
    uint32_t features;
    const char* name;
    int32_t kind;
    const char* category_key;
};

const qn_listview_setup_row* qn_listview_setup_table(void);
const qn_listview_desc* qn_listview_desc_table(void);

// Applies the set-up row of the list view's name (no row: kind 0 and no features).
void qn_listview_setup_by_name(qn_listview* listview);
// Finds the row template "vg_listview_item_" + (name without "vg_listview_") in the activity's
// layout (the activity_layout hook) and takes the row height ("h", divided by "part" when not 0) and width from it, then the
// descriptor's functions: 0, or -1 (logged) when an argument is missing or there is no template.
int32_t set_listview_node(qn_activity* activity, qn_listview* listview, const qn_listview_desc* desc,
                          const char* name);
// Copies the descriptor of a list name for the current theme; a "##n" suffix goes to `suffix`
// (room for 64 bytes). 0, or -1 for a missing argument or an unknown name.
int32_t qn_listview_find_desc(const char* name, qn_listview_desc* out, char* suffix,
                              const char16_t* key);

// The module that owns a list fills its slots at start-up (a null loader empties the slot).
// 0, or -1 for a name no descriptor carries.
int32_t qn_listview_fill_desc(const char* name, qn_listview_page_loader loader,
                              void (*destroy_hook)(qn_listview* listview));

// An owner that draws and taps its rows itself: its row set-up and binder (null: the
// framework's) and its row tap, with the framework's drag, fling, touch down and scroll end.
// 0, or -1 for a name no descriptor carries.
int32_t qn_listview_fill_desc_rows(const char* name, int32_t (*row_setup)(qn_touch_listview* view),
                                   qn_view_draw_rect_fn binder, qn_view_gesture_fn click);
// An owner's long press on a row (after qn_listview_fill_desc_rows): 0, or -1 for a name no
// descriptor carries.
int32_t qn_listview_fill_desc_long_press(const char* name, qn_view_gesture_fn long_press);

// The text menus: append their rows to the page list; the page list's row count.
int32_t qn_listview_fill_category_menu(qn_list* page);
int32_t qn_listview_fill_explorer_menu(qn_list* page);
int32_t qn_listview_fill_songlist_menu(qn_list* page);
int32_t qn_listview_fill_online_menu(qn_list* page);

// Reopens the folder explorer at the remembered folder (context value 11): 1 when the deepest
// folder's list view was created, else 0.
int32_t qn_explorer_reopen_path(qn_activity* activity);

// The default row-template set-up and the visible-row binder (rows.cpp).
int32_t qn_listview_default_row_setup(qn_touch_listview* view);
int32_t qn_listview_bind_visible_rows(wmt_view* layer, qn_view* view, qn_canvas* canvas,
                                      const wmt_rect* rect);

// An owner whose list answers gestures of its own (drag, fling, long press ...): the whole
// gesture set of the list's view group. 0, or -1 for a name no descriptor carries or no set.
int32_t qn_listview_fill_desc_gestures(const char* name, const qn_view_gestures* gestures);
// A text menu from a language file: one row per key, in order, until the first key without a
// text; the page list's row count (-1 without a page list).
int32_t qn_listview_fill_ini_menu(qn_list* page, const char* file, const char* const* keys,
                                  int32_t count);
// The list-thread init step of an owner's list (a streaming fetch): 0, or -1 for a name no
// descriptor carries.
int32_t qn_listview_fill_desc_init(const char* name, qn_listblock_fn init);
