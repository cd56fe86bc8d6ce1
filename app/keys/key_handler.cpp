// The global hardware key handler: the first to see the main activity's key messages. Keys
// that a shown screen owns (Bluetooth input, AirPlay, the book reader) and keys it has no use
// for go on to the screens; with the screen off and the keys locked, the track and play keys
// are swallowed.
//
//   key up:           prev/next -> skip (or end a wind); play -> play/pause; volume -> step;
//                     power -> QN_MSG_POWER_KEY (screen off/on); back -> swallowed when dark
//   long or repeat:   prev/next -> wind; volume -> step; power -> count, power off past 20
#include <cstring>

#include "app/keys/keys.h"
#include "app/keys/keys_private.h"
#include "app/music/music.h"
#include "quarn/device/device.h"
#include "quarn/guiservices/guiservices.h"
#include "quarn/input/input.h"
#include "quarn/sysdata/sysdata.h"

namespace {

constexpr int32_t kNoticeMs = 2000;
constexpr int32_t kPowerHoldLimit = 20;
constexpr int32_t kConsumed = 1;
constexpr int32_t kPassed = 0;

// Counts the power key's long and repeat messages since the last key-up (GUI thread only).
int32_t g_power_hold = 0;

bool screen_on() { return qn_key_services_get().backlight_status() != 0; }
bool flipped() { return qn_key_services_get().display_is_flipped() != 0; }

struct owner_row {
    const char* view;
    bool owns_every_key;  // else: the book list's rule
};

constexpr owner_row kOwners[] = {
    {"vg_bt_input_orlo", true},
    {"vg_airplay_orlo", true},
    {"vg_listview_book", false},
};

constexpr qn_keys_player_queries kPlayerQueries{qn_music_player_get_state, qn_music_player_is_open,
                                               qn_music_player_get_param};
const qn_keys_player_queries* g_player_queries = &kPlayerQueries;

void play_pause() {
    if (qn_music_player_stop_trying()) return;  // a station still trying to open stops
    if (qn_keys_player().get_state() == 0)
        qn_music_player_post(6, 1);
    else
        qn_music_player_post(5, 0);
}

int32_t volume_key(qn_activity* activity, const qn_key_event* event) {
    const qn_gui_msg message{0, event->code, event->key, 0, event->tick};
    qn_activity_volume_key_step(activity, &message);
    if (!screen_on()) return kConsumed;
    if (qn_app_check_locked_volume(activity)) return kConsumed;
    if (sys_data_get(SYS_DATA_LINE_OUT) == 1 && qn_key_services_get().output_device() == 1) {
        if (const qn_activity_hooks* h = qn_activity_get_hooks(); h && h->touch_dialog_show)
            h->touch_dialog_show(activity, "vol_not_adjust", kNoticeMs, nullptr);
    } else {
        qn_activity_show_volume(activity);
    }
    return kConsumed;
}

bool is_volume_key(int32_t key) {
    return key == QN_KEY_VOL_UP || key == QN_KEY_VOL_DOWN || key == QN_KEY_REMOTE_VOL_UP ||
           key == QN_KEY_REMOTE_VOL_DOWN;
}

// A local track or play key: swallowed while locked, passed when a screen owns it, else acts.
int32_t local_key(qn_activity* activity, int32_t key, void (*act)(qn_activity*, int32_t),
                  int32_t argument) {
    if (qn_key_locked()) return kConsumed;
    if (qn_key_owned_by_screen(activity, 0, key)) return kPassed;
    act(activity, argument);
    return kConsumed;
}

int32_t remote_key(qn_activity* activity, int32_t key, void (*act)(qn_activity*, int32_t),
                   int32_t argument) {
    if (qn_key_owned_by_screen(activity, 1, key)) return kPassed;
    act(activity, argument);
    return kConsumed;
}

void track(qn_activity* activity, int32_t op) { qn_lock_screen_track_key(activity, op); }
void play(qn_activity*, int32_t) { play_pause(); }

int32_t consumed_when_dark() { return screen_on() ? kPassed : kConsumed; }

int32_t on_key_up(qn_activity* a, const qn_key_event* event) {
    g_power_hold = 0;
    const bool flip = flipped();
    switch (uint32_t(event->key)) {
    case QN_KEY_PREV:
        return local_key(a, event->key, track, flip ? QN_TRACK_NEXT : QN_TRACK_PREVIOUS);
    case QN_KEY_NEXT:
        return local_key(a, event->key, track, flip ? QN_TRACK_PREVIOUS : QN_TRACK_NEXT);
    case QN_KEY_PLAY: return local_key(a, event->key, play, 0);
    case QN_KEY_BACK: return consumed_when_dark();
    case QN_KEY_REMOTE_PLAY: return remote_key(a, event->key, play, 0);
    case QN_KEY_REMOTE_PREV: return remote_key(a, event->key, track, QN_TRACK_PREVIOUS);
    case QN_KEY_REMOTE_NEXT: return remote_key(a, event->key, track, QN_TRACK_NEXT);
    case QN_KEY_POWER: qn_gui_post_message(QN_MSG_POWER_KEY); return kConsumed;
    default: return is_volume_key(event->key) ? volume_key(a, event) : kPassed;
    }
}

void power_hold() {
    ++g_power_hold;
    if (g_power_hold > kPowerHoldLimit && !qn_message_thread_bt_busy()) {
        qn_message_thread_drop_bt_callbacks();
        qn_power_off();
        g_power_hold = 0;
    }
    ++g_power_hold;
}

int32_t on_key_held(qn_activity* a, const qn_key_event* event) {
    const bool flip = flipped();
    switch (uint32_t(event->key)) {
    case QN_KEY_PREV:
        return local_key(a, event->key, track, flip ? QN_TRACK_WIND_FORWARD : QN_TRACK_WIND_BACK);
    case QN_KEY_NEXT:
        return local_key(a, event->key, track, flip ? QN_TRACK_WIND_BACK : QN_TRACK_WIND_FORWARD);
    case QN_KEY_PLAY:
    case QN_KEY_BACK: return consumed_when_dark();
    case QN_KEY_REMOTE_PREV: return remote_key(a, event->key, track, QN_TRACK_WIND_BACK);
    case QN_KEY_REMOTE_NEXT: return remote_key(a, event->key, track, QN_TRACK_WIND_FORWARD);
    case QN_KEY_POWER: power_hold(); return kConsumed;
    default: return is_volume_key(event->key) ? volume_key(a, event) : kPassed;
    }
}

}  // namespace

