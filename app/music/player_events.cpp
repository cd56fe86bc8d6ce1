// What the engine's events cause, the skip rules after failures, the index each play mode
// chooses, the random order, the end of a CUE track and the ReplayGain factor.
//
// The event handler runs on the engine's thread: it writes only atomics or takes the player lock
// for short copies, and hands every step to the player thread by posting.
//
// A song fails when it does not open, when the engine reports an error, or when it ends without
// having played: neither a second of it heard nor the whole of a shorter song. Failures in a row
// form a run that only a song that played ends; when the run has covered the list (or ten
// songs) the player stops with the notice instead of reopening what cannot play:
//
//   open --ok--> [opened] --source change--> history --position >= start + 1 s--> [played]
//     |             |                                                               |
//   fails         error / end before played                                       end
//     v             v                                                               v
//   run + 1, notice, pause --run < list and < 10--> next song            next song, run := 0
//                        \--otherwise--> stop (play result 3)
//
// A choice made since the failed song was taken up (an open or a step asked for, the play/pause
// key, a stop, a new list, power-off) ends the pause and decides alone what follows: neither the
// step nor the stop is taken, and the run is over. The play/pause key during the pause leaves
// the player stopped on the failed song; play then steps on past it.
//
// Once power-off has begun the player opens nothing and writes no history row: what it had (or
// the row it was about to open) stays the resume point.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "app/bluetooth_orlo/bluetooth_orlo.h"
#include "app/music/music.h"
#include "app/music/music_private.h"
#include "app/network/network.h"
#include "quarn/device/device.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/host/host.h"
#include "quarn/orlolink/orlolink.h"
#include "quarn/system/list.h"

namespace {

constexpr const char* kTag = "qn_music_player";
constexpr int32_t kGiveUpInRow = 10;
// A song has played once this much of it has been heard: a damaged or cut file that starts and
// ends at once plays less, and counts as failed rather than being reopened at once.
constexpr int32_t kPlayedMs = 1000;

std::atomic<int32_t> g_last_reported{0};
std::atomic<int32_t> g_cue_end_counter{0};
std::atomic<int32_t> g_engine_error_pause{1000};
std::atomic<int32_t> g_open_failure_pause{2000};

// The engine reports from its own thread, also while the player shuts down: each event passes a
// gate, and the shutdown closes it and waits for the events in flight before the player's locks
// go, so no handler finds them gone halfway.
std::mutex g_event_gate;
std::condition_variable g_events_out;
int32_t g_events_in = 0;     // guarded by g_event_gate
bool g_events_shut = false;  // guarded by g_event_gate

class event_pass {
public:
    event_pass() {
        std::lock_guard<std::mutex> hold(g_event_gate);
        entered_ = !g_events_shut;
        if (entered_) ++g_events_in;
    }
    ~event_pass() {
        if (!entered_) return;
        {
            std::lock_guard<std::mutex> hold(g_event_gate);
            --g_events_in;
        }
        g_events_out.notify_all();
    }
    event_pass(const event_pass&) = delete;
    event_pass& operator=(const event_pass&) = delete;
    bool entered() const { return entered_; }

private:
    bool entered_ = false;
};

int32_t handle_event(void* context, int32_t code, int32_t value, void* pointer);

// The open track: where it started, whether it has played, and whether its start of audio still
// owes the history its entry. Set by the player thread at the open, by the engine's events after.
std::atomic<int32_t> g_track_start{0};
std::atomic<bool> g_track_played{false};
std::atomic<bool> g_history_due{false};

qn_music_player_state& P() { return *qn_music_player_get_instance(); }

// A station's tries stop when the user asks: the pause before the next try ends at once and no
// further try is made. Cleared by the next open the user asks for.
std::mutex g_tries_lock;
std::condition_variable g_tries_wake;
bool g_tries_stopped = false;  // guarded by g_tries_lock
// The station of the list gave up after its tries, until a new open or a start.
std::atomic<bool> g_station_gave_up{false};
// The last HTTP error a station's tries met (kNoHttpError: none): the one notice at the end
// names it, so a station that does not answer is told once, not at every try.
constexpr int32_t kNoHttpError = INT32_MIN;
std::atomic<int32_t> g_station_http_error{kNoHttpError};

bool tries_stopped() {
    std::lock_guard<std::mutex> hold(g_tries_lock);
    return g_tries_stopped;
}

// The pause before a station's next try; true when the tries were stopped meanwhile.
bool pause_before_retry() {
    std::unique_lock<std::mutex> hold(g_tries_lock);
    g_tries_wake.wait_for(hold, std::chrono::milliseconds(g_engine_error_pause.load()),
                          [] { return g_tries_stopped; });
    return g_tries_stopped;
}

// The choices that take the player off the song it has, counted; the count when the open song
// was taken up; the failures under way, during which the play/pause key counts as a choice too
// (it stops the player on the failed song). The lock is the innermost one: held for no other
// call, taken inside any.
std::mutex g_choice_lock;
std::condition_variable g_choice_wake;
uint64_t g_choices = 0;            // guarded by g_choice_lock
uint64_t g_choices_at_track = 0;   // guarded by g_choice_lock
int32_t g_failures_under_way = 0;  // guarded by g_choice_lock
// The player was stopped on a failed song by the play/pause key: play steps on past it, in
// every mode (repeat one would reopen what just failed). Cleared when a song is taken up.
std::atomic<bool> g_stopped_on_failure{false};
// Power-off has begun: nothing opens and no history row is written until the next start. Set
// under the point-of-no-return lock, which the player thread holds from its last look at it
// until the engine has answered the open: once power-off has begun, no open is under way.
std::atomic<bool> g_powering_off{false};
std::mutex g_no_return;

// A song's failure from the moment it is known until its pause is over.
class failure_pause {
public:
    failure_pause() {
        std::lock_guard<std::mutex> hold(g_choice_lock);
        taken_up_ = g_choices_at_track;
        ++g_failures_under_way;
    }
    ~failure_pause() {
        std::lock_guard<std::mutex> hold(g_choice_lock);
        --g_failures_under_way;
    }
    failure_pause(const failure_pause&) = delete;
    failure_pause& operator=(const failure_pause&) = delete;

