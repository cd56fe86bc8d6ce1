// The table through which the device and notice handlers reach the owners of screens, the
// player, the settings side effects, the link and the device, and the list framework's hooks.
#include "app/gui_message/gui_message.h"
#include "app/bluetooth_orlo/bluetooth_orlo.h"
#include "app/bluetooth/bluetooth.h"
#include "app/music/music.h"
#include "app/music_update/music_update.h"
#include "app/network/network.h"
#include "app/pull_menu/pull_menu.h"
#include "app/recorder/recorder.h"
#include "app/settings/settings.h"
#include "app/update/update.h"
#include "app/usb/usb.h"
#include "musicdb/list_tables.h"
#include "quarn/device/device.h"
#include "quarn/fs/fs.h"
#include "quarn/sysdata/sysdata.h"

namespace {

// Binds the message handlers to the functions that do the work, through one table of function
// pointers and one set of list hooks. Handlers fetch the active table through the getter, and the
// setters can swap in another or go back to the defaults. Small adapters fit owners whose
// signatures differ from the table's. This one empties the caller's buffer before asking the
// player, so the path reads as empty if the player writes nothing; the buffer needs room for at
// least one character.
void current_path(char16_t* out) {
    out[0] = 0;
    qn_music_player_get_param(QN_PLAYER_PARAM_SOURCE, out, nullptr);  // the first: the path
}

// Passes its arguments straight on; the wrapper gives the table an entry that returns void*, as do
// the two below.
void* show_update(void* unused, qn_activity* activity, int32_t mode) {
    return qn_music_update_dialog_show(unused, activity, mode);
}

void* show_nosupport(void* unused, qn_activity* activity) {
    return qn_song_nosupport_dialog_show(unused, activity);
}

void* show_repeat_name(void* unused, qn_activity* activity) {
    return qn_repeat_name_op_dialog_show(unused, activity);
}

// Reduces the device lookup to 1 or 0, so handlers learn whether a sink exists but not which one.
int32_t sink_connected() { return bluetooth_get_sink_device() ? 1 : 0; }
int32_t connect_done() { return qn_message_thread_req_state(1, 14); }

// Designated initializers must follow the order in which the struct declares its members, so a new
// entry goes at its declared place. A member left out gets its default value, which is why
// handlers test an entry before calling it. The lambdas capture nothing and so convert to plain
// function pointers; they also drop whatever their target returns.
const qn_gui_message_services kOwners = {
    .dac_create = qn_dac_create,
    .usb_create = qn_usb_create,
    .bt_input_create = qn_bt_input_create,
    .airplay_create = qn_airplay_create,
    .bt_input_destroy = [](void* screen) { qn_bt_input_destroy(screen); },
    .record_operation_listview_create = qn_record_operation_listview_create,
    .set_sub_back_destroy = [](void* title_bar) { qn_set_sub_back_destroy(title_bar); },
    .bt_listview_refresh = qn_bt_listview_refresh,
    .wifi_listview_refresh = qn_wifi_listview_refresh,
    .play_settings_refresh_item = qn_play_settings_refresh_item,
    .pull_down_menu_refresh_item = qn_pull_down_menu_refresh_item,
    .song_nosupport_dialog_show = show_nosupport,
    .repeat_name_op_dialog_show = show_repeat_name,
    .playing_plane_post = qn_playing_plane_post,
    .eula_op_create = qn_eula_op_create,
    .check_upgrade_dialog_show = qn_check_upgrade_dialog_show,
    .music_update_dialog_show = show_update,
    .player_is_open = qn_music_player_is_open,
    .player_current_path = current_path,
    .player_stop_and_clear = qn_music_player_stop_and_clear,
    .player_get_state = qn_music_player_get_state,
    .player_post = [](int32_t code, intptr_t value) { qn_music_player_post(code, value); },
    .player_clear_busy = qn_music_player_clear_busy,
    .drive_access = qfaccessW,
    .drop_list_tables_like = qn_drop_list_tables_like,
    .set_theme = sys_data_set_theme,
    .set_extern_theme = sys_data_set_extern_theme,
    .start_activity = qn_activity_mng_start,
    .link_reset_data = bluetooth_orlo_reset_data,
    .set_adb_status = system_if_set_adb_status,
    .bt_sink_connected = sink_connected,
    .bt_connect_done = connect_done,
    .bt_codec = system_if_get_bt_codec,
    .output_device = system_if_get_output_device,
    .backlight_status = system_if_backlight_status,
    .net_ready = system_if_net_ready,
    .airplay_turn_on = system_if_airplay_turn_on,
    .airplay_turn_off = system_if_airplay_turn_off,
    .dlna_turn_on = system_if_dlna_turn_on,
    .dlna_turn_off = system_if_dlna_turn_off,
    .deal_dlna_play = deal_dlna_play,
};

const qn_gui_message_services* g_services = &kOwners;
// Empty braces leave hooks without a default initializer null, so users test a hook before calling
// it, as the drive list closing does with facts.
const qn_gui_list_hooks kNoListHooks{};
const qn_gui_list_hooks* g_list_hooks = &kNoListHooks;

}  // namespace

// Keeps the pointer and copies nothing, so a caller's table must outlive its use here. Null brings
// the owners' table back, so g_services is never null.
void qn_gui_message_set_services(const qn_gui_message_services* services) {
    g_services = services ? services : &kOwners;
}

// Dereferences without a check, which holds because g_services starts at kOwners and the setter
// replaces null. A reference kept by a caller still points to the old table after a swap.
const qn_gui_message_services& qn_gui_message_services_get(void) { return *g_services; }

// Follows the same rule as the services: the hooks must stay alive while installed, and null
// selects the empty set, not a null pointer.
void qn_gui_message_set_list_hooks(const qn_gui_list_hooks* hooks) {
    g_list_hooks = hooks ? hooks : &kNoListHooks;
}

const qn_gui_list_hooks& qn_gui_message_list_hooks(void) { return *g_list_hooks; }
