// Power and screen messages: the low-battery notices (the second powers off when it closes),
// screen off and wake, the shutdown countdowns, redrawing everything, the screensaver, the
// screen rotation and the power-off itself.
#include "app/gui_message/gui_message.h"
#include "app/screensaver/screensaver.h"
#include "app/settings/settings.h"
#include "app/topbar/topbar.h"
#include "quarn/device/device.h"
#include "quarn/sysdata/sysdata.h"

namespace {

// Carries out power and screen requests on the current activity. Battery notices go through the
// activity hooks, while the countdowns, the screensaver and the rotation call their owners
// directly. The last battery notice hands over qn_power_off as its close callback, so the device
// stays on while that dialog is up. The full redraw marks the live views invalid under the
// activity's lock and then opens the backlight.
constexpr const char* kTag = "qn_gui_message_instance";
constexpr int32_t kPowerLowMs = 3000;
constexpr int32_t kPowerLowOffMs = 5000;
constexpr uint32_t kPowerOffPauseMs = 10;

enum : intptr_t { TIMER_POWER_SAVE = 1, TIMER_SLEEP = 2 };
enum : int32_t { ROTATION_FLIPPED = 1, ROTATION_SENSOR = 2 };

// Without hooks, or without the dialog hook, no dialog appears and on_close is not handed to
// anyone.
void show_dialog(qn_activity* activity, const char* name, int32_t ms, void (*on_close)(void)) {
    const qn_activity_hooks* hooks = qn_activity_get_hooks();
    if (hooks && hooks->touch_dialog_show) hooks->touch_dialog_show(activity, name, ms, on_close);
}

}  // namespace

int32_t qn_gui_msg_empty(qn_activity*, const qn_gui_msg*) { return 0; }

int32_t qn_gui_msg_power_low(qn_activity* activity, const qn_gui_msg*) {
    show_dialog(activity, "power_low", kPowerLowMs, nullptr);
    return 0;
}

int32_t qn_gui_msg_power_low_off(qn_activity* activity, const qn_gui_msg*) {
    show_dialog(activity, "power_low_off", kPowerLowOffMs, qn_power_off);
    return 0;
}

// The first value picks the countdown, 1 for power save and 2 for sleep; other values do nothing.
// The matching counter goes back to 0 before its dialog opens.
int32_t qn_gui_msg_shutdown_timer(qn_activity* activity, const qn_gui_msg* message) {
    if (message->first == TIMER_POWER_SAVE) {
        qn_activity_request_render_all();
        system_lister_set(SYSTEM_LISTER_POWERSAVE_COUNT, 0);
        qn_power_save_shutdown_timer_dialog_show(nullptr, activity);
    } else if (message->first == TIMER_SLEEP) {
        qn_activity_request_render_all();
        system_lister_set(SYSTEM_LISTER_SLEEP_COUNT, 0);
        qn_sleep_shutdown_timer_dialog_show(nullptr, activity);
    }
    return 0;
}

int32_t qn_gui_msg_render_all(qn_activity* activity, const qn_gui_msg*) {
    // Without a scene the backlight call below is skipped too.
    if (!activity || !activity->scene) return 0;
    qn_log_debug(kTag, "wmt_scene_render begin\n");
    activity->lock_live(activity);
    // The list is circular with activity->live as its head, so reaching the head again ends the
    // walk; an empty list ends at once. The body has no early return, so the unlock below is
    // reached.
    for (qn_live_node* n = activity->live.next; n && n != &activity->live; n = n->next) {
        wmt_view* view = n->entry.view;
        if (!view) continue;
        // The rectangle starts at the scroll offset: a view 240 high scrolled to 120 invalidates
        // 120 up to 360, not 0 up to 240.
        const wmt_rect rect{0, view->scroll_y, view->w, view->h};
        qn_log_debug(kTag, "%d wv:%s,[%d,%d][%d,%d]\n", __LINE__, view->name, rect.x, rect.y,
                     rect.w, rect.h);
        wmt_view_invalidate(view, &rect, 0);
    }
    activity->unlock_live(activity);
    system_if_open_backlight();
    qn_log_debug(kTag, "wmt_scene_render end\n");
    return 0;
}

int32_t qn_gui_msg_screensaver(qn_activity* activity, const qn_gui_msg*) {
    if (!activity) return 0;
    // Closing first means a repeated message replaces the screensaver instead of adding a second
    // one.
    qn_activity_close_view(activity, "vg_screensavers_orlo");
    qn_screensavers_create(activity, "orlo_screensavers");
    return 0;
}

int32_t qn_gui_msg_rotation(qn_activity* activity, const qn_gui_msg*) {
    if (!activity) return 0;
    const intptr_t setting = sys_data_get(SYS_DATA_ROTATION);
    int32_t degrees = 0;
    // Only 0 and 180 degrees come out: setting 2 follows the sensor, where any nonzero reading
    // gives 180, setting 1 gives 180, and other values give 0.
    if (setting == ROTATION_SENSOR)
        degrees = system_if_orientation_get() ? 180 : 0;
    else if (setting == ROTATION_FLIPPED)
        degrees = 180;
    qn_display_set_rotation(degrees);
    qn_topbar_update(activity);
    return 0;
}

int32_t qn_gui_msg_power_off(qn_activity* activity, const qn_gui_msg*) {
    // The last drawing needs a scene, but the power-off below happens even without an activity.
    if (activity && activity->scene) wmt_scene_render(activity->scene, 0);
    qn_sleep(kPowerOffPauseMs);
    qn_power_off();
    return 0;
}
