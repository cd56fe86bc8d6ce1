// Touches on the progress bar's track and cursor. A touch rescales the bar: the range becomes
// the track's length in pixels (or 340 degrees on the ring) and the value the touched position,
// so screens read the result only as the fraction handed to their callbacks.
#include <algorithm>
#include <cmath>

#include "quarn/widgets/progress_bar_private.h"

namespace qn_progress {

namespace {

constexpr float kSweepDegrees = 340.0f;

// value / range for the callbacks; a bar rescaled to an empty track reports 0, not a NaN.
float fraction(const qn_progress_bar* bar) {
    return bar->range > 0.0f ? bar->value / bar->range : 0.0f;
}

// Styles 0 and 1: the position along the track, kept where the cursor still fits. A missing
// image counts as size 0.
void map_linear(qn_progress_bar* bar, const wmt_event* e) {
    const bool vertical = bar->style == QN_PROGRESS_VERTICAL;
    const int32_t track = vertical ? height_of(bar->track_image) : width_of(bar->track_image);
    const int32_t cursor = vertical ? height_of(bar->cursor_image) : width_of(bar->cursor_image);
    const int32_t along = vertical ? e->y - bar->base.rect.y - (bar->base.rect.h - track)
                                   : e->x - bar->base.rect.x - (bar->base.rect.w - track);
    const int32_t limit = track - cursor;
    bar->value = float(std::max(0, std::min(along, limit)));
    bar->range = float(limit);
}

// Style 2: the angle clockwise from 10 degrees past twelve o'clock, 0 .. 340. A touch exactly
// on the centre has no angle and changes nothing.
void map_angle(qn_progress_bar* bar, const wmt_event* e) {
    const float cx = float(bar->base.rect.x) + float(width_of(bar->track_image)) / 2;
    const float cy = float(bar->base.rect.y) + float(height_of(bar->track_image)) / 2;
    const float dx = float(e->x) - cx, dy = float(e->y) - cy;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0f)) return;
    const float theta = std::acos(std::clamp(dy / length, -1.0f, 1.0f)) * 180.0f / float(M_PI);
    const float angle = float(e->x) < cx ? theta + 170.0f : 170.0f - theta;
    bar->value = std::clamp(angle, 0.0f, kSweepDegrees);
    bar->range = kSweepDegrees;
}

bool is_press(const wmt_event* e) {
    return e->type == WMT_EV_ACTION_DOWN || e->type == WMT_EV_ACTION_MOVE;
}

void press(qn_progress_bar* bar, wmt_view* layer, const wmt_event* e, bool ring_maps) {
    if (!bar->touch_enabled) return;
    if (bar->style == QN_PROGRESS_HORIZON || bar->style == QN_PROGRESS_VERTICAL) {
        map_linear(bar, e);
        qn_view_invalidate(layer, &bar->base);
    } else if (bar->style == QN_PROGRESS_CIRCLE && ring_maps) {
        map_angle(bar, e);
        qn_view_invalidate(layer, &bar->base);
    }
    if (bar->on_change) bar->on_change(bar, fraction(bar));
    bar->dragging = 1;
}

}  // namespace

int32_t track_touch(wmt_view* layer, qn_view* view, wmt_event* event) {
    qn_progress_bar* bar = bar_of(view);
    if (!bar || !event) return 1;
    if (is_press(event)) press(bar, layer, event, false);
    if (event->type == WMT_EV_ACTION_UP) {
        if (bar->touch_enabled && bar->on_release) bar->on_release(bar, fraction(bar));
        bar->dragging = 0;
    }
    return 1;
}

int32_t cursor_touch(wmt_view* layer, qn_view* view, wmt_event* event) {
    qn_progress_bar* bar = bar_of(view);
    if (!bar || !event) return 1;
    if (is_press(event)) press(bar, layer, event, true);
    if (event->type == WMT_EV_ACTION_UP && bar->dragging) {
        if (bar->touch_enabled && bar->on_release) bar->on_release(bar, fraction(bar));
        bar->dragging = 0;
    }
    return 1;
}

}  // namespace qn_progress
