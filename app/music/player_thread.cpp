// The player thread's messages, the request list (newest wins), the next and previous steps,
// the step to a record, the record fetch, and the opening of a track by its source kind.
//
// No engine call is made while the player lock is held: the engine's own thread calls the
// event handler, which takes the lock for short reads.
//
// Every request is served in the order it was posted. What the engine's events posted about a
// track is passed over once that track is closed or another song is chosen. An open (a tap's,
// or a step's) gives way only to a choice queued right behind it: the open asked for next
// takes its place, and a step or a row to play passes over it, so rapid taps and keys open
// one song, the last one chosen.
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/bluetooth_orlo/bluetooth_orlo.h"
#include "quarn/guiservices/bluetooth_files.h"
#include "app/music/music.h"
#include "app/music/music_private.h"
#include "app/network/network.h"
#include "app/radio/radio.h"
#include "musicdb/music_db_read.h"
#include "quarn/broadcast/broadcast.h"
#include "quarn/device/device.h"
#include "quarn/fs/fs.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/host/host.h"
#include "quarn/orlolink/orlolink.h"
#include "quarn/system/list.h"
#include "quarn/system/messager.h"
#include "quarn/system/utf.h"

namespace {

constexpr const char* kTag = "qn_music_player";
constexpr const char* kRadioDb = "..\\..\\data\\res\\radio.db";
constexpr int32_t kPathUnits = 260;
// The value of a PAUSE message that stands for the play/pause key (or a pause) asked for while
// a song's failure was under way: the player stays stopped on the failed song.
constexpr int32_t kPauseOnFailure = 3;

int32_t (*g_row_reader)(const char16_t*, int32_t, qn_media_record*) = nullptr;

// Messages written to the queue, and how many of them had all been served when the thread last
// found its queue empty. Both change under the queue lock; tests wait for the second to catch up.
std::atomic<uint64_t> g_posted{0};
std::atomic<uint64_t> g_served{0};

// The track whose engine events are still served: a new number when a track is closed or let
// go, and at every request that chooses another song.
std::atomic<int32_t> g_track{1};
// Numbers the requests of the request list; guarded by the request list's lock.
int32_t g_request_serial = 0;
// The message the player thread read ahead of the one it serves, to see whether a choice
// follows an open; it is served next. Only the player thread touches these.
qn_player_msg g_ahead{};
bool g_have_ahead = false;

qn_music_player_state& P() { return *qn_music_player_get_instance(); }

bool is_streaming(const char16_t* key) { return qn_app_is_online_source(key, nullptr) == 1; }

// The file lies on one of the device's own drives (the memory cards a: and b:, USB storage c:,
// e:, f:) and that drive is not mounted: the card was pulled out, the disk unplugged.
bool on_drive_gone(const char16_t* path) {
    if (!path || !path[0] || path[1] != u':') return false;
    const char16_t drive[] = {char16_t(path[0] | 0x20), u':', 0};
    if (std::u16string_view(u"abcef").find(drive[0]) == std::u16string_view::npos) return false;
    return system_if_storage_mounted(drive) == 0;
}

// The engine open flags of bits 16 to 23 of an open mode.
int32_t engine_flags(int32_t open_mode) {
    switch (open_mode & 0xFF0000) {
    case 0x10000: return 0x8;
    case 0x40000: return 0x108;
    default: return 0;
    }
}

int32_t absolute_index_nolock() {
    const qn_music_player_state& p = P();
    if (std::u16string_view(p.list_key).find(u":\\") != std::u16string_view::npos)
        return p.index + p.first_offset + p.second_offset;
    return p.index;
}

// QN_HOLD_OPEN=<text>: the open of a song whose path holds the text waits, before the engine is
// asked, until another song is chosen or power-off begins, as a slow card or a large damaged
// file holds it; a test then acts during the open at its own pace.
void hold_for_test(const char16_t* path) {
    const char* held = std::getenv("QN_HOLD_OPEN");
    if (!held || !held[0]) return;
    char text[kPathUnits * 3] = {};
    qn_utf16_to_utf8(path, text, sizeof text);
    if (!std::strstr(text, held)) return;
    qn_log_debug(kTag, "open held until a choice: %s\n", text);
    qn_music_player_wait_for_choice();
}

void broadcast_state() { qn_broadcast_send(QN_BROADCAST_PLAYER, nullptr, 0); }

// What an engine event posted about a track that has been closed, or that a choice has left.
bool is_stale(const qn_player_msg& m) { return m.track != 0 && m.track != g_track.load(); }

// The messages of a request that takes the player to another song.
bool chooses_a_song(int32_t code) {
    switch (code) {
    case QN_MUSIC_PLAYER_MSG_OPEN:
    case QN_MUSIC_PLAYER_MSG_PREV:
    case QN_MUSIC_PLAYER_MSG_NEXT:
    case QN_MUSIC_PLAYER_MSG_PLAY_INDEX:
    case QN_MUSIC_PLAYER_MSG_RELOAD:
    case QN_MUSIC_PLAYER_MSG_CLOSE:
        return true;
    default:
        return false;
    }
}

// Appends a request under the request list's lock (held by the caller): its number.
int32_t append_request_locked(qn_music_player_state& p, const qn_media_record* record,
                              int32_t start_ms) {
    qn_play_request request{};
    request.record = *record;
    request.start_ms = start_ms;
    // Numbers grow from 1 and never wrap in a run: one request a millisecond lasts 24 days.
    if (g_request_serial < INT32_MAX) ++g_request_serial;
    request.serial = g_request_serial;
    qn_list_append(p.requests, &request);
    return request.serial;
}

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
        record->has_child_file == 1 && record->cue_id > -1 && record->cue_id == p.record.cue_id + 1 &&
        qn_music_player_get_state_nolock() == 0) {
        reopen = false;
        qn_music_player_track_taken_up();
        p.record = *record;
        p.end_time = record->end_time == -1 ? p.duration : record->end_time;
        qn_music_player_track_opened(record->begin_time, true);  // its file plays on
        *started = true;
    }
    if (reopen) {
        // The request list's lock is taken inside the player lock, never the other way.
        p.open_mode = open_mode & 0xFF0000;
        std::lock_guard<std::mutex> hold(*p.request_lock);
        *serial = append_request_locked(p, record, -1);
    }
    qn_music_copy_text(p.source, record->path, kPathUnits);
    return reopen ? 1 : 0;
}

