// The player's steps, on its thread: next and previous, the reload of the row the list stands
// at, a row played by number, and the play/pause key. Each takes the record it goes to from the
// list (a station from the radio's lists) and hands it to the request list, or goes on in the
// playing file when it is the next track of the same CUE sheet.
//
// A step is served in its turn. One asked for before a song the user chose and served while
// that song still waits gives way to it: the tap decides what plays, whatever keys came before.
#include <cstring>
#include <mutex>
#include <string_view>

#include "app/music/music_private.h"
#include "app/music/player_thread_private.h"
#include "app/radio/radio.h"
#include "quarn/broadcast/broadcast.h"
#include "quarn/host/host.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"

namespace {

constexpr const char* kTag = "qn_music_player";
constexpr const char* kRadioDb = "..\\..\\data\\res\\radio.db";
constexpr int32_t kPathUnits = 260;

qn_music_player_state& P() { return *qn_music_player_get_instance(); }

bool is_streaming(const char16_t* key) { return qn_app_is_online_source(key, nullptr) == 1; }

// The radio station of a row, by the current record's list id.
void fetch_station(int32_t index, qn_media_record* out) {
    qn_music_player_state& p = P();
    int32_t list_id, province;
    intptr_t list_object;
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        list_id = p.record.list_id;
        province = p.record.dis_id;
        list_object = p.list_object;
    }
    if (list_id == 3) {
        auto* list = reinterpret_cast<qn_list*>(list_object);
        const auto* item = static_cast<const qn_media_record*>(qn_list_get(list, index));
        if (!item) return;
        *out = *item;
        char url[QN_PLAYER_URL_BYTES] = {};
        qn_utf16_to_utf8(item->path, url, sizeof url);
        qn_music_player_set_param(QN_PLAYER_PARAM_STREAM_URL, reinterpret_cast<intptr_t>(url), 0);
        return;
    }
    radio_station station{};
    if (list_id == 2)
        qn_radio_get_station_at(kRadioDb, "collect", index, &station);
    else
        qn_radio_get_station(kRadioDb, index, province, &station);
    if (station.url_1[0] == 0) return;
    qn_utf8_to_utf16(station.name, out->name, kPathUnits);
    qn_utf8_to_utf16(station.url_1, out->path, kPathUnits);
    qn_music_player_set_param(QN_PLAYER_PARAM_STREAM_URL, reinterpret_cast<intptr_t>(station.url_1),
                              0);
    out->end_time = out->cue_id = -1;
    out->id = out->ck_id = station.id;
    out->dis_id = station.province_id;
    out->list_id = list_id;
}

// The record at an absolute index of the list.
void fetch_record(const char16_t* key, int32_t index, qn_media_record* out) {
    std::memset(out, 0, sizeof *out);
    if (qn_music_key_starts(key, u"net_radio"))
        fetch_station(index, out);
    else
        qn_music_player_read_row(key, index, out);
}

// Under the lock: a step to a record. A CUE continuation of the playing file is not reopened.
// Answers 1 when the record is to be opened (its request's number in *serial), and whether a
// STARTED message is due (posted by the caller after the lock).
int32_t step_to_nolock(int32_t open_mode, const qn_media_record* record, bool* started,
                       int32_t* serial) {
    qn_music_player_state& p = P();
    *started = false;
    *serial = 0;
    if (!record) return -1;
    if (record->name[0] == 0) return 0;
    p.begin_offset = record->begin_time;
    bool reopen = true;
    if ((open_mode & 0xFF) != 2 && std::u16string_view(record->path) == p.source &&
        (p.play_mode == QN_PLAYER_MODE_ORDER || p.play_mode == QN_PLAYER_MODE_LOOP) &&
        record->has_child_file == 1 && record->cue_id > -1 &&
        record->cue_id == p.record.cue_id + 1 && qn_music_player_get_state_nolock() == 0) {
        reopen = false;
        qn_music_player_track_taken_up();
        p.record = *record;
        qn_music_player_place_taken_nolock();
        p.end_time = record->end_time == -1 ? p.duration : record->end_time;
        qn_music_player_track_opened(record->begin_time, true);  // its file plays on
        *started = true;
    }
    if (reopen) {
        // The request list's lock is taken inside the player lock, never the other way.
        p.open_mode = open_mode & 0xFF0000;
        std::lock_guard<std::mutex> hold(*p.request_lock);
        *serial = qn_music_player_append_request_locked(record, -1, false, 0);
    }
    qn_music_copy_text(p.source, record->path, kPathUnits);
    return reopen ? 1 : 0;
}

// Steps to `record` (prepared under the lock) and runs the step in its turn: the open (this is
// the player thread), or the continuation's bookkeeping.
void step_to(int32_t open_mode, const qn_media_record* record) {
    qn_music_player_state& p = P();
    bool started;
    int32_t stepped, serial;
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        stepped = step_to_nolock(open_mode, record, &started, &serial);
    }
    if (stepped == 1) {
        qn_music_player_open_request(serial);
    } else if (started) {
        qn_music_player_on_track_started(record);
        qn_music_player_post(QN_MUSIC_PLAYER_MSG_STARTED, 0);
    }
}

