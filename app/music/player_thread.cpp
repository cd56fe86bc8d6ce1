// The player thread's dispatch: each message served in its turn (a step, the play/pause key, a
// pause, a seek, an open, what the engine's events tell), with the row reader and the track
// broadcasts they use. The queue is in player_queue.cpp, the request list in
// player_requests.cpp, the steps in player_steps.cpp, the open in player_open.cpp and the
// controls in player_control.cpp.
//
// Every request is served in the order it was posted. What the engine's events posted about a
// track is passed over once that track is closed or another song is chosen.
#include <cstdio>
#include <mutex>
#include <string_view>

#include "app/bluetooth_orlo/bluetooth_orlo.h"
#include "app/music/music_private.h"
#include "app/music/player_thread_private.h"
#include "musicdb/music_db_read.h"
#include "quarn/broadcast/broadcast.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/host/host.h"
#include "quarn/system/utf.h"

namespace {

constexpr const char* kTag = "qn_music_player";

int32_t (*g_row_reader)(const char16_t*, int32_t, qn_media_record*) = nullptr;

qn_music_player_state& P() { return *qn_music_player_get_instance(); }

void serve_pause(int32_t, int32_t value) {
    qn_music_player_state& p = P();
    const bool on_failure = value == QN_PAUSE_ON_FAILURE;
    bool open;
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        p.user_pause = value == 2 || on_failure ? 1 : value;
        open = p.instance != 0;
    }
    if (on_failure && !open) {
        // Stopped on the failed song, shown so (its notice no longer announces the next song);
        // play steps on past it.
        qn_music_player_mark_stopped_on_failure();
        qn_log_debug(kTag, "stopped on the failed song\n");
        qn_gui_post_message_ex(QN_MSG_SONG_NOSUPPORT, 0, QN_SONG_NOSUPPORT_STOPPED);
        qn_music_player_broadcast_state();
    }
    qn_music_player_pause(value == 2 ? 1 : 0);
    qn_music_player_broadcast_track(-1);
}

void serve_replaygain(int32_t, int32_t) {
    qn_music_player_state& p = P();
    qn_track_info info;
    bool open;
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        open = p.instance != 0;
        info = p.track_info;
    }
    if (open) qn_music_player_apply_replaygain(&info);
}

// The song's audio has begun: the history, the link and the screens hear of it.
void serve_started(int32_t, int32_t value) {
    qn_music_player_state& p = P();
    if (qn_music_player_take_history_due()) {
        qn_media_record record;
        {
            std::lock_guard<std::mutex> hold(*p.lock);
            record = p.record;
        }
        qn_music_player_add_history(&record);
    }
    qn_music_player_set_last_reported(0);
    bluetooth_orlo_track_changed();
    bluetooth_orlo_play_state_changed(0);
    if (value != 0) return;
    qn_music_player_broadcast_state();
    int32_t number;
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        number = qn_music_key_starts(p.list_key, u"net_radio")
                     ? -1
                     : qn_music_player_absolute_index_nolock();
    }
    qn_music_player_broadcast_track(number);
}

void broadcast_index(int32_t, int32_t) {
    qn_music_player_state& p = P();
    int32_t number;
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        number = qn_music_player_absolute_index_nolock();
    }
    qn_music_player_broadcast_track(number);
}

void serve_result(int32_t, int32_t value) {
    qn_music_player_state& p = P();
    std::lock_guard<std::mutex> hold(*p.lock);
    p.play_result = value;
}

void serve_seek(int32_t, int32_t value) {
    qn_music_player_state& p = P();
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        p.user_pause = 0;
    }
    qn_music_player_seek(value);
    qn_music_player_resume();
}

void serve_open(int32_t, int32_t serial) {
    qn_log_debug(kTag, "QN_MUSIC_PLAYER_MSG_OPEN\n");
    qn_music_player_open_request(serial);
}