void open_request(int32_t serial);

// Runs a step prepared under the lock, in its turn: the open (this is the player thread), or
// the continuation's bookkeeping.
void finish_step(int32_t stepped, bool started, const qn_media_record* record, int32_t serial) {
    if (stepped == 1) {
        open_request(serial);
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
    bool started;
    int32_t stepped, serial;
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        stepped = step_to_nolock(open_mode, &record, &started, &serial);
    }
    finish_step(stepped, started, &record, serial);
}

// Power-off has begun and `record` was due to open: it is not opened, but the next start
// resumes it (the list key and the index name it already). A track still open is let go.
void hold_as_resume_point(const qn_media_record* record, int32_t start_ms) {
    qn_music_player_state& p = P();
    qn_music_player_forget_track();
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        p.record = *record;
        p.position = start_ms > 0 ? start_ms : 0;
    }
    qn_music_player_save_breakpoint();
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
        if (play_index) p.index = n;
        count = qn_music_player_recount_nolock();
        if (count != 0 && p.index > count - 1) p.index = count - 1;
        qn_music_copy_text(key, p.list_key, kPathUnits);
        absolute = absolute_index_nolock();
        index = p.index;
    }
    if (count == 0) {
        if (!play_index) {
            qn_music_player_forget_track();
            broadcast_state();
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
        if (!held && record.path[0]) hold_as_resume_point(&record, -1);
        return;
    }
    if (is_streaming(key) || std::u16string_view(key) == u"dlna") p.busy = 1;
    bool started;
    int32_t stepped, serial;
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        stepped = step_to_nolock(QN_OPEN_USER, &record, &started, &serial);
    }
    finish_step(stepped, started, &record, serial);
    broadcast_state();
    if (play_index) qn_music_player_broadcast_track(index);
}

