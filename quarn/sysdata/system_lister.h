// The numbered parameters of the system state thread: its timings and switches, its idle counts
// and what it last read from the device, under one lock so any thread may read and write them.
// Without a state a read answers 0 and leaves its result untouched, and a write does nothing.
#pragma once

#include <cstdint>

struct system_lister_state;

// Parameter ids.
enum : int32_t {
    SYSTEM_LISTER_BACKLIGHT_ON = 1,
    SYSTEM_LISTER_BACKLIGHT_TIME = 2,
    SYSTEM_LISTER_BACKLIGHT_COUNT = 3,
    SYSTEM_LISTER_POWERSAVE_TIME = 4,
    SYSTEM_LISTER_POWERSAVE_COUNT = 5,
    SYSTEM_LISTER_POWERSAVE_ON = 6,
    SYSTEM_LISTER_SLEEP_TIME = 7,
    SYSTEM_LISTER_SLEEP_COUNT = 8,
    SYSTEM_LISTER_SLEEP_LEFT = 9,
    SYSTEM_LISTER_SLEEP_ON = 10,
    SYSTEM_LISTER_CHARGER = 11,
    SYSTEM_LISTER_CHARGER_NOW = 12,
    SYSTEM_LISTER_SLEEP_SET = 13,
    SYSTEM_LISTER_BATTERY_LEVEL = 14,
    SYSTEM_LISTER_POWER_STATE = 15,
    SYSTEM_LISTER_STANDBY_TIME = 16,
    SYSTEM_LISTER_STANDBY_COUNT = 17,
    SYSTEM_LISTER_STANDBY_ON = 18,
    SYSTEM_LISTER_STORAGE_REFRESH = 19,
    SYSTEM_LISTER_BLOCKING = 20,
    SYSTEM_LISTER_LED_ON = 21,
};

// Creates the state with its start values (the charger and battery read from the device) and
// makes it the global one; the state thread's start builds on it. Answers the state, or null.
system_lister_state* system_lister_state_create(void);
// Releases the global state; parameters read and write nothing afterwards.
void system_lister_state_destroy(void);
system_lister_state* system_lister_state_get(void);

int32_t system_lister_get(int32_t id, int32_t* result);
void system_lister_set(int32_t id, int32_t value);
int32_t system_lister_get_param(system_lister_state* state, int32_t id, int32_t* result);
void system_lister_set_param(system_lister_state* state, int32_t id, int32_t value);
// The writes of ids 1..19 for a caller that already holds the state's lock; ids 4, 5 and 6
// leave the standby count alone here.
void system_lister_set_unlock(int32_t id, int32_t value);
void system_lister_set_param_unlock(system_lister_state* state, int32_t id, int32_t value);

// User activity: the backlight and power-save idle counts start again from 0.
void sys_data_reset_idle(void);

// The modules above the store that the state thread asks or tells: each owner installs its
// entries at start-up; an absent entry does nothing and a query answers its idle value.
struct system_lister_hooks {
    int32_t (*player_state)(void);          // 0 while playing (idle value 1)
    int32_t (*music_update_is_done)(void);  // 1 when no library update runs (idle value 1)
    int32_t (*http_msg_is_busy)(void);      // 1 while an online request runs (idle value 0)
    int32_t (*dlna_state)(void);            // 0 while the renderer is idle (idle value 0)
    int32_t (*link_connected)(void);        // 1 while a link peer is connected (idle value 0)
    void (*screen_off)(void);
    void (*storage_info_refresh)(void);
    // Stores the day's steps ("YYYY-MM-DD", count) as a step row of the music database.
    int32_t (*insert_step_row)(const char16_t* date, int32_t steps);
};
// Takes every non-null entry; null entries keep what was installed before.
void system_lister_install_hooks(const system_lister_hooks* hooks);
void system_lister_clear_hooks(void);

// The system state thread: every 10 ms it counts the idle timers, watches charger, battery, LED,
// clock, output device and rotation, and tells the GUI thread what is due. Start answers the
// state, or null when the thread could not start; stop wakes a sleeping device first, so it
// never waits on a standby.
system_lister_state* system_lister_start(void);
void system_lister_stop(void);
// The audio side reports a new output sample rate (it picks the LED colour); 0 is ignored.
void system_lister_sample_rate_changed(int32_t rate);
// Date and step bookkeeping: a new day resets the device's step counter; the day's steps are
// stored as a step row when step recording is on.
void system_lister_update_date(void);
// All idle counts start again from now, and the battery is read again.
void system_lister_reset_counters(void);
// Asks the system state thread to re-read the storage capacities on its next turn.
void qn_gui_request_storage_refresh(void);
