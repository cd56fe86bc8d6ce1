// Event dispatch of the scene.
//
//   raw event --(type 101)--> forget the gesture's targets, stop
//             --(tick while animating)--> scroller step: drag to the scroll target, or the
//                                         scroll end on the tick after the last step
//             --> translator --> deliver(translated) [--> deliver(gesture)]
//   deliver:  down -> hit test picks the touch target; events go to it in content coordinates
//             (up and drag unchanged); ticks go to every view; then the render decision.
//
// Callbacks may change the screen, start or stop animations and remove views, so delivery reads
// the current screen again after each call, and the walk over every view of a screen works on a
// copy of its view list taken before the first call.
#include <vector>

#include "quarn/graphics/render.h"
#include "quarn/graphics/scene.h"

namespace {

// Only the targets that left the screen are forgotten: a finger held on a list goes on with its
// gesture when some other view goes meanwhile (the scroll bar hiding as a spring back ends), or its
// release would never reach the list, which would then rest wherever the finger left it.
void forget_removed_view(wmt_scene* scene) {
    wmt_scene_state* st = scene->state;
    if (!st->touch_screen || !st->touch_screen->views) return;
    if (st->scroll_target && !wmt_list_find(st->touch_screen->views, st->scroll_target)) {
        st->scroll_target = nullptr;
    }
    if (st->touch_target && wmt_list_find(st->touch_screen->views, st->touch_target)) return;
    st->touch_target = nullptr;
    st->touch_screen = nullptr;
}

void send(wmt_view* view, wmt_event* event) {
    if (view && view->on_event) view->on_event(view, event);
}

void to_content(const wmt_screen* screen, const wmt_view* view, wmt_event* event) {
    event->x = event->x + screen->x - view->x + view->scroll_x;
    event->y = event->y + screen->y - view->y + view->scroll_y;
}

void step_animation(wmt_scene* scene, const wmt_event* tick) {
    wmt_scene_state* st = scene->state;
    st->scroll_ended = 0;
    if (wmt_scroller_step(st->scroller, tick->time) == 1) {
        wmt_view* target = st->scroll_target;
        st->scrolling = 0;
        st->scroll_target = nullptr;
        if (target && target->on_event) {
            wmt_event end{};
            end.type = WMT_EV_SCROLL_END;
            end.time = tick->time;
            end.scroller = st->scroller;
            target->on_event(target, &end);
        }
        st->scroll_ended = 1;
        return;
    }
    int32_t cx = wmt_scroller_cur_x(st->scroller);
    int32_t cy = wmt_scroller_cur_y(st->scroller);
    wmt_view* target = st->scroll_target;
    if (target && target->on_event && (cx != st->last_x || cy != st->last_y)) {
        wmt_event drag{};
        drag.type = WMT_EV_GESTURE_DRAG;
        drag.time = tick->time;
        drag.x = cx - st->last_x;
        drag.y = cy - st->last_y;
        target->on_event(target, &drag);
    }
    st->last_x = cx;
    st->last_y = cy;
}

void send_to_every_view(wmt_screen* screen, wmt_event* event) {
    std::vector<wmt_view*> views;
    for (wmt_list* n = screen->views; n; n = n->next) views.push_back(static_cast<wmt_view*>(n->item));
    for (wmt_view* v : views) {
        // A callback may have removed a later view from the screen: skip views no longer listed.
        if (!wmt_list_find(screen->views, v)) continue;
        wmt_event copy = *event;
        send(v, &copy);
    }
}

// A view waiting for a whole redraw makes the screen dirty only while some part of it shows: the
// render clears the mark only on the views it draws, so a covered or slid-away view would
// otherwise ask for a frame at every event, for as long as it stays hidden.
bool screen_is_dirty(wmt_screen* screen) {
    if (screen->dirty.w != 0 && screen->dirty.h != 0) return true;
    bool marked = false;
    for (wmt_list* n = screen->views; n && !marked; n = n->next)
        marked = (static_cast<wmt_view*>(n->item)->flags & WMT_VIEW_REDRAW_WHOLE) != 0;
    if (!marked) return false;
    const wmt_rect whole = {screen->x, screen->y, screen->w, screen->h};
    wmt_list* pieces = wmt_screen_visible_pieces(screen, &whole);
    bool shown = false;
    for (wmt_list* n = pieces; n; n = n->next) {
        wmt_view* v = static_cast<wmt_piece*>(n->item)->view;
        if (!(v->flags & WMT_VIEW_REDRAW_WHOLE)) continue;
        // Marked while it had no screen, it brought no dirty rectangle: the render must reach it.
        const wmt_rect r = {v->x, v->y, v->w, v->h};
        wmt_screen_add_dirty(screen, &r);
        shown = true;
    }
    wmt_list_free(pieces, 1);
    return shown;
}

int32_t deliver(void* user, wmt_event* event) {
    auto* scene = static_cast<wmt_scene*>(user);
    wmt_scene_state* st = scene->state;
    wmt_screen* screen = scene->screen;
    if (!screen) return -1;
    switch (event->type) {
    case WMT_EV_ACTION_DOWN: {
        st->touch_target = wmt_scene_hit_test(scene, event->x, event->y);
        st->touch_screen = screen;
        if (st->touch_target && st->touch_target->on_event) {
            wmt_event copy = *event;
            to_content(screen, st->touch_target, &copy);
            st->touch_target->on_event(st->touch_target, &copy);
        }
        break;
    }
    case WMT_EV_ACTION_UP:
    case WMT_EV_GESTURE_DRAG: {
        wmt_event copy = *event;
        send(st->touch_target, &copy);
        break;
    }
    case WMT_EV_ACTION_MOVE:
    case WMT_EV_GESTURE_CLICK:
    case WMT_EV_GESTURE_LONG_PRESS:
    case WMT_EV_GESTURE_FLING:
        if (st->touch_target && st->touch_target->on_event) {
            wmt_event copy = *event;
            to_content(screen, st->touch_target, &copy);
            st->touch_target->on_event(st->touch_target, &copy);
        }
        break;
    default:
        send_to_every_view(screen, event);
        break;
    }
    if (scene->screen != screen) {
        wmt_scene_render(scene, WMT_RENDER_SCREEN);
        return 0;
    }
    if (screen_is_dirty(screen)) st->render_pending = 1;
    if (!st->render_pending) return 0;
    if (st->render_fps != 0 && st->last_render_time != 0 &&
        event->time - st->last_render_time < uint32_t(st->frame_period) &&
        event->time >= st->last_render_time) {
        return 0;
    }
    wmt_scene_render(scene, st->render_all ? WMT_RENDER_SCREEN : 0);
    st->render_pending = 0;
    st->last_render_time = event->time;
    return 0;
}

// Common to the three ways of starting an animation: the targets, and whether to animate.
bool take_targets(wmt_scene* scene, wmt_view* view) {
    scene->state->touch_target = view;
    scene->state->scroll_target = view;
    return scene->state->scroller != nullptr;
}

int32_t start_fling(wmt_scene* scene, wmt_view* view, const wmt_fling_params* p, bool snap,
                    int32_t step, int32_t count) {
    if (!scene || !p) return -1;
    if (!take_targets(scene, view)) return 0;
    wmt_scene_state* st = scene->state;
    if (snap) wmt_scroller_fling_snap(st->scroller, p, step, count);
    else wmt_scroller_fling(st->scroller, p);
    st->scrolling = 1;
    st->last_x = p->x;
    st->last_y = p->y;
    return 0;
}

}  // namespace