    // Waits `ms` unless a choice has come since the failed song was taken up, or comes
    // meanwhile: true when the pause ran out, and what follows the failure is up to it.
    bool run_out(int32_t ms) {
        std::unique_lock<std::mutex> hold(g_choice_lock);
        const uint64_t taken_up = taken_up_;
        return !g_choice_wake.wait_for(hold, std::chrono::milliseconds(std::max(ms, 0)),
                                       [taken_up] { return g_choices != taken_up; });
    }

private:
    uint64_t taken_up_;
};

// A choice ended the pause: what was chosen plays, and starts a run of its own if it fails.
void drop_failure_step() {
    P().errors_in_row = 0;
    qn_log_debug(kTag, "step after a failure dropped: a choice came first\n");
}

bool list_is_radio() {
    qn_music_player_state& p = P();
    if (!p.lock) return false;
    std::lock_guard<std::mutex> hold(*p.lock);
    return qn_music_key_starts(p.list_key, u"net_radio");
}

bool is_streaming(const char16_t* key) { return qn_app_is_online_source(key, nullptr) == 1; }

// What the handler needs of the player, copied under the lock.
struct snapshot {
    char16_t key[260];
    char16_t source[260];
    qn_media_record record;
    int32_t count;
    int32_t step_direction;
    int32_t track;  // what the events are about (qn_music_player_track_serial)
};

snapshot take_snapshot() {
    qn_music_player_state& p = P();
    snapshot s;
    s.track = qn_music_player_track_serial();
    std::lock_guard<std::mutex> hold(*p.lock);
    qn_music_copy_text(s.key, p.list_key, 260);
    qn_music_copy_text(s.source, p.source, 260);
    s.record = p.record;
    s.count = p.count;
    s.step_direction = p.step_direction;
    return s;
}

// After a failure: step on in the direction of the last step, but only while the source's
// storage is there or the network carries a streaming list. Bit 0 of flags allows a step back,
// bit 1 a step forward.
void skip_after_error(const snapshot& s, int32_t flags, int32_t open_mode) {
    const bool reachable = system_if_storage_mounted(s.source) == 1 ||
                           (system_if_wifi_connect_status() == 1 && is_streaming(s.key));
    if (!reachable) return;
    if (s.step_direction == -1) {
        if (flags & 1) qn_music_player_post_event(QN_MUSIC_PLAYER_MSG_PREV, open_mode, s.track);
    } else if (flags & 2) {
        qn_music_player_post_event(QN_MUSIC_PLAYER_MSG_NEXT, open_mode, s.track);
    }
}

// A run of failures goes on to the next song until it has covered the list or ten songs.
bool run_goes_on(int32_t in_row, int32_t count) { return in_row < count && in_row < kGiveUpInRow; }

// The step past a failed song: in order, the one the song's end would take (after the last row
// the list ends); in the other modes a user's next, so that repeat one moves on as well.
// The handler may come back from its pause after the player has been shut down.
int32_t step_after_failure() {
    qn_music_player_state& p = P();
    auto* lock = p.lock;
    if (!lock) return QN_OPEN_USER;
    std::lock_guard<std::mutex> hold(*lock);
    return p.play_mode == QN_PLAYER_MODE_ORDER ? QN_OPEN_AUTO_NEXT : QN_OPEN_USER;
}

// The open track has played: its failures in a row are over.
void mark_played() {
    if (!g_track_played.exchange(true)) P().errors_in_row = 0;
}

// At the end of the open track: whether it played. One shorter than kPlayedMs has played when
// it reached its own end (the engine's last position report gives where it ended); one of
// unknown length has not.
bool played_at_end() {
    if (g_track_played.load()) return true;
    qn_music_player_state& p = P();
    auto* lock = p.lock;
    if (!lock) return true;  // shut down meanwhile: nothing follows either way
    int32_t end;
    {
        std::lock_guard<std::mutex> hold(*lock);
        end = p.end_time;
    }
    const int64_t start = g_track_start.load();
    const int64_t length = int64_t(end) - start;
    const int64_t heard = int64_t(p.position.load()) - start;
    if (length <= 0 || heard * 10 < length * 9) return false;
    mark_played();
    return true;
}

// With `tell_screens` the STOPPED message has the screens show the song the player stopped on
// (a song that failed never started, so nothing else tells them). `track`: what the events
// were about.
void give_up(int32_t track, bool clear_instance, bool tell_screens = false) {
    qn_music_player_state& p = P();
    auto* lock = p.lock;  // the mutex itself is static: only the pointer goes at shutdown
    if (!lock) return;    // the player has been shut down
    {
        std::lock_guard<std::mutex> hold(*lock);
        p.play_result = 3;
        if (clear_instance) p.instance = 0;
    }
    qn_music_player_post_event(QN_MUSIC_PLAYER_MSG_STOPPED, tell_screens ? 3 : 0, track);
    p.errors_in_row = 0;
}

void on_error(int32_t error) {
    qn_music_player_state& p = P();
    if (!p.lock) return;  // an engine event that outlived the player's shutdown
    const snapshot s = take_snapshot();
    if (qn_music_key_starts(s.key, u"net_radio")) {
        // A station that fails is tried again after a pause, within the same limits as a list
        // of songs (its list's count, ten failures in a row); then the user is told.
        const int32_t errors = ++p.error_count;
        const int32_t in_row = ++p.errors_in_row;
        const bool again = error != SAE_USER_BREAK && errors < s.count && in_row < kGiveUpInRow;
        if (again && !pause_before_retry()) {
            qn_music_player_request_open(QN_OPEN_USER, &s.record, -1);
            return;
        }
        if (tries_stopped()) {
            // Stopped by the user: no further try and no notice.
            qn_log_debug(kTag, "station retry dropped\n");
            qn_music_player_close_if_open();
            give_up(s.track, false);
            p.busy = 0;
            return;
        }
        qn_log_error(kTag, "SA_NC_ERROR iparam=%d\n", error);
        qn_music_player_close_if_open();
        g_station_gave_up = true;
        const int32_t http = g_station_http_error.exchange(kNoHttpError);
        if (http != kNoHttpError)
            qn_gui_post_message_ex(QN_MSG_SONG_NOSUPPORT, http, QN_SONG_NOSUPPORT_STATION_HTTP);
        else
            qn_gui_post_message_ex(QN_MSG_SONG_NOSUPPORT, error, QN_SONG_NOSUPPORT_STATION);
        give_up(s.track, false);
        p.busy = 0;
        return;
    }
    g_last_reported = 0;
    if (error == SAE_USER_BREAK) {
        qn_log_debug(kTag, "SAE_USER_BREAK\n");
        return;
    }
    failure_pause pause;
    qn_music_player_close_if_open();
    p.engine_stopped = 2;
    bluetooth_orlo_play_state_changed(2);
    if (error == SAE_IO) qn_log_debug(kTag, "SAE_IO\n");
    ++p.error_count;
    const int32_t in_row = ++p.errors_in_row;
    {
        // Set here rather than posted: a result still queued would land after the give-up's 3.
        std::lock_guard<std::mutex> hold(*p.lock);
        p.play_result = 2;
        qn_music_copy_text(p.failed_name, p.record.name, 260);
    }
    qn_log_error(kTag, "SA_NC_ERROR iparam=%d\n", error);
    const bool goes_on = run_goes_on(in_row, s.count);
    qn_gui_post_message_ex(QN_MSG_SONG_NOSUPPORT, error, goes_on ? 0 : QN_SONG_NOSUPPORT_LAST);
    orlolink_notify_error_code(1);
    if (!pause.run_out(g_engine_error_pause.load()))
        drop_failure_step();
    else if (goes_on)
        skip_after_error(s, 2, step_after_failure());
    else
        give_up(s.track, false, true);
    p.busy = 0;
    qn_log_debug(kTag, "av player error.\n");
}

void on_source_change() {
    qn_music_player_state& p = P();
    g_cue_end_counter = 0;
    g_station_gave_up = false;
    g_station_http_error = kNoHttpError;
    p.engine_stopped = 0;
    p.busy = 0;
    char16_t key[260];
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        p.mqa.flag = p.mqa.state = p.mqa.third = p.mqa.source_rate = 0;
        p.mqa.text[0] = 0;
        qn_music_copy_text(key, p.list_key, 260);
    }
    qn_log_debug(kTag, "av player source change.\n");
    if (qn_music_key_starts(key, u"net_radio")) {
        // A station's stream tells its format only once it plays.
        sa_format_record format{};
        uint8_t buffer[32] = {};
        sa_get_property("format", buffer, sizeof buffer, 0);
        std::memcpy(&format, buffer, sizeof format);
        std::lock_guard<std::mutex> hold(*p.lock);
        qn_track_info_free(&p.track_info);
        std::memset(&p.track_info, 0, sizeof p.track_info);
        p.track_info.bit_rate = int32_t(format.bit_rate);
        p.track_info.sample_rate = int32_t(format.sample_rate);
        p.track_info.bits = format.bits;
        p.track_info.codec_kind = uint16_t(qn_track_codec_kind(format.format));
        p.track_info.codec_name = qn_track_info_codec_name(p.track_info.codec_kind, 0);
    }
    if (qn_music_key_starts(key, u"dlna")) dmr_notify_play();
    // The song's audio has begun: the STARTED message adds it to the history before it tells
    // the screens.
    g_history_due = true;
    qn_music_player_post_event(QN_MUSIC_PLAYER_MSG_STARTED, 0, qn_music_player_track_serial());
}

