// The settings screens: the settings-page title bar, the side menu with its icon strip, the
// system settings list and page, the certificate view and the shutdown countdowns.
#pragma once

#include <cstdint>

#include "quarn/graphics/graphics.h"
#include "quarn/widgets/view_base.h"

struct qn_activity;
struct qn_listview;
struct qn_touch_dialog;
struct qn_view;

void* qn_icon_create(qn_activity* activity, const char* name);
void* qn_settings_create(qn_activity* activity, const char* name);
void* qn_power_save_shutdown_timer_dialog_show(void* view, qn_activity* activity);
void* qn_sleep_shutdown_timer_dialog_show(void* view, qn_activity* activity);
// The system settings list with its title bar (an open one is closed first): 0.
int32_t qn_sys_set_listview_open(qn_activity* activity);
// The settings pages as other screens reach them: the lock of a play setting on the current
// output (0 free, 1 locked on this output, 2 the digital filter fixed by the playing track),
// the dialogs the quick toggles open, and the refresh of one value view of a page (each does
// nothing while its page is not open). The play settings dialogs take the caller's view (or
// null) and answer the dialog, the open one of that name, or null.
int32_t qn_play_settings_item_locked(int32_t item);
qn_touch_dialog* qn_output_select_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_settings_replaygain_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_settings_sleep_time_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_settings_usb_mode_dialog_show(void* view, qn_activity* activity);
void qn_play_settings_refresh_item(qn_activity* activity, const char* name);
void qn_sys_settings_refresh_item(qn_activity* activity, const char* name);
void qn_net_settings_refresh_item(qn_activity* activity, const char* name);
// Places the side menu and the icon strip at a tenth of the module tab bar's x, 20 pixels left
// of home and never right of it (flags as wmt_view_set_geometry's; the tab bar passes 1).
void qn_settings_set_geometry(qn_activity* activity, int32_t flags);
// 1 while the main pane stands slid to the right with the side menu beside it.
int32_t qn_settings_side_menu_shown(qn_activity* activity);
// Slides the main pane home over the side menu: 1 when the menu was shown.
int32_t qn_settings_side_menu_close(qn_activity* activity);
// The touch filter of the open side menu: a tap on the strip of the main pane that still shows
// beside it (any layer slid to the right with it) closes the menu and is taken (1); any other
// touch passes (0), so a drag of the strip moves the pane.
int32_t qn_settings_side_menu_touch(qn_activity* activity, wmt_view* layer, int32_t type);
// The USB storage and USB DAC screens ("vg_usb_orlo", "vg_dac_orlo", defined in app/usb).
void* qn_usb_create(qn_activity* activity, const char* name);
void* qn_dac_create(qn_activity* activity, const char* name);

// ---------------------------------------------------------------------------------------------
// The settings-page title bar: back arrow, title, a text at the right and a settings icon,
// stacked 10 above its owner page. Destroying it closes the owner first; it is also its live
// view's destroy function, so closing "vg_set_sub_back_orlo[##n]" by name does the same.
struct qn_set_sub_back;

// Creates and shows a bar ("orlo_set_sub_back"; numbered 1: "##301", "##302", ... while another
// bar is live); null when the layout or its view group is missing.
qn_set_sub_back* qn_set_sub_back_create(qn_activity* activity, const char* layout_name,
                                        const char16_t* title, int32_t numbered, const char* owner);
// 0, or -1 for null.
int32_t qn_set_sub_back_destroy(void* title_bar);
wmt_view* qn_set_sub_back_get_view(qn_set_sub_back* bar);
// 0 title, 1 attr text, 2 settings icon (null when the layout lacks it).
qn_view* qn_set_sub_back_get_child(qn_set_sub_back* bar, int32_t index);
int32_t qn_set_sub_back_owner_is(qn_set_sub_back* bar, const char* name);
void qn_set_sub_back_set_owner(qn_set_sub_back* bar, const char* name);
// The owner's view-group name ("" none; null for a null bar): what the list framework closes.
const char* qn_settings_title_owner(qn_set_sub_back* bar);
// Moves the unnumbered bar only (pages dragged sideways pass 0x10001): 0.
int32_t qn_set_sub_back_set_geometry(qn_activity* activity, const wmt_rect* rect, int32_t value,
                                     uint32_t flags);
// The settings title bar of a list view, or null.
qn_set_sub_back* qn_settings_list_title_bar(qn_listview* listview);
// A list page swiped away: 1 when its settings title bar closed it.
int32_t qn_settings_close_list_page(qn_listview* listview);
// Settings lists that draw their own rows: `draw` runs for each row of the list that the
// rectangle shows (below `rows`). 0, or -1 when the view is not a list's rows view.
struct qn_row_template;
using qn_settings_row_draw = void (*)(qn_listview* listview, wmt_view* layer, qn_canvas* canvas, int32_t row);
int32_t qn_settings_bind_visible_rows(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect,
                                      int32_t rows, qn_settings_row_draw draw);
// Draws picture `picture` of a row template (none when it has no such picture) at its place in
// the row whose top is `row_y` in the canvas.
void qn_settings_draw_row_picture(qn_canvas* canvas, const qn_row_template* row_template, int32_t picture,
                                  int32_t row_y);
