// Output messages: wired outputs plugged and unplugged, a change of the output device, the
// Bluetooth audio connections, AirPlay with its retry timer, and the DLNA renderer.
#include "app/gui_message/gui_message.h"
#include "quarn/sysdata/sysdata.h"

namespace {

// Reacts to changes in where the sound goes, mostly by updating system settings and calling the
// player, screens and device through the service table. Entries of that table may be null, so each
// is tested before its call. AirPlay retries form a loop: the try-again handler sets a timer, its
// callback posts the turn-on message, and the turn-on handler starts AirPlay if the network and
// the setting allow it. That timer and the settings are the state the handlers share.
constexpr const char* kTag = "qn_gui_message_instance";
constexpr int32_t kPlayerPause = 6;
constexpr int32_t kStateNoTrack = 2;
enum : intptr_t { kListTimerRefresh = 3 };

const qn_gui_message_services& services() { return qn_gui_message_services_get(); }

// A missing service counts as no sink, so the jack handlers then leave the Bluetooth output
// setting alone.
bool sink_connected() { return services().bt_sink_connected && services().bt_sink_connected(); }

void refresh_bt_list(qn_activity* activity) {
    if (services().bt_listview_refresh) services().bt_listview_refresh(activity);
}

constexpr const char* kPullDownImages[] = {
    "pull_down_menu_iv_output", "pull_down_menu_iv_output_bg", "pull_down_menu_iv_output_shade",
    "pull_down_menu_iv_gain_shade"};
constexpr const char* kPlaySettingsItems[] = {
    "play_settings_iv_lo_shade", "play_settings_iv_gain_shade", "play_settings_iv_balance_shade",
    "play_settings_iv_digital_filter_shade", "play_settings_tv_digital_filter_attr"};

void play_settings_refresh(qn_activity* activity, const char* name) {
    if (services().play_settings_refresh_item)
        services().play_settings_refresh_item(activity, name);
}

// Checks that the timer exists first, so both callers can use this whether or not a retry is
// pending.
void kill_retry_timer() {
    if (qn_timer_exists(TIMER_ID_AIRPLAY_TRY_AGAIN)) qn_timer_kill(TIMER_ID_AIRPLAY_TRY_AGAIN);
}

}  // namespace

// ---- Wired outputs ---------------------------------------------------------------------------

int32_t qn_gui_msg_jack_insert(qn_activity*, const qn_gui_msg*) {
    qn_activity_request_render_all();
    // A plugged wire takes the sound over from a connected sink; without a sink the setting keeps
    // its value.
    if (sink_connected()) sys_data_set(SYS_DATA_BLUETOOTH_OUTPUT, 0);
    return 0;
}

// With a sink connected the sound goes back to Bluetooth and playback is left alone. Otherwise the
// player gets the pause message, unless it has no track. A missing state service reads as
// kStateNoTrack, so nothing is posted then either.
int32_t qn_gui_msg_jack_remove(qn_activity*, const qn_gui_msg*) {
    const int32_t state =
        services().player_get_state ? services().player_get_state() : kStateNoTrack;
    qn_activity_request_render_all();
    if (sink_connected()) {
        sys_data_set(SYS_DATA_BLUETOOTH_OUTPUT, 1);
    } else if (state != kStateNoTrack && services().player_post) {
        services().player_post(kPlayerPause, 2);
    }
    qn_gui_post_message_ex(QN_MSG_LIST_REFRESH, kListTimerRefresh, 0);
    return 0;
}

int32_t qn_gui_msg_output_changed(qn_activity* activity, const qn_gui_msg*) {
    // The line-out setting survives only when the output device is 1; any other device, or no
    // service to ask, clears it.
    if (!services().output_device || services().output_device() != 1)
        sys_data_set(SYS_DATA_LINE_OUT, 0);
    if (qn_activity_find_view(activity, "vg_play_settings_orlo"))
        play_settings_refresh(activity, "play_settings_iv_lo");
    // The pull-down images are refreshed under theme 0 only, and only while the menu's view can be
    // found.
    if (sys_data_get(SYS_DATA_THEME) == 0) {
        wmt_view* menu = qn_activity_find_view(activity, "vg_pull_down_menu_orlo");
        for (const char* image : kPullDownImages)
            if (menu && services().pull_down_menu_refresh_item)
                services().pull_down_menu_refresh_item(activity, menu, image);
    }
    for (const char* item : kPlaySettingsItems) play_settings_refresh(activity, item);
    return 0;
}

