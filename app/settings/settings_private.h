// What the settings screens share inside the module: the layout lookup of a screen, the scroll
// guard of taps and the hooks to screens built elsewhere.
#pragma once

#include <cstdint>

#include "app/settings/settings.h"
#include "quarn/activity/view_walks.h"

struct wmt_view;

enum : int32_t { QN_SETTINGS_NAME_BYTES = 64, QN_SETTINGS_PATH_BYTES = 260 };

// A screen's layout file and its view group's binding.
struct qn_screen_layout {
    char path[QN_SETTINGS_PATH_BYTES];
    qn_view_handler handler;
};

// Finds the first of `files` that begins with `name` and fills the full path in the theme's
// layout folder and a binding named `group` without handlers: true on a match.
bool qn_settings_find_layout(const char* const* files, int32_t count, const char* name,
                             const char* group, qn_screen_layout* out);
// Opens a page of the settings screens: adds the layout file of `files` that `name` begins
// with, makes the live view `group` (destroyed by `destroy` with `record`), applies the font-size
// offset when asked, gives the group the common canvas fill, attaches the view and makes its
// canvas. The group, or null with nothing left behind (the record stays the caller's).
qn_view* qn_settings_open_page(qn_activity* activity, const char* const* files, int32_t count, const char* name,
                               const char* group, void (*destroy)(void* record), void* record, bool font_offset,
                               qn_screen_layout* layout, wmt_view** view);
// False while a scroll or fling of the layer's scene still runs (taps are refused then).
bool qn_settings_scroll_finished(wmt_view* layer);
// Opens a screen or dialog of another module through the hooks; logs when none is connected.
void qn_settings_open(qn_activity* activity, const char* what);
// Marks a pressed entry (touch down) and clears the mark (up, move).
int32_t qn_settings_press(qn_view* view, wmt_view* layer, wmt_event* event);
int32_t qn_settings_release(qn_view* view, wmt_view* layer, wmt_event* event);
// The gestures of a button: its click with the press marks.
qn_view_gestures qn_settings_button(qn_view_gesture_fn click);
// The text of `key` in a text file (empty when missing).
void qn_settings_text(const char* file, const char* key, char16_t* out, int32_t chars);
// Fills the canvas with the group's first background pixel or its colour, as the canvas takes it.
int32_t qn_settings_fill_canvas(qn_view* group, wmt_view* layer, qn_canvas* canvas);
// The certificate list's page loader and row tap.
struct qn_touch_listview;
struct qn_list;
int32_t qn_certificate_load(qn_touch_listview* view, qn_list** page, int32_t page_size, int32_t* total);
int32_t qn_certificate_click(qn_view* group, wmt_view* layer, wmt_event* event);
