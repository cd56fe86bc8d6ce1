// Keys, the knob, volume steps and the screen switched off and on. Key and knob messages reach
// here after the message handlers and the global key handler had their turn; they walk the view
// tree of "layout_main" so widgets (keyboard, book reader) can use them. A knob step no view
// takes changes the volume and shows the volume overlay, which lives above and is reached
// through the hook table.
#include <atomic>

#include "quarn/activity/activity_private.h"
#include "quarn/device/device.h"
#include "quarn/host/host.h"
#include "quarn/input/input.h"
#include "quarn/sysdata/sysdata.h"

using namespace qn_activity_impl;

namespace {

constexpr uint32_t kKnobGateMs = 75;
constexpr int32_t kNoticeMs = 2000;
constexpr int32_t kVolumeShowMs = 2000;
constexpr int32_t kDialogRestart = 3;  // touch dialog op: restart the time-out
constexpr const char* kRoot = "layout_main";
constexpr const char* kVolumeLayer = "vg_dialog_volume";

const qn_key_services kDeviceServices = {
    .backlight_status = system_if_backlight_status,
    .output_device = system_if_get_output_device,
    .display_is_flipped = qn_display_is_flipped,
};
std::atomic<const qn_key_services*> g_services{&kDeviceServices};

// The tick of the last knob message acted on; the GUI thread writes it, tests reset it.
std::atomic<uint32_t> g_last_knob_tick{0};

qn_view* root_of(qn_activity* activity) {
    return activity->layout
               ? qn_layout_find_view(activity->layout, kRoot, QN_LAYOUT_KIND_VIEWGROUP)
               : nullptr;
}

// The slot of a key bit (bit n is slot n), or -1 for no single known bit.
int32_t key_slot(int32_t key) {
    const auto bits = uint32_t(key);
    if (bits == 0 || (bits & (bits - 1)) != 0) return -1;
    const int32_t slot = __builtin_ctz(bits);
    return slot < QN_ACTIVITY_KEY_STATES ? slot : -1;
}

bool line_out_fixed() {
    return sys_data_get(SYS_DATA_LINE_OUT) == 1 && qn_key_services_get().output_device() == 1;
}

void step_volume(int32_t step) {
    if (step != 0) qn_activity_set_volume(int32_t(sys_data_get(SYS_DATA_VOLUME)) + step);
}

void show_notice(qn_activity* activity, const char* name) {
    if (hooks().touch_dialog_show) hooks().touch_dialog_show(activity, name, kNoticeMs, nullptr);
}

}  // namespace

void qn_key_services_set(const qn_key_services* services) {
    g_services.store(services ? services : &kDeviceServices);
}

const qn_key_services& qn_key_services_get(void) { return *g_services.load(); }

void qn_activity_reset_knob_tick(void) { g_last_knob_tick.store(0); }

int32_t qn_activity_set_volume(int32_t volume) {
    const auto ceiling = int32_t(sys_data_get(SYS_DATA_MAX_VOLUME));
    if (volume > ceiling) volume = ceiling;
    if (volume < 0) volume = 0;
    sys_data_set(SYS_DATA_VOLUME, volume);
    system_if_set_volume(volume, volume);
    return volume;
}

int32_t qn_activity_on_key_message(qn_activity* activity, const qn_gui_msg* message) {
    if (!activity || !message) return 0;
    const qn_key_event event{message->tick, message->code, int32_t(message->first)};
    qn_view* root = root_of(activity);
    const int32_t slot = key_slot(event.key);
    if (slot < 0) return 0;
    int32_t& pressed = activity->key_states[slot];
    if (event.code == QN_MSG_KEY_DOWN) pressed = 1;
    // A key held while the activity started reaches no view until it is pressed again.
    const int32_t taken = pressed == 1 ? qn_activity_walk_key(activity, root, &event) : 0;
    if (event.code == QN_MSG_KEY_UP) pressed = 0;
    return taken != 0 ? 1 : 0;
}

int32_t qn_activity_on_knob_message(qn_activity* activity, const qn_gui_msg* message) {
    if (!activity || !message) return 0;
    qn_log_debug(kTag, "qn_activity_on_knob_message %d\n", message->code);
    qn_view* root = root_of(activity);
    if (!root) return 0;
    const qn_knob_event event{message->tick, message->first, message->code};
    if (uint32_t(message->tick - g_last_knob_tick.load()) < kKnobGateMs) return 0;
    if (qn_activity_walk_wheel(activity, root, &event) == 0) {
        // The locked-volume notice leaves the gate where it was, so the next step is taken.
        if (hooks().check_locked_volume && hooks().check_locked_volume(activity) != 0) return 0;
        if (line_out_fixed()) {
            show_notice(activity, "vol_not_adjust");
        } else if (sys_data_get(SYS_DATA_VOLKEY_LOCK) == 1) {
            show_notice(activity, "volkey_locked");
        } else {
            qn_activity_volume_knob_step(activity, &event);
            qn_activity_show_volume(activity);
        }
    }
    g_last_knob_tick.store(message->tick);
    return 0;
}

int32_t qn_activity_volume_knob_step(qn_activity*, const qn_knob_event* event) {
    if (!event) return 0;
    if (event->code == QN_MSG_KNOB_DOWN) step_volume(-1);
    if (event->code == QN_MSG_KNOB_UP) step_volume(+1);
    return 0;
}

int32_t qn_activity_volume_key_step(qn_activity*, const qn_gui_msg* message) {
    if (!message || line_out_fixed()) return 0;
    // The volume keys follow the screen when it is mounted upside down; the remote's do not.
    const int32_t flip = qn_key_services_get().display_is_flipped() ? -1 : 1;
    switch (uint32_t(message->first)) {
    case QN_KEY_REMOTE_VOL_UP: step_volume(+1); break;
    case QN_KEY_REMOTE_VOL_DOWN: step_volume(-1); break;
    case QN_KEY_VOL_UP: step_volume(+flip); break;
    case QN_KEY_VOL_DOWN: step_volume(-flip); break;
    default: break;
    }
    return 0;
}

void qn_activity_show_volume(qn_activity* activity) {
    const qn_activity_hooks& h = hooks();
    if (!h.volume_dialog_show) return;
    const bool open = qn_activity_find_live(activity, kVolumeLayer) != nullptr;
    void* dialog = h.volume_dialog_show(activity);
    if (!open || !dialog) return;
    if (h.volume_dialog_refresh) h.volume_dialog_refresh(activity, dialog);
    if (h.touch_dialog_control) h.touch_dialog_control(dialog, kDialogRestart, kVolumeShowMs);
}

int32_t qn_activity_screen_off(void) {
    if (!qn_key_services_get().backlight_status()) return 0;
    const bool update_done = !hooks().music_update_is_done || hooks().music_update_is_done();
    if (sys_data_get(SYS_DATA_SCREENSAVER) != 0 && update_done)
        qn_gui_post_message(QN_MSG_SCREENSAVER);
    system_if_close_backlight();
    return 0;
}

void qn_activity_request_render_all(void) {
    if (qn_key_services_get().backlight_status()) return;
    qn_gui_post_message(QN_MSG_RENDER_ALL);
    sys_data_reset_idle();
}