void toggle() {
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
        if (count > 0) {
            // Stopped on a failed song by the play/pause key: play steps past it, also in
            // repeat one (reopening it would only fail again).
            const bool past_failure = qn_music_player_stopped_on_failure();
            if (radio)
                qn_music_player_post(QN_MUSIC_PLAYER_MSG_RELOAD, QN_OPEN_USER);
            else
                qn_music_player_post(
                    QN_MUSIC_PLAYER_MSG_NEXT,
                    mode == QN_PLAYER_MODE_ORDER || past_failure ? QN_OPEN_USER : QN_OPEN_START);
        }
    }
    qn_music_player_broadcast_track(-1);
}

// The message after the one being served, read ahead (it stays the next one served); events
// about a track the player has left are passed over on the way. False when none waits.
bool look_ahead(qn_player_msg* next) {
    for (;;) {
        if (!g_have_ahead) {
            if (qn_messager_read(P().queue, &g_ahead, sizeof g_ahead) != 0) return false;
            g_have_ahead = true;
        }
        if (!is_stale(g_ahead)) break;
        g_have_ahead = false;
        qn_log_debug(kTag, "message %d of a track left behind passed over\n", g_ahead.code);
    }
    *next = g_ahead;
    return true;
}

// Whether a step asked for next would go anywhere (the list the renderer plays does not step).
bool step_goes(int32_t code) {
    if (code == QN_MUSIC_PLAYER_MSG_PLAY_INDEX) return true;
    if (code != QN_MUSIC_PLAYER_MSG_PREV && code != QN_MUSIC_PLAYER_MSG_NEXT) return false;
    qn_music_player_state& p = P();
    std::lock_guard<std::mutex> hold(*p.lock);
    return p.list_key[0] != 0 && !qn_music_key_starts(p.list_key, u"dlna");
}

// Takes the request numbered `serial` (0: the newest) out of the list with every older one;
// false when it is not there (a try stopped meanwhile). The stored open mode comes with it.
bool take_request(int32_t serial, qn_play_request* out, int32_t* open_mode) {
    qn_music_player_state& p = P();
    std::lock_guard<std::mutex> hold(*p.lock);
    *open_mode = p.open_mode;
    std::lock_guard<std::mutex> list_hold(*p.request_lock);
    bool found = false;
    for (int32_t i = qn_list_get_count(p.requests) - 1; i >= 0; --i) {
        const auto* r = static_cast<const qn_play_request*>(qn_list_get(p.requests, i));
        if (!found && (serial == 0 || r->serial == serial)) {
            std::memcpy(out, r, sizeof *out);
            found = true;
        }
        // Older requests go unserved: their own open messages came before this one.
        if (found || serial == 0 || r->serial <= serial) qn_list_remove(p.requests, i);
    }
    return found;
}

// Opens the request numbered `serial` (0: the newest) in its turn, unless a choice is queued
// right behind it: an open asked for next is served in its place, and a step or a row to play
// passes over it (the step starts from the row already chosen).
void open_request(int32_t serial) {
    qn_player_msg next;
    while (look_ahead(&next) && next.track == 0) {
        if (next.code == QN_MUSIC_PLAYER_MSG_OPEN) {
            g_have_ahead = false;
            qn_log_debug(kTag, "QN_MUSIC_PLAYER_MSG_OPEN\n");
            serial = next.value;
            continue;
        }
        if (step_goes(next.code)) {
            qn_play_request passed;
            int32_t unused;
            take_request(serial, &passed, &unused);
            P().busy = 0;  // the step that follows marks it again when it opens a stream
            qn_log_debug(kTag, "open passed over: a step follows\n");
            return;
        }
        break;
    }
    qn_play_request request;
    int32_t open_mode;
    if (take_request(serial, &request, &open_mode))
        qn_music_player_open_track(open_mode, &request.record, request.start_ms);
}

