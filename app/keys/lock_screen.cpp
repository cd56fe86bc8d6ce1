// The track keys that work without looking at the screen: held, previous and next wind through
// the track in growing steps (0, 240, 480 … up to 7200 ms per message) while the player waits
// paused; the release jumps to the target and resumes. A plain press skips, and previous more
// than 10 s into a track starts it again.
//
//   idle --wind--> seeking (paused, target moves) --next/previous--> seek, resume --> idle
#include <cstring>

#include "app/keys/keys.h"
#include "app/keys/keys_private.h"
#include "app/main/main_activity.h"
#include "app/music/music.h"
#include "quarn/host/host.h"

namespace {

constexpr const char* kTag = "qn_lock_screen";
constexpr int32_t kWindStepMs = 240;
constexpr int32_t kMaxSteps = 30;
constexpr int32_t kEndMarginMs = 600;
constexpr int32_t kRestartAfterMs = 10000;
constexpr intptr_t kUserStep = 0x10002;

// The seek in progress (GUI thread only).
struct seek_state {
    int32_t steps = 0;
    int32_t target = 0;
    int32_t seeking = 0;
    int32_t begin = 0;
    int32_t end = 0;
};
seek_state g_seek;

int32_t player_param(int32_t number) {
    int32_t value = 0;
    qn_keys_player().get_param(number, &value, nullptr);
    return value;
}

// The now-playing page of the main activity, or null on any other activity.
void* playing_plane(qn_activity* activity) {
    if (!activity || !activity->head.name || std::strcmp(activity->head.name, "qn_activity_main"))
        return nullptr;
    return static_cast<qn_activity_main*>(activity)->playing_plane;
}

void wind(qn_activity* activity, int32_t direction) {
    if (g_seek.steps == 0) {
        g_seek.target = player_param(5);
        g_seek.end = player_param(14);
        if (direction < 0) g_seek.begin = player_param(13);
        qn_music_player_pause(0);
    }
    g_seek.target += direction * g_seek.steps * kWindStepMs;
    if (g_seek.steps < kMaxSteps) ++g_seek.steps;
    if (direction > 0 && g_seek.target >= g_seek.end) g_seek.target = g_seek.end - kEndMarginMs;
    if (direction < 0 && g_seek.target <= g_seek.begin) g_seek.target = g_seek.begin;
    if (void* plane = playing_plane(activity)) qn_playing_plane_update_progress(plane, g_seek.target);
    g_seek.seeking = 1;
}

void finish_seek(qn_activity* activity) {
    if (void* plane = playing_plane(activity)) qn_playing_plane_release_seek(plane);
    if (g_seek.target >= 0) {
        qn_music_player_seek(g_seek.target);
        qn_music_player_resume();
    }
    g_seek.steps = 0;
    g_seek.seeking = 0;
}

void previous() {
    const int32_t begin = player_param(13);
    if (player_param(5) - begin > kRestartAfterMs)
        qn_music_player_seek(begin);
    else
        qn_music_player_post(1, kUserStep);
}

}  // namespace

void qn_lock_screen_track_key(qn_activity* activity, int32_t op) {
    if (!qn_keys_player().is_open()) return;
    switch (op) {
    case QN_TRACK_WIND_FORWARD: wind(activity, +1); break;
    case QN_TRACK_WIND_BACK: wind(activity, -1); break;
    case QN_TRACK_NEXT:
        if (g_seek.seeking)
            finish_seek(activity);
        else
            qn_music_player_post(2, kUserStep);
        break;
    case QN_TRACK_PREVIOUS:
        if (g_seek.seeking)
            finish_seek(activity);
        else
            previous();
        break;
    default: qn_log_debug(kTag, "not thing to do\n"); break;
    }
}

void qn_lock_screen_reset(void) { g_seek = {}; }