void qn_keys_set_player_queries(const qn_keys_player_queries* queries) {
    g_player_queries = queries ? queries : &kPlayerQueries;
}

const qn_keys_player_queries& qn_keys_player(void) { return *g_player_queries; }

int32_t qn_key_locked(void) {
    return sys_data_get(SYS_DATA_LOCK_KEY) == 0 && !screen_on() ? 1 : 0;
}

int32_t qn_key_owned_by_screen(qn_activity* activity, int32_t remote, int32_t key) {
    for (const owner_row& row : kOwners) {
        if (!qn_activity_find_view(activity, row.view)) continue;
        if (row.owns_every_key || remote) return 1;
        return key != int32_t(QN_KEY_PLAY) && sys_data_get(SYS_DATA_BOOK_KEY_PAGE) != 0 ? 1 : 0;
    }
    return 0;
}

int32_t qn_key_handler(qn_activity* activity, const qn_key_event* event) {
    if (!event) return kPassed;
    qn_log_debug("qn_key", "qn_key_handler %d 0x%x\n", event->code, event->key);
    switch (event->code) {
    case QN_MSG_KEY_UP: return on_key_up(activity, event);
    case QN_MSG_KEY_LONG:
    case QN_MSG_KEY_REPEAT: return on_key_held(activity, event);
    default: return kPassed;
    }
}

void qn_keys_reset(void) {
    g_power_hold = 0;
    qn_lock_screen_reset();
}
