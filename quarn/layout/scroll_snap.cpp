// Scroll helpers, second half: what happens when the finger lifts (snap to two or three
// positions, the fling snap of paged scroll origins, the free glide or page turn of a fling)
// and the drag handlers that move a layer within its range. Scrolls are handed to the scene,
// whose animation reaches the layer as drag events and ends with a scroll-end event.
#include <cmath>

#include "quarn/layout/layout_private.h"

namespace {

void scroll_by(qn_ui_frame* activity, wmt_view* view, const wmt_event* event, int32_t dx,
               int32_t dy, int32_t duration) {
    if (dx != 0 || dy != 0)
        wmt_scene_scroll_start(activity->scene, view, event->time, dx, dy, duration);
}

// Where the layer came from at touch down, against where it is now: 1 when it moved forward.
int32_t travel(int32_t at_down, int32_t now) { return at_down < now ? 1 : 0; }

// The vertical snap of every helper: between the y range's ends (and the middle, when given),
// always in the direction of travel unless the caller asks for its own fraction.
void snap_vertical(qn_ui_frame* activity, wmt_view* view, const wmt_event* event, int32_t fraction,
                   const int32_t* middle, int32_t duration) {
    int32_t min = 0, max = 0;
    qn_scroll_get_range_y(activity, view, &min, &max);
    int32_t positions[3] = {min, max, 0};
    int32_t count = 2;
    if (middle) {
        positions[1] = *middle;
        positions[2] = max;
        count = 3;
    }
    const int32_t direction = travel(activity->touch_ref_y, view->y);
    const int32_t offset = wmt_snap_offset(direction, fraction, view->y, count, positions);
    scroll_by(activity, view, event, 0, offset, duration);
}

void snap_horizontal(qn_ui_frame* activity, wmt_view* view, const wmt_event* event,
                     int32_t fraction, const int32_t* middle, int32_t duration) {
    int32_t min = 0, max = 0;
    qn_scroll_get_range_x(activity, view, &min, &max);
    int32_t positions[3] = {min, max, 0};
    int32_t count = 2;
    if (middle) {
        positions[1] = *middle;
        positions[2] = max;
        count = 3;
    }
    const int32_t direction = travel(activity->touch_ref_x, view->x);
    const int32_t offset = wmt_snap_offset(direction, fraction, view->x, count, positions);
    scroll_by(activity, view, event, offset, 0, duration);
}

}  // namespace

void qn_scroll_snap2(wmt_view* view, const wmt_event* event, int32_t fraction, int32_t axis,
                     int32_t duration) {
    qn_ui_frame* activity = qn_ui_frame_of(view);
    if (!activity || !event) return;
    if (axis == 1) {
        snap_horizontal(activity, view, event, fraction, nullptr, duration);
    } else {
        snap_vertical(activity, view, event, 1, nullptr, duration);
    }
}

void qn_scroll_snap3(wmt_view* view, const wmt_event* event, int32_t fraction, int32_t axis,
                     int32_t middle, int32_t duration) {
    qn_ui_frame* activity = qn_ui_frame_of(view);
    if (!activity || !event) return;
    int32_t min = 0, max = 0;
    if (axis == 1) {
        qn_scroll_get_range_x(activity, view, &min, &max);
    } else {
        qn_scroll_get_range_y(activity, view, &min, &max);
    }
    // Ranges that start at 0 with a middle of 0 snap to their centre.
    if (!(min < middle && middle < max)) middle = (max - min) / 2;
    if (axis == 1) {
        snap_horizontal(activity, view, event, fraction, &middle, duration);
    } else {
        snap_vertical(activity, view, event, fraction, &middle, duration);
    }
}