// Settings lists that draw their rows from their own row template: `rows` names its views
// (kind, name, and for text views the QN_TEXT_* mode to set, 0 to keep the layout's); `binder`
// draws the visible rows. 0, or -1 when the template lacks them.
struct qn_settings_row_view {
    const char* kind;
    const char* name;
    uint32_t text_mode;
};
struct qn_touch_listview;
int32_t qn_settings_setup_row_views(qn_touch_listview* view, const qn_settings_row_view* rows, int32_t count,
                                    qn_view_draw_rect_fn binder);
// The template view of that name, or null.
const qn_row_template* qn_settings_row_template(const qn_listview* listview, const char* name);
// Draws `text` with the template's text view in `colour` at `rect` of the rows canvas (the
// template's place moved to its row). Nothing for an empty text or a missing template.
void qn_settings_draw_row_text(wmt_view* layer, qn_canvas* canvas, const qn_row_template* row_template,
                               const char16_t* text, uint32_t colour, const wmt_rect* rect);
// Lists whose rows are fixed-size records (the Bluetooth and the Wi-Fi list): the page list
// filled with `count` records of `record_bytes` each (the row count, or -1); the row a touch on
// the list's group landed on (-1 during a scroll or fling, or past the `rows` of the last load);
// the reload of the list `name` when it is the activity's top list and rests in place; a row
// text at the template's place moved to its row and `indent` to the right, `width` wide (0: the
// template's width).
struct qn_list;
int32_t qn_settings_fill_record_page(qn_touch_listview* view, qn_list** page, const void* records, int32_t count,
                                     int32_t record_bytes, int32_t* total);
int32_t qn_settings_touched_row(qn_view* group, wmt_view* layer, int32_t rows, qn_listview** out);
void qn_settings_refresh_top_list(qn_activity* activity, const char* name);
void qn_settings_draw_row_text_at(wmt_view* layer, qn_canvas* canvas, const qn_row_template* row_template,
                                  const char16_t* text, int32_t row_top, int32_t indent, int32_t width);
// A one-page list's loader: one row per text key of `file`, in order, each the `name` of a
// media record of the page list (the row count, or -1).
struct qn_list;
int32_t qn_settings_load_rows(qn_touch_listview* view, qn_list** page, int32_t* total, const char* file,
                              const char* const* keys, int32_t count);
// Opens a list with a numbered settings title bar titled `title_key` of `file`; a list of that
// name still open is closed first through its bar. Null when nothing was opened.
qn_listview* qn_settings_open_titled_list(qn_activity* activity, const char* name, const char16_t* key,
                                          const char* file, const char* title_key);

// ---------------------------------------------------------------------------------------------
// The system settings list "vg_listview_sys_set" and page "vg_sys_settings_orlo".

// Fills the list slots of the system settings and certificate lists (at start-up).
void qn_settings_install_lists(void);
// The value a row of the list shows (empty for rows without one), at most `chars` units.
void qn_sys_set_row_value(int32_t row, char16_t* out, int32_t chars);
// 1 for the switch rows (8, 12 to 16), else 0.
int32_t qn_sys_set_row_is_switch(int32_t row);
// Flips a switch row: stores (value + 1) mod 2 and reloads the list. 0, or -1 for other rows.
int32_t qn_sys_set_flip(qn_activity* activity, int32_t row);
// Acts on a tapped row (dialogs, switches, the language list): 1.
int32_t qn_sys_set_row_action(qn_activity* activity, int32_t row);
// The page form, which no screen opens: its refresh of a value view by attribute name (the
// page's scene view given, or null to redraw nothing).
void qn_sys_settings_refresh(qn_activity* activity, wmt_view* page, const char* name);
void* qn_sys_settings_create(qn_activity* activity, const char* name);

// ---------------------------------------------------------------------------------------------
// The certificate list "vg_listview_certificate" and the full-screen picture of a row.
struct qn_certificate_view;
void qn_certificate_listview_open(qn_activity* activity);
qn_certificate_view* qn_certificate_view_create(qn_activity* activity, const char* layout_name,
                                                int32_t row);
int32_t qn_certificate_view_destroy(void* record);

// ---------------------------------------------------------------------------------------------
// Screens and dialogs of other modules that the settings screens open. `open_screen` answers 1
// when it opened the named screen ("orlo_wifi_song", "orlo_equalizer", "orlo_net_settings",
// "play_set", "orlo_step", "orlo_tune", "bt", "language", or a dialog base name such as
// "settings_brightness"); absent or 0: the settings log that the screen is not connected.
struct qn_settings_hooks {
    int32_t (*open_screen)(qn_activity* activity, const char* name);
    void (*step_date_dialog)(qn_activity* activity);
    void (*book_setting_dialog)(qn_activity* activity);
    void (*book_percent_dialog)(qn_activity* activity, qn_listview* book_list);
    // The library update dialog (mode 1); absent: nothing starts.
    void (*music_update)(qn_activity* activity);
};
void qn_settings_set_hooks(const qn_settings_hooks* hooks);
const qn_settings_hooks& qn_settings_hooks_get(void);

// Screens of modules above the settings register their openers by name at start-up
// (`qn_settings_open` asks them before the `open_screen` hook); the opener answers 1 when it
// opened its screen. A second registration of a name replaces the first; null removes it.
using qn_settings_screen_opener = int32_t (*)(qn_activity* activity, const char* name);
void qn_settings_register_screen(const char* name, qn_settings_screen_opener opener);
// Opens a screen by name: the registered opener, then the `open_screen` hook; else logged.
void qn_settings_open(qn_activity* activity, const char* what);
