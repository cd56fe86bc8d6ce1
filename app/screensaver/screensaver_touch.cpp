// The screensaver under the finger: the lock picture blinks for 6.5 s after each touch and then
// hides; a drag moves the page up or to the right and shows the lock steadily; let go, the page
// slides back to rest or, moved far enough towards its way out, goes away. The page is closed
// through the activity's deferred close, never inside its own gesture handler.
#include "app/screensaver/screensaver_private.h"
#include "app/topbar/topbar.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/scroll.h"

using namespace qn_screensaver_impl;

namespace {

constexpr float kAxisRatio = 0.55f;
constexpr int32_t kSnapMs = 180;
constexpr int32_t kUnlockTravel = 48;  // pixels towards the way out that unlock on release
constexpr int32_t kBlinkSteps = 12;  // 13 changes of visibility, then hidden
constexpr uint32_t kRelativeX = WMT_GEOM_RELATIVE | WMT_GEOM_X;
constexpr uint32_t kRelativeY = WMT_GEOM_RELATIVE | WMT_GEOM_Y;

qn_screensaver* saver_of(wmt_view* layer) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!a || !a->layout || !layer->name) return nullptr;
    qn_view* root = qn_layout_find_view(a->layout, layer->name, QN_LAYOUT_KIND_VIEWGROUP);
    return root ? static_cast<qn_screensaver*>(root->user_data) : nullptr;
}

void restart_blink(qn_screensaver* s) {
    if (!s || !s->lock) return;
    s->blink_frozen = 0;
    s->blink_count = 0;
}

void hold_lock(qn_screensaver* s, bool show) {
    s->blink_frozen = 1;
    s->blink_count = 0;
    if (show && s->lock && s->lock->hidden) {
        qn_view_set_hidden(s->lock, 0);
        redraw(s);
    }
}

int32_t on_touch(qn_view*, wmt_view* layer, wmt_event*) {
    restart_blink(saver_of(layer));
    return 1;
}

int32_t on_drag(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_screensaver* s = saver_of(layer);
    qn_activity* a = s ? s->activity : nullptr;
    if (!a || !event || !sources().backlight_on()) return 1;
    int32_t dx = 0, dy = 0;
    qn_scroll_axis_pick(a, event, &dx, &dy, kAxisRatio);
    int32_t min = 0, max = 0, step = 0;
    if (layer->y != 0 || a->drag_axis == 2) {
        qn_scroll_get_range_y(a, layer, &min, &max);
        qn_scroll_clamp_y(layer, min, max, dy, &step);
        const wmt_rect move = {0, step, 0, 0};
        wmt_view_set_geometry(layer, &move, 0, kRelativeY);
    } else if (layer->x != 0 || a->drag_axis == 1) {
        qn_scroll_get_range_x(a, layer, &min, &max);
        qn_scroll_clamp_x(layer, min, max, dx, &step);
        const wmt_rect move = {step, 0, 0, 0};
        wmt_view_set_geometry(layer, &move, 0, kRelativeX);
    } else {
        return 1;
    }
    qn_topbar_update(a);
    hold_lock(s, true);
    return 1;
}

int32_t on_fling(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_screensaver* s = saver_of(layer);
    if (!s || !event || s->activity->drag_axis == 0) return 1;
    qn_scroll_snap2(layer, event, 1, s->activity->drag_axis == 1 ? 1 : 0, kSnapMs);
    return 1;
}

// Let go (or at the end of the slide that follows): a page moved kUnlockTravel or more towards
// its way out (right or up) slides out, whatever the finger's speed; a page moved less slides
// back. A slide already under way (a fling's) is left to end; the page is closed once it is out.
int32_t on_scroll_end(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_screensaver* s = saver_of(layer);
    if (!s || !event || s->activity->drag_axis == 0) return 1;
    qn_activity* a = s->activity;
    const bool sideways = a->drag_axis == 1;
    hold_lock(s, false);
    int32_t min = 0, max = 0;
    if (sideways) {
        qn_scroll_get_range_x(a, layer, &min, &max);
    } else {
        qn_scroll_get_range_y(a, layer, &min, &max);
    }
    const int32_t at = sideways ? layer->x : layer->y;
    const int32_t out = sideways ? max : min;
    if (at == out) {
        qn_activity_schedule_close(a, layer->name);
        return 1;
    }
    if (a->scene && wmt_scene_scroll_target(a->scene) == layer &&
        !wmt_scene_scroll_finished(a->scene))
        return 1;
    const int32_t travel = sideways ? at - a->touch_ref_x : a->touch_ref_y - at;
    const int32_t offset = (travel >= kUnlockTravel ? out : (sideways ? min : max)) - at;
    if (offset != 0 && a->scene)
        wmt_scene_scroll_start(a->scene, layer, event->time, sideways ? offset : 0,
                               sideways ? 0 : offset, kSnapMs);
    return 1;
}

}  // namespace

namespace qn_screensaver_impl {

qn_view_gestures gestures() {
    qn_view_gestures g{};
    g.drag = on_drag;
    g.fling = on_fling;
    g.down = on_touch;
    g.scroll_end = on_scroll_end;
    g.up = on_touch;
    return g;
}

}  // namespace qn_screensaver_impl

void qn_screensaver_blink(qn_screensaver* s) {
    if (!s || !sources().backlight_on() || !s->lock || s->blink_frozen) return;
    qn_view_set_hidden(s->lock, s->lock->hidden ? 0 : 1);
    if (++s->blink_count > kBlinkSteps) {
        s->blink_count = 0;
        s->blink_frozen = 1;
        qn_view_set_hidden(s->lock, 1);
    }
    redraw(s);
}
