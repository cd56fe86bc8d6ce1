// Appearance setters and callback-slot setters of the view base, and the do-nothing slot fillers
// of widgets that take no keys, touches or knob steps.
#include "quarn/widgets/view_base.h"

namespace {

// Stores appearance values and callback pointers in a view's fields, answering 0, or -1 with
// nothing written when a needed argument is null. None of these setters requests a redraw or sets
// `dirty` or `changed`, so the caller has to ask for the redraw itself. The callback setters share
// one template that takes the slot as a pointer to member.
constexpr const char* kTag = "qn_view";

// Slot and callback must deduce the same Fn, so a setter that pairs a callback with a slot of
// another signature does not compile. A null fn is stored like any other and empties the slot.
template <typename Fn>
int32_t set_slot(qn_view* view, Fn qn_view::*slot, Fn fn) {
    if (!view) return -1;
    view->*slot = fn;
    return 0;
}

}  // namespace

int32_t qn_view_set_background(qn_view* view, qn_bitmap* image) {
    if (!view || !image) {
        qn_log_error(kTag, "qn_view_set_background param error\n");
        return -1;
    }
    // Only the pointer is kept, so the image must stay alive while the view uses it. Null was
    // refused above, so this call cannot take a background away.
    view->background = image;
    // Undoes the 1 that an earlier qn_view_set_background_blend may have left.
    view->bg_blend = 0;
    return 0;
}

int32_t qn_view_set_background_blend(qn_view* view, qn_bitmap* image) {
    if (!view || !image) {
        qn_log_error(kTag, "qn_view_set_background param error\n");
        return -1;
    }
    view->background = image;
    view->bg_blend = 1;
    return 0;
}

int32_t qn_view_set_bg_color(qn_view* view, uint32_t color) {
    if (!view) {
        qn_log_error(kTag, "qn_view_set_bg_color param error\n");
        return -1;
    }
    // No value is refused: 0 takes the colour away, 1 gives black.
    view->bg_color = color;
    return 0;
}

int32_t qn_view_set_focus_color(qn_view* view, uint32_t color) {
    if (!view) {
        qn_log_error(kTag, "qn_view_set_bg_color param error\n");
        return -1;
    }
    view->focus_color = color;
    return 0;
}

int32_t qn_view_set_on_draw(qn_view* v, qn_view_draw_fn fn) {
    return set_slot(v, &qn_view::on_draw, fn);
}
int32_t qn_view_set_on_draw_at(qn_view* v, qn_view_draw_at_fn fn) {
    return set_slot(v, &qn_view::on_draw_at, fn);
}
int32_t qn_view_set_on_draw_rect(qn_view* v, qn_view_draw_rect_fn fn) {
    return set_slot(v, &qn_view::on_draw_rect, fn);
}
int32_t qn_view_set_on_touch(qn_view* v, qn_view_touch_fn fn) {
    return set_slot(v, &qn_view::on_touch, fn);
}
int32_t qn_view_set_on_key(qn_view* v, qn_view_key_fn fn) {
    return set_slot(v, &qn_view::on_key, fn);
}
int32_t qn_view_set_on_wheel(qn_view* v, qn_view_wheel_fn fn) {
    return set_slot(v, &qn_view::on_wheel, fn);
}
int32_t qn_view_set_on_refresh(qn_view* v, qn_view_refresh_fn fn) {
    return set_slot(v, &qn_view::on_refresh, fn);
}
int32_t qn_view_set_on_canvas(qn_view* v, qn_view_canvas_fn fn) {
    return set_slot(v, &qn_view::on_canvas, fn);
}
int32_t qn_view_set_on_broadcast(qn_view* v, qn_view_broadcast_fn fn) {
    return set_slot(v, &qn_view::on_broadcast, fn);
}
int32_t qn_view_set_on_redraw(qn_view* v, qn_view_redraw_fn fn) {
    return set_slot(v, &qn_view::on_redraw, fn);
}

// These read neither the view nor the event, so null arguments are harmless.
int32_t qn_view_key_ignore(qn_view*, const qn_key_event*) { return 0; }
int32_t qn_view_touch_ignore(wmt_view*, qn_view*, wmt_event*) { return 0; }
int32_t qn_view_wheel_ignore(qn_view*, const qn_knob_event*) { return 0; }
