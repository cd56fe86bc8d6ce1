// The play-information list "vg_listview_tidal_play_info" of a streaming track: the lines come
// from the list thread (the list framework's play-information fetch, which calls
// qn_play_info_fill); until they are there the rows show the loading frames. Headings and section
// titles are drawn left with a divider, names right, values left.
#include <cstring>
#include <string_view>

#include "app/tidal_search/search_private.h"
#include "quarn/activity/activity.h"
#include "quarn/graphics/canvas.h"
#include "quarn/graphics/draw.h"
#include "quarn/host/host.h"
#include "lists/listthread/listthread.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/loaders.h"
#include "lists/listview/rows.h"
#include "lists/listview/touch_listview.h"
#include "quarn/system/list.h"
#include "quarn/widgets/textview.h"

namespace {

using namespace qn_search;

constexpr uint32_t kLeft = QN_TEXT_STATIC | QN_TEXT_LEFT | QN_TEXT_VCENTER;    // 0x85
constexpr uint32_t kRight = QN_TEXT_STATIC | QN_TEXT_RIGHT | QN_TEXT_VCENTER;  // 0x89
constexpr uint32_t kFrameMs = 200;
constexpr int32_t kUnknownTotal = 5000;  // rows to draw loading frames in before the lines come

constexpr const char* kLoading = "listview_tidal_play_info_iv_loading";
constexpr const char* kLine = "listview_tidal_play_info_iv_line";
constexpr const char* kTitle = "listview_tidal_play_info_tv_title";
constexpr row_view kTemplate[] = {
    {"imageview", kLoading, 0},
    {"imageview", kLine, 0},
    {"textview", kTitle, kLeft},
};

// How each kind of line is drawn.
struct line_look {
    bool divider;
    bool focus;
    uint32_t align;
};
line_look look_of(int32_t kind) {
    switch (kind) {
    case QN_INFO_HEADING:
        return {true, false, kLeft};
    case QN_INFO_SECTION:
        return {true, true, kLeft};
    case QN_INFO_VALUE:
        return {false, false, kLeft};
    default:
        return {false, false, kRight};
    }
}

qn_info_line line_of(qn_listview* lv, int32_t row) {
    qn_info_line line{};
    qn_listview_lock_page(lv);
    const int32_t at = row - lv->touch->page_start;
    if (lv->page_list && lv->page_list->item_size == QN_INFO_LINE_SIZE && at >= 0 &&
        at < qn_list_get_count(lv->page_list))
        std::memcpy(&line, qn_list_get(lv->page_list, at), sizeof line);
    qn_listview_unlock_page(lv);
    line.text[259] = 0;
    return line;
}

int32_t frame_count(const qn_row_template* t) {
    int32_t n = 0;
    while (t && n < QN_ROW_TEMPLATE_IMAGES && t->images[n]) ++n;
    return n;
}

// The loading frame of the list: it steps on once more than 200 ms have passed since the last
// step, and wraps after the last frame.
int32_t loading_frame(qn_listview* lv, const qn_row_template* t) {
    const int32_t frames = frame_count(t);
    if (frames <= 0) return -1;
    const uint32_t now = qn_get_tick_count();
    if (now - lv->spinner_tick > kFrameMs) {
        lv->spinner_tick = now;
        lv->spinner_frame = lv->spinner_frame + 1 >= frames ? 0 : lv->spinner_frame + 1;
    }
    if (lv->spinner_frame >= frames) lv->spinner_frame = 0;
    return lv->spinner_frame;
}

int32_t bind_rows(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect) {
    return qn_listview_bind_rows_with(layer, view, canvas, rect, qn_play_info_draw_row);
}

}  // namespace

int32_t qn_tidal_play_info_open(qn_activity* a, const char* key) {
    if (!a || !key) return 0;
    qn_activity_close_view(a, "vg_listview_menu");
    qn_activity_close_view(a, kPlayInfoList);
    if (qn_activity_find_view(a, kPlayInfoList)) return 0;
    char16_t wide[QN_SEARCH_KEY_UNITS] = {};
    widen(key, wide, QN_SEARCH_KEY_UNITS);
    qn_listview_create(a, kPlayInfoList, wide);
    return 0;
}

int32_t qn_play_info_page_load(qn_touch_listview* v, qn_list** page, int32_t page_size,
                               int32_t* count) {
    if (!v || !page || !count || !v->listview) return -1;
    if (!fill_page(page, QN_INFO_LINE_SIZE, 32, 8, nullptr, 0)) return -1;
    // The lines come only from the activity's list thread, asked right after the list is made.
    if (v->listview->root) qn_view_set_tag(v->listview->root, 1);
    const int32_t lines = qn_list_get_count(*page);
    v->row_count = lines > 0 ? lines : kUnknownTotal;
    v->page_start = 0;
    v->block_size = v->page_size = page_size;
    *count = v->row_count;
    return 1;
}

int32_t qn_play_info_setup_rows(qn_touch_listview* v) {
    if (!v || !v->listview) return -1;
    setup_rows(v, kTemplate, int32_t(std::size(kTemplate)), bind_rows);
    return 0;
}

void qn_play_info_draw_row(qn_listview* lv, wmt_view* layer, qn_canvas* canvas, int32_t row) {
    if (!lv || !lv->touch || !canvas) return;
    const int32_t top = row * lv->row_height;
    if (!lv->root || !qn_list_is_ready(lv->root)) {
        const qn_row_template* t = row_template(lv, kLoading);
        draw_picture(canvas, t, loading_frame(lv, t), top);
        return;
    }
    const qn_info_line line = line_of(lv, row);
    const line_look look = look_of(line.kind);
    if (look.divider) draw_picture(canvas, row_template(lv, kLine), 0, top);
    const qn_row_template* t = row_template(lv, kTitle);
    if (!t || !t->view) return;
    auto* tv = reinterpret_cast<qn_textview*>(t->view);
    tv->set_type(tv, look.align);
    qn_listview_draw_template_text(layer, canvas, *t, top, line.text,
                                   look.focus ? t->focus_color : t->color);
}

int32_t qn_play_info_on_drag(qn_view* group, wmt_view* layer, wmt_event* event) {
    qn_listview* lv = qn_listview_of_group(group, layer);
    if (lv && lv->root && qn_list_is_ready(lv->root)) return qn_listview_on_scroll(group, layer, event);
    return 1;
}

void qn_play_info_fill(int32_t qobuz, const qn_media_record* track, qn_list* lines) {
    if (!track || !lines) return;
    // A track without information gives no lines; the list reports nothing of its own.
    if (qobuz)
        qn_qobuz_get_track_info(track->id, lines);
    else
        qn_tidal_get_track_info(track->id, lines);
}
