// The internet radio lists "vg_listview_radio_item##n": central stations, provinces, the
// stations of one province, favourites and the user's own stations. This module loads a list by
// its data key, draws its rows (title, playing or paused mark, menu or province arrow, loading
// frames, station logos) and answers a tap: a province opens its stations, a station plays
// through the player, the playing station pauses or resumes. The list framework owns the list
// view itself; qn_radio_lists_install fills its descriptor slot at start-up.
#pragma once

#include <cstdint>

#include "quarn/graphics/graphics.h"

struct qn_list;
struct qn_listview;
struct qn_media_record;
struct qn_touch_dialog;
struct qn_touch_listview;
struct qn_view;
struct radio_station;

inline constexpr const char* QN_RADIO_DB = "..\\..\\data\\res\\radio.db";
inline constexpr const char* QN_RADIO_OWN_FILE = "a:\\radio.txt";

// Fills the descriptor slot of "vg_listview_radio_item" and the framework's radio hooks.
void qn_radio_lists_install(void);

// Makes the page list for the list view's data key and fills it: 0, or -1 when the list cannot
// be made. `count` gets the item count.
int32_t qn_radio_listview_load(qn_listview* listview, qn_list** list, int32_t* count);
// The table a station key reads ("d_center", "collect", or the text between the first two "/"
// of the key, at most 64 characters); empty for the province and own-station keys.
void qn_radio_listview_table(const char16_t* key, char* table, int32_t room);

// Row set-up: the six template views ("listview_radio_item_iv_cover##n" ...).
int32_t qn_radio_listview_setup_rows(qn_touch_listview* view);
// The visible-row binder: draws every row of the redraw area.
int32_t qn_radio_listview_bind_rows(wmt_view* layer, qn_view* view, qn_canvas* canvas,
                                    const wmt_rect* rect);
int32_t qn_radio_listview_draw_row(wmt_view* layer, qn_view* group, qn_canvas* canvas,
                                   const wmt_rect* clip, int32_t row);
// One frame of the loading animation on the player's current row: 1 when drawn, else 0.
int32_t qn_radio_listview_draw_loading(qn_listview* listview, wmt_view* layer, qn_canvas* canvas,
                                       int32_t entry, qn_bitmap* first_image);

// The tap: a province opens its stations, a station plays, pauses or resumes. Always 1.
int32_t qn_radio_listview_on_click(qn_view* group, wmt_view* layer, wmt_event* event);
// The list id of the three tab lists ##0, ##1 and ##2; other names leave `out` unchanged.
void qn_radio_listview_list_id(const char* name, int32_t* out);
// A new random order over the player's list count, stored as the player's shuffle table.
void qn_radio_listview_reshuffle(void);
// The "no_song" dialog of a radio list without stations: the text "noradio" in its text view.
void qn_radio_listview_no_station(qn_touch_dialog* dialog, void* data);

// The record a database station plays with.
void qn_radio_station_record(const radio_station* station, int32_t list_id, qn_media_record* out);
// The list key a tap plays under: "net_radio" + the list-view name from its first "#".
void qn_radio_play_key(const char* listview_name, char16_t* key, int32_t units);
