// The picker wheel's touch handling, drawing and settling rule, and the local clock the wheels
// start from.
#include "app/settings_dialogs/wheel.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "quarn/graphics/draw_image.h"
#include "quarn/graphics/gesture.h"
#include "quarn/graphics/scene.h"

namespace {

constexpr float kAxisRatio = 0.55f;

void host_local_time(std::tm* out) {
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, out);
}

qn_settings_local_time_fn g_local_time = host_local_time;

// The offset of the last row: 5 rows of 30 pixels give 120. An empty or single-row wheel gives 0,
// so the clamp in wheel_touch keeps valid bounds.
int32_t max_offset(const qn_set_dialog::wheel_ref& w) { return std::max(0, (w.count - 1) * QN_WHEEL_ROW); }

}  // namespace

// a is the negative row height, n the row count and b the offset. With -30, 5 and 40 the loop
// stops at i = 1, as 40 lies between 30 and 60: forward gives 40 - 60 = -20, backward 40 - 30 =
// 10. The result is a drag movement, which wheel_touch subtracts, so the offset ends at 60 or 30.
// Both comparisons are strict, so an offset already on a row gives 0.
int32_t qn_wheel_snap_delta(int32_t a, int32_t n, int32_t forward, int32_t b) {
    for (int32_t i = 0; i + 1 < n; ++i) {
        if (a * i > -b && a * (i + 1) < -b) return forward ? b + a * (i + 1) : b + a * i;
    }
    return 0;
}

void qn_settings_set_local_time(qn_settings_local_time_fn source) {
    g_local_time = source ? source : host_local_time;
}

namespace qn_set_dialog {

void local_time(std::tm* out) { g_local_time(out); }

int32_t wheel_touch(wmt_view* layer, qn_view* view, wmt_event* event, const wheel_ref& w) {
    if (!event || !w.offset || !w.down_offset) return 1;
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    switch (event->type) {
    // The release compares against this value to tell which way the wheel moved.
    case WMT_EV_ACTION_DOWN:
        *w.down_offset = *w.offset;
        break;
    case WMT_EV_GESTURE_DRAG: {
        int32_t dx = event->x, dy = event->y;
        if (a) qn_scroll_axis_lock(a, event, &dx, &dy, kAxisRatio);
        *w.offset = std::clamp(*w.offset - dy, 0, max_offset(w));
        redraw(dialog_of(view), view);
        break;
    }
    case WMT_EV_GESTURE_FLING: {
        if (!a || !a->scene) break;
        const float vy = wmt_event_float(event->v[1]);
        if (std::fabs(vy) > float(QN_WHEEL_FLING_SPEED)) {
            // The scroller counts rows downwards from 0: position = -offset.
            wmt_fling_params p{};
            p.time = event->time;
            p.y = -*w.offset;
            p.min_y = -max_offset(w);
            p.max_y = 0;
            p.vy = vy;
            wmt_scene_fling_continue(a->scene, layer, &p, -QN_WHEEL_ROW, w.count);
        } else {
            // An offset equal to the one at touch down counts as forward.
            const int32_t delta = qn_wheel_snap_delta(-QN_WHEEL_ROW, w.count,
                                                      *w.offset >= *w.down_offset ? 1 : 0, *w.offset);
            wmt_scene_scroll_start(a->scene, layer, event->time, 0, delta, QN_WHEEL_SETTLE_MS);
        }
        break;
    }
    default:
        break;
    }
    return 1;
}

void wheel_draw(qn_view* view, qn_canvas* canvas, const wheel_ref& w) {
    auto* iv = reinterpret_cast<qn_imageview*>(view);
    const qn_bitmap* strip = iv ? iv->image : nullptr;
    if (!strip || !canvas || !w.offset) return;
    const int32_t offset = *w.offset;
    int32_t h = view->rect.h;
    if (w.clip_tail) {
        // With 28 rows last is 780. At the furthest offset, 810, the height loses 30 pixels, so
        // the source rectangle still ends at 780 plus the view's height.
        const int32_t last = w.count * QN_WHEEL_ROW - 2 * QN_WHEEL_ROW;
        if (last < offset) h -= offset - last;
        if (h < 0) return;
    }
    // The minimum keeps the source's top edge from passing the end of the strip.
    const wmt_rect src = {0, std::min(offset, strip->height), view->rect.w, h};
    const wmt_rect dst = {canvas->origin_x, canvas->origin_y, view->rect.w, h};
    qn_draw_image_rect(canvas, strip, &dst, &src);
}

qn_view* bind_wheel(qn_touch_dialog* d, const char* name, qn_view_draw_fn draw, qn_view_touch_fn touch) {
    qn_view* v = bind(d, name, QN_LAYOUT_KIND_IMAGEVIEW, touch);
    if (!v) return nullptr;
    qn_view_set_on_draw(v, draw);
    qn_view_set_on_draw_rect(v, nullptr);
    return v;
}

}  // namespace qn_set_dialog
