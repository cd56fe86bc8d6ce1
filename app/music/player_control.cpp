// The player's controls, callable from any thread: whether a record is the open track, letting
// the open track go, close, stop and clear, pause, resume and seek. Each takes the player lock
// only for short reads and writes and asks the engine without it.
#include <cstring>
#include <mutex>
#include <string_view>

#include "app/bluetooth_orlo/bluetooth_orlo.h"
#include "app/music/music_private.h"
#include "app/music/player_thread_private.h"
#include "quarn/device/device.h"
#include "quarn/guiservices/bluetooth_files.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/host/host.h"

namespace {

constexpr const char* kTag = "qn_music_player";

qn_music_player_state& P() { return *qn_music_player_get_instance(); }

bool is_streaming(const char16_t* key) { return qn_app_is_online_source(key, nullptr) == 1; }

}  // namespace

// Answers 2 for the open track, 1 for another track of the same file, 0 for another file. Two CUE
// tracks share a path, so name and cue_id must match too: cue_id 3 against 4 gives 1. In a
// streaming list the id alone decides, and a different track gives 1, not 0. qn_play_record opens
// the song on anything but 2.
int32_t qn_play_same_track(const qn_media_record* record) {
    qn_music_player_state& p = P();
    if (!p.lock || !record) return 0;
    int32_t answer;
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        if (is_streaming(p.list_key))
            answer = record->id == p.record.id ? 2 : 1;
        else if (std::u16string_view(record->path) != p.record.path)
            answer = 0;
        else
            answer = std::u16string_view(record->name) == p.record.name &&
                             record->cue_id == p.record.cue_id
                         ? 2
                         : 1;
    }
    if (answer == 2) p.busy = 0;
    return answer;
}

// Lets the track go in three steps: the state is cleared under the lock, the engine is closed
// without it, then the outputs are told.
void qn_music_player_forget_track(void) {
    qn_music_player_state& p = P();
    if (!p.lock) return;
    if (sys_data_get(SYS_DATA_GAPLESS) == 0) system_if_hw_mute(1);
    intptr_t instance;
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        qn_track_info_free(&p.track_info);
        std::memset(&p.track_info, 0, sizeof p.track_info);
        // Taken and zeroed under one hold of the lock, so of two threads arriving together only
        // one closes the engine and sends the notices.
        instance = p.instance;
        if (instance) {
            p.instance = 0;
            p.position = 0;
            p.duration = 0;
            p.source[0] = 0;
            // With the path gone, qn_play_same_track stops matching a file against this track. The
            // name, the id and the list key stay.
            p.record.path[0] = 0;
            p.cover_path[0] = 0;
        }
    }
    if (instance) av_close();
    // Whatever the engine still posts about the track let go is not served (a late end would
    // step on from it).
    qn_music_player_leave_track();
    if (!instance) return;
    p.engine_stopped = 2;
    bluetooth_sink_send_status("stopped");
    bluetooth_orlo_play_state_changed(2);
}

// The lighter close: only the instance is dropped, while the record, the source and the track
// information stay as they were.
void qn_music_player_close_if_open(void) {
    qn_music_player_state& p = P();
    if (!p.lock) return;
    intptr_t instance;
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        instance = p.instance;
        p.instance = 0;
    }
    if (!instance) return;
    av_close();
    bluetooth_sink_send_status("stopped");
    bluetooth_orlo_play_state_changed(2);
}

void qn_music_player_close(void) {
    if (!P().lock) return;
    // Comes first, so that a pause after a failed open ends here and its step to the next song is
    // not taken after the close.
    qn_music_player_choice_made();
    qn_log_debug(kTag, "av_close start\n");
    qn_music_player_forget_track();
    // qn_music_player_forget_track returns before setting this when no track was open, so it is
    // set here for that case.
    P().engine_stopped = 2;
    qn_log_debug(kTag, "av_close end\n");
}

void qn_music_player_stop_and_clear(void) {
    qn_music_player_state& p = P();
    if (!p.lock) return;
    qn_music_player_close();
    // Saved before the list key is cleared below, while the player still knows its list.
    qn_music_player_save_breakpoint();
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        p.list_key[0] = 0;
        std::memset(&p.record, 0, sizeof p.record);
        // Has to follow the change of key and record, under the same hold of the lock, so the
        // stored place matches the emptied player.
        qn_music_player_place_taken_nolock();
    }
    qn_music_player_broadcast_state();
}

// Does nothing without an open track. The lock covers only that look, and the state message is
// posted after the engine call has returned.
void qn_music_player_pause(int32_t flag) {
    qn_music_player_state& p = P();
    qn_log_debug(kTag, "qn_music_player_pause %d\n", flag);
    if (!p.lock) return;
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        if (!p.instance) return;
    }
    bluetooth_sink_send_status("paused");
    qn_log_debug(kTag, "av_pause start\n");
    av_pause(flag);
    qn_log_debug(kTag, "av_pause end\n");
    bluetooth_orlo_play_state_changed(1);
    qn_music_player_post(QN_MUSIC_PLAYER_MSG_STATE, 0);
}

void qn_music_player_resume(void) {
    qn_music_player_state& p = P();
    qn_log_debug(kTag, "qn_music_player_resume\n");
    if (!p.lock) return;
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        if (!p.instance) return;
    }
    bluetooth_sink_send_status("playing");
    qn_log_debug(kTag, "av_play start\n");
    av_play();
    {
        // Cleared only after the engine was told to play, under a second short hold, since av_play
        // runs without the lock.
        std::lock_guard<std::mutex> hold(*p.lock);
        p.user_pause = 0;
    }
    qn_log_debug(kTag, "av_play end\n");
    bluetooth_orlo_play_state_changed(0);
    qn_music_player_post(QN_MUSIC_PLAYER_MSG_STATE, 0);
}

// Takes no lock itself, and qn_music_player_seek calls it after releasing the lock. It blocks its
// caller for the engine's seek plus 10 ms.
int32_t qn_music_player_seek_nolock(int32_t position_ms) {
    qn_music_player_state& p = P();
    if (!p.instance) return 0;
    qn_music_player_sink_seek(position_ms);
    qn_music_player_set_last_reported(position_ms);
    qn_log_debug(kTag, "av_seek start pts %d\n", position_ms);
    p.user_pause = 0;
    const bool network = qn_music_key_starts(p.source, u"http");
    // Raised before the engine is asked, so a network seek shows as busy for as long as av_seek
    // runs. The reset after the sleep is done for local files too.
    if (network) p.busy = 1;
    av_seek(position_ms);
    qn_log_debug(kTag, "av_seek end pts %d\n", position_ms);
    p.position = position_ms;
    qn_sleep(10);
    p.busy = 0;
    return 0;
}

int32_t qn_music_player_seek(int32_t position_ms) {
    qn_music_player_state& p = P();
    qn_log_debug(kTag, "qn_music_player_seek %d\n", position_ms);
    if (!p.lock) return 0;
    // The engine is asked without the lock held (its thread reports through the lock).
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        if (!p.instance) return 0;
    }
    return qn_music_player_seek_nolock(position_ms);
}
