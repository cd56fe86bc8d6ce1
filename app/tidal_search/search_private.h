// What the search view, its result-tab bar, the history list and the information lists share.
#pragma once

#include <cstdint>

#include "app/tidal_search/tidal_search.h"
#include "lists/listview/rows.h"

struct qn_textview;
struct qn_row_template;

namespace qn_search {

constexpr const char* kTag = "tidal_search";
constexpr const char* kSearchGroup = "vg_tidal_search_orlo";
constexpr const char* kLabelGroup = "vg_tidal_search_label_orlo";
constexpr const char* kModuleBar = "vg_module_label_orlo";
constexpr const char* kKeyboardGroup = "vg_keyboard_orlo";
constexpr const char* kHistoryList = "vg_listview_tidal_record";
constexpr const char* kPlayInfoList = "vg_listview_tidal_play_info";
constexpr const char16_t* kRootText = u"root_text";
constexpr int32_t kResultKeyUnits = 259;

// "z:\qobuz_search_record" for the key "qobuz_record", else "z:\tidal_search_record".
const char16_t* history_file(const char16_t* key);
// The tracks kind of a history key: "qobuz_search_tracks" for one holding "qobuz_", else
// "tidal_search_tracks"; `exact` asks for the key "qobuz_record" itself.
const char* tracks_kind(const char16_t* key, bool exact);
// The item list of a search kind.
const char* item_list_of(const char* kind);
// The result key of a kind and a text: kind, a backslash and the text, cut to 259 units
// (`out` holds 260).
void result_key(const char* kind, const char16_t* text, char16_t* out);
// A view of the activity's layout by name and kind, or null.
qn_view* find(qn_activity* activity, const char* name, const char* kind);
qn_textview* text_view(qn_activity* activity, const char* name);
// The layout node's normal or focus colour of a text view (0 when it has no node).
uint32_t text_colour(qn_activity* activity, const char* name, bool focus);
// Copies a narrow ASCII name into a 16-bit buffer of `units`.
void widen(const char* text, char16_t* out, int32_t units);
// True when the scene view stands displaced sideways.
bool displaced(const wmt_view* layer);
// The canvas refresh of the search screens: the view group's colour.
int32_t fill_canvas(qn_view* group, wmt_view* layer, qn_canvas* canvas);
// What every destroy of a search screen does with its layer (the name is copied first).
void take_down(qn_activity* activity, wmt_view* view);

// Lists that draw their rows from their own row template: the views (kind, name, and for text
// views the text mode to set, 0 to keep the layout's) and the binder of the visible rows; the
// template view of a name; one of its pictures at its place in the row whose top is `row_top`.
struct row_view {
    const char* kind;
    const char* name;
    uint32_t text_mode;
};
int32_t setup_rows(qn_touch_listview* view, const row_view* rows, int32_t count,
                   qn_view_draw_rect_fn binder);
const qn_row_template* row_template(const qn_listview* listview, const char* name);
void draw_picture(qn_canvas* canvas, const qn_row_template* row_template, int32_t picture,
                  int32_t row_top);
// A page list whose items are `item_bytes` long (a fresh one when the slot's items differ), with
// `count` items copied from `items`; null when it cannot be made.
qn_list* fill_page(qn_list** slot, int32_t item_bytes, int32_t capacity, int32_t chunk,
                   const void* items, int32_t count);

// Destroys every open search result list (a search kind, one backslash, a text).
void close_results(qn_activity* activity);
// The search kind's result list for the text, the history refreshed first: what a search from
// the view or from a history row does after its own first steps.
void run(qn_activity* activity, const char16_t* history_key, const char* kind,
         const char16_t* text);

}  // namespace qn_search
