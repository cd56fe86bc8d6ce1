// The dispatchers and their two tables. A dispatcher reads nothing while the scene scrolls (a
// fling is never interrupted), then takes the oldest message and runs the first row of its code;
// a code without a row, or with an empty row, is consumed and dropped (with the list name it
// carries). At most one message per
// loop turn, so a burst is worked off over several turns in arrival order.
#include "app/gui_message/gui_message.h"

namespace {

using M = qn_gui_msg_handler;
constexpr auto D = qn_gui_msg_device_pending;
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
    M{QN_MSG_KEY_UP, qn_gui_msg_key}, M{QN_MSG_KEY_DOWN, qn_gui_msg_key},
    M{QN_MSG_KEY_LONG, qn_gui_msg_key}, M{QN_MSG_KEY_REPEAT, qn_gui_msg_key},
    M{QN_MSG_KNOB_DOWN, qn_gui_msg_knob}, M{QN_MSG_KNOB_UP, qn_gui_msg_knob},
    M{QN_MSG_LISTVIEW_RELAYOUT, D}, M{QN_MSG_USB_INSERT, D}, M{QN_MSG_USB_REMOVE, D},
    M{QN_MSG_POWER_OFF, qn_gui_msg_power_off}, M{QN_MSG_POWER_LOW, qn_gui_msg_power_low},
    M{QN_MSG_POWER_LOW_OFF, qn_gui_msg_power_low_off}, M{QN_MSG_RESERVED_0109, E},
    M{QN_MSG_TF_INSERT, D}, M{QN_MSG_TF_REMOVE, D}, M{QN_MSG_SDCARD_MOUNT, D},
    M{QN_MSG_OTG_INSERT, D}, M{QN_MSG_OTG_REMOVE, D}, M{QN_MSG_USB_AUDIO_INSERT, D},
    M{QN_MSG_USB_AUDIO_REMOVE, D}, M{QN_MSG_MUSIC_UPDATE, D}, M{QN_MSG_RESERVED_0118, E},
    M{QN_MSG_RESERVED_0119, E}, M{QN_MSG_CONNECT_LIST_REFRESH, D}, M{QN_MSG_JACK2_ERROR, E},
    M{QN_MSG_JACK2_INSERT, D}, M{QN_MSG_JACK1_INSERT, D}, M{QN_MSG_JACK0_INSERT, D},
    M{QN_MSG_JACK2_REMOVE, D}, M{QN_MSG_JACK1_REMOVE, D}, M{QN_MSG_JACK0_REMOVE, D},
    M{QN_MSG_JACK3_INSERT, D}, M{QN_MSG_JACK3_REMOVE, D}, M{QN_MSG_BT_AUDIOSOURCE, D},
    M{QN_MSG_BT_HID, E}, M{QN_MSG_BT_AUDIOSINK, D}, M{QN_MSG_RESERVED_0133, E},
    M{QN_MSG_RESERVED_0129, E}, M{QN_MSG_RESERVED_012A, E},
    M{QN_MSG_POWER_KEY, qn_gui_msg_power_key}, M{QN_MSG_RENDER_ALL, qn_gui_msg_render_all},
    M{QN_MSG_DLNA_PLAY, D}, M{QN_MSG_DLNA_TURN_ON, D}, M{QN_MSG_DLNA_TURN_OFF, D},
    M{QN_MSG_AIRPLAY_TURN_ON, D}, M{QN_MSG_AIRPLAY_TURN_OFF, D}, M{QN_MSG_AIRPLAY_TRY_AGAIN, D},
    M{QN_MSG_SONG_NOSUPPORT, D}, M{QN_MSG_SONG_COUNT, D}, M{QN_MSG_LOAD_FAIL, D},
    M{QN_MSG_NO_SONG, D}, M{QN_MSG_DATA_DEALING, D}, M{QN_MSG_RM_FAIL, D},
    M{QN_MSG_RM_SUCCESS, D}, M{QN_MSG_ADD_FAIL, D}, M{QN_MSG_ADD_SUCCESS, D},
    M{QN_MSG_TIDAL_SUBSCRIPTION, D}, M{QN_MSG_SHUTDOWN_TIMER, qn_gui_msg_shutdown_timer},
    M{QN_MSG_OUTPUT_CHANGED, D}, M{QN_MSG_PLAYER_RESET_FLAG, D}, M{QN_MSG_LIST_REFRESH, D},
    M{QN_MSG_PLAYFAIL, D}, M{QN_MSG_USER_PWD_ERR, D}, M{QN_MSG_REPEAT_NAME, D},
    M{QN_MSG_MAX_COUNT, D}, M{QN_MSG_SCREENSAVER, qn_gui_msg_screensaver}, M{QN_MSG_EULA, D},
    M{QN_MSG_ROTATION, qn_gui_msg_rotation}, M{QN_MSG_GUI_CALL, qn_gui_msg_call},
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