void mark_position_of_index_nolock() {
    qn_music_player_state& p = P();
    for (int32_t i = 0; i < p.shuffle_size; ++i) {
        if (p.shuffle[2 * i] == p.index) {
            p.shuffle_position = i;
            p.shuffle[2 * i + 1] = 1;
            return;
        }
    }
}

// The random pass: swaps each entry with one at or after it; with `mark`, the entry that ends up
// holding the current index becomes the position, already played.
void shuffle_pass_nolock(int32_t n, bool mark) {
    qn_music_player_state& p = P();
    for (int32_t i = 0; i < n; ++i) {
        p.shuffle[2 * i] = i;
        p.shuffle[2 * i + 1] = 0;
    }
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = i + std::rand() % (n - i);
        std::swap(p.shuffle[2 * i], p.shuffle[2 * j]);
        if (mark && p.shuffle[2 * i] == p.index) {
            p.shuffle_position = i;
            p.shuffle[2 * i + 1] = 1;
        }
    }
}

bool all_played_nolock() {
    const qn_music_player_state& p = P();
    for (int32_t i = 0; i < p.shuffle_size; ++i)
        if (!p.shuffle[2 * i + 1]) return false;
    return true;
}

// The random pass of the album or folder is over: move to the next (1) or previous (0) one
// whatever it answers, and start a new order there from the current row.
void move_to_next_list_nolock(bool album_skip, int32_t direction) {
    qn_music_player_state& p = P();
    if (album_skip)
        qn_music_player_next_album_nolock(QN_PLAYER_MODE_RANDOM, direction);
    else
        qn_music_player_next_dir_nolock(p.source, QN_PLAYER_MODE_RANDOM, direction);
    qn_music_player_shuffle_nolock(qn_music_player_recount_nolock(), 1);
    mark_position_of_index_nolock();
}

