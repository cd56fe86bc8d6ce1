// The step counter: a screen with the device's step count (refreshed every second), its reset
// dialog and the standby warning; the history of daily counts as a list of the music database's
// step rows, for all days or one month chosen in a year-and-month picker. Counting, resetting and
// the daily recording are the device's and the system state thread's; this is the interface
// around them. Everything runs on the GUI thread.
#pragma once

#include <cstdint>
#include <ctime>

struct qn_activity;
struct qn_topbar;
struct wmt_view;
struct qn_touch_dialog;
struct qn_touch_listview;
struct qn_list;

enum : int32_t {
    QN_STEP_ROW_PX = 30,      // one picker row
    QN_STEP_FIRST_YEAR = 2018,
    QN_STEP_MAX_YEARS = 53,
    QN_STEP_TICK_MS = 1000,
    QN_STEP_SNAP_MS = 500,
    QN_STEP_FLING_SPEED = 600,  // px/s: faster flings glide on over the rows
};

// The month picker's state (seven 32-bit words).
struct qn_step_date_state {
    int32_t year_offset;   // px, one row per year from 2018
    int32_t month_offset;  // px, one row per month
    int32_t down_offset;   // the touched wheel's offset at touch down
    int32_t confirmed;
    int32_t row_height;
    int32_t year_rows;
    int32_t month_rows;
};
static_assert(sizeof(qn_step_date_state) == 28);

// Fills the state for today (year, month 1..12). A clock before 2018 still gives one year row
// and offsets of 0.
void qn_step_date_init(qn_step_date_state* state, int32_t year, int32_t month);
// The month's list key "step\YYYY-MM" of the picker's rows, into `out` (`units` units).
void qn_step_month_key(const qn_step_date_state* state, char16_t* out, int32_t units);

// ---------------------------------------------------------------------------------------------
// The screen.
struct qn_step_screen {
    wmt_view* view;
    char layout_path[260];
    qn_activity* activity;
    qn_topbar* topbar;
};

// "orlo_step": opens the screen (callers first close any "vg_step_orlo"); null when the layout
// or memory is missing.
qn_step_screen* qn_step_create(qn_activity* activity, const char* name);
int32_t qn_step_destroy(qn_step_screen* screen);  // -1 for null, else 0
// The refresh: reads the device's count into "step_tv_step".
void qn_step_tick(qn_step_screen* screen);

void qn_step_reset_dialog_open(void* unused, qn_activity* activity);
void qn_step_date_dialog_open(void* unused, qn_activity* activity);
// Opens (or reopens) the history list for a key ("step" or a month's key).
void qn_step_history_open(qn_activity* activity, const char16_t* key);
// The history list's page loader.
int32_t qn_step_list_load(qn_touch_listview* view, qn_list** page, int32_t size, int32_t* total);

// Fills the history list's descriptor and registers "orlo_step" with the settings page.
void qn_steps_install(void);
// The date the month picker starts from (null: the host's local time). Tests.
void qn_step_set_today(std::tm (*today)());
