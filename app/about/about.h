// The device information screens: the about page (model, serial number, capacity, Wi-Fi
// address, build time; swiped aside it closes), its QR code dialogs, the credits screen behind
// ten taps on the icon and the test mode behind ten taps on the title. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quarn/activity/activity.h"
#include "quarn/dialog/dialog.h"

struct qn_topbar;
struct qn_touch_dialog;

struct qn_about_dev {
    wmt_view* view;
    qn_screen_desc screen;  // layout path and root handler record
    qn_activity* activity;
    qn_topbar* topbar;
    float capacity[2];  // the figure shown last (both from one reading)
};

// "orlo_about_dev": opens the page; null when the layout or memory is missing.
qn_about_dev* qn_about_dev_create(qn_activity* activity, const char* name);
// Its live-view destroy function: 0, or -1 for null.
int32_t qn_about_dev_destroy(qn_about_dev* about);
// The "qrcode" dialog: which 0 the machine number, 1 the device serial number.
qn_touch_dialog* qn_qrcode_dialog_show(qn_activity* activity, int32_t which);
// The "url_qrcode" dialog: which 0 its second picture, 1 its first.
qn_touch_dialog* qn_url_qrcode_dialog_show(qn_activity* activity, int32_t which);

// Draws `text` as a QR code (8-bit data, smallest version, level H) with a white border of
// three modules into the canvas area x, y, w, h (canvas pixels), `module` pixels a module, from
// the area's top-left corner, or centred when `centred` is set. 0 drawn; -1 the area is too
// small (logged "the view size to min."), -2 the text does not encode.
int32_t qn_qrcode_draw(qn_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h,
                       const char* text, int32_t module, int32_t centred);

// The credits screen "orlo_staff": a fire over which the credit lines rise; a long press closes
// it. `seed` fixes its random numbers (0: a seed of the clock).
struct qn_staff;
qn_staff* qn_staff_create(qn_activity* activity, const char* name, uint32_t seed);
int32_t qn_staff_destroy(qn_staff* staff);
// One frame of the fire and the lines (what timer 15 runs every 50 ms).
void qn_staff_frame(qn_staff* staff);
// The credit lines of a file (the screen reads "z:\credits.txt"), UTF-8 one a line without the
// line ends; none when the file cannot be read.
std::vector<std::u16string> qn_staff_read_lines(const char16_t* path);

// The tenth tap on the title: shows "adb" with the new state and switches the debug bridge;
// switching it on copies the music database onto the card first.
void qn_about_test_mode_switch(qn_activity* activity);
// Copies the open music database to the device path (e.g. "a:\usrlocal_media.db") with SQLite's
// online backup, consistent while other threads use it: 0, or -1.
int32_t qn_about_copy_music_db(const char16_t* device_path);

// What the page reads of the world; tests replace it with fakes.
struct qn_about_sources {
    float (*capacity_free)(void);   // the first capacity figure of drive "a", GB
    float (*capacity_total)(void);  // GB
    const char* build_date;         // "Oct 28 2019"
    const char* build_time;         // "15:58:28"
};
void qn_about_set_sources(const qn_about_sources* sources);  // null: the built-in ones
// The capacity check the 1000 ms timer runs.
void qn_about_dev_check_capacity(qn_about_dev* about);
// The tap counters (icon, title) of the open page.
int32_t qn_about_icon_taps(void);
int32_t qn_about_title_taps(void);
