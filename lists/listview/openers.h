// Opening lists from rows: the folder explorer on a storage, a list closed and made again, the
// drill-down lists of a tapped row, and the small tests the row taps use (layer at home, menu
// zone, the list's own tap and row action).
#pragma once

#include "lists/listview/rows.h"  // qn_listview_row_record

#include <cstdint>

#include "quarn/graphics/graphics.h"

struct qn_activity;
struct qn_listview;
struct qn_media_record;
struct qn_view;

// 0 when the layer stands where its view group's layout puts it (or the group has no view of
// the layer's name); -1 otherwise or for a missing argument.
int32_t qn_listview_layer_at_home(qn_view* group, wmt_view* layer);
// 1 when x lies in the rightmost sixth of a row of that width.
int32_t qn_listview_in_menu_zone(int32_t x, int32_t width);
// Runs the list view group's own tap handler: 1 when it answers non-zero; 1 without a list
// view, 0 without a handler.
int32_t qn_listview_own_tap(qn_listview* listview, wmt_view* layer, wmt_event* event);
// The list's own menu-zone action by kind (the FM list, the search history, the book lists). 1.
int32_t qn_listview_own_row_action(qn_activity* activity, qn_listview* listview, int32_t row);

// Closes every folder list view ("vg_listview_explorer..."), at most 30.
void qn_listview_close_folder_lists(qn_activity* activity);
// Opens the folder explorer on a storage pattern ("a:\*"): 0, -1 without an activity.
int32_t qn_explorer_open_storage(qn_activity* activity, const char16_t* pattern);
// Closes the view of the name, then creates the list unless a view of that name is still shown.
qn_listview* qn_listview_reopen(qn_activity* activity, const char* name, const char16_t* key);
// The album lists of an artist or a genre: key = the list's key + "\" + the page row's name.
int32_t qn_listview_open_row_list(qn_view* group, wmt_view* layer, wmt_event* event,
                                  const char* name);
// The selected row's record name appended to the key buffer (room for 260 units).
int32_t qn_listview_open_record_list(qn_view* group, wmt_view* layer, wmt_event* event,
                                     const char* name, char16_t* key);
