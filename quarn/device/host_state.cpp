// The host state words of the device-service layer, the simulated sleep and the plain-print
// helper. The sleep polls its flag every millisecond; `system_if_wakeup` and the shutdown latch
// are what end it.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "quarn/device/device_private.h"
#include "quarn/host/host.h"

namespace {

qn_device_state g_state;

}  // namespace

qn_device_state& qn_device_host_state(void) { return g_state; }

namespace {
std::atomic<void (*)(void)> g_state_notify{nullptr};
}  // namespace

void system_if_set_state_notify(void (*notify)(void)) { g_state_notify.store(notify); }

void qn_device_state_changed(void) {
    if (auto notify = g_state_notify.load()) notify();
}

void qn_device_reset_state(void) {
    g_state.backlight_on = 1;
    g_state.asleep = 0;
    g_state.shutting_down = 0;
    g_state.battery_level = 96;
    g_state.power_info_calls = 0;
    g_state.battery_direction = 0;
    g_state.charger_in = 0;
    g_state.headset_in = 1;
    g_state.adb_on = 0;
    g_state.backlight_level = 0;
    g_state.left_volume = 0;
    g_state.right_volume = 0;
    g_state.balance = 0;
    g_state.volume_mode = 0;
    g_state.digital_filter = -1;
    g_state.fm_frequency = 76000;
    g_state.storages_out = 0;
    g_state.volume_word = 0;
}

void qn_device_print(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) return;
    size_t length = std::strlen(line);
    std::fwrite(line, 1, length, stdout);
    std::fflush(stdout);
}

int32_t system_if_sleep(void) {
    qn_log_debug(kDeviceTag, "\nSleep in\n");
    g_state.asleep = 1;
    // A wake-up given before the flag was raised is overwritten by it; the shutdown latch is
    // sticky, so a stopping system is never held even when its wake-up came too early.
    while (g_state.asleep.load() != 0 && g_state.shutting_down.load() == 0) qn_sleep(1);
    g_state.asleep = 0;
    qn_log_debug(kDeviceTag, "\nSleep out\n");
    return 0;
}

void system_if_wakeup(void) { g_state.asleep = 0; }

void qn_device_set_shutdown(int32_t shutting_down) {
    g_state.shutting_down = shutting_down != 0 ? 1 : 0;
}
