// Moving through the book: the previous and next keys page by one view height, taps on the
// right and left of the page and short sideways swipes page by whole rows, a vertical drag
// scrolls within the known limits and a fast vertical fling glides. Every move ends with the
// progress of the new top row. Storing the top line (at close and for a user bookmark) is here
// too, as it reads the same scroll position.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/book/book.h"
#include "ebook/ebook.h"
#include "musicdb/list_tables.h"
#include "musicdb/media_record.h"
#include "quarn/activity/activity.h"
#include "quarn/activity/activity_record.h"
#include "quarn/graphics/gesture.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/input/input.h"
#include "quarn/layout/scroll.h"
#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"

namespace {

constexpr int32_t kForwardFrom = 258;  // taps at or right of this x page forward
constexpr int32_t kBackUpTo = 153;     // taps at or left of this x page back
constexpr int32_t kSwipe = 4;
constexpr float kFlingBelow = 500.0f;
constexpr float kFlingMax = 3000.0f;
constexpr float kAxisRatio = 0.55f;
constexpr int32_t kMarkInsert = 29;
constexpr int32_t kLineChars = 259;

int32_t view_height(qn_listview* lv) { return lv->view ? lv->view->h : lv->rect.h; }

void failed(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

bool blank(const char16_t c) { return c == u' ' || c == u'\r' || c == u'\n'; }

}  // namespace

int32_t qn_book_reader_on_key(qn_view*, const qn_key_event* event) {
    if (!event || (event->code != QN_MSG_KEY_UP && event->code != QN_MSG_KEY_REPEAT)) return 1;
    if (event->key != int32_t(QN_KEY_NEXT) && event->key != int32_t(QN_KEY_PREV)) return 1;
    int32_t forward = event->key == int32_t(QN_KEY_NEXT) ? 1 : 0;
    // A screen mounted upside down turns the keys round.
    if (qn_key_services_get().display_is_flipped() == 1) forward = !forward;
    qn_book_reader_key_page(forward);
    return 1;
}

void qn_book_reader_key_page(int32_t direction) {
    qn_book_reader_key_page_of(qn_book_reader_find(qn_activity_mng_current()), direction);
}

void qn_book_reader_key_page_of(qn_listview* lv, int32_t direction) {
    const qn_book_reader_fields* f = qn_book_reader_fields_of(lv);
    if (!f) return;
    const int32_t sy = qn_book_reader_scroll_y(lv);
    const int32_t h = view_height(lv);
    int32_t y = 0;
    if (direction == 1) {
        y = sy + h;
        if (f->end_known && y > f->bottom_limit - h) y = std::max(sy, f->bottom_limit - h);
    } else {
        y = std::max(sy - h, f->top_limit);
    }
    qn_book_reader_set_scroll_y(lv, y);
    qn_book_reader_update_progress(lv);
}

void qn_book_reader_touch_page(qn_listview* lv, int32_t direction) {
    const qn_book_reader_fields* f = qn_book_reader_fields_of(lv);
    if (!f || lv->row_height <= 0) return;
    const int32_t rh = lv->row_height;
    const int32_t step = lv->visible_rows * rh;
    const int32_t sy = qn_book_reader_scroll_y(lv);
    int32_t y = 0;
    if (direction == 1) {
        y = sy + step;
        y -= y % rh;
        if (f->end_known) {
            // The last screen ends at the last line; a book shorter than a screen never moves
            // back above the place it shows.
            if (y + step >= f->bottom_limit) y = std::max(sy, f->bottom_limit - step);
            if (y >= f->bottom_limit) return;
        }
    } else {
        y = sy - step;
        y -= y % rh;  // the remainder keeps the sign of y
        if (y < f->top_limit) y = f->top_limit;
    }
    qn_book_reader_set_scroll_y(lv, y);
    qn_book_reader_update_progress(lv);
}

int32_t qn_book_reader_click(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = group && layer ? qn_listview_of_group(group, layer) : nullptr;
    if (!lv || !lv->activity) return 1;
    const int32_t x = lv->activity->raw_x;
    if (x >= kForwardFrom)
        qn_book_reader_touch_page(lv, 1);
    else if (x <= kBackUpTo)
        qn_book_reader_touch_page(lv, 0);
    return 1;
}

int32_t qn_book_reader_fling(qn_view* group, wmt_view* layer, wmt_event* event) {
    if (!group || !layer || !event) return -1;
    qn_listview* lv = qn_listview_of_group(group, layer);
    const qn_book_reader_fields* f = qn_book_reader_fields_of(lv);
    if (!f) return -1;
    qn_listview_touch& t = lv->touch_state;
    t.flinging = 1;
    if (!qn_scroll_is_free(layer) || !(layer->flags & 3)) return 0;
    qn_activity* a = lv->activity;
    if (!a->dragged) {
        // No drag moved the page: a short sideways swipe turns it, as a book's page turns.
        const int32_t d = a->touch_up_x - a->touch_down_x;
        if (d > kSwipe) qn_book_reader_touch_page(lv, 0);
        if (d < -kSwipe) qn_book_reader_touch_page(lv, 1);
        return 0;
    }
    if (t.axis != 2) return 0;
    float vy = wmt_event_float(event->v[1]);
    if (std::fabs(vy) <= kFlingBelow) {
        t.flinging = 0;
        return 0;
    }
    if ((vy > 0) != (t.drag_direction > 0)) return 0;
    vy = std::clamp(vy, -kFlingMax, kFlingMax);
    const int32_t h = view_height(lv);
    const int32_t content = lv->root ? lv->root->content_rect.h : lv->rect.h;
    const int32_t end = std::max(0, f->end_known ? f->bottom_limit - h : content - h);
    const int32_t sy = qn_book_reader_scroll_y(lv);
    const wmt_fling_params p = {
        event->time, layer->scroll_x, -sy, layer->scroll_x, layer->scroll_x, -end, 0, 0.0f, vy};
    wmt_scene_fling(a->scene, layer, &p);
    return 0;
}

int32_t qn_book_reader_drag(qn_view* group, wmt_view* layer, wmt_event* event) {
    if (!group || !layer || !event) return -1;
    qn_listview* lv = qn_listview_of_group(group, layer);
    if (!qn_book_reader_fields_of(lv) || !qn_scroll_is_free(layer)) return 0;
    qn_activity* a = lv->activity;
    qn_listview_touch& t = lv->touch_state;
    int32_t dx = event->x, dy = event->y;
    a->drag_axis = t.axis;
    qn_scroll_axis_lock(a, event, &dx, &dy, kAxisRatio);
    t.axis = a->drag_axis;
    if (layer->x != 0) t.axis = 1;
    t.drag_direction = event->y <= 0 ? -1 : 1;
    if (t.axis != 2 || layer != lv->view) return 0;
    a->dragged = 1;
    qn_book_reader_scroll(lv, layer, dy);
    return 0;
}

void qn_book_reader_scroll(qn_listview* lv, wmt_view* layer, int32_t dy) {
    const qn_book_reader_fields* f = qn_book_reader_fields_of(lv);
    if (!f || !layer) return;
    const int32_t h = view_height(lv);
    int32_t max = 0;
    if (f->end_known) {
        max = f->bottom_limit - h;
    } else {
        int32_t range_min = 0, layout_h = 0;
        qn_scroll_get_range_y(lv->activity, layer, &range_min, &layout_h);
        const int32_t content = lv->root ? lv->root->content_rect.h : lv->rect.h;
        const int32_t m = std::max(content, layout_h);
        max = m < h ? content / 3 : m - 2 * h / 3;
    }
    int32_t delta = 0;
    qn_scroll_clamp_sy(layer, f->top_limit, max, -dy, &delta);
    if (delta == 0) return;
    const wmt_rect r = {0, delta, 0, 0};
    wmt_view_set_geometry(layer, &r, 0, WMT_GEOM_Y | WMT_GEOM_SCROLL | WMT_GEOM_RELATIVE);
    lv->scroll_y = layer->scroll_y;
    qn_book_reader_update_progress(lv);
}

int32_t qn_book_reader_long_press(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = group && layer ? qn_listview_of_group(group, layer) : nullptr;
    qn_bookmark_menu_dialog_show(lv ? lv->activity : qn_activity_of(layer));
    return 1;
}

int32_t qn_book_reader_save_mark(qn_listview* lv, int32_t type) {
    qn_book_reader_fields* f = qn_book_reader_fields_of(lv);
    if (!f || !f->document || lv->row_height <= 0) return -1;
    int32_t row = qn_book_reader_scroll_y(lv) / lv->row_height;
    const int32_t d = (row - f->base_row) - f->next_line;
    if (d != 0 && docdrv_seek(f->document, d, DOC_SEEK_LINES_CUR) != 0) {
        failed("FMTseek faild.\n");
        return -1;
    }
    qn_media_record record{};
    for (;;) {
        doc_line lines[64];
        doc_line_list list = {64, lines};
        if (docdrv_get_lines(f->document, &list, 1) < 1) {
            failed("FMTread faild.\n");
            return -1;
        }
        f->next_line = row - f->base_row + 1;
        record = qn_media_record{};
        std::copy(lv->key, lv->key + kLineChars, record.path);
        record.path[kLineChars] = 0;
        record.begin_time = lines[0].offset;
        if (type != 1) break;
        int32_t n = 0;
        const int32_t count = std::clamp(lines[0].count, 0, kLineChars);
        for (int32_t i = 0; i < count && lines[0].text; ++i)
            if (!blank(lines[0].text[i])) record.name[n++] = lines[0].text[i];
        if (n > 0) break;
        ++row;  // a blank line marks the next line with text
    }
    return qn_insert_record(kMarkInsert, nullptr, &record, type);
}
