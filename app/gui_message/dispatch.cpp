// The dispatchers and their two tables. A dispatcher reads nothing while the scene scrolls (a
// fling is never interrupted), then takes the oldest message and runs the first row of its code;
// a code without a row, or with an empty row, is consumed and dropped (with the list name it
// carries). At most one message per
// loop turn, so a burst is worked off over several turns in arrival order.
#include "app/gui_message/gui_message.h"

namespace {

using M = qn_gui_msg_handler;
constexpr auto E = qn_gui_msg_empty;

void dispatch(qn_activity* activity, const qn_gui_msg_handler* table) {
    qn_system* system = qn_system_get();
    if (!system || !system->gui_queue) return;
    if (activity && activity->scene && wmt_scene_scroll_finished(activity->scene) == 0) return;
    qn_gui_msg message{};
    if (qn_messager_read(system->gui_queue, &message, sizeof message) != 0) return;
    for (int32_t i = 0; i < QN_GUI_MSG_TABLE_ROWS; ++i) {
        if (table[i].code != uint32_t(message.code)) continue;
        if (table[i].handler) table[i].handler(activity, &message);
        break;
    }
    // A list name posted with the message is the message's own; handlers copy what they keep.
    qn_gui_msg_release(&message);
}

}  // namespace

// The stored order of the rows carries no meaning: their codes are unique.
const qn_gui_msg_handler qn_gui_msg_table[QN_GUI_MSG_TABLE_ROWS] = {
    M{QN_MSG_KEY_UP, qn_gui_msg_key},
    M{QN_MSG_KEY_DOWN, qn_gui_msg_key},
    M{QN_MSG_KEY_LONG, qn_gui_msg_key},
    M{QN_MSG_KEY_REPEAT, qn_gui_msg_key},
    M{QN_MSG_KNOB_DOWN, qn_gui_msg_knob},
    M{QN_MSG_KNOB_UP, qn_gui_msg_knob},
    M{QN_MSG_LISTVIEW_RELAYOUT, qn_gui_msg_listview_relayout},
    M{QN_MSG_USB_INSERT, qn_gui_msg_usb_insert},
    M{QN_MSG_USB_REMOVE, qn_gui_msg_usb_remove},
    M{QN_MSG_POWER_OFF, qn_gui_msg_power_off},
    M{QN_MSG_POWER_LOW, qn_gui_msg_power_low},
    M{QN_MSG_POWER_LOW_OFF, qn_gui_msg_power_low_off},
    M{QN_MSG_RESERVED_0109, E},
    M{QN_MSG_TF_INSERT, qn_gui_msg_tf_insert},
    M{QN_MSG_TF_REMOVE, qn_gui_msg_tf_remove},
    M{QN_MSG_SDCARD_MOUNT, qn_gui_msg_sdcard_mount},
    M{QN_MSG_OTG_INSERT, qn_gui_msg_otg_insert},
    M{QN_MSG_OTG_REMOVE, qn_gui_msg_otg_remove},
    M{QN_MSG_USB_AUDIO_INSERT, qn_gui_msg_usb_audio_insert},
    M{QN_MSG_USB_AUDIO_REMOVE, qn_gui_msg_usb_audio_remove},
    M{QN_MSG_MUSIC_UPDATE, qn_gui_msg_music_update},
    M{QN_MSG_RESERVED_0118, E},
    M{QN_MSG_RESERVED_0119, E},
    M{QN_MSG_CONNECT_LIST_REFRESH, qn_gui_msg_connect_list_refresh},
    M{QN_MSG_JACK2_ERROR, E},
    M{QN_MSG_JACK2_INSERT, qn_gui_msg_jack_insert},
    M{QN_MSG_JACK1_INSERT, qn_gui_msg_jack_insert},
    M{QN_MSG_JACK0_INSERT, qn_gui_msg_jack_insert},
    M{QN_MSG_JACK2_REMOVE, qn_gui_msg_jack_remove},
    M{QN_MSG_JACK1_REMOVE, qn_gui_msg_jack_remove},
    M{QN_MSG_JACK0_REMOVE, qn_gui_msg_jack_remove},
    M{QN_MSG_JACK3_INSERT, qn_gui_msg_jack_insert},
    M{QN_MSG_JACK3_REMOVE, qn_gui_msg_jack_remove},
    M{QN_MSG_BT_AUDIOSOURCE, qn_gui_msg_bt_audiosource},
    M{QN_MSG_BT_HID, E},
    M{QN_MSG_BT_AUDIOSINK, qn_gui_msg_bt_audiosink},
    M{QN_MSG_RESERVED_0133, E},
    M{QN_MSG_RESERVED_0129, E},
    M{QN_MSG_RESERVED_012A, E},
    M{QN_MSG_POWER_KEY, qn_gui_msg_power_key},
    M{QN_MSG_RENDER_ALL, qn_gui_msg_render_all},
    M{QN_MSG_DLNA_PLAY, qn_gui_msg_dlna_play},
    M{QN_MSG_DLNA_TURN_ON, qn_gui_msg_dlna_turn_on},
    M{QN_MSG_DLNA_TURN_OFF, qn_gui_msg_dlna_turn_off},
    M{QN_MSG_AIRPLAY_TURN_ON, qn_gui_msg_airplay_turn_on},
    M{QN_MSG_AIRPLAY_TURN_OFF, qn_gui_msg_airplay_turn_off},
    M{QN_MSG_AIRPLAY_TRY_AGAIN, qn_gui_msg_airplay_try_again},
    M{QN_MSG_SONG_NOSUPPORT, qn_gui_msg_song_nosupport},
    M{QN_MSG_SONG_COUNT, qn_gui_msg_song_count},
    M{QN_MSG_LOAD_FAIL, qn_gui_msg_load_fail},
    M{QN_MSG_NO_SONG, qn_gui_msg_no_song},
    M{QN_MSG_DATA_DEALING, qn_gui_msg_data_dealing},
    M{QN_MSG_RM_FAIL, qn_gui_msg_rm_result},
    M{QN_MSG_RM_SUCCESS, qn_gui_msg_rm_result},
    M{QN_MSG_ADD_FAIL, qn_gui_msg_add_result},
    M{QN_MSG_ADD_SUCCESS, qn_gui_msg_add_result},
    M{QN_MSG_TIDAL_SUBSCRIPTION, qn_gui_msg_tidal_subscription},
    M{QN_MSG_SHUTDOWN_TIMER, qn_gui_msg_shutdown_timer},
    M{QN_MSG_OUTPUT_CHANGED, qn_gui_msg_output_changed},
    M{QN_MSG_PLAYER_RESET_FLAG, qn_gui_msg_player_reset_flag},
    M{QN_MSG_LIST_REFRESH, qn_gui_msg_list_refresh},
    M{QN_MSG_PLAYFAIL, qn_gui_msg_playfail},
    M{QN_MSG_USER_PWD_ERR, qn_gui_msg_user_pwd_err},
    M{QN_MSG_REPEAT_NAME, qn_gui_msg_repeat_name},
    M{QN_MSG_MAX_COUNT, qn_gui_msg_max_count},
    M{QN_MSG_SCREENSAVER, qn_gui_msg_screensaver},
    M{QN_MSG_EULA, qn_gui_msg_eula},
    M{QN_MSG_ROTATION, qn_gui_msg_rotation},
    M{QN_MSG_GUI_CALL, qn_gui_msg_call},
};

const qn_gui_msg_handler qn_gui_msg_charge_table[QN_GUI_MSG_TABLE_ROWS] = {
    M{QN_MSG_KEY_UP, qn_gui_msg_charge_key}, M{QN_MSG_KEY_DOWN, qn_gui_msg_charge_key},
    M{QN_MSG_KEY_LONG, qn_gui_msg_charge_key}, M{QN_MSG_KEY_REPEAT, qn_gui_msg_charge_key},
    M{QN_MSG_RENDER_ALL, qn_gui_msg_render_all},
};

int32_t qn_gui_msg_call(qn_activity*, const qn_gui_msg* message) {
    if (message->first) reinterpret_cast<void (*)(intptr_t)>(message->first)(message->second);
    return 0;
}

void qn_gui_message_dispatch(qn_activity* activity) { dispatch(activity, qn_gui_msg_table); }

void qn_gui_message_dispatch_charge(qn_activity* activity) {
    dispatch(activity, qn_gui_msg_charge_table);
}