void random_next_nolock(bool album_skip, bool folder_step) {
    qn_music_player_state& p = P();
    for (;;) {
        if (all_played_nolock()) {
            if (album_skip || folder_step) {
                move_to_next_list_nolock(album_skip, 1);
            } else {
                qn_music_player_shuffle_nolock(p.count, 1);
                if (p.shuffle_size > 0) {
                    p.index = p.shuffle[0];
                    p.shuffle[1] = 1;
                }
            }
            return;
        }
        p.shuffle_position = p.shuffle_position + 1 >= p.shuffle_size ? 0 : p.shuffle_position + 1;
        const int32_t at = p.shuffle_position;
        p.index = p.shuffle[2 * at];
        if (!p.shuffle[2 * at + 1]) {
            p.shuffle[2 * at + 1] = 1;
            return;
        }
    }
}

void random_prev_nolock(bool album_skip, bool folder_step) {
    qn_music_player_state& p = P();
    --p.shuffle_position;
    if (p.shuffle_position < 0 && (album_skip || folder_step)) {
        move_to_next_list_nolock(album_skip, 0);
        return;
    }
    if (p.shuffle_position < 0) p.shuffle_position = p.shuffle_size - 1;
    if (p.shuffle_position >= 0) p.index = p.shuffle[2 * p.shuffle_position];
    qn_log_debug(kTag, "*************************%d\n", p.index);
}

}  // namespace

