// Scroll helpers, first half: the ranges of a layer's view-group record, the clamps, the axis
// decision of a drag, the overscroll side, and whether the scene's animation leaves a layer
// free. The activity (the layer's user pointer) holds the gesture's state.
#include <cstdlib>

#include "quarn/layout/layout_private.h"

using namespace qn_layout_impl;

namespace {

// A null answer covers a missing activity, view, view name or record alike, so callers need no
// separate checks. The cast relies on the kind passed to the lookup, so the two must change
// together.
const qn_layout_viewgroup_node* group_record(qn_ui_frame* activity, wmt_view* view) {
    if (!activity || !view || !view->name) return nullptr;
    return static_cast<const qn_layout_viewgroup_node*>(
        qn_layout_find_node(activity->layout, view->name, QN_LAYOUT_KIND_VIEWGROUP));
}

// Two fields of the layer's record into the outs; nothing when something is missing.
void read_pair(qn_ui_frame* activity, wmt_view* view, int32_t* a, int32_t* b,
               int32_t qn_layout_viewgroup_node::*first,
               int32_t qn_layout_viewgroup_node::*second) {
    // The pair is written whole or not at all. Callers therefore preset it, mostly to 0 and 0, and
    // keep those values for a layer without a record.
    if (!a || !b) return;
    const qn_layout_viewgroup_node* record = group_record(activity, view);
    if (!record) return;
    *a = record->*first;
    *b = record->*second;
}

void clamp(int32_t position, int32_t min, int32_t max, int32_t delta, int32_t* out) {
    qn_clamp_span(position, min, max, delta, out);
}

// The axis of a gesture is decided once, at its first drag that is not diagonal.
bool decide_axis(qn_ui_frame* activity, const wmt_event* drag, float ratio) {
    // Once set, the axis holds for every later drag, whatever its direction. Nothing here puts it
    // back to 0.
    if (activity->drag_axis != 0) return true;
    const int32_t a = std::abs(drag->x), b = std::abs(drag->y);
    // Equal distances, including a drag of 0 and 0, leave the axis open, so the next drag can
    // still decide.
    if (a == b) return false;
    // The a > 0 test comes first to avoid dividing by zero, and a purely vertical drag falls
    // through to 2. With a ratio of 0.55, a drag of 10 by 5 gives 0.5 and locks horizontal, while
    // 10 by 6 gives 0.6 and locks vertical.
    activity->drag_axis = (a > 0 && ratio > float(b) / float(a)) ? 1 : 2;
    return true;
}

}  // namespace

void qn_scroll_get_range_x(qn_ui_frame* activity, wmt_view* view, int32_t* min, int32_t* max) {
    read_pair(activity, view, min, max, &qn_layout_viewgroup_node::scroll_min_x,
              &qn_layout_viewgroup_node::scroll_max_x);
}

void qn_scroll_get_range_y(qn_ui_frame* activity, wmt_view* view, int32_t* min, int32_t* max) {
    read_pair(activity, view, min, max, &qn_layout_viewgroup_node::scroll_min_y,
              &qn_layout_viewgroup_node::scroll_max_y);
}

// Shares the fields of the plain y range, so a change to that getter changes this one too.
void qn_scroll_get_drag_range_y(qn_ui_frame* activity, wmt_view* view, int32_t* min, int32_t* max) {
    qn_scroll_get_range_y(activity, view, min, max);
}

void qn_scroll_get_bd_x(qn_ui_frame* activity, wmt_view* view, int32_t* first, int32_t* second) {
    read_pair(activity, view, first, second, &qn_layout_viewgroup_node::bd_min_x,
              &qn_layout_viewgroup_node::bd_max_x);
}

void qn_scroll_clamp_x(wmt_view* view, int32_t min, int32_t max, int32_t delta, int32_t* out) {
    // On a null view the out value stays as it was, so callers start their step at 0.
    if (view && out) clamp(view->x, min, max, delta, out);
}

void qn_scroll_clamp_y(wmt_view* view, int32_t min, int32_t max, int32_t delta, int32_t* out) {
    if (view && out) clamp(view->y, min, max, delta, out);
}

// The scroll origin runs against the finger, so a caller with a finger movement negates it first,
// as qn_scroll_drag_y_elastic does with dy.
void qn_scroll_clamp_sx(wmt_view* view, int32_t min, int32_t max, int32_t delta, int32_t* out) {
    if (view && out) clamp(view->scroll_x, min, max, delta, out);
}

void qn_scroll_clamp_sy(wmt_view* view, int32_t min, int32_t max, int32_t delta, int32_t* out) {
    if (view && out) clamp(view->scroll_y, min, max, delta, out);
}

void qn_scroll_axis_lock(qn_ui_frame* activity, const wmt_event* drag, int32_t* dx, int32_t* dy,
                         float ratio) {
    if (!activity || !drag || !dx || !dy || !decide_axis(activity, drag, ratio)) return;
    // With the axis locked to 1, a drag of 3 by 8 gives dx 3 and dy 0.
    if (activity->drag_axis == 1) {
        *dx = drag->x;
        *dy = 0;
    } else if (activity->drag_axis == 2) {
        *dx = 0;
        *dy = drag->y;
    }
}

void qn_scroll_axis_pick(qn_ui_frame* activity, const wmt_event* drag, int32_t* dx, int32_t* dy,
                         float ratio) {
    // The deltas pass whole, so the caller has to read drag_axis itself, as qn_scroll_page_drag
    // does through its sideways test.
    if (!activity || !drag || !dx || !dy || !decide_axis(activity, drag, ratio)) return;
    *dx = drag->x;
    *dy = drag->y;
}

int32_t qn_scroll_overscroll(qn_view*, wmt_view* view, int32_t dx, int32_t* min, int32_t* max) {
    if (!view || !min || !max) return -1;
    qn_ui_frame* activity = qn_ui_frame_of(view);
    if (!activity) return 0;
    const int32_t x = view->x;
    // The side is chosen only while none is stored. In a range of -360 to 360, a drag of -5 at x 0
    // stores -1, and the same drag at x 40 stores -2.
    if (activity->overscroll == 0) {
        if (dx < 0 && 0 < x && x <= *max) {
            activity->overscroll = -2;  // returning from the right
        } else if (dx < 0 && *min <= x && x <= 0) {
            activity->overscroll = -1;  // pulled left
        } else if (dx >= 0 && 0 <= x && x <= *max) {
            activity->overscroll = 1;  // pulled right
        } else {
            // No side fits, for example a drag to the right at x -40, so the range stays whole and
            // a later drag may choose.
            return 0;
        }
    }
    // Applied on each call, as the caller hands in the range afresh. -360 to 360 becomes -360 to 0
    // for side -1, and 0 to 360 for the others.
    if (activity->overscroll == -1) {
        *max = 0;
    } else if (activity->overscroll == 1 || activity->overscroll == -2) {
        *min = 0;
    }
    return 0;
}

int32_t qn_scroll_is_free(wmt_view* view) {
    qn_ui_frame* activity = qn_ui_frame_of(view);
    if (!view || !activity) return 0;
    wmt_view* target = wmt_scene_scroll_target(activity->scene);
    return !target || target == view ? 1 : 0;
}
