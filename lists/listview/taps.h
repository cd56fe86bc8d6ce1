// The taps of the library lists, the folder explorer and the menu pages, and the drag and
// scroll end of the two main pages (the category page and the song-list page).
#pragma once

#include <cstdint>

#include "quarn/graphics/graphics.h"

struct qn_view;

// Taps: (list's view group, its layer, event) -> 1 when handled.
int32_t qn_listview_on_explorer_click(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_listview_on_storage_click(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_listview_on_album_click(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_listview_on_artist_click(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_listview_on_genre_click(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_listview_on_artist_album_click(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_listview_on_genre_album_click(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_listview_on_category_click(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_listview_on_songlist_click(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_listview_on_format_click(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_listview_on_online_home_click(qn_view* group, wmt_view* layer, wmt_event* event);

// The main pages' drag (always the swipe road, busy or not) and scroll end.
int32_t qn_listview_on_main_scroll(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_listview_on_main_scroll_end(qn_view* group, wmt_view* layer, wmt_event* event);
