// A page swiped aside: it follows a sideways drag within its horizontal range, a sideways fling
// turns it to the next position, and when the finger lifts it either rests at the far end (the
// owner closes it) or snaps to the nearer of its positions.
#include "quarn/layout/scroll.h"
#include "quarn/widgets/ui_frame.h"
#include "quarn/widgets/view_base.h"

namespace {

constexpr float kAxisRatio = 0.55f;
constexpr int32_t kSnapMs = 180;
constexpr int32_t kReleaseFraction = 391;

bool sideways(const qn_ui_frame* a, const wmt_view* layer) { return a->drag_axis == 1 || layer->x != 0; }

}  // namespace

int32_t qn_scroll_page_drag(qn_ui_frame* a, wmt_view* layer, const wmt_event* event, int32_t* dy) {
    if (!a || !layer || !event) return 0;
    int32_t dx = 0, vertical = 0;
    qn_scroll_axis_pick(a, event, &dx, &vertical, kAxisRatio);
    if (dy) *dy = vertical;
    if (!sideways(a, layer)) return 0;
    int32_t min = 0, max = 0, step = 0;
    qn_scroll_get_range_x(a, layer, &min, &max);
    qn_scroll_clamp_x(layer, min, max, dx, &step);
    const wmt_rect move = {step, 0, 0, 0};
    wmt_view_set_geometry(layer, &move, 0, WMT_GEOM_RELATIVE | WMT_GEOM_X);
    return 1;
}

void qn_scroll_page_fling(qn_ui_frame* a, wmt_view* layer, const wmt_event* event) {
    if (a && layer && event && sideways(a, layer)) qn_scroll_snap2(layer, event, 1, 1, kSnapMs);
}

int32_t qn_scroll_page_release(qn_ui_frame* a, wmt_view* layer, const wmt_event* event) {
    if (!a || !layer || !event || !sideways(a, layer)) return 0;
    int32_t min = 0, max = 0;
    qn_scroll_get_range_x(a, layer, &min, &max);
    if ((max > 0 && layer->x >= max) || (min < 0 && layer->x <= min)) return 1;
    qn_scroll_snap2(layer, event, kReleaseFraction, 1, kSnapMs);
    return 0;
}

void qn_scroll_page_fling_y(qn_ui_frame* a, wmt_view* layer, const qn_view* group, const wmt_event* event,
                            int32_t spring_ms, int32_t slowdown) {
    if (!a || !a->scene || !layer || !group || !event) return;
    const int32_t y = layer->scroll_y;
    // A group whose layout gives no content size holds just what it shows.
    const int32_t content = group->content_rect.h > 0 ? group->content_rect.h : layer->h;
    const int32_t bottom = content > layer->h ? content - layer->h : 0;
    if (y < 0) {
        wmt_scene_scroll_start(a->scene, layer, event->time, 0, y, spring_ms);
    } else if (y > bottom) {
        wmt_scene_scroll_start(a->scene, layer, event->time, 0, y - bottom, spring_ms);
    } else if (bottom > 0) {
        // The glide runs on the negated scroll origin, as the drags it sends are finger moves.
        const float vy = wmt_event_float(event->v[1]) / float(slowdown > 0 ? slowdown : 1);
        const wmt_fling_params p = {event->time, layer->scroll_x, -y, layer->scroll_x, layer->scroll_x,
                                    -bottom, 0, 0.0f, vy};
        wmt_scene_fling(a->scene, layer, &p);
    }
}

int32_t qn_scroll_page_animating(qn_ui_frame* a, wmt_view* layer) {
    return a && a->scene && layer && wmt_scene_scroll_target(a->scene) == layer ? 1 : 0;
}
