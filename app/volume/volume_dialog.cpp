// The volume overlay. Its dialog is the "volume" row of the dialog table; the text view
// "volume_tv_vol" (or a bar "volume_pb_vol", where a theme draws one) shows SYS_DATA_VOLUME.
#include <cstdio>

#include "app/pull_menu/pull_menu.h"
#include "app/volume/volume.h"
#include "quarn/layout/layout.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/progress_bar.h"
#include "quarn/widgets/textview.h"

namespace {

constexpr int32_t kShowMs = 2000;
// A drag of this many pixels sideways is one volume step.
constexpr int32_t kDragStepPx = 8;
constexpr const char* kText = "volume_tv_vol";
constexpr const char* kBar = "volume_pb_vol";
constexpr const char* kClosedByOverlay[] = {"vg_main_category_orlo", "vg_main_songlist_orlo"};

// The x where the last drag step was taken (GUI thread only).
int32_t g_drag_x = 0;

void restore_flags(qn_touch_dialog* dialog, void*) {
    if (!dialog || !dialog->activity) return;
    dialog->activity->volume_dialog = 0;
    dialog->activity->pull.enabled = 1;
}

qn_touch_dialog* dialog_of(qn_view* view) {
    return view ? static_cast<qn_touch_dialog*>(qn_view_get_user_data(view)) : nullptr;
}

int32_t on_down(qn_view* view, wmt_view*, wmt_event* event) {
    // Held open while the finger is on it.
    qn_touch_dialog_control(dialog_of(view), QN_DIALOG_CTRL_TIMEOUT, 0);
    if (event) g_drag_x = event->x;
    return 1;
}

int32_t on_up(qn_view* view, wmt_view*, wmt_event*) {
    qn_touch_dialog_control(dialog_of(view), QN_DIALOG_CTRL_TIMEOUT, kShowMs);
    return 1;
}

int32_t on_click(qn_view* view, wmt_view*, wmt_event*) {
    qn_touch_dialog_control(dialog_of(view), QN_DIALOG_CTRL_CLOSE, 0);
    return 1;
}

int32_t on_drag(qn_view* view, wmt_view*, wmt_event* event) {
    qn_touch_dialog* dialog = dialog_of(view);
    if (!event || !dialog) return 1;
    const int32_t steps = (event->x - g_drag_x) / kDragStepPx;
    if (steps == 0) return 1;
    g_drag_x += steps * kDragStepPx;
    qn_activity_set_volume(int32_t(sys_data_get(SYS_DATA_VOLUME)) + steps);
    qn_volume_dialog_refresh(dialog->activity, dialog);
    return 1;
}

int32_t consume(qn_view*, wmt_view*, wmt_event*) { return 1; }

}  // namespace

const qn_view_gestures qn_volume_dialog_handlers = {
    .drag = on_drag,
    .fling = consume,
    .click = on_click,
    .down = on_down,
    .long_press = nullptr,
    .scroll_end = consume,
    .up = on_up,
    .move = nullptr,
};

qn_touch_dialog* qn_volume_dialog_show(int32_t, qn_activity* activity) {
    if (!activity) return nullptr;
    qn_touch_dialog* open = nullptr;
    if (qn_touch_dialog_find("volume", &open) == 1) return open;
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_close = restore_flags;
    qn_touch_dialog* dialog = qn_touch_dialog_show("volume", activity, kShowMs, &callbacks);
    if (!dialog) return nullptr;
    activity->volume_dialog = 1;
    activity->pull.enabled = 0;
    for (const char* name : kClosedByOverlay) qn_activity_close_view(activity, name);
    qn_volume_dialog_refresh(activity, dialog);
    return dialog;
}

void qn_volume_dialog_refresh(qn_activity* activity, qn_touch_dialog* dialog) {
    if (!activity || !activity->layout || !dialog) return;
    const auto volume = int32_t(sys_data_get(SYS_DATA_VOLUME));
    const auto ceiling = int32_t(sys_data_get(SYS_DATA_MAX_VOLUME));
    if (auto* text = reinterpret_cast<qn_textview*>(
            qn_layout_find_view(activity->layout, kText, QN_LAYOUT_KIND_TEXTVIEW))) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", volume);
        char16_t wide[16];
        qn_utf8_to_utf16(digits, wide, 16);
        text->set_text(text, wide);
        qn_view_invalidate(dialog->scene_view, &text->base);
    }
    if (auto* bar = reinterpret_cast<qn_progress_bar*>(
            qn_layout_find_view(activity->layout, kBar, QN_LAYOUT_KIND_PROGRESS_BAR))) {
        bar->set_range(bar, float(ceiling));
        bar->set_value(bar, float(volume));
        qn_view_invalidate(dialog->scene_view, &bar->base);
    }
    // The overlay stands over everything: a menu pulled half way goes back to rest.
    qn_pull_down_menu_reset(activity);
    qn_pull_up_menu_reset(activity);
}

void qn_volume_dialog_register(void) {
    qn_dialog_table_register_handlers("volume", &qn_volume_dialog_handlers);
}

void qn_volume_dialog_fill_hooks(qn_activity_hooks* hooks) {
    if (!hooks) return;
    hooks->volume_dialog_show = [](qn_activity* a) -> void* { return qn_volume_dialog_show(0, a); };
    hooks->volume_dialog_refresh = [](qn_activity* a, void* d) {
        qn_volume_dialog_refresh(a, static_cast<qn_touch_dialog*>(d));
    };
    hooks->touch_dialog_control = [](void* d, int32_t op, int32_t argument) {
        return qn_touch_dialog_control(static_cast<qn_touch_dialog*>(d), op, argument);
    };
}