int32_t wmt_scene_dispatch_event(wmt_scene* scene, const wmt_event* event) {
    if (!scene || !event) return 0;
    if (event->type == WMT_EV_VIEW_REMOVED && event->x == 0) {
        forget_removed_view(scene);
        return 0;
    }
    if (event->type == WMT_EV_TICK && scene->state->scrolling == 1 && scene->state->scroller)
        step_animation(scene, event);
    wmt_gesture_feed(scene->translator, event, deliver, scene);
    return 0;
}

int32_t wmt_scene_render_due(wmt_scene* scene) {
    if (!scene || !scene->state) return 0;
    if (scene->state->render_pending) return 1;
    return scene->screen && screen_is_dirty(scene->screen) ? 1 : 0;
}

wmt_view* wmt_scene_hit_test(wmt_scene* scene, int32_t x, int32_t y) {
    if (!scene || !scene->screen) return nullptr;
    wmt_screen* screen = scene->screen;
    wmt_rect whole = {screen->x, screen->y, screen->w, screen->h};
    wmt_list* pieces = wmt_screen_visible_pieces(screen, &whole);
    wmt_view* hit = nullptr;
    for (wmt_list* n = pieces; n; n = n->next) {
        auto* piece = static_cast<wmt_piece*>(n->item);
        if (wmt_rect_contains(&piece->screen_rect, x, y)) hit = piece->view;
    }
    wmt_list_free(pieces, 1);
    return hit;
}

int32_t wmt_scene_touch_held(wmt_scene* scene, const wmt_view* view) {
    if (!scene || !scene->translator || !scene->translator->pressed) return 0;
    return !view || scene->state->touch_target == view ? 1 : 0;
}

int32_t wmt_scene_scroll_start(wmt_scene* scene, wmt_view* view, uint32_t time, int32_t dx,
                               int32_t dy, int32_t duration) {
    if (!scene || !scene->screen) return -1;
    scene->state->touch_screen = scene->screen;
    if (!take_targets(scene, view)) return 0;
    wmt_scene_state* st = scene->state;
    int32_t x = view ? view->x : 0;
    int32_t y = view ? view->y : 0;
    wmt_scroller_start(st->scroller, time, x, y, dx, dy, duration);
    st->scrolling = 1;
    st->last_x = x;
    st->last_y = y;
    return 0;
}

int32_t wmt_scene_fling(wmt_scene* scene, wmt_view* view, const wmt_fling_params* params) {
    return start_fling(scene, view, params, false, 0, 0);
}

int32_t wmt_scene_fling_continue(wmt_scene* scene, wmt_view* view,
                                 const wmt_fling_params* params, int32_t step, int32_t count) {
    return start_fling(scene, view, params, true, step, count);
}

int32_t wmt_scene_scroll_abort(wmt_scene* scene) {
    if (!scene) return -1;
    wmt_scene_state* st = scene->state;
    st->scroll_target = nullptr;
    if (st->scroller) {
        wmt_scroller_abort(st->scroller);
        st->scrolling = 0;
        st->scroll_ended = 1;
    }
    return 0;
}

int32_t wmt_scene_scroll_finished(wmt_scene* scene) {
    if (!scene || !scene->state->scroller) return 1;
    return wmt_scroller_finished(scene->state->scroller);
}

wmt_view* wmt_scene_scroll_target(wmt_scene* scene) {
    return scene ? scene->state->scroll_target : nullptr;
}

int32_t wmt_scene_scroll_ended(wmt_scene* scene) { return scene ? scene->state->scroll_ended : 1; }
