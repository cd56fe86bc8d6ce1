// Inside the system state thread: its state record (shared by the parameter block and the
// thread's turn), the services the turn calls (gathered in one table so a test can drive it with
// a fake device and recorders) and the turn itself.
#pragma once

#include <atomic>
#include <mutex>

#include "quarn/device/device.h"
#include "quarn/host/host.h"
#include "quarn/sysdata/system_lister.h"

struct system_lister_state {
    qn_module_thread thread;
    qn_mutex wake = nullptr;  // raised to run a turn before the next second
    std::mutex lock;  // guards every field below but the sample rate
    // Timers: switches, allowed seconds, counted seconds and the second each step last looked.
    int32_t backlight_on = 1;
    int32_t backlight_time = 0;
    int32_t backlight_count = 0;
    uint32_t backlight_last = 0;
    int32_t powersave_time = 0;
    int32_t powersave_count = 0;
    int32_t powersave_on = 0;
    uint32_t powersave_last = 0;
    int32_t sleep_time = 0;
    int32_t sleep_count = 0;
    int32_t sleep_on = 0;
    uint32_t sleep_last = 0;
    int32_t standby_time = 60;
    int32_t standby_count = 0;
    int32_t standby_on = 1;
    uint32_t standby_last = 0;
    // Charger and battery.
    int32_t charger = 0;
    int32_t aux_power = 0;
    uint32_t charge_last = 0;
    int32_t charge_seconds = 0;
    int32_t charge_state = 0;  // 0 undecided, 1 charge control sent, 2 none needed
    int32_t battery_level = 0;
    int32_t power_state = 0;
    uint32_t battery_last = 0;
    int32_t warning_flags = 7;  // 4: band 11..15, 2: band 6..10, 1: band 1..5
    int32_t power_off_notices = 0;
    // Clock, storage, blockers, LED, output and rotation.
    uint32_t clock_last = 0;
    int32_t clock_count = 0;
    int32_t storage_refresh = 1;
    int32_t blocking = 0;
    int32_t led_colour = -1;
    int32_t led_on = 0;
    std::atomic<int32_t> sample_rate{0};  // written by the audio side without the lock
    int32_t output_device = 3;
    int32_t rotation = 0;
    int32_t orientation = 0;
    int32_t orientation_countdown = 30;
};

namespace qn_sysdata {

struct lister_services {
    // Device.
    decltype(&system_if_get_ac_status) get_ac_status;
    decltype(&system_if_keep_awake) keep_awake;
    decltype(&system_if_backlight_status) backlight_status;
    decltype(&system_if_set_idle_state) set_idle_state;
    decltype(&system_if_wifi_connect_status) wifi_connect_status;
    decltype(&system_if_set_date_time) set_date_time;
    decltype(&system_if_get_output_device) get_output_device;
    decltype(&system_if_orientation_get) orientation_get;
    decltype(&system_if_led_query) led_query;
    decltype(&system_if_led_refresh) led_refresh;
    decltype(&system_if_set_led) set_led;
    decltype(&system_if_charge_control) charge_control;
    decltype(&system_if_sleep) sleep;
    decltype(&system_if_wakeup) wakeup;
    decltype(&system_if_bt_restart) bt_restart;
    decltype(&system_if_reset_steps) reset_steps;
    decltype(&system_if_step_update) step_update;
    decltype(&system_if_get_steps) get_steps;
    // GUI queue and the state of the services beside it.
    int32_t (*post)(int32_t code, intptr_t first, intptr_t second);
    int32_t (*power_message)(int32_t level);
    int32_t (*usb_state)(void);
    int32_t (*bt_busy)(void);
    int32_t (*wifi_busy)(void);
    int32_t (*bt_source_connected)(void);
    // The link, the local date and the step rows of the music database.
    int32_t (*notify_power_state)(uint8_t state, uint16_t a, uint16_t b, uint16_t c);
    void (*local_date)(int32_t* year, int32_t* month, int32_t* day);
    int32_t (*insert_step_row)(const char16_t* date, int32_t steps);
};

// The services in use: the real ones unless a test replaced them (null restores them).
const lister_services& lister_svc();
void set_lister_services(const lister_services* replacement);

// The installed hooks of the modules above (entries may be null).
const system_lister_hooks& lister_hooks();

// One turn of the thread without its pause: the checks under the lock, then the posts and the
// device sleep.
void system_lister_turn(system_lister_state* state);
// Ends the state's thread when it runs (waking a sleeping device until it has left).
void system_lister_stop_thread(system_lister_state* state);

}  // namespace qn_sysdata

// The thread's pause after a turn: to the next whole second of the tick, or a short turn while
// the rotation follows the sensor (it has no change signal) or a test clock stands in.
uint32_t system_lister_pause_ms(const system_lister_state* s);
// Runs the next turn now (a change the turn acts on happened).
void system_lister_wake(system_lister_state* s);
