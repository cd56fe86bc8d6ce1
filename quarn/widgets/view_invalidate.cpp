// Redraw requests of the view base. A changed view becomes a dirty rectangle of the layer that
// shows its view group: the rectangle is found by walking down from the view's top view (the
// child of "layout_main" that holds it), adding the positions of the views on the way. Requests
// made while the backlight is off are dropped, since nothing would show them.
#include "quarn/widgets/ui_frame.h"
#include "quarn/device/device.h"
#include "quarn/widgets/view_base.h"
#include "quarn/widgets/widgets_private.h"

using qn_widgets::child_at;
using qn_widgets::child_count;
using qn_widgets::same_name;

namespace {

constexpr const char* kTag = "qn_view";
constexpr const char* kRootName = "layout_main";

bool screen_off() { return system_if_backlight_status() == 0; }

// Every view of the target's name below `view` gets the request of its place; matches are not
// descended into, other views pass their children the origin moved by the child's position.
void request_matches(wmt_view* layer, qn_view* view, const qn_view* target, int32_t ox,
                     int32_t oy) {
    if (same_name(view, target->name)) {
        wmt_rect r = {ox, oy, target->rect.w, target->rect.h};
        qn_view_invalidate_rect(layer, &r, 0);
        return;
    }
    for (int32_t i = 0; i < child_count(view); ++i) {
        qn_view* child = child_at(view, i);
        if (child) request_matches(layer, child, target, ox + child->rect.x, oy + child->rect.y);
    }
}

// The child of "layout_main" that holds the view, or the root of its tree.
qn_view* top_view(qn_view* view) {
    qn_view* top = view;
    while (top->parent && !same_name(top->parent, kRootName)) top = top->parent;
    return top;
}

template <typename Fn>
void for_tree(qn_view* view, Fn fn) {
    fn(view);
    for (int32_t i = 0; i < child_count(view); ++i) {
        if (qn_view* child = child_at(view, i)) for_tree(child, fn);
    }
}

}  // namespace

qn_view* qn_view_invalidate(wmt_view* layer, qn_view* view) {
    if (!view || screen_off()) return nullptr;
    request_matches(layer, top_view(view), view, 0, 0);
    view->dirty = 1;
    return view;
}

qn_view* qn_view_invalidate_self(qn_view* view) {
    if (!view || screen_off()) return nullptr;
    // The outermost layer-owning view group up to "layout_main" names the layer; a layer's own
    // view group counts, so a screen can ask for its whole redraw.
    qn_ui_frame* frame = qn_ui_current();
    wmt_view* layer = nullptr;
    qn_view* top = view;
    for (qn_view* v = view; v; v = v->parent) {
        if (std::strncmp(v->type, "wmt_view", QN_VIEW_TYPE_SIZE) == 0 && frame) {
            if (wmt_view* found = qn_ui_find_layer(frame, v->name)) layer = found;
        }
        if (same_name(v, kRootName)) break;
        top = v;
    }
    if (layer) request_matches(layer, top, view, 0, 0);
    view->dirty = 1;
    return view;
}

int32_t qn_view_invalidate_rect(wmt_view* layer, const wmt_rect* rect, intptr_t value) {
    if (screen_off()) return 0;
    const wmt_rect r = rect ? *rect : wmt_rect{0, 0, 0, 0};
    qn_log_debug(kTag, "%d hv:%s,[%d,%d][%d,%d]\n", __LINE__,
                 layer && layer->name ? layer->name : "", r.x, r.y, r.w, r.h);
    return wmt_view_invalidate(layer, rect, value);
}

qn_view* qn_view_mark_dirty(qn_view* view) {
    if (!view) return nullptr;
    view->changed = 1;
    view->dirty = 1;
    return view;
}

qn_view* qn_view_mark_changed(qn_view* view) {
    if (view) view->changed = 1;
    return view;
}

qn_view* qn_view_mark_changed_tree(qn_view* view) {
    if (view) for_tree(view, [](qn_view* v) { v->changed = 1; });
    return view;
}

qn_view* qn_view_mark_dirty_tree(qn_view* view) {
    if (view) for_tree(view, [](qn_view* v) { v->dirty = 1; });
    return view;
}

qn_view* qn_view_clear_dirty_tree(qn_view* view) {
    if (view) for_tree(view, [](qn_view* v) { v->dirty = 0; });
    return view;
}