void serve_open(int32_t serial) {
    qn_log_debug(kTag, "QN_MUSIC_PLAYER_MSG_OPEN\n");
    open_request(serial);
}

}  // namespace

bool qn_music_key_starts(const char16_t* text, const char16_t* prefix) {
    return text && std::u16string_view(text).starts_with(prefix);
}

void qn_music_player_set_row_reader(int32_t (*reader)(const char16_t*, int32_t,
                                                      qn_media_record*)) {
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

std::mutex& qn_music_player_queue_lock(void) {
    static std::mutex lock;
    return lock;
}

namespace {

int32_t write_message(int32_t code, intptr_t value, int32_t track) {
    qn_music_player_state& p = P();
    // Engine events post from the engine's own thread: the queue is closed under the same lock,
    // so a late event finds it gone rather than freed.
    std::lock_guard<std::mutex> hold(qn_music_player_queue_lock());
    if (!p.queue) return -1;
    const qn_player_msg message{code, int32_t(value), track};
    const int32_t written = qn_messager_write(p.queue, &message, sizeof message);
    if (written == 0) ++g_posted;
    return written;
}

}  // namespace

int32_t qn_music_player_post(int32_t code, intptr_t value) {
    qn_log_debug(kTag, "qn_music_player_post %d 0x%lx\n", code, long(value));
    if (chooses_a_song(code)) {
        qn_music_player_choice_made();
        // What the engine posted about the song the player has now is not served after this:
        // the song it leaves for does not step on when the old one's end comes in late.
        ++g_track;
    } else if (code == QN_MUSIC_PLAYER_MSG_TOGGLE || code == QN_MUSIC_PLAYER_MSG_PAUSE) {
        // While a song's failure is under way the player is stopped on it: the play/pause key
        // (or a pause) keeps it stopped there, and the step past it is not taken.
        if (qn_music_player_pause_asked()) {
            code = QN_MUSIC_PLAYER_MSG_PAUSE;
            value = kPauseOnFailure;
        }
    }
    return write_message(code, value, 0);
}

int32_t qn_music_player_post_event(int32_t code, intptr_t value, int32_t track) {
    qn_log_debug(kTag, "qn_music_player_post %d 0x%lx\n", code, long(value));
    return write_message(code, value, track);
}

int32_t qn_music_player_track_serial(void) { return g_track.load(); }

int32_t qn_music_player_take(qn_player_msg* message) {
    if (g_have_ahead) {
        *message = g_ahead;
        g_have_ahead = false;
        return 0;
    }
    qn_messager* queue = P().queue;
    if (qn_messager_read(queue, message, sizeof *message) == 0) return 0;
    // Posts write and count under this lock: a queue found empty under it holds no counted post,
    // and every post that left it was served before this read (or dropped by an open it made).
    std::lock_guard<std::mutex> hold(qn_music_player_queue_lock());
    if (qn_messager_read(queue, message, sizeof *message) == 0) return 0;
    g_served = g_posted.load();
    return -1;
}

uint64_t qn_music_player_posted_count(void) { return g_posted.load(); }

uint64_t qn_music_player_served_count(void) { return g_served.load(); }

void qn_music_player_request_open(int32_t open_mode, const qn_media_record* record,
                                  int32_t start_ms) {
    qn_music_player_state& p = P();
    if (!p.lock || !record) return;
    if (qn_music_player_refuse_open("open")) return;
    int32_t serial;
    {
        // The request list's lock is the inner one.
        std::lock_guard<std::mutex> hold(*p.lock);
        std::lock_guard<std::mutex> list_hold(*p.request_lock);
        p.open_mode = open_mode;
        serial = append_request_locked(p, record, start_ms);
        if (qn_music_key_starts(p.list_key, u"net_radio")) {
            qn_list* list = nullptr;
            int32_t a = 0, b = 0, c = 0;
            if (qn_context_get(QN_CONTEXT_RADIO_LIST, &list, &a, &b, &c) == 0 && list)
                p.list_object = reinterpret_cast<intptr_t>(list);
        }
    }
    qn_music_player_post(QN_MUSIC_PLAYER_MSG_OPEN, serial);
}

void qn_music_player_open(int32_t open_mode, const qn_media_record* record, int32_t start_ms) {
    qn_music_player_allow_tries();
    qn_music_player_request_open(open_mode, record, start_ms);
}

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

void qn_music_player_forget_track(void) {
    qn_music_player_state& p = P();
    if (!p.lock) return;
    if (sys_data_get(SYS_DATA_GAPLESS) == 0) system_if_hw_mute(1);
    intptr_t instance;
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        qn_track_info_free(&p.track_info);
        std::memset(&p.track_info, 0, sizeof p.track_info);
        instance = p.instance;
        if (instance) {
            p.instance = 0;
            p.position = 0;
            p.duration = 0;
            p.source[0] = 0;
            p.record.path[0] = 0;
            p.cover_path[0] = 0;
        }
    }
    if (instance) av_close();
    // Whatever the engine still posts about the track let go is not served (a late end would
    // step on from it).
    ++g_track;
    if (!instance) return;
    p.engine_stopped = 2;
    bluetooth_sink_send_status("stopped");
    bluetooth_orlo_play_state_changed(2);
}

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
    qn_music_player_choice_made();
    qn_log_debug(kTag, "av_close start\n");
    qn_music_player_forget_track();
    P().engine_stopped = 2;
    qn_log_debug(kTag, "av_close end\n");
}