void qn_scroll_fling_snap(wmt_view* view, const wmt_event* fling, int32_t, int32_t axis,
                          int32_t duration) {
    qn_ui_frame* activity = qn_ui_frame_of(view);
    if (!activity || !fling) return;
    if (axis != 1) {
        snap_vertical(activity, view, fling, 1, nullptr, duration);
        return;
    }
    int32_t bd_min = 0, page = 0;
    qn_scroll_get_bd_x(activity, view, &bd_min, &page);
    const int32_t s = view->scroll_x;
    const float vx = wmt_event_float(fling->v[0]);
    int32_t direction;
    if (std::abs(int32_t(vx)) > 300) {
        direction = vx > 0 ? 1 : -1;
    } else {
        direction = s < page / 2 ? 1 : -1;
    }
    scroll_by(activity, view, fling, direction > 0 ? s : s - page, 0, duration);
}

int32_t qn_scroll_fling(qn_view*, wmt_view* view, const wmt_event* fling, int32_t duration) {
    qn_ui_frame* activity = qn_ui_frame_of(view);
    if (!view || !fling) return -1;
    if (!activity) return 0;
    int32_t min = 0, max = 0;
    qn_scroll_get_range_x(activity, view, &min, &max);
    const float vx = wmt_event_float(fling->v[0]);
    const float vy = wmt_event_float(fling->v[1]);
    if (std::fabs(vx) < 200.0f) {
        // A free glide that stays within the x range and keeps y.
        const wmt_fling_params p = {fling->time, view->x, view->y, min, max,
                                    view->y,     view->y, vx,      vy};
        wmt_scene_fling(activity->scene, view, &p);
        return 0;
    }
    scroll_by(activity, view, fling, vx < 0 ? -max : max, 0, duration);
    return 0;
}

int32_t qn_scroll_drag_y(wmt_view* view, qn_view*, int32_t dy) {
    qn_ui_frame* activity = qn_ui_frame_of(view);
    if (!view || !activity) return -1;
    activity->dragged = 1;
    int32_t min = 0, max = 0;
    qn_scroll_get_range_y(activity, view, &min, &max);
    int32_t applied = 0;
    qn_clamp_span(view->y, min, max, dy, &applied);
    const wmt_rect move = {0, applied, 0, 0};
    wmt_view_set_geometry(view, &move, 0, WMT_GEOM_RELATIVE | WMT_GEOM_Y);
    return applied;
}

int32_t qn_scroll_drag_y_elastic(wmt_view* view, qn_view* group, int32_t dy, int32_t no_elastic) {
    qn_ui_frame* activity = qn_ui_frame_of(view);
    if (!view || !group || !activity) return -1;
    activity->dragged = 1;
    int32_t min = 0, max = 0;
    qn_scroll_get_range_y(activity, view, &min, &max);
    const int32_t content = group->layout_content_rect.h;
    if (content > max) max = content;
    max = max < view->h ? content / 3 : max - (2 * view->h) / 3;

    int32_t d = 0;
    qn_scroll_clamp_sy(view, min, max, -dy, &d);
    // Beyond the content the scroll follows the finger at a third of its speed.
    const bool beyond = view->scroll_y < 0 || view->scroll_y > group->content_rect.h - view->h;
    if (!no_elastic && beyond) d /= 3;
    const wmt_rect move = {0, d, 0, 0};
    wmt_view_set_geometry(view, &move, 0, WMT_GEOM_SCROLL | WMT_GEOM_RELATIVE | WMT_GEOM_Y);
    return d;
}

int32_t qn_scroll_drag_x(qn_view*, wmt_view* view, wmt_event* drag) {
    qn_ui_frame* activity = qn_ui_frame_of(view);
    if (!view || !drag || !activity) return 0;
    int32_t dx = 0, dy = 0;
    qn_scroll_axis_lock(activity, drag, &dx, &dy, 0.55f);
    qn_scroll_get_range_x(activity, view, &activity->scroll_min_x, &activity->scroll_max_x);
    int32_t applied = 0;
    qn_scroll_clamp_x(view, activity->scroll_min_x, activity->scroll_max_x, dx, &applied);
    const wmt_rect move = {applied, 0, 0, 0};
    wmt_view_set_geometry(view, &move, 0, WMT_GEOM_RELATIVE | WMT_GEOM_X);
    return 0;
}
