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

// The system state thread. Interim: start makes the parameter block and stop drops it; the
// thread itself (backlight, power saving, timers, battery) comes with its own work.
void system_lister_start(void);
void system_lister_stop(void);
// Asks the system state thread to re-read the storage capacities on its next turn.
void qn_gui_request_storage_refresh(void);