void qn_music_player_set_last_reported(int32_t ms) { g_last_reported = ms; }

void qn_music_player_track_opened(int32_t start_ms, bool playing) {
    g_track_start = start_ms;
    g_history_due = false;
    g_track_played = false;
    if (playing) mark_played();
}

bool qn_music_player_take_history_due(void) { return g_history_due.exchange(false); }

void qn_music_player_set_error_pauses(int32_t engine_error_ms, int32_t open_failure_ms) {
    g_engine_error_pause = engine_error_ms;
    g_open_failure_pause = open_failure_ms;
}

int32_t qn_music_player_error_pause(int32_t which) {
    return which == 0 ? g_engine_error_pause.load() : g_open_failure_pause.load();
}

std::mutex& qn_music_player_open_lock(void) {
    static std::mutex lock;
    return lock;
}

std::mutex& qn_music_player_no_return_lock(void) { return g_no_return; }

void qn_music_player_events_open(void) {
    std::lock_guard<std::mutex> hold(g_event_gate);
    g_events_shut = false;
}

void qn_music_player_events_close(void) {
    std::unique_lock<std::mutex> hold(g_event_gate);
    g_events_shut = true;
    g_events_out.wait(hold, [] { return g_events_in == 0; });
}

int32_t qn_music_player_events_in_flight(void) {
    std::lock_guard<std::mutex> hold(g_event_gate);
    return g_events_in;
}

bool qn_music_player_events_shut(void) {
    std::lock_guard<std::mutex> hold(g_event_gate);
    return g_events_shut;
}

int32_t qn_music_player_on_event(void* context, int32_t code, int32_t value, void* pointer) {
    event_pass pass;
    if (!pass.entered()) return 0;  // the player is shut down or shutting down
    return handle_event(context, code, value, pointer);
}

