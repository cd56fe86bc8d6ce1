// Key and knob messages. Every key or knob message counts as user activity, even one that is
// then dropped as stale: a message that waited in the queue longer than its limit (a key 600 ms,
// a knob step 700 ms; key-up never) would act on a screen the user no longer sees.
#include <atomic>

#include "app/gui_message/gui_message.h"
#include "app/keys/keys.h"
#include "quarn/device/device.h"
#include "quarn/input/input.h"
#include "quarn/sysdata/sysdata.h"

namespace {

constexpr int32_t kPowerHoldLimit = 10;

// Held flag and power hold counter of the charge screen's keys (GUI thread only).
int32_t g_charge_held = 0;
int32_t g_power_hold = 0;

bool is_key_code(int32_t code) { return code >= QN_MSG_KEY_DOWN && code <= QN_MSG_KEY_LONG; }

bool stale(const qn_gui_msg* message, uint32_t limit_ms) {
    return uint32_t(qn_get_tick_count() - message->tick) > limit_ms;
}

// Steps shared by both key handlers: 1 when the key goes on to the handler's own steps.
bool key_accepted(qn_activity* activity, const qn_gui_msg* message) {
    if (!activity || !message || !is_key_code(message->code)) return false;
    sys_data_reset_idle();
    return message->code == QN_MSG_KEY_UP || !stale(message, QN_KEY_STALE_MS);
}

void toggle_screen() {
    if (system_if_backlight_status())
        qn_activity_screen_off();
    else
        qn_activity_request_render_all();
}

}  // namespace

int32_t qn_gui_msg_key(qn_activity* activity, const qn_gui_msg* message) {
    if (!activity || !message) return -1;
    if (!key_accepted(activity, message)) return 0;
    const qn_key_event event{message->tick, message->code, int32_t(message->first)};
    if (qn_key_handler(activity, &event) != 0) return 0;
    // Back that no screen took closes the page on top.
    if (qn_activity_on_key_message(activity, message) == 0 && message->code == QN_MSG_KEY_UP &&
        (uint32_t(message->first) & QN_KEY_BACK) != 0)
        qn_back_key(activity);
    return 0;
}

int32_t qn_gui_msg_knob(qn_activity* activity, const qn_gui_msg* message) {
    if (!activity || !message) return -1;
    if (message->code != QN_MSG_KNOB_DOWN && message->code != QN_MSG_KNOB_UP) return 0;
    sys_data_reset_idle();
    if (stale(message, QN_KNOB_STALE_MS)) return 0;
    qn_activity_on_knob_message(activity, message);
    return 0;
}

int32_t qn_gui_msg_charge_key(qn_activity* activity, const qn_gui_msg* message) {
    if (!activity || !message) return -1;
    if (!key_accepted(activity, message)) return 0;
    const bool power = (uint32_t(message->first) & QN_KEY_POWER) != 0;
    switch (message->code) {
    case QN_MSG_KEY_UP:
        if (g_charge_held) {
            g_charge_held = 0;
        } else if (power) {
            toggle_screen();
        }
        break;
    case QN_MSG_KEY_REPEAT:
    case QN_MSG_KEY_LONG:
        g_charge_held = 1;
        // Counted over all presses: a release does not reset it.
        if (power && ++g_power_hold > kPowerHoldLimit) {
            g_power_hold = 0;
            system_if_charge_power_key();
        }
        break;
    default: break;
    }
    return 0;
}

int32_t qn_gui_msg_power_key(qn_activity*, const qn_gui_msg*) {
    toggle_screen();
    return 0;
}