void qn_music_player_stop_and_clear(void) {
    qn_music_player_state& p = P();
    if (!p.lock) return;
    qn_music_player_close();
    qn_music_player_save_breakpoint();
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        p.list_key[0] = 0;
        std::memset(&p.record, 0, sizeof p.record);
    }
    broadcast_state();
}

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
        std::lock_guard<std::mutex> hold(*p.lock);
        p.user_pause = 0;
    }
    qn_log_debug(kTag, "av_play end\n");
    bluetooth_orlo_play_state_changed(0);
    qn_music_player_post(QN_MUSIC_PLAYER_MSG_STATE, 0);
}

int32_t qn_music_player_seek_nolock(int32_t position_ms) {
    qn_music_player_state& p = P();
    if (!p.instance) return 0;
    qn_music_player_sink_seek(position_ms);
    qn_music_player_set_last_reported(position_ms);
    qn_log_debug(kTag, "av_seek start pts %d\n", position_ms);
    p.user_pause = 0;
    const bool network = qn_music_key_starts(p.source, u"http");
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

void qn_music_player_next(int32_t open_mode) { step(open_mode, 1); }
void qn_music_player_prev(int32_t open_mode) { step(open_mode, -1); }

int32_t qn_music_player_open_track(int32_t open_mode, const qn_media_record* record,
                                   int32_t start_ms) {
    qn_music_player_state& p = P();
    int32_t error = -12;
    int32_t remembered_index, kind;
    // Asked for before power-off began, served after: the list's index names it already.
    if (record && qn_music_player_refuse_open("open of a song asked for earlier")) {
        hold_as_resume_point(record, start_ms);
        return -1;
    }
    // Whoever asked (a list reloaded after a removal, a step, a row still shown): nothing opens
    // from a drive that has gone. The player stays as it was.
    if (record && on_drive_gone(record->path)) {
        qn_log_debug(kTag, "open refused: drive %c: has gone\n", char(record->path[0] | 0x20));
        return -1;
    }
    qn_music_player_track_taken_up();
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        remembered_index = p.index;
        kind = qn_music_player_source_kind(p.list_key);
    }
    const int32_t caching = int32_t(sys_data_get(SYS_DATA_ONLINE_CACHE));
    qn_log_debug(kTag, "online_cache_enable =%d\n", caching);
    qn_music_player_forget_track();
    int32_t count;
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        count = qn_music_player_recount_nolock();
        if (!record) {
            p.play_result = 3;
            p.instance = 0;
            return -1;
        }
        p.record = *record;
    }
    (void)count;
    // What the previous track's engine events posted is stale now (forgetting it made it so);
    // the requests queued meanwhile are served after this open, in their order.
    qn_log_debug(kTag, "open mode =%08x\n", uint32_t(open_mode));
    int32_t flags = engine_flags(open_mode);

    qn_track_info info{};
    char16_t source[QN_PLAYER_URL_BYTES] = {};
    char16_t cache_file[kPathUnits] = {};
    bool from_cache = false;
    const qn_dlna_track* dlna = nullptr;
    switch (kind) {
    case 3: {
        p.busy = 1;
        char url[QN_PLAYER_URL_BYTES] = {};
        qn_music_player_get_param(QN_PLAYER_PARAM_STREAM_URL, url,
                                  reinterpret_cast<void*>(intptr_t(sizeof url)));
        if (url[0])
            qn_utf8_to_utf16(url, source, QN_PLAYER_URL_BYTES);
        else
            qn_music_copy_text(source, record->path, kPathUnits);
        std::lock_guard<std::mutex> hold(*p.lock);
        p.end_time = -1;
        break;
    }
    case 4:
        dlna = qn_dlna_get_track(remembered_index);
        if (!dlna) return -1;
        p.busy = 1;
        qn_music_copy_text(source, dlna->url, QN_PLAYER_URL_BYTES);
        qn_track_info_read(dlna->url, &info, -1);
        break;
    case 1:
    case 2: {
        qn_online_cache_path(kind, record, cache_file, kPathUnits);
        if (caching == 1 && qfaccessW(cache_file, 0) == 0) {
            qn_music_copy_text(source, cache_file, kPathUnits);
            from_cache = true;
            p.busy = 0;
        } else {
            qn_media_record copy = *record;
            if (qn_music_player_get_stream_url(kind, &copy, source) < 0) {
                p.busy = 0;
                return -1;
            }
        }
        qn_track_info_from_record(&info, record);
        break;
    }
    default:
        qn_music_copy_text(source, record->path, kPathUnits - 1);
        qn_track_info_read(record->path, &info, record->cue_id);
        break;
    }
    if (info.mqa_encoder) {
        flags |= 0x400;
        system_if_set_digital_filter(2);
    } else {
        system_if_set_digital_filter(int32_t(sys_data_get(SYS_DATA_DIGITAL_FILTER)));
    }
    qn_gui_post_message(QN_MSG_OUTPUT_CHANGED);
    if (record->has_child_file == 1) qn_track_info_apply_cue(&info, record);
    qn_music_player_apply_replaygain(&info);
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        qn_music_copy_text(p.source, source, QN_PLAYER_URL_BYTES);
        qn_track_info_free(&p.track_info);
        p.track_info = info;
    }
    qn_music_player_run_track_open_hook();
    qn_music_player_fill_record();
    p.engine_stopped = 2;
    av_set_notify(qn_music_player_on_event, nullptr);
    const int32_t begin = record->begin_time;
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        p.begin_offset = begin;
    }
    const int32_t start = start_ms == -1 ? begin : start_ms;

    // The open check: sample rates and APE levels the decoder cannot keep up with.
    const bool allowed =
        info.sample_rate != 64000 &&
        !(info.codec_kind == QN_CODEC_APE &&
          (info.level > 4000 || (info.sample_rate > 96000 && info.level > 3000)));
    intptr_t instance = 0;
    std::unique_lock<std::mutex> opening(qn_music_player_open_lock(), std::defer_lock);
    if (allowed) {
        hold_for_test(record->path);
        // Before the engine is asked: its first events may come before av_open answers, and
        // wait until the track is set up below.
        opening.lock();
        // The point of no return: power-off begins before this look (nothing is opened) or
        // after the engine has answered (the shutdown closes what it opened).
        std::unique_lock<std::mutex> no_return(qn_music_player_no_return_lock());
        if (qn_music_player_refuse_open("open under way")) {
            no_return.unlock();
            opening.unlock();
            p.busy = 0;
            hold_as_resume_point(record, start_ms);
            return -1;
        }
        qn_music_player_track_opened(start, false);
        const av_render_options options{flags, start, record->cue_id};
        const char* element = "file";
        const char16_t* path = record->path;
        if (kind == 3) {
            element = std::u16string_view(source).find(u".m3u8") != std::u16string_view::npos
                          ? "hls"
                          : "http";
            path = source;
        } else if (kind == 4) {
            element = "http";
            path = dlna->url;
        } else if (kind == 1 || kind == 2) {
            element = from_cache ? "file" : "http";
            path = source;
        }
        instance = av_open(path, element, &options, &error);
        no_return.unlock();
        if (instance && (kind == 1 || kind == 2) && caching == 1 && !from_cache) {
            char url[QN_PLAYER_URL_BYTES] = {};
            qn_utf16_to_utf8(source, url, sizeof url);
            if (qn_online_cache_fetch(url, cache_file, record) == 1) {
                const char16_t* name = cache_file;
                for (const char16_t* c = cache_file; *c; ++c)
                    if (*c == u'\\') name = c + 1;
                qn_song_info_save(record->album_pic_path, name, record);
            }
        }
    }
    if (!instance) {
        if (opening.owns_lock()) opening.unlock();  // no source: no event to hold back
        {
            std::lock_guard<std::mutex> hold(*p.lock);
            p.instance = 0;
            qn_track_info_free(&p.track_info);
            std::memset(&p.track_info, 0, sizeof p.track_info);
            qn_music_copy_text(p.failed_name, record->name, kPathUnits);
        }
        qn_log_error(kTag, "av player av_handle = NULL err=%d\n", error);
        qn_music_player_on_open_failed(error);
        orlolink_notify_error_code(1);
        p.busy = 0;
        qn_gui_post_message_ex(QN_MSG_LIST_REFRESH, 0, 0);
        return -1;
    }
    int32_t previous_index, end_time;
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        p.instance = instance;
        previous_index = p.prev_index;
        p.play_result = 0;
        p.position = start;
        p.duration = p.track_info.duration;
        p.end_time = record->end_time == -1 ? p.duration : record->end_time;
        end_time = p.end_time;
        if (std::u16string_view(p.cover_path) != record->path) p.cover_path[0] = 0;
    }
    qn_music_player_broadcast_track(previous_index);
    if (kind == 4) {
        dmr_notify_set_duration(end_time / 1000);
        const int32_t s = start_ms < 0 ? 0 : start_ms / 1000;
        dmr_notify_set_position(s, s);
    }
    qn_music_player_sink_track_opened(record, start_ms);
    // The resume point follows every open; the history waits for the song's audio (STARTED).
    qn_music_player_save_breakpoint();
    orlolink_notify_error_code(0);
    system_if_hw_mute(0);
    // A station's tries keep their own count; a song's run of failures ends once it has played.
    if (kind == 3) p.errors_in_row = 0;
    return 0;
}

