// The tuning screen's title bar: back (closes both pages on the activity's next turn), the set
// dialog, reset and the switch. While the player plays a stream the effect cannot work on, the
// switch is refused and the effect is off while the screen is open; closing the bar restores the
// user's choice.
#include <cstdio>
#include <cstring>
#include <new>

#include "app/topbar/topbar.h"
#include "app/tuning/tune_private.h"
#include "quarn/layout/layout.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/widgets/imageview.h"

namespace {

// qn_tune_title_create accepts a name that is a prefix of this file name, so "orlo_tune_title"
// matches without its ".view" ending.
constexpr const char* kFile = "orlo_tune_title.view";
constexpr const char* kSwitch = "tune_title_iv_switch";

// The lookup asks for the image view kind, which is what the cast relies on; null when the layout
// has no such view.
qn_imageview* image_view(qn_activity* a, const char* name) {
    return reinterpret_cast<qn_imageview*>(qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_IMAGEVIEW));
}

// The picture follows the stored setting, not the remembered choice in t->sw, so it shows off
// while qn_tune_switch_open holds the effect off for a stream.
void show_switch(qn_tune_title* t) {
    if (qn_imageview* iv = image_view(t->activity, kSwitch)) {
        iv->select(iv, sys_data_get(SYS_DATA_VSEF) == 1 ? 1 : 0);
        if (t->view) qn_view_invalidate(t->view, &iv->base);
    }
}

// Reaches the record through the root view's user_data, which qn_tune_title_create fills in; null
// without a layout or an open title bar.
qn_tune_title* title_of(qn_activity* a) {
    qn_view* root = a && a->layout ? qn_layout_find_view(a->layout, qn_tune::kTitleRoot, QN_LAYOUT_KIND_VIEWGROUP)
                                   : nullptr;
    return root ? static_cast<qn_tune_title*>(root->user_data) : nullptr;
}

// The closes are only scheduled because this handler runs on the title's own layer, whose teardown
// deletes the record.
int32_t on_back(qn_view*, wmt_view* layer, wmt_event*) {
    qn_activity* a = qn_activity_of(layer);
    qn_activity_schedule_close(a, qn_tune::kTitleRoot);
    qn_activity_schedule_close(a, qn_tune::kRoot);
    return 1;
}

// The set and reset icons answer by the control matrix.
int32_t on_icon(qn_activity* a, int32_t action) {
    const char* answer =
        qn_tune_action_answer(action, sys_data_get(SYS_DATA_VSEF) == 1, int32_t(sys_data_get(SYS_DATA_VSEF_PRESET)));
    if (!answer) return 1;
    // The two dialog names must be tested before the general case, since they are non-empty as
    // well and would otherwise be shown as notices. An empty answer opens nothing.
    if (std::strcmp(answer, "tune_set") == 0)
        qn_tune::open_set_dialog(a);
    else if (std::strcmp(answer, "tune_reset") == 0)
        qn_tune::open_reset_dialog(a);
    else if (*answer)
        qn_tune::notice(a, answer);
    return 1;
}

int32_t on_set(qn_view*, wmt_view* layer, wmt_event*) { return on_icon(qn_activity_of(layer), QN_TUNE_SET_ICON); }
int32_t on_reset(qn_view*, wmt_view* layer, wmt_event*) { return on_icon(qn_activity_of(layer), QN_TUNE_RESET_ICON); }

int32_t on_switch(qn_view*, wmt_view* layer, wmt_event*) {
    qn_activity* a = qn_activity_of(layer);
    qn_tune_title* t = title_of(a);
    if (!t) return 1;
    // A refusal leaves the setting as it was, so neither the switch picture nor the sliders need
    // redrawing.
    if (const char* refusal = qn_tune_switch_toggle(&t->sw)) {
        qn_tune::notice(a, refusal);
        return 1;
    }
    show_switch(t);
    qn_tune::refresh(a);
    return 1;
}

int32_t handled(qn_view*, wmt_view*, wmt_event*) { return 1; }

