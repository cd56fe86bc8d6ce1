// The small dialogs of the system settings: the slider dialogs (backlight time, brightness,
// power-save time, sleep time), the font size choice, the library update, USB mode, rotation
// and screensaver choices, the time-set menu, the factory reset, the theme dialog and the theme
// package list, the colour tint editor, the clock format, clock set
// and date set wheels (and the language wheel no screen opens), and the power-save and sleep
// countdowns. Each opens over the system settings list by its base name, stores through the
// settings store and reloads the list when it closes.
//
// The countdown, sleep time and USB mode openers are declared in app/settings/settings.h, where
// the message handlers and the pull menus find them; they are defined here.
#pragma once

#include <cstdint>
#include <ctime>

#include "quarn/dialog/dialog.h"

// Openers: each answers the dialog (the open one unchanged when it is already open) or null.
qn_touch_dialog* qn_settings_bkl_time_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_settings_brightness_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_settings_powersave_time_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_settings_font_size_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_settings_color_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_settings_clock_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_settings_clock_set_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_date_set_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_settings_language_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_settings_update_type_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_screen_rotation_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_screensaver_set_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_settings_time_set_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_restore_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_settings_theme_dialog_show(void* view, qn_activity* activity);

// Registers the openers with the settings screens by base name and fills the theme list's
// slot (start-up).
void qn_settings_dialogs_install(void);
// Fills the slot of the theme package list "vg_listview_theme" (part of the install).
void qn_theme_list_install(void);

// ---------------------------------------------------------------------------------------------
// Picker wheels: a picture strip of one 30-pixel row per value, dragged vertically.

enum : int32_t {
    QN_WHEEL_ROW = 30,
    QN_WHEEL_FLING_SPEED = 600,  // a release faster than this flings
    QN_WHEEL_SETTLE_MS = 500,
    QN_DATE_FIRST_YEAR = 2018,
    QN_DATE_YEARS = 53,  // 2018 .. 2070
};

// How far to scroll (the drag handling subtracts it) so that an offset strictly between rows i
// and i + 1 settles on row i + 1 (forward) or row i; 0 on a row boundary. step is -30.
int32_t qn_wheel_snap_delta(int32_t step, int32_t count, int32_t forward, int32_t offset);

// A wheel of another module's dialog (the view's user data is its dialog): its offsets and rows;
// clip_tail cuts the rows past the last value. The touch handling answers 1.
struct qn_wheel {
    int32_t* offset;
    int32_t* down_offset;
    int32_t count;
    int32_t clip_tail;
};
int32_t qn_wheel_touch(wmt_view* layer, qn_view* view, wmt_event* event, const qn_wheel* wheel);
void qn_wheel_draw(qn_view* view, qn_canvas* canvas, const qn_wheel* wheel);

struct qn_clock_set_state {
    int32_t hour_offset;
    int32_t minute_offset;
    int32_t down_offset;  // the offset of the touched wheel at touch down
    int32_t confirmed;
    int32_t row;
};

struct qn_date_set_state {
    int32_t year_offset;
    int32_t month_offset;
    int32_t day_offset;
    int32_t down_offset;
    int32_t confirmed;
    int32_t row;
    int32_t year_count;
    int32_t month_count;
    int32_t day_count;
    qn_view* day_view;
};

// Stores the length of the month (index 0..11; above 11: 30 days) of `year` in the state.
void qn_date_set_days_in_month(qn_date_set_state* state, int32_t year, int32_t month);

// The local time the wheels start from and the date dialog reads when it confirms; null
// restores the host's clock (tests give their own).
using qn_settings_local_time_fn = void (*)(std::tm* out);
void qn_settings_set_local_time(qn_settings_local_time_fn source);
