// The player's hardware keys, acting globally while the main activity runs: previous and next
// skip tracks or, held, wind through the track; play pauses and resumes; the volume keys change
// the volume and show the overlay; the power key turns the screen off and on or, held, powers
// off. What the handler does not consume goes on to the screens (qn_activity_on_key_message).
#pragma once

#include <cstdint>

#include "quarn/activity/activity.h"

// Track-key ops of the lock screen.
enum : int32_t {
    QN_TRACK_WIND_FORWARD = 0,
    QN_TRACK_WIND_BACK = 1,
    QN_TRACK_NEXT = 2,
    QN_TRACK_PREVIOUS = 3,
};

// 1 when the key was consumed, 0 when it goes on to the screens.
int32_t qn_key_handler(qn_activity* activity, const qn_key_event* event);
// Back that no view took: the page on top closes as by its back arrow. 1 when a page took it.
int32_t qn_back_key(qn_activity* activity);
// 1 when a shown screen (Bluetooth input, AirPlay, book list) takes this key itself; `remote` is
// 1 for the remote's keys.
int32_t qn_key_owned_by_screen(qn_activity* activity, int32_t remote, int32_t key);
// 1 when the screen is off and the keys lock with it (SYS_DATA_LOCK_KEY 0).
int32_t qn_key_locked(void);
// Winds, skips or restarts the track; works with the screen off.
void qn_lock_screen_track_key(qn_activity* activity, int32_t op);
// Back to the start: no seek in progress, no power hold counted (tests).
void qn_keys_reset(void);

// What the keys ask of the player: its state (0 playing, 1 paused, 2 stopped), whether a track
// is open, and a parameter. Tests answer with fakes; null restores the player's own.
struct qn_keys_player_queries {
    int32_t (*get_state)(void);
    int32_t (*is_open)(void);
    void (*get_param)(int32_t number, void* out1, void* out2);
};
void qn_keys_set_player_queries(const qn_keys_player_queries* queries);
