// The lists that read no library table of their own: the songs the player is playing now, the
// user agreement, the first-run and the system-settings language choices, and the recently
// added songs. Their page loaders and taps, filled into the descriptor table.
#pragma once

#include <cstdint>

#include "quarn/widgets/view_base.h"

struct qn_list;
struct qn_listview;
struct qn_touch_listview;
struct wmt_event;
struct wmt_view;

// What these lists ask of the player and the activity manager; filled by the app at start-up.
// An absent entry does nothing.
struct qn_small_list_services {
    void (*player_post)(int32_t message, intptr_t value);  // message 13: play item n
    void (*player_set_busy)(int32_t busy);
    void (*player_close)(void);
    void (*player_set_list_key)(const char16_t* key);
    int32_t (*go_player)(void);  // absent: qn_activity_mng_go_player
    void (*qrcode_show)(void);  // the device information's QR code dialog
};
void qn_listview_set_small_list_services(const qn_small_list_services* services);

enum : int32_t {
    QN_EULA_LINE_BYTES = 127,  // a longer line continues on the next row
    QN_RECENT_ADD_PROVISIONAL_ROWS = 1024,
};

// The user-agreement file of a language code ("z:\eula\en" for codes without their own).
const char* qn_eula_file(int32_t language);

// Page loaders (qn_listview_page_loader): the rows, or -1 for a missing argument.
int32_t qn_cur_songlist_load(qn_touch_listview* view, qn_list** page, int32_t page_size, int32_t* total);
int32_t qn_eula_load(qn_touch_listview* view, qn_list** page, int32_t page_size, int32_t* total);
int32_t qn_language_load(qn_touch_listview* view, qn_list** page, int32_t page_size, int32_t* total);
// 2, 0 when the row list cannot be made, -1 for a missing argument.
int32_t qn_recent_add_load(qn_touch_listview* view, qn_list** page, int32_t page_size, int32_t* total);

// Plays row n of the current song list (player message 13): 1, or 0 without a row.
int32_t qn_cur_songlist_play(qn_listview* listview, int32_t row);
// First run: the chosen language, the first run over, the player restarted. 1, or 0 for a row
// outside the table.
int32_t qn_language_first_run_choose(int32_t row);

// Taps (row = the touched row).
int32_t qn_cur_songlist_click(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_eula_click(qn_view* group, wmt_view* layer, wmt_event* event);  // 1, nothing
int32_t qn_language_click(qn_view* group, wmt_view* layer, wmt_event* event);
// System settings: a new language rebuilds every screen; the same one changes nothing.
int32_t qn_sys_set_language_click(qn_view* group, wmt_view* layer, wmt_event* event);
// The language change itself, by row: 1 when the language changed, 0 when it was the same or
// the row is outside the table.
int32_t qn_sys_set_language_choose(int32_t row);
