// GUI message dispatch: once per loop turn the GUI thread takes at most one message from the GUI
// queue and runs the handler its table names for the message's code (the main activity's
// table or the charge activity's). Handlers therefore always run on the GUI thread.
#pragma once

#include <cstdint>

#include "quarn/activity/activity.h"
#include "quarn/dialog/dialog.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/layout/layout.h"
#include "quarn/widgets/textview.h"

struct qn_listview;
struct qn_gui_list_facts;

typedef int32_t (*qn_gui_msg_fn)(qn_activity* activity, const qn_gui_msg* message);

struct qn_gui_msg_handler {
    uint32_t code;
    qn_gui_msg_fn handler;
};

enum : int32_t {
    QN_GUI_MSG_TABLE_ROWS = 128,
    QN_KEY_STALE_MS = 600,   // key messages older than this are dropped (key-up never)
    QN_KNOB_STALE_MS = 700,  // knob steps older than this are dropped
};

extern const qn_gui_msg_handler qn_gui_msg_table[QN_GUI_MSG_TABLE_ROWS];
extern const qn_gui_msg_handler qn_gui_msg_charge_table[QN_GUI_MSG_TABLE_ROWS];

void qn_gui_message_dispatch(qn_activity* activity);
void qn_gui_message_dispatch_charge(qn_activity* activity);

