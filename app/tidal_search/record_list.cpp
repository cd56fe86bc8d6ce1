// The search history list "vg_listview_tidal_record" under the search view, one for both
// services (its key is the history key). Rows are the history file's texts; a tap searches the
// row's text again, a tap in the menu zone removes it from the history. After every change of
// the file the list is made anew, so it always shows the file.
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "app/text_entry/text_entry.h"
#include "app/tidal_search/search_private.h"
#include "quarn/activity/activity.h"
#include "quarn/graphics/canvas.h"
#include "quarn/graphics/draw.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "lists/listview/rows.h"
#include "lists/listview/touch_listview.h"
#include "quarn/system/list.h"
#include "quarn/widgets/textview.h"

namespace {

using namespace qn_search;

constexpr int32_t kEntryBytes = QN_SEARCH_TEXT_UNITS * 2;
constexpr uint32_t kTitleMode = QN_TEXT_STATIC | QN_TEXT_LEFT | QN_TEXT_TOP;  // top-left

constexpr row_view kTemplate[] = {
    {"imageview", "listview_tidal_record_iv_head", 0},
    {"imageview", "listview_tidal_record_iv_menu", 0},
    {"imageview", "listview_tidal_record_iv_line", 0},
    {"textview", "listview_tidal_record_tv_title", kTitleMode},
};

qn_listview* history_list(qn_activity* a) {
    qn_listview* lv = nullptr;
    return a && qn_activity_find_listview(a, kHistoryList, &lv) == 0 ? lv : nullptr;
}

// The text of a row of the loaded page into `out` (260 units); false when the row is not on it.
bool row_text(qn_listview* lv, int32_t row, char16_t* out) {
    out[0] = 0;
    if (!lv || !lv->touch) return false;
    qn_listview_lock_page(lv);
    const int32_t at = row - lv->touch->page_start;
    const void* item = lv->page_list && at >= 0 && at < qn_list_get_count(lv->page_list)
                           ? qn_list_get(lv->page_list, at)
                           : nullptr;
    if (item) std::memcpy(out, item, kEntryBytes);
    qn_listview_unlock_page(lv);
    out[QN_SEARCH_TEXT_UNITS - 1] = 0;
    return item != nullptr;
}

int32_t bind_rows(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect) {
    return qn_listview_bind_rows_with(layer, view, canvas, rect, qn_tidal_record_draw_row);
}

}  // namespace

int32_t qn_tidal_record_open(qn_activity* a, const char* key) {
    if (!a || qn_activity_find_view(a, kHistoryList)) return 0;
    char16_t wide[QN_SEARCH_KEY_UNITS] = {};
    widen(key ? key : "tidal_record", wide, QN_SEARCH_KEY_UNITS);
    qn_listview_create(a, kHistoryList, wide);
    return 0;
}

void qn_tidal_record_reopen(qn_activity* a, const char16_t* fallback) {
    if (!a) return;
    char16_t key[QN_SEARCH_KEY_UNITS] = u"tidal_record";
    if (qn_listview* open = history_list(a)) {
        std::u16string_view(open->key).substr(0, QN_SEARCH_KEY_UNITS - 1).copy(key, QN_SEARCH_KEY_UNITS - 1);
        qn_listview_destroy(open);
    } else if (fallback) {
        std::u16string_view(fallback).substr(0, QN_SEARCH_KEY_UNITS - 1).copy(key, QN_SEARCH_KEY_UNITS - 1);
    }
    qn_listview_create(a, kHistoryList, key);
}

int32_t qn_tidal_record_page_load(qn_touch_listview* v, qn_list** page, int32_t page_size,
                                  int32_t* count) {
    if (!v || !page || !count || !v->listview) return -1;
    qn_list* texts = fill_page(page, kEntryBytes, QN_SEARCH_HISTORY_MAX, 64, nullptr, 0);
    if (!texts) return -1;
    qn_tidal_record_load(texts, v->listview->key);
    const int32_t n = qn_list_get_count(texts);
    // A list keyed by a service name takes taps once it is marked as served by the activity's
    // worker; it has nothing to fetch there.
    if (v->listview->root) qn_view_set_tag(v->listview->root, 1);
    v->row_count = n;
    v->page_start = 0;
    v->block_size = v->page_size = page_size;
    *count = n;
    return n;
}

int32_t qn_tidal_record_setup_rows(qn_touch_listview* v) {
    return setup_rows(v, kTemplate, int32_t(std::size(kTemplate)), bind_rows);
}

void qn_tidal_record_draw_row(qn_listview* lv, wmt_view* layer, qn_canvas* canvas, int32_t row) {
    char16_t text[QN_SEARCH_TEXT_UNITS];
    row_text(lv, row, text);
    if (std::u16string_view(text) == kRootText) return;
    const int32_t top = row * lv->row_height;
    for (const char* name : {kTemplate[0].name, kTemplate[1].name, kTemplate[2].name})
        draw_picture(canvas, row_template(lv, name), 0, top);
    if (const qn_row_template* t = row_template(lv, kTemplate[3].name))
        qn_listview_draw_template_text(layer, canvas, *t, top, text, t->color);
}

int32_t qn_tidal_record_on_click(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = qn_listview_of_group(group, layer);
    char16_t text[QN_SEARCH_TEXT_UNITS];
    if (!lv || !row_text(lv, qn_listview_touched_row(lv), text) || !text[0]) return 1;
    qn_activity* a = lv->activity;
    char16_t key[QN_SEARCH_KEY_UNITS] = {};
    std::u16string_view(lv->key).substr(0, QN_SEARCH_KEY_UNITS - 1).copy(key, QN_SEARCH_KEY_UNITS - 1);
    qn_keyboard_close(a);
    // The list goes with the run below: nothing of it is used after this line.
    run(a, key, tracks_kind(key, false), text);
    return 1;
}

void qn_tidal_record_select(qn_listview* lv, int32_t row) {
    char16_t text[QN_SEARCH_TEXT_UNITS];
    if (!lv || !row_text(lv, row, text)) return;
    qn_activity* a = lv->activity;
    char16_t key[QN_SEARCH_KEY_UNITS] = {};
    std::u16string_view(lv->key).substr(0, QN_SEARCH_KEY_UNITS - 1).copy(key, QN_SEARCH_KEY_UNITS - 1);
    qn_keyboard_close(a);
    qn_tidal_record_remove_text(a, key, text);
    qn_tidal_record_reopen(a, key);
}