void destroy_live(void* title) { qn_tune_title_destroy(static_cast<qn_tune_title*>(title)); }

struct click_row {
    const char* view;
    qn_view_gesture_fn click;
};
// Each row becomes one click handler in qn_tune_title_create; an icon without a row here gets no
// click.
constexpr click_row kClicks[] = {
    {"tune_title_iv_back", on_back}, {"tune_title_iv_set", on_set},
    {"tune_title_iv_reset", on_reset}, {kSwitch, on_switch},
};

}  // namespace

qn_tune_title* qn_tune_title_create(qn_activity* a, const char* name) {
    if (!a || !a->layout || !name || std::strncmp(kFile, name, std::strlen(name)) != 0) return nullptr;
    auto* t = new (std::nothrow) qn_tune_title{};
    if (!t) return nullptr;
    t->activity = a;
    // Runs before show_switch so that the first picture already has the effect's forced off state.
    // From here on each failure path must call qn_tune_switch_close, or the user's choice would
    // stay overridden.
    qn_tune_switch_open(&t->sw);
    if (sys_data_layout_path(t->layout_path, kFile) <= 0) {
        qn_tune_switch_close(&t->sw);
        delete t;
        return nullptr;
    }
    qn_layout_add_file(a->layout, t->layout_path, nullptr);
    qn_view* root = qn_layout_find_view(a->layout, qn_tune::kTitleRoot, QN_LAYOUT_KIND_VIEWGROUP);
    t->view = root ? qn_activity_create_view(a, destroy_live, t) : nullptr;
    if (!t->view) {
        if (root) qn_layout_remove_viewgroup(a->layout, qn_tune::kTitleRoot);
        qn_tune_switch_close(&t->sw);
        delete t;
        return nullptr;
    }
    // on_switch finds the record through this pointer, and returns without toggling while it is
    // null.
    root->user_data = t;
    show_switch(t);
    qn_activity_attach_view(a, t->view);
    qn_canvas_create(&a->canvases, t->view, 0, nullptr);
    t->topbar = qn_topbar_attach(a, "topbar", t->view);
    static qn_view_handler root_handler{};
    std::snprintf(root_handler.name, sizeof root_handler.name, "%s", qn_tune::kTitleRoot);
    // Gestures on the bar's background are swallowed; sideways movement comes from the page, whose
    // drag handler shifts this layer by the same distance.
    root_handler.handlers.drag = root_handler.handlers.fling = root_handler.handlers.scroll_end = handled;
    root_handler.handlers.up = handled;
    qn_activity_bind_handlers(a, &root_handler, 1);
    for (const click_row& r : kClicks) {
        qn_view_handler h{};
        std::snprintf(h.name, sizeof h.name, "%s", r.view);
        h.handlers.click = r.click;
        qn_activity_bind_handlers(a, &h, 1);
    }
    qn_view_invalidate(t->view, qn_view_mark_dirty_tree(root));
    return t;
}

int32_t qn_tune_title_destroy(qn_tune_title* t) {
    if (!t) return -1;
    if (t->topbar) qn_topbar_detach_if_live(t->activity, t->topbar);
    // Puts the remembered setting back while the record still exists; t->sw is part of it.
    qn_tune_switch_close(&t->sw);
    // The page may outlive its title bar and moves title->view during a sideways drag, so its
    // pointer is cleared here. The comparison leaves a page that holds another title record alone.
    qn_view* page = t->activity && t->activity->layout
                        ? qn_layout_find_view(t->activity->layout, qn_tune::kRoot, QN_LAYOUT_KIND_VIEWGROUP)
                        : nullptr;
    if (auto* instance = page ? static_cast<qn_tune_instance*>(page->user_data) : nullptr)
        if (instance->title == t) instance->title = nullptr;
    // The name is copied out first, so the take-down does not depend on a string belonging to the
    // view it removes.
    char name[QN_VIEW_NAME_SIZE] = "";
    if (t->view && t->view->name) std::snprintf(name, sizeof name, "%s", t->view->name);
    qn_activity_take_down_layer(t->activity, name);
    delete t;
    return 0;
}