void serve_stopped(int32_t, int32_t value) {
    if (qn_music_player_get_state() == 0)
        qn_music_player_broadcast_track(-1);
    else if (value == 3)
        qn_music_player_broadcast_state();  // given up on a song that failed: shown stopped on it
}

struct serve_row {
    int32_t code;
    void (*serve)(int32_t code, int32_t value);
};

constexpr serve_row kServes[] = {
    {.code = QN_MUSIC_PLAYER_MSG_SET_RESULT, .serve = serve_result},
    {.code = QN_MUSIC_PLAYER_MSG_PREV, .serve = qn_music_player_serve_step},
    {.code = QN_MUSIC_PLAYER_MSG_NEXT, .serve = qn_music_player_serve_step},
    {.code = QN_MUSIC_PLAYER_MSG_SEEK, .serve = serve_seek},
    {.code = QN_MUSIC_PLAYER_MSG_CLOSE, .serve = [](int32_t, int32_t) { qn_music_player_close(); }},
    {.code = QN_MUSIC_PLAYER_MSG_TOGGLE,
     .serve = [](int32_t, int32_t) { qn_music_player_toggle(); }},
    {.code = QN_MUSIC_PLAYER_MSG_PAUSE, .serve = serve_pause},
    {.code = QN_MUSIC_PLAYER_MSG_REPLAYGAIN, .serve = serve_replaygain},
    {.code = QN_MUSIC_PLAYER_MSG_RELOAD, .serve = qn_music_player_serve_step},
    {.code = QN_MUSIC_PLAYER_MSG_OPEN, .serve = serve_open},
    {.code = QN_MUSIC_PLAYER_MSG_STOPPED, .serve = serve_stopped},
    {.code = QN_MUSIC_PLAYER_MSG_STARTED, .serve = serve_started},
    {.code = QN_MUSIC_PLAYER_MSG_STATE, .serve = broadcast_index},
    {.code = QN_MUSIC_PLAYER_MSG_PLAY_INDEX, .serve = qn_music_player_serve_step},
    {.code = QN_MUSIC_PLAYER_MSG_SETTLE, .serve = qn_music_player_serve_settle},
};

}  // namespace

bool qn_music_key_starts(const char16_t* text, const char16_t* prefix) {
    return text && std::u16string_view(text).starts_with(prefix);
}

void qn_music_player_set_row_reader(int32_t (*reader)(const char16_t*, int32_t, qn_media_record*)) {
    g_row_reader = reader;
}

int32_t qn_music_player_read_row(const char16_t* key, int32_t row, qn_media_record* record) {
    if (g_row_reader) return g_row_reader(key, row, record);
    return qn_select_music_db(record, row, 1, 1, key);
}

int32_t qn_music_player_source_kind(const char16_t* key) {
    if (qn_music_key_starts(key, u"dlna")) return 4;
    if (qn_music_key_starts(key, u"qobuz")) return 2;
    if (qn_music_key_starts(key, u"tidal")) return 1;
    if (qn_music_key_starts(key, u"net_radio")) return 3;
    return 0;
}

void qn_music_player_broadcast_track(int32_t number) {
    if (number < 0) {
        qn_broadcast_send(QN_BROADCAST_TRACK, QN_BROADCAST_STATE_ONLY, 0);
        return;
    }
    // The row travels as decimal text: a broadcast's text is copied, never a number in disguise.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", number);
    char16_t text[16] = {};
    qn_utf8_to_utf16(digits, text, 16);
    qn_broadcast_send(QN_BROADCAST_TRACK, text, 0);
}

void qn_music_player_dispatch(const qn_player_msg* message) {
    if (qn_music_player_is_stale(*message)) {
        qn_log_debug(kTag, "message %d of a track left behind passed over\n", message->code);
        return;
    }
    for (const serve_row& row : kServes) {
        if (row.code != message->code) continue;
        row.serve(message->code, message->value);
        return;
    }
}
