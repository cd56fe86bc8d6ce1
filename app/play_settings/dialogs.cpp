// What every play settings dialog does alike: it opens by base name with no time-out, binds
// its areas by name with the dialog as their user data, closes through its back area and
// reloads the list when it closes.
#include <cstdio>
#include <string>

#include "app/play_settings/play_settings_private.h"
#include "quarn/layout/layout.h"
#include "lists/listview/listview.h"

namespace {

using namespace qn_play_set;

void on_create(qn_touch_dialog* dialog, void* setup) {
    if (dialog && dialog->activity && dialog->activity->layout && setup)
        reinterpret_cast<void (*)(qn_touch_dialog*)>(setup)(dialog);
}

void on_close(qn_touch_dialog* dialog, void*) {
    if (dialog && dialog->activity) qn_listview_refresh(dialog->activity, kList);
}

int32_t back_touch(qn_view* view, wmt_view* layer, wmt_event* event) {
    if (pressed(view, layer, event)) qn_touch_dialog_control(dialog_of(view), QN_DIALOG_CTRL_CLOSE);
    return 1;
}

}  // namespace

namespace qn_play_set {

qn_touch_dialog* open_dialog(const char* base, qn_activity* activity, void (*setup)(qn_touch_dialog*)) {
    if (!base || !activity) return nullptr;
    qn_touch_dialog* open = nullptr;
    if (qn_touch_dialog_find(base, &open) == 1) return open;
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = on_create;
    callbacks.on_close = on_close;
    // Function and data pointers have one size on this platform.
    callbacks.create_data = reinterpret_cast<void*>(setup);
    return qn_touch_dialog_show_ex(base, 0, activity, 0, &callbacks);
}

qn_view* find(qn_touch_dialog* dialog, const char* name, const char* kind) {
    if (!dialog || !dialog->activity || !dialog->activity->layout) return nullptr;
    return qn_layout_find_view(dialog->activity->layout, name, kind);
}

qn_view* bind(qn_touch_dialog* dialog, const char* name, const char* kind, qn_view_gesture_fn touch) {
    qn_view* v = find(dialog, name, kind);
    if (!v) return nullptr;
    v->user_data = dialog;
    qn_view_handler h{};
    std::snprintf(h.name, sizeof h.name, "%s", name);
    h.handlers.down = h.handlers.up = h.handlers.move = h.handlers.click = touch;
    qn_activity_bind_view(v, &h);
    return v;
}

qn_touch_dialog* dialog_of(qn_view* view) { return view ? static_cast<qn_touch_dialog*>(view->user_data) : nullptr; }

void bind_back(qn_touch_dialog* dialog, const char* base) {
    bind(dialog, (std::string(base) + "_vg_back").c_str(), QN_LAYOUT_KIND_VIEWGROUP, back_touch);
}

int32_t pressed(qn_view* view, wmt_view* layer, wmt_event* event) {
    return qn_touch_dialog_row_press(layer, view, event);
}

}  // namespace qn_play_set
