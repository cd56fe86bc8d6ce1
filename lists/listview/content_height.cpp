// The height of a list's scrolled area, kept in one place: a page laid out and a drag both set
// it from the rows the list has now, so a reload with fewer rows leaves no blank stretch to
// scroll into, and the multi-select bar laid over the list's foot never hides its last row: a
// list resting at its end when the bar comes moves up by the bar's room.
#include <algorithm>
#include <cstdint>

#include "quarn/activity/activity.h"
#include "quarn/graphics/graphics.h"
#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/song_ops.h"

namespace {

// The list rests with its rows scrolled to `y`.
void rest_at(qn_listview* lv, int32_t y) {
    const wmt_rect at = {0, y, 0, 0};
    wmt_view_set_geometry(lv->view, &at, 0, WMT_GEOM_SCROLL | WMT_GEOM_Y);
    lv->scroll_y = y;
}

}  // namespace

int32_t qn_listview_content_height(const qn_listview* lv) {
    if (!lv || lv->row_height <= 0) return 0;
    const int32_t rows = lv->touch ? lv->touch->row_count : lv->row_total;
    const int64_t height =
        int64_t(std::max(0, rows)) * lv->row_height + qn_listview_mult_menu_room(lv);
    const int32_t floor = lv->view ? lv->view->h : 0;
    return int32_t(std::clamp<int64_t>(height, floor, INT32_MAX));
}

void qn_listview_fit_content(qn_listview* lv, qn_view* group) {
    if (!lv || lv->row_height <= 0) return;
    const int32_t height = qn_listview_content_height(lv);
    lv->content_height = height;
    lv->rect.h = height;
    for (qn_view* rows : {lv->root, group}) {
        if (!rows) continue;
        rows->content_rect.h = height;
        rows->layout_content_rect.h = height;
    }
}

void qn_listview_fit_content_keep_end(qn_listview* lv) {
    if (!lv || !lv->view || lv->row_height <= 0) {
        qn_listview_fit_content(lv, nullptr);
        return;
    }
    // A height never set (no page laid out yet) says nothing of where the list stood.
    const int32_t old_bottom = std::max(0, lv->content_height - lv->view->h);
    const bool at_end = lv->content_height > 0 && lv->view->scroll_y >= old_bottom;
    qn_listview_fit_content(lv, nullptr);
    const int32_t bottom = std::max(0, lv->content_height - lv->view->h);
    // Only a list at rest moves: a running spring back or glide ends where it ends.
    if (!at_end || bottom <= lv->view->scroll_y || !lv->activity || !lv->activity->scene ||
        !wmt_scene_scroll_finished(lv->activity->scene))
        return;
    rest_at(lv, bottom);
}

void qn_listview_keep_in_content(qn_listview* lv) {
    if (!lv || !lv->view || !lv->activity || !lv->activity->scene) return;
    if (!wmt_scene_scroll_finished(lv->activity->scene)) return;  // a spring back runs already
    const int32_t bottom = std::max(0, lv->content_height - lv->view->h);
    if (lv->view->scroll_y > bottom) rest_at(lv, bottom);
}