// ---- Bluetooth audio -------------------------------------------------------------------------

int32_t qn_gui_msg_bt_audiosource(qn_activity* activity, const qn_gui_msg* message) {
    // A nonzero first value opens the Bluetooth input screen, which also closes the other mode
    // screens; zero takes it down again.
    if (message->first) {
        qn_gui_message_show_mode_screen(activity, "bt_input");
    } else if (activity && activity->layout) {
        qn_view* group =
            qn_layout_find_view(activity->layout, "vg_bt_input_orlo", QN_LAYOUT_KIND_VIEWGROUP);
        // The group's user data is what bt_input_destroy takes, so a group that is absent or has
        // none leaves nothing to destroy.
        if (group && group->user_data && services().bt_input_destroy)
            services().bt_input_destroy(group->user_data);
    }
    refresh_bt_list(activity);
    return 0;
}

int32_t qn_gui_msg_bt_audiosink(qn_activity* activity, const qn_gui_msg* message) {
    // Any nonzero value is stored as 1, so a first value of 3 also gives 1.
    sys_data_set(SYS_DATA_BLUETOOTH_OUTPUT, message->first ? 1 : 0);
    refresh_bt_list(activity);
    return 0;
}

// ---- AirPlay and DLNA ------------------------------------------------------------------------

void qn_airplay_try_again_callback(intptr_t id, void*) {
    qn_gui_post_message(QN_MSG_AIRPLAY_TURN_ON);
    // Killing the timer from its own callback makes the retry one-shot: one posted turn-on for
    // each timer set.
    qn_timer_kill(id);
}

int32_t qn_gui_msg_airplay_turn_on(qn_activity*, const qn_gui_msg*) {
    // Runs before the checks below, so a turn-on from elsewhere cancels a pending retry even if
    // AirPlay is not started now.
    kill_retry_timer();
    qn_log_debug(kTag, "QN_MSG_AIRPLAY_TURN_ON\n");
    // The setting is read again here because it may have changed between the try-again message and
    // the timer firing.
    if (services().net_ready && services().net_ready() && sys_data_get(SYS_DATA_AIRPLAY) == 1) {
        qn_log_debug(kTag, "system_if_airplay_turn_on\n");
        if (services().airplay_turn_on) services().airplay_turn_on();
    }
    return 0;
}

int32_t qn_gui_msg_airplay_turn_off(qn_activity*, const qn_gui_msg*) {
    qn_log_debug(kTag, "QN_MSG_AIRPLAY_TURN_OFF\n");
    // Without this, a pending retry would still post a turn-on message after AirPlay was stopped.
    kill_retry_timer();
    if (services().airplay_turn_off) services().airplay_turn_off();
    return 0;
}

int32_t qn_gui_msg_airplay_try_again(qn_activity*, const qn_gui_msg*) {
    qn_log_debug(kTag, "QN_MSG_AIRPLAY_TRY_AGAIN\n");
    if (sys_data_get(SYS_DATA_AIRPLAY) != 1) return 0;
    // A timer that already exists is only logged; the set call below is made in either case.
    if (qn_timer_exists(TIMER_ID_AIRPLAY_TRY_AGAIN))
        qn_log_debug(kTag, "TIMER_ID_AIRPLAY_TRY_AGAIN is exist\n");
    qn_log_debug(kTag, "set qn_airplay_try_again_callback timer\n");
    qn_timer_set(TIMER_ID_AIRPLAY_TRY_AGAIN, QN_AIRPLAY_TRY_AGAIN_MS, qn_airplay_try_again_callback,
                 nullptr);
    return 0;
}

int32_t qn_gui_msg_dlna_play(qn_activity*, const qn_gui_msg*) {
    if (services().deal_dlna_play) services().deal_dlna_play();
    return 0;
}

int32_t qn_gui_msg_dlna_turn_on(qn_activity*, const qn_gui_msg*) {
    if (services().dlna_turn_on) services().dlna_turn_on();
    return 0;
}

int32_t qn_gui_msg_dlna_turn_off(qn_activity*, const qn_gui_msg*) {
    if (services().dlna_turn_off) services().dlna_turn_off();
    return 0;
}