namespace {

int32_t handle_event(void*, int32_t code, int32_t value, void* pointer) {
    qn_music_player_state& p = P();
    if (!p.lock) return 0;
    // The engine may report on a track before av_open has answered: its events wait until the
    // open has set the track up, so that an end or error at once is not undone by it.
    { std::lock_guard<std::mutex> opened(qn_music_player_open_lock()); }
    switch (code) {
    case SA_NC_POSITION: {
        char16_t key[260];
        {
            std::lock_guard<std::mutex> hold(*p.lock);
            p.step_direction = 0;
            qn_music_copy_text(key, p.list_key, 260);
        }
        p.position = value;
        if (value - g_last_reported.load() >= 1000) {
            g_last_reported = value;
            if (std::u16string_view(key) == u"dlna")
                dmr_notify_set_position(value / 1000, value / 1000);
            bluetooth_orlo_progress_changed(value);
        }
        p.engine_stopped = 0;
        p.position = value;
        if (int64_t(value) - g_track_start.load() >= kPlayedMs) mark_played();
        qn_music_player_check_cue_end(value);
        break;
    }
    case SA_NC_EOS: {
        g_last_reported = 0;
        p.engine_stopped = 2;
        qn_log_debug(kTag, "av player eos.\n");
        const snapshot s = take_snapshot();
        const bool streaming = is_streaming(s.key);
        const bool radio = qn_music_key_starts(s.key, u"net_radio");
        const bool local = !streaming && !radio && system_if_storage_mounted(s.source) == 1;
        // What would follow reopens at once: a song that never played fails instead.
        if ((streaming || radio || local) && !played_at_end()) {
            qn_log_error(kTag, "av player eos before the song played\n");
            on_error(SAE_IO);
            break;
        }
        qn_music_player_close_if_open();
        if (streaming || local)
            qn_music_player_post_event(QN_MUSIC_PLAYER_MSG_NEXT, QN_OPEN_AUTO_NEXT, s.track);
        else if (radio)
            qn_music_player_request_open(QN_OPEN_USER, &s.record, -1);  // reconnect
        break;
    }
    case SA_NC_STOPPED:
        g_last_reported = 0;
        p.engine_stopped = 2;
        qn_music_player_post_event(QN_MUSIC_PLAYER_MSG_STOPPED, 0, qn_music_player_track_serial());
        bluetooth_orlo_play_state_changed(2);
        qn_log_debug(kTag, "av player stop.\n");
        break;
    case SA_NC_PAUSED:
        qn_log_debug(kTag, "SA_NC_PAUSED\n");
        break;
    case SA_NC_ERROR:
        on_error(value);
        break;
    case SA_NC_SOURCE_CHANGE:
        on_source_change();
        break;
    case SA_NC_IT_CREATED:
        qn_log_debug(kTag, "SA_NC_IT_CREATED\n");
        if (pointer) {
            auto* input = static_cast<sa_input_object*>(pointer);
            const snapshot s = take_snapshot();
            const int32_t seekable = qn_music_key_starts(s.key, u"net_radio") ? 0 : 1;
            if (input->set_property) input->set_property(input, "seekable", &seekable, 4);
        }
        break;
    case 1294: {
        std::lock_guard<std::mutex> hold(*p.lock);
        p.mqa.state = value;
        const auto* words = static_cast<const int32_t*>(pointer);
        if (words && words[3] == 0) p.mqa.source_rate = words[2];
        if (p.mqa.flag == 0 && (value == 1 || value == 2)) p.mqa.flag = 1;
        if (value == 0) p.mqa.text[0] = 0;
        break;
    }
    case 1295: {
        std::lock_guard<std::mutex> hold(*p.lock);
        p.mqa.third = value;
        break;
    }
    case 1296: {
        struct text_record {
            const char* text;
            int32_t length;
        };
        const auto* r = static_cast<const text_record*>(pointer);
        if (!r || !r->text) break;
        size_t n = r->length == -1 ? std::strlen(r->text) : size_t(std::max(0, r->length));
        std::lock_guard<std::mutex> hold(*p.lock);
        n = std::min(n, sizeof p.mqa.text - 1);
        std::memcpy(p.mqa.text, r->text, n);
        p.mqa.text[n] = 0;
        break;
    }
    case SA_NC_HTTP_ERROR:
        qn_log_error(kTag, "SA_NC_HTTP_ERROR iparam=%d\n", value);
        // A station is tried again after it: its tries end in one notice that names the code.
        if (list_is_radio())
            g_station_http_error = value;
        else
            qn_gui_post_message_ex(QN_MSG_PLAYFAIL, value, 1);
        break;
    default:
        break;
    }
    return 0;
}

}  // namespace

void qn_music_player_allow_tries(void) {
    g_station_gave_up = false;
    g_station_http_error = kNoHttpError;
    std::lock_guard<std::mutex> hold(g_tries_lock);
    g_tries_stopped = false;
}

int32_t qn_music_player_station_gave_up(void) { return g_station_gave_up.load() ? 1 : 0; }

int32_t qn_music_player_stop_trying(void) {
    qn_music_player_state& p = P();
    if (!p.lock || !p.busy) return 0;
    bool dropped;
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        if (!qn_music_key_starts(p.list_key, u"net_radio")) return 0;
        std::lock_guard<std::mutex> list_hold(*p.request_lock);
        // A try already asked for is not served.
        dropped = qn_list_get_count(p.requests) > 0;
        qn_list_clear(p.requests);
    }
    {
        std::lock_guard<std::mutex> hold(g_tries_lock);
        g_tries_stopped = true;
    }
    g_tries_wake.notify_all();
    p.busy = 0;
    qn_log_debug(kTag, "station stopped while trying\n");
    if (dropped) qn_log_debug(kTag, "station retry dropped\n");
    return 1;
}

