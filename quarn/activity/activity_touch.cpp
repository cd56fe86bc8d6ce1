// The touch callback of every layer an activity makes, the modal rules of dialogs and popup
// menus, and the binding of screens' gesture handlers to layout views by name.
//
//   gesture -> touch state, pull tracking -> pull menus take it? -> modal rules swallow it?
//           -> the side menu takes it? -> (down: clear the tree's hit states) -> tree walk of
//           the layer's view group
#include "quarn/activity/activity_private.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/widgets/viewgroup.h"

using namespace qn_activity_impl;

namespace {

void keep_touch_state(qn_activity* a, wmt_view* layer, wmt_event* e) {
    switch (e->type) {
    case WMT_EV_ACTION_DOWN:
        a->touch_down_x = e->x;
        a->touch_down_y = e->y;
        qn_activity_track_pull(a, layer, e->type);
        break;
    case WMT_EV_ACTION_UP:
        if (qn_activity_test_log()) qn_log_debug(kTag, "touch up-- wmtview:%s\n", layer->name);
        a->touch_up_x = e->x;
        a->touch_up_y = e->y;
        if (layer->surface) {
            a->up_origin_x = layer->surface->content_x;
            a->up_origin_y = layer->surface->content_y;
        }
        a->overscroll = 0;
        break;
    case WMT_EV_ACTION_MOVE:
        qn_activity_track_pull(a, layer, e->type);
        break;
    case WMT_EV_GESTURE_FLING:
        if (qn_activity_test_log()) qn_log_debug(kTag, "fling-- wmtview:%s\n", layer->name);
        a->fling = 1;
        break;
    case WMT_EV_SCROLL_END:
        qn_activity_track_pull(a, layer, e->type);
        a->touch_up_x = a->touch_up_y = 0;
        a->up_origin_x = a->up_origin_y = 0;
        a->fling = 0;
        a->overscroll = 0;
        break;
    }
}

// Down, long press, drag and fling outside a modal view are swallowed.
bool blocked_outside(int32_t type) {
    return type == WMT_EV_ACTION_DOWN || type == WMT_EV_GESTURE_LONG_PRESS ||
           type == WMT_EV_GESTURE_DRAG || type == WMT_EV_GESTURE_FLING;
}

int32_t dialog_rule(const qn_dialog_facts& d, wmt_view* layer, int32_t type) {
    if (same(d.layer_name, layer->name)) return 0;
    if (blocked_outside(type)) return 1;
    const qn_activity_hooks& h = hooks();
    switch (type) {
    case WMT_EV_ACTION_MOVE:
        if (!d.close_on_move) return 0;
        if (h.dialog_close) h.dialog_close(d.dialog);
        return 1;
    case WMT_EV_GESTURE_CLICK:
        if (!d.keep_open && h.dialog_close) h.dialog_close(d.dialog);
        return 1;
    }
    return 0;
}

int32_t popup_rule(qn_activity* a, const wmt_view* newest, wmt_view* layer, int32_t type) {
    const int32_t kind = qn_overlay_kind_of(newest->name);
    const bool popup = kind == QN_OVERLAY_POPUP || kind == QN_OVERLAY_LIST_POPUP;
    if (!popup || newest == layer) return 0;
    if (blocked_outside(type)) return 1;
    if (type != WMT_EV_GESTURE_CLICK) return 0;
    qn_activity_close_popup(a, newest->name);
    return 1;
}

// Binds one record to the widget of a layout element of the kind; false when the element
// exists without a widget.
enum class bound { none, done, no_view };

bound bind_kind(qn_activity* a, const qn_view_handler& r, const char* kind) {
    if (!qn_layout_find_node(a->layout, r.name, kind)) return bound::none;
    qn_view* v = qn_layout_find_view(a->layout, r.name, kind);
    if (!v) return bound::no_view;
    qn_activity_bind_view(v, &r);
    return bound::done;
}

}  // namespace

int32_t qn_activity_on_touch(wmt_view* layer, wmt_event* e) {
    qn_activity* a = qn_activity_of(layer);
    if (!a || !e || e->type == WMT_EV_TICK) return 0;
    if (same(a->intent.name, "qn_activity_charge")) return 0;
    keep_touch_state(a, layer, e);
    sys_data_reset_idle();
    a->gesture_type = e->type;
    a->gesture_x = e->x;
    a->gesture_y = e->y;
    qn_view* group = group_of(a, layer->name);
    // A drag may scroll rows into view that the surface drew before the content reached them.
    if (e->type == WMT_EV_ACTION_DOWN) qn_activity_redraw_grown_rows(layer, group);
    if (qn_activity_on_topbar_touch(a, e)) return 0;
    if (qn_activity_modal_filter(a, layer, e)) return 0;
    if (hooks().side_menu_touch && hooks().side_menu_touch(a, layer, e->type)) return 0;
    if (e->type == WMT_EV_ACTION_DOWN) qn_view_clear_hit(group);
    qn_activity_walk_touch(a, layer, group, e);
    return 0;
}

int32_t qn_activity_modal_filter(qn_activity* a, wmt_view* layer, wmt_event* e) {
    if (!a || !layer || !e) return 0;
    qn_dialog_facts dialog{};
    if (hooks().newest_dialog && hooks().newest_dialog(&dialog)) {
        return dialog_rule(dialog, layer, e->type);
    }
    wmt_view* newest = qn_activity_newest_view(a);
    return newest ? popup_rule(a, newest, layer, e->type) : 0;
}

int32_t qn_activity_backdrop_click(qn_view* root, wmt_view* layer, wmt_event*) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!a || !root || !same(root->name, layer->name)) return 0;
    const int32_t count = root->children ? root->children->count : 0;
    for (int32_t i = 0; i < count; ++i) {
        const qn_view* child = qn_viewgroup_get_child(root, i);
        if (child && !child->hidden && (child->hit & QN_VIEW_HIT)) return 0;
    }
    // Closed by the loop's next turn: the layer is still handling this touch.
    qn_log_debug(kTag, "a tap beside closes %s\n", layer->name);
    qn_activity_schedule_close(a, layer->name);
    return 1;
}

void qn_activity_bind_handlers(qn_activity* a, const qn_view_handler* records, int32_t count) {
    if (!a || !records) return;
    int32_t done = 0;
    for (int32_t i = 0; i < count && done < count; ++i) {
        const bound b = bind_kind(a, records[i], QN_LAYOUT_KIND_VIEWGROUP);
        if (b == bound::no_view) {
            qn_log_error(kTag, "ly_vg->vg =%s no find\n", records[i].name);
            return;
        }
        if (b == bound::done) ++done;
    }
    for (const char* kind : {QN_LAYOUT_KIND_IMAGEVIEW, QN_LAYOUT_KIND_TEXTVIEW}) {
        for (int32_t i = 0; i < count && done < count; ++i) {
            if (bind_kind(a, records[i], kind) == bound::done) ++done;
        }
    }
}

void qn_activity_bind_named_handlers(qn_activity* a, const char* name,
                                     const qn_view_handler* records, int32_t count) {
    if (!a || !name || !records) return;
    const bool group = qn_layout_find_node(a->layout, name, QN_LAYOUT_KIND_VIEWGROUP) != nullptr;
    qn_view* v = qn_layout_find_view(a->layout, name,
                                     group ? QN_LAYOUT_KIND_VIEWGROUP : QN_LAYOUT_KIND_TEXTVIEW);
    if (!v) return;
    for (int32_t i = 0; i < count; ++i) qn_activity_bind_view(v, &records[i]);
}
