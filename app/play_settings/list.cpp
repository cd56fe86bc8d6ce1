// The play settings list "vg_listview_play_set": the loader of the sixteen titles, the row
// template, the rows drawn from the settings store (switch pictures, arrows on dialog rows,
// value texts, locked rows in their alternative colour) and the row tap.
#include <algorithm>
#include <cstring>

#include "app/play_settings/play_settings_private.h"
#include "app/settings/settings.h"
#include "quarn/activity/activity.h"
#include "quarn/activity/activity_record.h"
#include "quarn/graphics/graphics.h"
#include "musicdb/media_record.h"
#include "quarn/host/host.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/rows.h"
#include "lists/listview/touch_listview.h"
#include "quarn/system/list.h"
#include "quarn/widgets/textview.h"

namespace {

using namespace qn_play_set;

// Supplies the play settings list with its rows and reacts to taps on them. Installation registers
// the loader, the row setup, the drawing and the tap handler under the list's name, and the screen
// under "play_set"; this has to happen before the list is opened. The row number is the shared
// key: it picks the title, the picture, the lock item, the value text and the action, so these
// must agree on one order. Drawing asks for values and locks anew for each row, so a refresh shows
// changed settings.
constexpr int32_t kValueChars = 260;
constexpr uint32_t kTitleMode = QN_TEXT_STATIC | QN_TEXT_LEFT | QN_TEXT_TOP;
constexpr uint32_t kValueMode = QN_TEXT_STATIC | QN_TEXT_RIGHT | QN_TEXT_TOP;

// The position in this table is the row number handed to the qn_play_settings_row functions, so
// moving a key means moving the row there as well.
constexpr const char* kTitleKeys[QN_PLAY_SET_ROWS] = {
    "play_mode", "output", "dsd_output", "dsd_gain", "break_point", "gapless_play",
    "digital_volume_max", "max_vol", "default_vol", "fade", "gain", "replaygain_type",
    "balance", "digital_filter", "file_skip", "album_skip"};

// The row template in the order the rows are drawn.
enum : int32_t { kAttrPicture, kLine, kArrow, kTitle, kValue, kTemplates };
// Indexed by the enum above through template_of, so both must keep the same order.
constexpr qn_settings_row_view kTemplate[kTemplates] = {
    {"imageview", "listview_play_set_iv_attr", 0},  {"imageview", "listview_play_set_iv_line", 0},
    {"imageview", "listview_play_set_iv_enter", 0}, {"textview", "listview_play_set_tv_title", kTitleMode},
    {"textview", "listview_play_set_tv_attr", kValueMode},
};

// The titles of the current language, the list loaded whole so that a reload keeps its place.
int32_t load(qn_touch_listview* v, qn_list** slot, int32_t, int32_t* total) {
    return qn_settings_load_rows(v, slot, total, kTexts, kTitleKeys, QN_PLAY_SET_ROWS);
}

const qn_row_template* template_of(const qn_listview* lv, int32_t which) {
    return qn_settings_row_template(lv, kTemplate[which].name);
}

int32_t bind_visible(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect);

int32_t setup_rows(qn_touch_listview* view) {
    return qn_settings_setup_row_views(view, kTemplate, kTemplates, bind_visible);
}

// Pictures are placed with the canvas origin added, text without it. With a row height of 60 and
// an origin of -100, row 3 has row_top 180 and row_y 80.
void bind_row(qn_listview* lv, wmt_view* layer, qn_canvas* canvas, int32_t n) {
    const int32_t row_top = n * lv->row_height;
    const int32_t row_y = canvas->origin_y + row_top;
    const int32_t picture = qn_play_settings_row_picture(n);
    qn_settings_draw_row_picture(canvas, template_of(lv, kAttrPicture), picture, row_y);
    qn_settings_draw_row_picture(canvas, template_of(lv, kLine), 0, row_y);
    // A negative picture number means the row has no switch picture, and such a row gets the arrow
    // instead.
    if (picture < 0) qn_settings_draw_row_picture(canvas, template_of(lv, kArrow), 0, row_y);

    const int32_t lock = qn_play_settings_row_lock_item(n);
    // A negative lock item means the row cannot be locked, and the lock query is then skipped.
    const bool locked = lock >= 0 && qn_play_settings_item_locked(lock) != 0;
    qn_media_record record{};
    // The title points into the local record, which therefore has to live until the text is drawn.
    // A row whose record cannot be read gets an empty title.
    const char16_t* title = qn_listview_row_record(lv, n, &record) == 0 ? record.name : u"";
    char16_t value[kValueChars] = {};
    qn_play_settings_row_value(n, value, kValueChars);
    for (const auto& [which, text] : {std::pair<int32_t, const char16_t*>{kTitle, title}, {kValue, value}}) {
        const qn_row_template* t = template_of(lv, which);
        if (!t) continue;
        const wmt_rect r = {t->rect.x, row_top + t->rect.y, t->rect.w, t->rect.h};
        qn_settings_draw_row_text(layer, canvas, t, text, locked ? t->focus_color : t->color, &r);
    }
}

int32_t bind_visible(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect) {
    return qn_settings_bind_visible_rows(layer, view, canvas, rect, QN_PLAY_SET_ROWS, bind_row);
}

int32_t on_click(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = group && layer ? qn_listview_of_group(group, layer) : nullptr;
    if (!lv || !lv->touch) return 1;
    qn_activity* a = qn_activity_of(layer);
    // A tap during a running scroll is dropped, so it does not trigger whichever row is passing.
    if (a && a->scene && !wmt_scene_scroll_finished(a->scene)) return 1;
    const int32_t row = lv->touch->selected_row;
    // The page lock covers just the look at the loaded list. It is released before the row action,
    // which therefore runs without holding it.
    qn_listview_lock_page(lv);
    const bool listed = lv->page_list && row >= 0 && row < qn_list_get_count(lv->page_list);
    qn_listview_unlock_page(lv);
    return listed ? qn_play_settings_row_action(lv->activity, row) : 1;
}

int32_t open_screen(qn_activity* activity, const char*) { return qn_play_set_listview_open(activity) == 0 ? 1 : 0; }

}  // namespace

int32_t qn_play_set_listview_open(qn_activity* activity) {
    qn_log_debug("qn_play_settings", "qn_play_set_listview_open\n");
    if (activity) qn_settings_open_titled_list(activity, kList, u"play_set", "settings.ini", "play_set");
    return 0;
}

void qn_play_settings_install(void) {
    qn_listview_fill_desc(kList, load, nullptr);
    qn_listview_fill_desc_rows(kList, setup_rows, bind_visible, on_click);
    qn_settings_register_screen("play_set", open_screen);
}