void qn_music_player_on_open_failed(int32_t error) {
    qn_music_player_state& p = P();
    if (!p.lock) return;
    failure_pause pause;
    ++p.error_count;
    const int32_t in_row = ++p.errors_in_row;
    const snapshot s = take_snapshot();
    const bool radio = qn_music_key_starts(s.key, u"net_radio");
    const bool goes_on = !radio && run_goes_on(in_row, s.count);
    qn_gui_post_message_ex(QN_MSG_SONG_NOSUPPORT, error,
                           goes_on || radio ? 0 : QN_SONG_NOSUPPORT_LAST);
    // This thread serves a choice once the pause is over; the give-up does not wait.
    if (!pause.run_out(goes_on ? g_open_failure_pause.load() : 0))
        drop_failure_step();
    else if (goes_on)
        skip_after_error(s, 3, step_after_failure());
    else
        give_up(s.track, true, !radio);
}

void qn_music_player_choice_made(void) {
    {
        std::lock_guard<std::mutex> hold(g_choice_lock);
        ++g_choices;
    }
    g_choice_wake.notify_all();
}

bool qn_music_player_pause_asked(void) {
    {
        std::lock_guard<std::mutex> hold(g_choice_lock);
        if (g_failures_under_way == 0) return false;
        ++g_choices;
    }
    g_choice_wake.notify_all();
    return true;
}

void qn_music_player_wait_for_choice(void) {
    std::unique_lock<std::mutex> hold(g_choice_lock);
    const uint64_t taken_up = g_choices_at_track;
    g_choice_wake.wait(hold, [taken_up] { return g_choices != taken_up; });
}

void qn_music_player_track_taken_up(void) {
    g_stopped_on_failure = false;
    std::lock_guard<std::mutex> hold(g_choice_lock);
    g_choices_at_track = g_choices;
}

int32_t qn_music_player_failure_pending(void) {
    std::lock_guard<std::mutex> hold(g_choice_lock);
    return g_failures_under_way > 0 ? 1 : 0;
}

void qn_music_player_mark_stopped_on_failure(void) { g_stopped_on_failure = true; }

bool qn_music_player_stopped_on_failure(void) { return g_stopped_on_failure.load(); }

void qn_music_player_power_off_begun(void) {
    bool first;
    {
        std::lock_guard<std::mutex> hold(g_no_return);
        first = !g_powering_off.exchange(true);
    }
    if (first) qn_log_debug(kTag, "power-off begun: no song opens from here\n");
    qn_music_player_choice_made();  // a failure's pause ends, and its step is not taken
}

bool qn_music_player_powering_off(void) { return g_powering_off.load(); }

void qn_music_player_power_on(void) {
    g_powering_off = false;
    g_stopped_on_failure = false;
}

bool qn_music_player_refuse_open(const char* what) {
    if (!g_powering_off.load()) return false;
    qn_log_debug(kTag, "%s refused: power-off has begun\n", what);
    return true;
}

void qn_music_player_check_cue_end(int32_t position) {
    qn_music_player_state& p = P();
    bool beyond;
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        beyond = p.record.cue_id != -1 && p.record.end_time != -1 && position > p.end_time;
    }
    if (!beyond) return;
    // The engine's position runs on past a CUE track's end: the fourth report moves on.
    if (g_cue_end_counter.load() < 3) {
        ++g_cue_end_counter;
        return;
    }
    g_cue_end_counter = 0;
    qn_music_player_post_event(QN_MUSIC_PLAYER_MSG_NEXT, QN_OPEN_AUTO_NEXT,
                               qn_music_player_track_serial());
}

void qn_music_player_apply_replaygain(const qn_track_info* info) {
    const int32_t mode = int32_t(sys_data_get(SYS_DATA_REPLAYGAIN));
    double gain = 0;
    if (info) gain = mode == 1 ? info->track_gain : mode == 2 ? info->album_gain : 0;
    float factor = float(std::pow(10.0, gain / 20.0));
    qn_music_player_state& p = P();
    if (p.lock) {
        std::lock_guard<std::mutex> hold(*p.lock);
        p.replay_gain_db = gain;
        p.replay_gain_factor = factor;
    }
    sa_control(SA_CTRL_REPLAYGAIN, 0, &factor);
}

int32_t* qn_music_player_shuffle_nolock(int32_t n, int32_t reshuffle) {
    qn_music_player_state& p = P();
    if (n <= 0) {
        std::free(p.shuffle);
        p.shuffle = nullptr;
        p.shuffle_size = 0;
        return nullptr;
    }
    if (n != p.shuffle_size || !p.shuffle) {
        auto* table = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * 2 * size_t(n)));
        if (!table) return nullptr;
        std::free(p.shuffle);
        p.shuffle = table;
        p.shuffle_size = n;
        shuffle_pass_nolock(n, true);
    } else if (reshuffle == 1) {
        shuffle_pass_nolock(n, false);
        p.shuffle_position = 0;
    } else {
        mark_position_of_index_nolock();
    }
    return p.shuffle;
}

