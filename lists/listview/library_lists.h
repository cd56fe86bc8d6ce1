// The library lists, the folder explorer and the menu pages: their page loaders and taps.
#pragma once

#include <cstdint>

#include "lists/listview/descriptors.h"

struct qn_media_record;

// Page loaders.
int32_t qn_listview_load_all(qn_touch_listview* view, qn_list** page, int32_t size, int32_t* total);
int32_t qn_listview_load_album(qn_touch_listview* view, qn_list** page, int32_t size, int32_t* total);
int32_t qn_listview_load_artist(qn_touch_listview* view, qn_list** page, int32_t size, int32_t* total);
int32_t qn_listview_load_genre(qn_touch_listview* view, qn_list** page, int32_t size, int32_t* total);
int32_t qn_listview_load_collect(qn_touch_listview* view, qn_list** page, int32_t size, int32_t* total);
int32_t qn_listview_load_history(qn_touch_listview* view, qn_list** page, int32_t size, int32_t* total);
int32_t qn_listview_load_format(qn_touch_listview* view, qn_list** page, int32_t size, int32_t* total);
int32_t qn_listview_load_drill_down(qn_touch_listview* view, qn_list** page, int32_t size, int32_t* total);
int32_t qn_listview_load_folder(qn_touch_listview* view, qn_list** page, int32_t size, int32_t* total);
int32_t qn_listview_load_category_menu(qn_touch_listview* view, qn_list** page, int32_t size, int32_t* total);
int32_t qn_listview_load_explorer_menu(qn_touch_listview* view, qn_list** page, int32_t size, int32_t* total);
int32_t qn_listview_load_songlist_menu(qn_touch_listview* view, qn_list** page, int32_t size, int32_t* total);
int32_t qn_listview_load_online_menu(qn_touch_listview* view, qn_list** page, int32_t size, int32_t* total);

// The insert kind a drill-down list builds its table with, and the record fields it fills from
// the key: -1 for a list that is not a drill-down.
int32_t qn_listview_drill_down_kind(const char* name, const char16_t* key, qn_media_record* record);

// Row reads and playing a row.
int32_t qn_listview_get_item(qn_listview* listview, qn_media_record* out, int32_t row);
int32_t qn_listview_play_online_row(qn_listview* listview, qn_media_record* record, int32_t row,
                                    wmt_view* layer);
int32_t qn_activity_has_listview_key(qn_activity* activity, const char16_t* key);
void qn_listview_close_all(qn_activity* activity);

// A fresh or emptied page list (media records) in the slot, or null.
qn_list* qn_listview_page_list(qn_list** slot);
// The touch list view's counters after a first page: rows, page start 0, block and page size.
void qn_listview_set_counters(qn_touch_listview* view, int32_t rows, int32_t size);
// The first page of a table key's rows (the count follows the rows read when it is lower).
int32_t qn_listview_load_by_key(qn_touch_listview* view, qn_list** page, int32_t size, int32_t* total,
                                const char16_t* key);
