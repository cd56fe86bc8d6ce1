// Backlight, battery, charger and LED of the host. The backlight goes dark when the system turns
// the screen off (the power key, the backlight time-out): the window then shows black and the
// screen reads off, so standby counts and the lock screen's rules run; the power key wakes it
// through the screen-on road (a touch on the dark screen is swallowed by the activity loop). The
// charger follows the host's keys and the battery level comes from a small simulation that the
// system state thread polls.
#include "quarn/device/device_private.h"
#include "quarn/host/host.h"

namespace {

constexpr int32_t kPowerState = 3;
constexpr int32_t kPowerCallsPerRound = 100;

}  // namespace

int32_t system_if_backlight_status(void) { return qn_device_host_state().backlight_on.load(); }

void system_if_open_backlight(void) {
    qn_log_debug(kDeviceTag, "%s.\n", __func__);
    qn_device_host_state().backlight_on = 1;
    qn_window_set_dark(0);
    qn_device_state_changed();
}

void system_if_close_backlight(void) {
    qn_log_debug(kDeviceTag, "%s.\n", __func__);
    qn_device_host_state().backlight_on = 0;
    qn_window_set_dark(1);
    qn_device_state_changed();
}

void system_if_set_backlight(int32_t percent) {
    qn_device_host_state().backlight_level = percent;
    qn_log_debug(kDeviceTag, "%s backlight_level:%d.\n", __func__, percent);
}

int32_t system_if_get_backlight(void) {
    int32_t percent = qn_device_host_state().backlight_level.load();
    qn_log_debug(kDeviceTag, "%s backlight_level:%d.\n", __func__, percent);
    return percent;
}

int32_t system_if_get_power_info(int32_t* level) {
    qn_device_state& state = qn_device_host_state();
    // Every hundred-and-first call skips the level, as a device between two readings does.
    if (state.power_info_calls.load() == kPowerCallsPerRound) {
        state.power_info_calls = 0;
        return kPowerState;
    }
    state.power_info_calls.fetch_add(1);
    int32_t battery = state.battery_level.load();
    if (state.battery_direction.load() == 0) {
        if (battery < 1) battery = 30;
    } else {
        if (battery > 30) battery = 1;
    }
    state.battery_level = battery;
    if (level) *level = battery;
    return kPowerState;
}

int32_t system_if_check_battery(int32_t* charger, int32_t* other) {
    if (charger) *charger = qn_device_host_state().charger_in.load();
    if (other) *other = 0;
    return 0;
}

int32_t system_if_get_ac_status(int32_t* charger, int32_t* usb_power) {
    if (charger) *charger = 0;
    if (usb_power) *usb_power = qn_device_host_state().charger_in.load();
    return 0;
}

void system_if_charge_status(int32_t* charger, int32_t* a, int32_t* b) {
    if (charger) *charger = qn_device_host_state().charger_in.load();
    if (a) *a = 1;
    if (b) *b = 1;
}

void system_if_set_charger(int32_t in) {
    qn_device_host_state().charger_in = in;
    qn_device_state_changed();
}

void system_if_charge_control(int32_t enable, int32_t /*voltage_mv*/, int32_t /*a*/,
                              int32_t current, int32_t /*b*/, int32_t /*c*/, int32_t /*d*/,
                              int32_t /*e*/) {
    qn_log_debug(kDeviceTag, "charge_control enable_disable = %d, charge_current = %d\n", enable,
                 current);
}

int32_t system_if_keep_awake(void) { return 0; }

int32_t system_if_set_idle_state(int32_t /*state*/) { return 1; }

void system_if_charge_power_key(void) { qn_log_debug(kDeviceTag, "%s\n", __func__); }

int32_t system_if_set_led(int32_t state) {
    qn_log_debug(kDeviceTag, "%s state %d\n", __func__, state);
    return 0;
}

int32_t system_if_led_query(void) { return 0; }

int32_t system_if_led_refresh(void) { return 0; }

int32_t system_if_power_sim_toggle(void) {
    qn_device_state& state = qn_device_host_state();
    int32_t direction = state.battery_direction.load() != 0 ? 0 : 1;
    state.battery_direction = direction;
    return direction;
}

void system_if_AddWakeUp(const char* text) {
    qn_log_debug(kDeviceTag, "\nsystem_if_AddWakeUp %s\n", text);
}