int32_t* qn_music_player_shuffle(int32_t n, int32_t reshuffle) {
    qn_music_player_state& p = P();
    if (!p.lock) return nullptr;
    std::lock_guard<std::mutex> hold(*p.lock);
    return qn_music_player_shuffle_nolock(n, reshuffle);
}

void qn_music_player_reshuffle_nolock(void) {
    qn_music_player_shuffle_nolock(P().count, 1);
    mark_position_of_index_nolock();
}

int32_t qn_music_player_choose_index_nolock(int32_t open_mode, int32_t direction,
                                            int32_t* possible) {
    qn_music_player_state& p = P();
    *possible = 1;
    int32_t mode = p.play_mode;
    if ((open_mode & 0xFF) == 2 && mode != QN_PLAYER_MODE_RANDOM) mode = QN_PLAYER_MODE_LOOP;
    static const char* const kNames[] = {
        " play_mode -- QN_PLAYER_MODE_ORDER\n ", " play_mode -- QN_PLAYER_MODE_SINGLE_LOOP\n ",
        " play_mode -- QN_PLAYER_MODE_RANDOM\n ", " play_mode -- QN_PLAYER_MODE_LOOP\n "};
    if (mode >= 0 && mode <= 3) qn_log_debug(kTag, "%s", kNames[mode]);
    p.prev_index = p.index;
    const int32_t count = p.count;
    // The player's song went from its list: the index stands at the song that followed it
    // (next plays that one) or, when it was the last, at the one before it (previous plays it).
    const int32_t gap = qn_music_player_take_gap_nolock();
    const bool ordered = mode == QN_PLAYER_MODE_ORDER || mode == QN_PLAYER_MODE_LOOP;
    if (count > 0 && ordered && p.index >= 0 && p.index < count &&
        ((gap == QN_PLACE_BEFORE_FOLLOWER && direction > 0) ||
         (gap == QN_PLACE_AFTER_LAST && direction < 0)))
        return p.index + p.first_offset + p.second_offset;
    if (count > 0) {
        const std::u16string_view key(p.list_key);
        const bool album_skip = key.starts_with(u"album") && sys_data_get(SYS_DATA_ALBUM_SKIP) == 1;
        const char16_t drive = p.source[0];
        const bool folder_step = (drive == u'a' || drive == u'b' || drive == u'c') &&
                                 sys_data_get(SYS_DATA_FILE_SKIP) != 0 &&
                                 key.find(u"\\*") != std::u16string_view::npos &&
                                 !qn_music_player_on_recordings_list_nolock();
        if (mode == QN_PLAYER_MODE_ORDER || mode == QN_PLAYER_MODE_LOOP) {
            if (direction > 0) {
                if (p.index >= count - 1) {
                    if (album_skip) {
                        *possible = qn_music_player_next_album_nolock(mode, 1) == 0;
                        if (*possible) qn_music_player_reshuffle_nolock();
                    } else if (folder_step) {
                        *possible = qn_music_player_next_dir_nolock(p.source, mode, 1) == 0;
                        if (*possible) qn_music_player_reshuffle_nolock();
                    } else if (mode == QN_PLAYER_MODE_LOOP) {
                        p.index = 0;
                    } else {
                        *possible = 0;
                    }
                } else {
                    ++p.index;
                }
            } else {
                if (p.index == 0 && album_skip) {
                    *possible = qn_music_player_next_album_nolock(mode, 0) == 0;
                    if (*possible) qn_music_player_reshuffle_nolock();
                } else if (p.index == 0 && folder_step) {
                    qn_music_player_next_dir_nolock(p.source, mode, 0);
                    qn_music_player_reshuffle_nolock();
                } else {
                    p.index = (p.index + count - 1) % count;
                }
            }
        } else if (mode == QN_PLAYER_MODE_RANDOM) {
            if (p.shuffle_size != count || !p.shuffle) qn_music_player_shuffle_nolock(count, 0);
            if (p.shuffle) {
                if (direction > 0)
                    random_next_nolock(album_skip, folder_step);
                else
                    random_prev_nolock(album_skip, folder_step);
            }
        }
        // QN_PLAYER_MODE_SINGLE_LOOP by an automatic step: the same row plays again.
    }
    return p.index + p.first_offset + p.second_offset;
}