// The handlers of the key, knob, power and screen rows.
int32_t qn_gui_msg_key(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_knob(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_charge_key(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_power_low(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_power_low_off(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_power_key(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_shutdown_timer(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_render_all(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_screensaver(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_rotation(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_power_off(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_empty(qn_activity* activity, const qn_gui_msg* message);
// Runs the function a worker thread posted with QN_MSG_GUI_CALL.
int32_t qn_gui_msg_call(qn_activity* activity, const qn_gui_msg* message);

// ---------------------------------------------------------------------------------------------
// Storage, USB, output, Bluetooth audio, AirPlay and DLNA (storage_handlers.cpp,
// output_handlers.cpp).

// Switches to the mode screen "dac", "usb", "bt_input" or "airplay"; any other name only stops
// the library update, closes the screensaver and wakes the screen.
void qn_gui_message_show_mode_screen(qn_activity* activity, const char* mode);
// 1 while one of the four mode screens is shown, else 0 (also without an activity).
int32_t qn_gui_message_mode_screen_shown(qn_activity* activity);
// Closes every list view showing the drive (a data key beginning with the prefix, or a
// bookmark list), then drops the list tables of the drive's managed folders.
void qn_gui_message_close_drive_lists(qn_activity* activity, const char16_t* prefix);
// The AirPlay retry timer: posts QN_MSG_AIRPLAY_TURN_ON once and kills itself.
void qn_airplay_try_again_callback(intptr_t id, void* user_data);

enum : intptr_t { TIMER_ID_AIRPLAY_TRY_AGAIN = 17 };
enum : int32_t { QN_AIRPLAY_TRY_AGAIN_MS = 5000 };

int32_t qn_gui_msg_tf_insert(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_tf_remove(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_sdcard_mount(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_otg_insert(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_otg_remove(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_usb_audio_insert(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_usb_audio_remove(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_usb_insert(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_usb_remove(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_music_update(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_jack_insert(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_jack_remove(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_output_changed(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_bt_audiosource(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_bt_audiosink(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_airplay_turn_on(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_airplay_turn_off(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_airplay_try_again(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_dlna_play(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_dlna_turn_on(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_dlna_turn_off(qn_activity* activity, const qn_gui_msg* message);

// ---------------------------------------------------------------------------------------------
// Notices, results and list requests (notice_handlers.cpp, list_handlers.cpp).

enum : int32_t {
    QN_ERROR_TEXT_CHARS = 1024,
    QN_APPENDED_TEXT_CHARS = 259,  // a notice text with its appended code
    QN_ERROR_CODE_CHARS = 63,
};

int32_t qn_gui_msg_load_fail(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_no_song(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_data_dealing(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_rm_result(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_add_result(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_song_nosupport(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_playfail(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_song_count(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_tidal_subscription(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_user_pwd_err(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_repeat_name(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_max_count(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_eula(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_player_reset_flag(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_list_refresh(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_connect_list_refresh(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_listview_relayout(qn_activity* activity, const qn_gui_msg* message);

// A notice's text view with " Error:%d"-like text appended, kept within 259 characters; the
// spaces inside the appended code are no-break spaces, so a wrap never splits the code.
void qn_gui_message_append_code(qn_activity* activity, const char* view, const char* format,
                                intptr_t code);

// ---------------------------------------------------------------------------------------------
// What the handlers reach outside the toolkit: one replaceable table, filled by default with
// the owners' functions (tests put in recorders). Null restores the defaults.
struct qn_gui_message_services {
    // Mode screens and the screens a handler opens or closes.
    void* (*dac_create)(qn_activity* activity, const char* name);
    void* (*usb_create)(qn_activity* activity, const char* name);
    void* (*bt_input_create)(qn_activity* activity, const char* name);
    void* (*airplay_create)(qn_activity* activity, const char* name);
    void (*bt_input_destroy)(void* screen);
    void* (*record_operation_listview_create)(qn_activity* activity, const char16_t* pattern);
    void (*set_sub_back_destroy)(void* title_bar);
    void (*bt_listview_refresh)(qn_activity* activity);
    void (*wifi_listview_refresh)(qn_activity* activity);
    void (*play_settings_refresh_item)(qn_activity* activity, const char* name);
    int32_t (*pull_down_menu_refresh_item)(qn_activity* activity, wmt_view* layer,
                                           const char* name);
    void* (*song_nosupport_dialog_show)(void* unused, qn_activity* activity);
    void* (*repeat_name_op_dialog_show)(void* unused, qn_activity* activity);
    void (*playing_plane_post)(void* page, int32_t code, intptr_t argument);
    void* (*eula_op_create)(qn_activity* activity, const char* name);
    void* (*check_upgrade_dialog_show)(void* unused, qn_activity* activity, int32_t mode);
    void* (*music_update_dialog_show)(void* unused, qn_activity* activity, int32_t mode);
    // Player.
    int32_t (*player_is_open)(void);
    void (*player_current_path)(char16_t* out);  // 260 units
    void (*player_stop_and_clear)(void);
    int32_t (*player_get_state)(void);  // 0 playing, 1 paused, 2 no track
    void (*player_post)(int32_t code, intptr_t value);
    void (*player_clear_busy)(void);
    // Storage, settings side effects and the link.
    int32_t (*drive_access)(const char16_t* path, int32_t mode);
    void (*drop_list_tables_like)(const char16_t* text);
    int32_t (*set_theme)(int32_t theme);
    int32_t (*set_extern_theme)(const char16_t* path, int32_t theme);
    int32_t (*start_activity)(const char* arg, const char* name);
    void (*link_reset_data)(const char* key);
    // Device.
    int32_t (*set_adb_status)(int32_t inserted);
    int32_t (*bt_sink_connected)(void);
    int32_t (*bt_connect_done)(void);
    int32_t (*bt_codec)(void);
    int32_t (*output_device)(void);
    int32_t (*backlight_status)(void);
    int32_t (*net_ready)(void);
    int32_t (*airplay_turn_on)(void);
    int32_t (*airplay_turn_off)(void);
    int32_t (*dlna_turn_on)(void);
    int32_t (*dlna_turn_off)(void);
    void (*deal_dlna_play)(void);
};
void qn_gui_message_set_services(const qn_gui_message_services* services);
const qn_gui_message_services& qn_gui_message_services_get(void);

// What the handlers need of the list framework, which fills this table at start-up; an absent
// entry does nothing (or answers "none").
struct qn_gui_list_hooks {
    // Streaming and HTTP error texts: writes UTF-8 into out (1024 bytes): 0, or -1 for none.
    int32_t (*tidal_error_text)(int32_t code, char* out);
    void (*delete_item)(qn_listview* listview, void* item, int32_t option);
    void (*start_timer)(qn_listview* listview, int32_t period_ms);
    void (*refresh)(qn_activity* activity, const char* name);
    void (*refresh_obj)(qn_activity* activity, qn_listview* listview);
    void (*request_row_covers)(qn_listview* listview, wmt_view* view);
    // The list's cover loader asked for one cover (request 7 for the playing track).
    void (*request_cover)(qn_listview* listview, const char16_t* path, int32_t request);
    // Read of the fields the redraw uses.
    void (*facts)(qn_listview* listview, struct qn_gui_list_facts* out);
    // The list's pending rectangle becomes its inner view's; the refresh flag is set.
    void (*set_refresh_flag)(qn_listview* listview);
};

struct qn_gui_list_facts {
    qn_view* root;            // the root view group, or null
    qn_view* inner;           // the touch list view's inner view, or null
    void* title_bar;          // of a list page, or null
    int32_t template_height;  // of the row template
    int32_t row_width;
    int32_t visible_rows;
    int32_t kind;  // 2: the list carries its own cover loader
    wmt_rect rect;
    wmt_rect pending_rect;
};

void qn_gui_message_set_list_hooks(const qn_gui_list_hooks* hooks);
const qn_gui_list_hooks& qn_gui_message_list_hooks(void);

// The removal request of QN_MSG_DATA_DEALING: qn_list_remove_request (quarn/guiservices/gui_msg.h).