void qn_music_player_dispatch(const qn_player_msg* message) {
    qn_music_player_state& p = P();
    const int32_t value = message->value;
    if (is_stale(*message)) {
        qn_log_debug(kTag, "message %d of a track left behind passed over\n", message->code);
        return;
    }
    switch (message->code) {
    case QN_MUSIC_PLAYER_MSG_SET_RESULT: {
        std::lock_guard<std::mutex> hold(*p.lock);
        p.play_result = value;
        break;
    }
    case QN_MUSIC_PLAYER_MSG_PREV:
    case QN_MUSIC_PLAYER_MSG_NEXT: {
        bool go;
        {
            std::lock_guard<std::mutex> hold(*p.lock);
            go = p.list_key[0] != 0 && !qn_music_key_starts(p.list_key, u"dlna");
            if (go) p.user_pause = 0;
        }
        if (go) step(value, message->code == QN_MUSIC_PLAYER_MSG_NEXT ? 1 : -1);
        break;
    }
    case QN_MUSIC_PLAYER_MSG_SEEK:
        {
            std::lock_guard<std::mutex> hold(*p.lock);
            p.user_pause = 0;
        }
        qn_music_player_seek(value);
        qn_music_player_resume();
        break;
    case QN_MUSIC_PLAYER_MSG_CLOSE: qn_music_player_close(); break;
    case QN_MUSIC_PLAYER_MSG_TOGGLE: toggle(); break;
    case QN_MUSIC_PLAYER_MSG_PAUSE: {
        const bool on_failure = value == kPauseOnFailure;
        bool open;
        {
            std::lock_guard<std::mutex> hold(*p.lock);
            p.user_pause = value == 2 || on_failure ? 1 : value;
            open = p.instance != 0;
        }
        if (on_failure && !open) {
            // Stopped on the failed song, shown so (its notice no longer announces the next
            // song); play steps on past it.
            qn_music_player_mark_stopped_on_failure();
            qn_log_debug(kTag, "stopped on the failed song\n");
            qn_gui_post_message_ex(QN_MSG_SONG_NOSUPPORT, 0, QN_SONG_NOSUPPORT_STOPPED);
            broadcast_state();
        }
        qn_music_player_pause(value == 2 ? 1 : 0);
        qn_music_player_broadcast_track(-1);
        break;
    }
    case QN_MUSIC_PLAYER_MSG_REPLAYGAIN: {
        qn_track_info info;
        bool open;
        {
            std::lock_guard<std::mutex> hold(*p.lock);
            open = p.instance != 0;
            info = p.track_info;
        }
        if (open) qn_music_player_apply_replaygain(&info);
        break;
    }
    case QN_MUSIC_PLAYER_MSG_RELOAD: reload_or_play_index(false, 0); break;
    case QN_MUSIC_PLAYER_MSG_OPEN: serve_open(value); break;
    case QN_MUSIC_PLAYER_MSG_STOPPED:
        if (qn_music_player_get_state() == 0)
            qn_music_player_broadcast_track(-1);
        else if (value == 3)
            broadcast_state();  // given up on a song that failed: shown stopped on it
        break;
    case QN_MUSIC_PLAYER_MSG_STARTED: {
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
        if (value == 0) {
            broadcast_state();
            int32_t number;
            {
                std::lock_guard<std::mutex> hold(*p.lock);
                number = qn_music_key_starts(p.list_key, u"net_radio") ? -1
                                                                       : absolute_index_nolock();
            }
            qn_music_player_broadcast_track(number);
        }
        break;
    }
    case QN_MUSIC_PLAYER_MSG_STATE: {
        int32_t number;
        {
            std::lock_guard<std::mutex> hold(*p.lock);
            number = absolute_index_nolock();
        }
        qn_music_player_broadcast_track(number);
        break;
    }
    case QN_MUSIC_PLAYER_MSG_PLAY_INDEX: reload_or_play_index(true, value); break;
    default: break;
    }
}