void step(int32_t open_mode, int32_t direction) {
    qn_music_player_state& p = P();
    // Refused before the index moves: the song the player had stays the resume point.
    if (qn_music_player_refuse_open(direction > 0 ? "next" : "previous")) return;
    char16_t key[kPathUnits];
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        qn_music_copy_text(key, p.list_key, kPathUnits);
    }
    if (is_streaming(key) || std::u16string_view(key) == u"dlna" ||
        (direction > 0 && qn_music_key_starts(key, u"net_radio")))
        p.busy = 1;
    int32_t possible = 1, index;
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        p.step_direction = direction;
        // Rows of the list may have gone since (from any list): the step goes from the song.
        qn_music_player_settle_nolock();
        index = qn_music_player_choose_index_nolock(open_mode, direction, &possible);
        // A folder or album step has put the player in another list: the row is read there.
        qn_music_copy_text(key, p.list_key, kPathUnits);
    }
    if (!possible) qn_music_player_close_if_open();
    qn_media_record record;
    fetch_record(key, index, &record);
    if (!possible) {
        p.busy = 0;
        return;
    }
    step_to(open_mode, &record);
}

// Reload (keeps the index) and play row n (closes first).
void reload_or_play_index(bool play_index, int32_t n) {
    qn_music_player_state& p = P();
    if (play_index && qn_music_player_refuse_open("play row")) return;
    if (play_index) qn_music_player_close();
    char16_t key[kPathUnits];
    int32_t count, absolute, index;
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        // A reload plays the player's place: its song, or the one that took its place.
        if (play_index)
            p.index = n;
        else
            qn_music_player_settle_nolock();
        count = qn_music_player_recount_nolock();
        if (count != 0 && p.index > count - 1) p.index = count - 1;
        qn_music_copy_text(key, p.list_key, kPathUnits);
        absolute = qn_music_player_absolute_index_nolock();
        index = p.index;
    }
    if (count == 0) {
        if (!play_index) {
            qn_music_player_forget_track();
            qn_music_player_broadcast_state();
        }
        return;
    }
    qn_media_record record;
    fetch_record(key, absolute, &record);
    if (qn_music_player_refuse_open("reload")) {
        // The row the player played went (a removal closed it): the row now at its place is
        // where the next start resumes. A track still held stays the resume point.
        bool held;
        {
            std::lock_guard<std::mutex> hold(*p.lock);
            held = p.record.path[0] != 0;
        }
        if (!held && record.path[0]) qn_music_player_hold_as_resume_point(&record, -1);
        return;
    }
    if (is_streaming(key) || std::u16string_view(key) == u"dlna") p.busy = 1;
    step_to(QN_OPEN_USER, &record);
    qn_music_player_broadcast_state();
    if (play_index) qn_music_player_broadcast_track(index);
}

// A song the user chose after this step was asked for waits: the step is not taken.
bool gives_way(int32_t code) {
    if (!qn_music_player_choice_waits()) return false;
    qn_log_debug(kTag, "message %d passed over: a song chosen after it opens\n", code);
    return true;
}

}  // namespace

void qn_music_player_serve_step(int32_t code, int32_t value) {
    if (gives_way(code)) return;
    qn_music_player_state& p = P();
    switch (code) {
    case QN_MUSIC_PLAYER_MSG_PREV:
    case QN_MUSIC_PLAYER_MSG_NEXT: {
        bool go;
        {
            std::lock_guard<std::mutex> hold(*p.lock);
            go = p.list_key[0] != 0 && !qn_music_key_starts(p.list_key, u"dlna");
            if (go) p.user_pause = 0;
        }
        if (go) step(value, code == QN_MUSIC_PLAYER_MSG_NEXT ? 1 : -1);
        break;
    }
    case QN_MUSIC_PLAYER_MSG_RELOAD:
        reload_or_play_index(false, 0);
        break;
    case QN_MUSIC_PLAYER_MSG_PLAY_INDEX:
        reload_or_play_index(true, value);
        break;
    default:
        break;
    }
}

void qn_music_player_toggle(void) {
    qn_music_player_state& p = P();
    const int32_t state = qn_music_player_get_state();
    if (state == 0) {
        {
            std::lock_guard<std::mutex> hold(*p.lock);
            p.user_pause = 1;
        }
        qn_music_player_pause(0);
    } else if (state == 1) {
        qn_music_player_resume();
    } else {
        int32_t count, mode;
        bool radio;
        {
            std::lock_guard<std::mutex> hold(*p.lock);
            count = qn_music_player_recount_nolock();
            mode = p.play_mode;
            radio = qn_music_key_starts(p.list_key, u"net_radio");
            if (count > 0) p.user_pause = 0;
        }
        const int32_t code = radio ? QN_MUSIC_PLAYER_MSG_RELOAD : QN_MUSIC_PLAYER_MSG_NEXT;
        if (count > 0 && !gives_way(code)) {
            // Stopped on a failed song by the play/pause key: play steps past it, also in
            // repeat one (reopening it would only fail again).
            const bool past_failure = qn_music_player_stopped_on_failure();
            // The step is taken now, in the key's turn (a key pressed after this one is served
            // after the song it opens), and chooses a song as a posted step would.
            qn_music_player_choice_made();
            qn_music_player_leave_track();
            qn_log_debug(kTag, "play from a stop steps on\n");
            qn_music_player_serve_step(code, radio || mode == QN_PLAYER_MODE_ORDER || past_failure
                                                 ? QN_OPEN_USER
                                                 : QN_OPEN_START);
        }
    }
    qn_music_player_broadcast_track(-1);
}

int32_t qn_music_player_absolute_index_nolock(void) {
    const qn_music_player_state& p = P();
    if (std::u16string_view(p.list_key).find(u":\\") != std::u16string_view::npos)
        return p.index + p.first_offset + p.second_offset;
    return p.index;
}

void qn_music_player_broadcast_state(void) { qn_broadcast_send(QN_BROADCAST_PLAYER, nullptr, 0); }

void qn_music_player_next(int32_t open_mode) { step(open_mode, 1); }
void qn_music_player_prev(int32_t open_mode) { step(open_mode, -1); }
