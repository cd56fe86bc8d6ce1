// The walks of an activity over its view trees. Drawing goes parents first, earlier siblings
// first; a touch goes to the children before the view itself, so a child that consumes an
// event hides it from its ancestors, and a view only receives the gestures of a touch whose
// down hit it. Keys and knob steps go to the view first, then down to its children.
//
//   touch down ──> hit test every visited view ──> intercept? ──> children ──> own on_touch
//                                                      │ non-zero: 1          (only when hit)
#include "quarn/activity/view_walks.h"

#include <algorithm>
#include <cstring>

namespace {

int32_t child_count(const qn_view* view) { return view->children ? view->children->count : 0; }

qn_view* child_at(const qn_view* view, int32_t i) {
    void* slot = qn_list_get(view->children, i);
    return slot ? *static_cast<qn_view**>(slot) : nullptr;
}

bool touch_rect_set(const qn_view* v) { return v->touch_rect.w != 0 && v->touch_rect.h != 0; }

// One step of the origin: the view's x (y), moved to the touch rectangle's when that lies
// further out, and never left of (above) the content rectangle's.
int32_t origin_step(int32_t pos, int32_t touch, int32_t content, bool widened) {
    if (widened) pos = std::min(touch, pos);
    return std::max(pos, content);
}

// The gesture handler of each event type, in the order of the handler block.
struct gesture_row {
    int32_t type;
    qn_view_gesture_fn qn_view_gestures::*handler;
};

constexpr gesture_row kGestureRows[] = {
    {WMT_EV_GESTURE_DRAG, &qn_view_gestures::drag},
    {WMT_EV_GESTURE_FLING, &qn_view_gestures::fling},
    {WMT_EV_GESTURE_CLICK, &qn_view_gestures::click},
    {WMT_EV_ACTION_DOWN, &qn_view_gestures::down},
    {WMT_EV_GESTURE_LONG_PRESS, &qn_view_gestures::long_press},
    {WMT_EV_SCROLL_END, &qn_view_gestures::scroll_end},
    {WMT_EV_ACTION_UP, &qn_view_gestures::up},
    {WMT_EV_ACTION_MOVE, &qn_view_gestures::move},
};

}  // namespace

void qn_activity_draw_tree(wmt_view* layer, const qn_draw_piece* piece, qn_activity* activity,
                           qn_view* view, qn_canvas* canvas) {
    if (!piece || !view || !canvas || view->hidden) return;
    if (view->on_draw) {
        const wmt_rect area = {piece->x, piece->first_row, piece->w, piece->h};
        // A view's place covers its content: a group taller than its view, drawn on a page
        // below its first, still lays its background there.
        const wmt_rect place = {canvas->origin_x, canvas->first_row + canvas->origin_y,
                                std::max(view->rect.w, view->content_rect.w),
                                std::max(view->rect.h, view->content_rect.h)};
        wmt_rect part;
        if (wmt_rect_intersect(&part, &area, &place)) {
            if (view->on_draw_rect) {
                view->on_draw_rect(layer, view, canvas, &part);
            } else {
                view->on_draw(layer, view, canvas);
            }
        }
    }
    for (int32_t i = 0; i < child_count(view); ++i) {
        qn_view* child = child_at(view, i);
        if (!child) continue;
        qn_canvas moved = *canvas;
        moved.origin_x += child->rect.x;
        moved.origin_y += child->rect.y;
        qn_activity_draw_tree(layer, piece, activity, child, &moved);
    }
}

int32_t qn_point_in_rect(int32_t x, int32_t y, const wmt_rect* r) {
    if (!r) return 0;
    return r->x <= x && x < r->x + r->w && r->y <= y && y <= r->y + r->h;
}

