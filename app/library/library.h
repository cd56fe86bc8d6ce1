// The library screens of the main activity: the category and song-list pages shown side by side
// in the music module (each row opens its list), the notices laid over an empty list (no music,
// no radio, where songs come from), and the sort order of the library lists with its dialog.
// GUI thread only.
#pragma once

#include <cstdint>

#include "quarn/activity/activity.h"
#include "quarn/dialog/dialog.h"

struct qn_listview;

// One open page or notice: its layer and its own copy of its screen row.
struct qn_library_page {
    intptr_t reserved;
    wmt_view* view;
    qn_screen_desc* screen;
    qn_activity* activity;
};

struct qn_library_notice {
    intptr_t reserved;
    qn_view* group;
    wmt_view* view;
    qn_screen_desc* screen;
};

// Pages: "orlo_main_category" and "orlo_main_songlist"; the page's layer, or null.
wmt_view* qn_main_category_create(qn_activity* activity, const char* name);
wmt_view* qn_main_songlist_create(qn_activity* activity, const char* name);
int32_t qn_main_category_destroy(qn_library_page* page);
int32_t qn_main_songlist_destroy(qn_library_page* page);
// Opens both pages side by side, the song-list page in place when song_list is set (else the
// category page). 1 when both stand.
int32_t qn_library_pages_open(qn_activity* activity, int32_t song_list);
// Closes every registered list view, one at a time by name.
void qn_library_close_listviews(qn_activity* activity);
// Sort category of a list key: "all" 0, "artist" 1, "album" 2, "genre" 3, a folder on drive
// a:, b: or c: 4, anything else 13.
int32_t qn_sort_category_of_key(const char16_t* key);

// Notices over an empty list.
qn_library_notice* qn_exception_create(qn_activity* activity, const char* name, const char* key);
void qn_exception_set_text(qn_activity* activity, const char* key);
int32_t qn_exception_destroy(qn_library_notice* notice);
qn_library_notice* qn_where_songs_create(qn_activity* activity, const char* name,
                                         qn_listview* listview);
int32_t qn_where_songs_destroy(qn_library_notice* notice);
// What the list framework's notice hook opens ("orlo_exception" or "orlo_where_songs").
qn_view* qn_library_open_notice(qn_activity* activity, const char* name, const char* key);

// Sort order of the key's category: the stored value, or -1 without a category.
int32_t qn_sort_order_get(const char16_t* key);
int32_t qn_sort_order_set(const char16_t* key, int32_t order);

struct qn_order_by_record {
    char16_t key[260];
    int32_t opening_order;
    int32_t confirmed;
    int32_t no_data;
};
static_assert(sizeof(qn_order_by_record) == 532);

qn_touch_dialog* qn_order_by_show(qn_activity* activity, const char16_t* key);
void qn_order_by_mark(qn_activity* activity, wmt_view* dialog_view, const char16_t* key,
                      const char* mark);
int32_t qn_order_by_reopen_list(qn_activity* activity, const char16_t* key);

// The row handler of the dialog's rows (bound at its creation).
int32_t qn_order_by_row_touch(qn_view* view, wmt_view* layer, wmt_event* event);
