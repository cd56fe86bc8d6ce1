// The hook table of the modules above the activities, and the toolkit's hooks the activity
// fills: the running activity, a shown layer by name, a layout element by name and kind, and
// the canvas-ready raise of a view group's fill.
#include "quarn/activity/activity_private.h"

using namespace qn_activity_impl;

namespace {

std::atomic<const qn_activity_hooks*> g_hooks{nullptr};
const qn_activity_hooks kNoHooks{};

qn_ui_frame* ui_current() { return qn_activity_mng_current(); }

wmt_view* ui_find_layer(qn_ui_frame* frame, const char* name) {
    return qn_activity_find_view(static_cast<qn_activity*>(frame), name);
}

qn_view* ui_find_element(qn_ui_frame* frame, const char* name, const char* kind) {
    return qn_layout_find_view(frame->layout, name, kind);
}

void ui_canvas_ready(qn_ui_frame* frame, qn_canvas* canvas) {
    qn_activity_canvas_ready(static_cast<qn_activity*>(frame), canvas);
}

const qn_ui_hooks kUiHooks = {
    .current = ui_current,
    .find_layer = ui_find_layer,
    .find_element = ui_find_element,
    .canvas_ready = ui_canvas_ready,
};

}  // namespace

void qn_activity_set_hooks(const qn_activity_hooks* table) { g_hooks.store(table); }

const qn_activity_hooks* qn_activity_get_hooks(void) { return g_hooks.load(); }

namespace qn_activity_impl {

void install_toolkit_hooks() { qn_ui_set_hooks(&kUiHooks); }

const qn_activity_hooks& hooks() {
    const qn_activity_hooks* h = g_hooks.load();
    return h ? *h : kNoHooks;
}

qn_view* group_of(qn_activity* activity, const char* name) {
    if (!activity || !name) return nullptr;
    return qn_layout_find_view(activity->layout, name, QN_LAYOUT_KIND_VIEWGROUP);
}

qn_layout_viewgroup_node* group_node(qn_activity* activity, const char* name) {
    if (!activity || !name) return nullptr;
    return static_cast<qn_layout_viewgroup_node*>(
        qn_layout_find_node(activity->layout, name, QN_LAYOUT_KIND_VIEWGROUP));
}

}  // namespace qn_activity_impl