void qn_activity_hit_test(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (!view || !event) return;
    int32_t ox = 0, oy = 0;
    for (qn_view* v = view; v; v = v->parent) {
        if (layer && layer->name && std::strncmp(v->name, layer->name, QN_VIEW_NAME_SIZE) == 0) {
            ox += v->rect.x;
            oy += v->rect.y;
            break;
        }
        const bool widened = touch_rect_set(v);
        ox += origin_step(v->rect.x, v->touch_rect.x, v->content_rect.x, widened);
        oy += origin_step(v->rect.y, v->touch_rect.y, v->content_rect.y, widened);
    }
    int32_t w = view->rect.w, h = view->rect.h;
    if (touch_rect_set(view)) {
        w = std::max(w, view->touch_rect.w);
        h = std::max(h, view->touch_rect.h);
    }
    w = std::max(w, view->content_rect.w);
    h = std::max(h, view->content_rect.h);
    const wmt_rect area = {ox, oy, w, h};
    // The layer's own view takes every touch the layer shows: a finger that comes down on the
    // stretch a list shows past its end (pulled there, or springing back from there) still
    // drags the list, whose release then brings it back.
    const bool own_view =
        layer && layer->name && std::strncmp(view->name, layer->name, QN_VIEW_NAME_SIZE) == 0;
    const wmt_rect shown = {layer ? layer->scroll_x : 0, layer ? layer->scroll_y : 0,
                            layer ? layer->w : 0, layer ? layer->h : 0};
    view->hit = 0;
    if (qn_point_in_rect(event->x, event->y, &area) ||
        (own_view && qn_point_in_rect(event->x, event->y, &shown)) ||
        std::strncmp(view->type, "wmt_view", QN_VIEW_TYPE_SIZE) == 0) {
        view->hit = QN_VIEW_HIT;
    }
}

int32_t qn_activity_walk_touch(qn_activity* activity, wmt_view* layer, qn_view* view,
                               wmt_event* event) {
    if (!view) return 1;
    if (event && event->type == WMT_EV_ACTION_DOWN) qn_activity_hit_test(layer, view, event);
    if (view->intercept && view->intercept(view, event)) return 1;
    for (int32_t i = 0; i < child_count(view); ++i) {
        qn_view* child = child_at(view, i);
        if (!child) continue;
        if (int32_t r = qn_activity_walk_touch(activity, layer, child, event)) return r;
    }
    if ((view->hit & QN_VIEW_HIT) && view->on_touch) return view->on_touch(layer, view, event);
    return 0;
}

qn_activity* qn_activity_touch_ref(qn_activity* activity, wmt_view* layer) {
    if (!activity) return nullptr;
    if (layer) {
        activity->touch_ref_x = layer->x;
        activity->touch_ref_y = layer->y;
    }
    activity->drag_axis = 0;
    activity->dragged = 0;
    return activity;
}

int32_t qn_activity_can_tap(qn_activity* activity) {
    if (!activity) return 0;
    return wmt_scene_scroll_finished(activity->scene) || activity->dragged ? 1 : 0;
}

int32_t qn_activity_view_event(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (!view || !event) return 0;
    qn_activity* activity = qn_activity_of(layer);
    const gesture_row* row =
        std::find_if(std::begin(kGestureRows), std::end(kGestureRows),
                     [&](const gesture_row& r) { return r.type == event->type; });
    if (row == std::end(kGestureRows)) return 0;
    qn_view_gesture_fn handler = view->gestures.*row->handler;
    switch (event->type) {
    case WMT_EV_ACTION_MOVE:
        view->move_x = event->x;
        break;
    case WMT_EV_GESTURE_CLICK:
        if (qn_activity_can_tap(activity) != 1) return 0;
        break;
    case WMT_EV_SCROLL_END:
        if (!handler) return 0;
        break;
    }
    const int32_t result = handler ? handler(view, layer, event) : 0;
    if (event->type == WMT_EV_ACTION_DOWN) qn_activity_touch_ref(activity, layer);
    if (event->type == WMT_EV_SCROLL_END && activity) activity->dragged = 0;
    return result;
}

void qn_activity_bind_view(qn_view* view, const qn_view_handler* record) {
    if (!view || !record) return;
    view->on_touch = qn_activity_view_event;
    view->gestures = record->handlers;
}

namespace {

template <typename Event>
int32_t walk_down(qn_activity* activity, qn_view* view, const Event* event,
                  int32_t (*qn_view::*slot)(qn_view*, const Event*)) {
    if (!view) return 0;
    if (auto fn = view->*slot) {
        if (int32_t r = fn(view, event)) return r;
    }
    int32_t last = 0;
    for (int32_t i = 0; i < child_count(view); ++i) {
        last = walk_down(activity, child_at(view, i), event, slot);
    }
    return last;
}

}  // namespace

int32_t qn_activity_walk_key(qn_activity* activity, qn_view* view, const qn_key_event* event) {
    return walk_down(activity, view, event, &qn_view::on_key);
}

int32_t qn_activity_walk_wheel(qn_activity* activity, qn_view* view, const qn_knob_event* event) {
    return walk_down(activity, view, event, &qn_view::on_wheel);
}
