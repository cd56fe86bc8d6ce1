// The music player's state record, its lock, the 29 parameters, start-up and shutdown with the
// thread handshake, and the queries.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>

#include "app/bluetooth_orlo/bluetooth_orlo.h"
#include "app/music/music.h"
#include "app/music/music_private.h"
#include "app/music/player_thread_private.h"
#include "musicdb/musicdb.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/host/host.h"
#include "quarn/system/list.h"
#include "quarn/system/messager.h"
#include "quarn/sysdata/sysdata.h"

namespace {

// Keeps the single player record that the queue, request and step code reach through
// qn_music_player_get_instance, and offers numbered reads and writes of it under one lock. Init
// clears the record, sets up the request list and the queue, then starts a thread that takes
// messages one at a time and hands them to qn_music_player_dispatch. Done lets that thread drain
// its queue, joins it, saves the resume point and only then takes the rest down. A null lock
// pointer marks the player as not initialised, and the parameter and state calls test it first.
// The mutex is not recursive, so code that already holds it must use the _nolock variants.
constexpr const char* kTag = "qn_music_player";
constexpr int32_t kTextUnits = 260;

qn_music_player_state g_player;
std::mutex g_player_lock;
std::mutex g_request_lock;
// While this is null, rows are counted by qn_get_table_record_count instead.
int32_t (*g_count_lookup)(const char16_t*) = nullptr;
// Only the pointer is stored, so the table handed in must stay alive for as long as steps can be
// asked for.
std::atomic<const qn_player_list_steps*> g_list_steps{nullptr};
std::atomic<void (*)(void)> g_track_open_hook{nullptr};

// The start-up handshake: the thread reports that it runs before init goes on.
std::mutex g_start_lock;
std::condition_variable g_started_signal;
bool g_started = false;

// The loop ends at the prefix's terminator, so an empty prefix matches every text. A text shorter
// than the prefix fails at its own terminator: "net" against "net_radio" stops at the fourth unit,
// 0 against '_'.
bool starts_with(const char16_t* text, const char16_t* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (*text != *prefix) return false;
    return true;
}

// Serves the player's messages in order until asked to quit, and those still queued then.
void player_thread() {
    qn_thread_set_name("qn_music_player");
    {
        // The flag is set under the lock that init waits with, so the signal cannot fall between
        // init's check of the flag and its sleep.
        std::lock_guard<std::mutex> hold(g_start_lock);
        g_started = true;
    }
    g_started_signal.notify_all();
    qn_player_msg message;
    // Asked to quit, it still serves what waits in its queue, then ends.
    for (;;) {
        if (qn_music_player_take(&message) == 0) {
            qn_music_player_dispatch(&message);
            continue;
        }
        if (g_player.quit.load()) break;
        // The take before this found both the ring and the overflow empty. A post that arrives
        // before the sleep therefore goes to the ring, and the overflow cannot hold a message
        // while the ring is empty and the thread sleeps.
        qn_messager_wait_unless(g_player.queue, &g_player.quit, QN_WAIT_FOREVER);
    }
}

// What the settings store asks of the player when a setting changes.
void install_settings_hooks() {
    sys_data_hooks h{};
    h.qn_music_player_get_state = qn_music_player_get_state;
    h.qn_music_player_sync_link = qn_music_player_sync_link;
    h.qn_music_player_is_open = qn_music_player_is_open;
    h.qn_music_player_close = qn_music_player_close;
    h.qn_music_player_pause = qn_music_player_pause;
    h.qn_music_player_resume = qn_music_player_resume;
    h.qn_music_player_stop_and_clear = qn_music_player_stop_and_clear;
    // The store's hook carries one value, so the second is 0 here: a list key set this way is not
    // marked as the recordings list, and writing the times would set the duration to 0.
    h.qn_music_player_set_param = [](int32_t id, intptr_t value) {
        qn_music_player_set_param(id, value, 0);
    };
    h.qn_music_player_get_param = [](int32_t id, void* out) {
        qn_music_player_get_param(id, out, nullptr);
    };
    sys_data_install_hooks(&h);
}

void free_track_info_texts(qn_track_info* info) {
    qn_track_info_free(info);
    // The record is zeroed after the free so that no pointer to a freed text stays in it.
    std::memset(info, 0, sizeof *info);
}

}  // namespace

void qn_music_player_set_list_steps(const qn_player_list_steps* steps) { g_list_steps = steps; }

void qn_music_player_set_track_open_hook(void (*on_open)(void)) { g_track_open_hook = on_open; }

void qn_music_player_run_track_open_hook(void) {
    // The hook is loaded once into a local, so another thread clearing it between the test and the
    // call cannot lead to a call through null.
    if (void (*hook)(void) = g_track_open_hook.load()) hook();
}

// Answers -1 when no table is installed or the table has no album step, as
// qn_music_player_next_dir_nolock does for folders.
int32_t qn_music_player_next_album_nolock(int32_t wrap, int32_t direction) {
    const qn_player_list_steps* s = g_list_steps;
    return s && s->next_album ? s->next_album(wrap, direction) : -1;
}

int32_t qn_music_player_next_dir_nolock(const char16_t* current, int32_t wrap, int32_t direction) {
    const qn_player_list_steps* s = g_list_steps;
    return s && s->next_dir ? s->next_dir(current, wrap, direction) : -1;
}

void qn_music_player_set_count_lookup(int32_t (*count)(const char16_t* key)) {
    g_count_lookup = count;
}

// Both conditions are needed: the flag comes from the second value given with the list key, and
// the key must also begin with the recordings folder. The '*' is compared as a plain character,
// not as a wildcard.
bool qn_music_player_on_recordings_list_nolock(void) {
    const qn_music_player_state& p = g_player;
    return p.recordings_list && starts_with(p.list_key, u"a:\\record_operation\\*");
}

// Refreshes p.count and returns it. An empty key gives 0, and a radio or recordings list keeps the
// count it was given through the count parameter. For other lists the two offsets are taken off
// the table's rows: 12 rows with offsets 2 and 1 give 9.
int32_t qn_music_player_recount_nolock(void) {
    qn_music_player_state& p = g_player;
    if (p.list_key[0] == 0) return p.count = 0;
    // The recorder counts its own list; the recordings folder played as a folder is counted
    // like every other folder.
    if (starts_with(p.list_key, u"net_radio") || qn_music_player_on_recordings_list_nolock())
        return p.count;
    const int32_t rows =
        g_count_lookup ? g_count_lookup(p.list_key) : qn_get_table_record_count(p.list_key);
    int32_t count = rows - p.first_offset - p.second_offset;
    // Offsets larger than the table, or a negative row count, end as an empty list: 2 rows with
    // offsets 2 and 1 would be -1 and become 0.
    if (count < 0) {
        qn_log_error(kTag, "play count is err\n");
        count = 0;
    }
    return p.count = count;
}

void qn_music_player_init(void) {
    qn_music_player_state& p = g_player;
    // A second call without a done between changes nothing, since done is what sets the lock
    // pointer back to null.
    if (p.lock) return;
    qn_music_player_power_on();
    // Step 1: a cleared record.
    p.queue = nullptr;
    p.quit = 0;
    p.stack = nullptr;
    p.instance = 0;
    p.duration = 0;
    p.position = 0;
    p.list_object = 0;
    p.count = p.spare_9 = p.index = p.prev_index = 0;
    p.first_offset = p.second_offset = 0;
    std::memset(p.source, 0, sizeof p.source);
    std::memset(p.cover_path, 0, sizeof p.cover_path);
    p.step_direction = 0;
    std::memset(&p.track_info, 0, sizeof p.track_info);
    p.play_result = p.spare_12 = 0;
    p.error_count = 0;
    p.errors_in_row = 0;
    p.begin_offset = p.end_time = 0;
    p.shuffle = nullptr;
    p.shuffle_position = -1;
    p.shuffle_size = 0;
    p.user_pause = 0;
    std::memset(p.list_key, 0, sizeof p.list_key);
    p.recordings_list = 0;
    std::memset(p.failed_name, 0, sizeof p.failed_name);
    // Any value but 0 reads as stopped: the state query answers 2 for it, and the player does not
    // count as open unless the engine is paused.
    p.engine_stopped = 2;
    std::memset(&p.record, 0, sizeof p.record);
    p.replay_gain_db = 0;
    p.replay_gain_factor = 0;
    p.open_mode = 0;
    p.busy = 0;
    std::memset(p.online_list_id, 0, sizeof p.online_list_id);
    std::memset(&p.mqa, 0, sizeof p.mqa);
    std::memset(p.stream_url, 0, sizeof p.stream_url);
    // Unlike the fields cleared above, the play mode is taken from the stored settings.
    p.play_mode = int32_t(sys_data_get(SYS_DATA_PLAY_MODE));
    // Steps 2 and 3: the locks and the request list.
    p.request_lock = &g_request_lock;
    p.requests = qn_list_create_default(16, QN_PLAY_REQUEST_BYTES);
    // Set after the request lock and the list, because requests test this pointer alone before
    // they use the other two.
    p.lock = &g_player_lock;
    qn_music_player_place_install(true);
    qn_music_player_events_open();
    // A test that acts during the pause after a failed song gives it the length it needs.
    if (const char* pause = std::getenv("QN_FAILURE_PAUSE_MS")) {
        // Text that is no number gives 0 and is ignored, as are negative values and those above
        // INT32_MAX. "250" sets both pauses to 250.
        const long ms = std::strtol(pause, nullptr, 10);
        if (ms > 0 && ms <= INT32_MAX) qn_music_player_set_error_pauses(int32_t(ms), int32_t(ms));
    }
    install_settings_hooks();
    qn_music_player_install_tuning();
    // Steps 4 to 6.
    p.queue = qn_messager_open(QN_PLAYER_QUEUE_SLOTS);
    const char* failure = nullptr;
    if (!p.queue) failure = "create messager error.\n";
    if (!failure) {
        p.stack = std::calloc(1, 16);
        if (!p.stack) failure = "malloc thread stack error.\n";
    }
    // One clean-up serves both failures: when the queue could not be opened the stack was not
    // allocated, and freeing null does nothing. The lock stays set, so parameters can still be
    // read and written, while posts find no queue and answer -1.
    if (failure) {
        qn_log_error(kTag, "%s", failure);
        if (p.queue) qn_messager_close(p.queue);
        p.queue = nullptr;
        std::free(p.stack);
        p.stack = nullptr;
        return;  // no thread: queued messages are never served
    }
    // Step 7: start the thread and wait until it runs.
    {
        std::lock_guard<std::mutex> hold(g_start_lock);
        // Cleared before the thread starts: after an earlier init and done it would still be true,
        // and the wait below would end before the new thread runs.
        g_started = false;
    }
    p.thread = std::thread(player_thread);
    std::unique_lock<std::mutex> wait(g_start_lock);
    // The condition covers a thread that signalled before this wait began, and a wake-up without a
    // signal.
    g_started_signal.wait(wait, [] { return g_started; });
}

// Must not be called on the player thread, which it joins. The quit flag is set before the wake,
// so the woken thread finds it once its queue is empty.
void qn_music_player_done(void) {
    qn_music_player_state& p = g_player;
    if (!p.lock) return;
    p.quit = 1;
    // Nothing opens from here, and a failure's pause does not hold power-off.
    qn_music_player_power_off_begun();
    // The thread serves what it was asked before it ends, opening nothing: a reload asked after
    // the playing row was removed leaves the row now in its place as the resume point.
    qn_messager_wake(p.queue);  // it sleeps until a message or this
    // There is no thread to join when init failed before starting one.
    if (p.thread.joinable()) p.thread.join();
    // The resume point is taken while the track is still open: closing it forgets its path and
    // its position.
    qn_music_player_save_breakpoint();
    qn_music_player_close();
    std::free(p.shuffle);
    p.shuffle = nullptr;
    qn_drop_list_tables_except(p.list_key);
    {
        // The lock is still needed with the player thread gone: another thread may be copying
        // these texts through the track info parameter.
        std::lock_guard<std::mutex> hold(*p.lock);
        free_track_info_texts(&p.track_info);
    }
    qn_list_destroy(p.requests);
    p.requests = nullptr;
    std::free(p.stack);
    p.stack = nullptr;
    // Engine events are still let in at this point; their posts find the queue gone and answer -1.
    qn_music_player_close_queue();
    qn_music_player_place_install(false);
    // An engine event still under way finishes with the locks it found.
    qn_music_player_events_close();
    p.request_lock = nullptr;
    // From here the state query answers 2 and the open query 0, and init may run again.
    p.lock = nullptr;
}

qn_music_player_state* qn_music_player_get_instance(void) { return &g_player; }

// The number decides what the two slots point to: a 32-bit value, a text buffer of 260 units, a
// pointer or a whole struct. A null output is skipped, and a number that is out of range or has
// nothing to read leaves the caller's variables untouched. For the count and the stream address
// the second slot is an input.
void qn_music_player_get_param(int32_t number, void* out1, void* out2) {
    qn_music_player_state& p = g_player;
    if (!p.lock || number < 1 || number > 29) return;
    std::lock_guard<std::mutex> hold(*p.lock);
    auto put = [](void* out, int32_t value) {
        if (out) *static_cast<int32_t*>(out) = value;
    };
    auto put_text = [](void* out, const char16_t* text) {
        if (out) qn_music_copy_text(static_cast<char16_t*>(out), text, kTextUnits);
    };
    switch (number) {
    case QN_PLAYER_PARAM_TRACK_NAME: put_text(out1, p.record.name); break;
    case QN_PLAYER_PARAM_SOURCE:
        put_text(out1, p.source);
        put_text(out2, p.record.name);
        break;
    case QN_PLAYER_PARAM_COVER_PATH: put_text(out1, p.cover_path); break;
    case QN_PLAYER_PARAM_TRACK_INFO:
        // A deep copy, made under the lock: the player thread frees its texts and lyric bytes at
        // the next track. The caller frees the copy with qn_track_info_free.
        if (out1) qn_track_info_copy(static_cast<qn_track_info*>(out1), &p.track_info);
        break;
    case QN_PLAYER_PARAM_TIMES:
        put(out1, p.position);
        put(out2, p.duration);
        break;
    case QN_PLAYER_PARAM_POSITION: put(out1, p.position); break;
    case QN_PLAYER_PARAM_LIST_OBJECT:
        if (out1) *static_cast<intptr_t*>(out1) = p.list_object;
        put(out2, p.index);
        break;
    case QN_PLAYER_PARAM_COUNT:
        // The second slot is only a flag here: any non-null value asks for a fresh count, and
        // nothing is written through it.
        if (out2) qn_music_player_recount_nolock();
        put(out1, p.count);
        break;
    case QN_PLAYER_PARAM_PLAY_MODE: put(out1, p.play_mode); break;
    case QN_PLAYER_PARAM_INDEX: put(out1, p.index); break;
    case QN_PLAYER_PARAM_SPARE_12: put(out1, p.spare_12); break;
    case QN_PLAYER_PARAM_BEGIN: put(out1, p.record.begin_time); break;
    case QN_PLAYER_PARAM_END: put(out1, p.end_time); break;
    case QN_PLAYER_PARAM_SHUFFLE_TABLE:
        if (out1) *static_cast<int32_t**>(out1) = p.shuffle;
        break;
    case QN_PLAYER_PARAM_PREV_INDEX: put(out1, p.prev_index); break;
    case QN_PLAYER_PARAM_CUE_TRACK: put(out1, p.record.cue_id); break;
    case QN_PLAYER_PARAM_USER_PAUSE: put(out1, p.user_pause); break;
    case QN_PLAYER_PARAM_PLAY_RESULT: put(out1, p.play_result); break;
    case QN_PLAYER_PARAM_LIST_KEY: put_text(out1, p.list_key); break;
    // Index 4 with offsets 2 and 1 gives 7. The offsets are added whatever the list key is, while
    // qn_music_player_absolute_index_nolock adds them only for keys that contain ":\".
    case QN_PLAYER_PARAM_ABS_INDEX: put(out1, p.index + p.first_offset + p.second_offset); break;
    case QN_PLAYER_PARAM_OFFSETS:
        put(out1, p.first_offset);
        put(out2, p.second_offset);
        break;
    case QN_PLAYER_PARAM_RECORD:
        if (out1) std::memcpy(out1, &p.record, sizeof p.record);
        // This is the address of the live record, which later steps and writes change; the first
        // slot gets a copy.
        if (out2) *static_cast<qn_media_record**>(out2) = &p.record;
        break;
    case QN_PLAYER_PARAM_FAILED_NAME: put_text(out1, p.failed_name); break;
    case QN_PLAYER_PARAM_ONLINE_LIST_ID:
        if (out1) std::memcpy(out1, p.online_list_id, sizeof p.online_list_id);
        break;
    case QN_PLAYER_PARAM_MQA_INFO:
        if (out1) *static_cast<qn_mqa_info**>(out1) = &p.mqa;
        break;
    case QN_PLAYER_PARAM_STREAM_URL:
        // The byte count comes in the second slot; never more than the field holds.
        if (out1) {
            // A negative size becomes 0 and a large one is cut to the field's size. A size of 16
            // copies the first 16 bytes as they are, with no terminator added when the text is
            // longer.
            const size_t n = std::min<size_t>(size_t(std::max<intptr_t>(0, intptr_t(out2))),
                                              sizeof p.stream_url);
            std::memcpy(out1, p.stream_url, n);
        }
        break;
    default: break;  // 9, 18, 26: nothing to read
    }
}

// Pointers and numbers share value1. A null pointer leaves its field as it was, except for the
// list object, which is stored as given. Texts and records are copied, so the caller may release
// them after the call; the shuffle table is kept by address.
void qn_music_player_set_param(int32_t number, intptr_t value1, intptr_t value2) {
    qn_music_player_state& p = g_player;
    if (!p.lock || number < 1 || number > 29) return;
    const auto* text = reinterpret_cast<const char16_t*>(value1);
    const int32_t v1 = int32_t(value1), v2 = int32_t(value2);
    int32_t mode_changed = -1;
    // A null key changes nothing below, so it does not count as a choice either.
    if (number == QN_PLAYER_PARAM_LIST_KEY && text) qn_music_player_choice_made();
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        switch (number) {
        case QN_PLAYER_PARAM_TRACK_NAME:
            if (text) qn_music_copy_text(p.record.name, text, kTextUnits);
            break;
        case QN_PLAYER_PARAM_SOURCE:
            if (text) qn_music_copy_text(p.source, text, kTextUnits);
            break;
        case QN_PLAYER_PARAM_COVER_PATH:
            if (text) qn_music_copy_text(p.cover_path, text, kTextUnits);
            break;
        case QN_PLAYER_PARAM_TRACK_INFO:
            // The player keeps its own copy; the caller's texts stay the caller's.
            if (value1) {
                // The old texts are freed before the copy overwrites their pointers, so value1
                // must not point to the player's own track info.
                qn_track_info_free(&p.track_info);
                qn_track_info_copy(&p.track_info, reinterpret_cast<const qn_track_info*>(value1));
            }
            break;
        case QN_PLAYER_PARAM_TIMES:
            p.position = v1;
            p.duration = v2;
            break;
        case QN_PLAYER_PARAM_POSITION: p.position = v1; break;
        case QN_PLAYER_PARAM_LIST_OBJECT:
            p.list_object = value1;
            p.index = v2;
            // Failures counted in the list played before do not count against the new one.
            p.error_count = 0;
            p.errors_in_row = 0;
            break;
        case QN_PLAYER_PARAM_COUNT: p.count = v1; break;
        case QN_PLAYER_PARAM_SPARE_9: p.spare_9 = v1; break;
        case QN_PLAYER_PARAM_PLAY_MODE:
            p.play_mode = v1;
            mode_changed = v1;
            break;
        case QN_PLAYER_PARAM_INDEX: p.index = v1; break;
        case QN_PLAYER_PARAM_SPARE_12:
            if (v1 != 0) p.spare_12 = v1;
            break;
        case QN_PLAYER_PARAM_BEGIN: p.begin_offset = v1; break;
        case QN_PLAYER_PARAM_END: p.end_time = v1; break;
        case QN_PLAYER_PARAM_SHUFFLE_TABLE:
            // The player keeps this pointer and releases it with std::free at shutdown, so the
            // table must come from malloc or its kin.
            if (value1) p.shuffle = reinterpret_cast<int32_t*>(value1);
            break;
        case QN_PLAYER_PARAM_PREV_INDEX: p.prev_index = v1; break;
        case QN_PLAYER_PARAM_CUE_TRACK:
            p.record.cue_id = v1;
            // A new cue number, list key or record changes which song the player stands at, so
            // each of these three writes reports it while the lock is still held.
            qn_music_player_place_taken_nolock();
            break;
        case QN_PLAYER_PARAM_DIRECTION:
            // Zero is no direction, so the last one stays; the steps themselves store 1 for next
            // and -1 for previous.
            if (v1 != 0) p.step_direction = v1;
            break;
        case QN_PLAYER_PARAM_USER_PAUSE: p.user_pause = v1; break;
        case QN_PLAYER_PARAM_PLAY_RESULT: p.play_result = v1; break;
        case QN_PLAYER_PARAM_LIST_KEY:
            if (text) {
                qn_music_copy_text(p.list_key, text, kTextUnits);
                // Decided anew with each key: setting the same recordings folder without this
                // value turns the flag off, and its rows are then counted like another folder's.
                p.recordings_list = value2 == QN_PLAYER_LIST_RECORDINGS;
                qn_music_player_place_taken_nolock();
            }
            break;
        case QN_PLAYER_PARAM_OFFSETS:
            p.first_offset = v1;
            p.second_offset = v2;
            break;
        case QN_PLAYER_PARAM_RECORD:
            if (value1) {
                std::memcpy(&p.record, reinterpret_cast<const void*>(value1), sizeof p.record);
                qn_music_player_place_taken_nolock();
            }
            break;
        case QN_PLAYER_PARAM_RESET_ERRORS:
            p.error_count = 0;
            p.errors_in_row = 0;
            break;
        case QN_PLAYER_PARAM_ONLINE_LIST_ID:
            if (value1) {
                const char* from = reinterpret_cast<const char*>(value1);
                // strncpy adds no terminator when the text fills the space, hence the zero written
                // to the last byte. It also pads a shorter text with zeros, so nothing of an older
                // id remains when the whole field is read out.
                std::strncpy(p.online_list_id, from, sizeof p.online_list_id - 1);
                p.online_list_id[sizeof p.online_list_id - 1] = 0;
            }
            break;
        case QN_PLAYER_PARAM_STREAM_URL:
            if (value1) {
                const char* from = reinterpret_cast<const char*>(value1);
                std::strncpy(p.stream_url, from, sizeof p.stream_url - 1);
                p.stream_url[sizeof p.stream_url - 1] = 0;
            }
            break;
        default: break;  // 22, 25, 28: nothing to write
        }
    }
    // Told after the lock is given back: the link may read the player.
    if (mode_changed >= 0) bluetooth_orlo_play_mode_changed(mode_changed);
}

int32_t qn_music_player_is_open_nolock(void) {
    const qn_music_player_state& p = g_player;
    // A track must be held, and the engine must be either paused or not stopped. The whole
    // condition is evaluated before the ?:, so the result is 1 or 0.
    return p.instance != 0 && (av_get_state() == 1 || p.engine_stopped.load() == 0) ? 1 : 0;
}

int32_t qn_music_player_is_open(void) {
    if (!g_player.lock) return 0;
    std::lock_guard<std::mutex> hold(*g_player.lock);
    return qn_music_player_is_open_nolock();
}

// Answers 0 for playing, 1 for paused and 2 for stopped, which is how the play/pause key reads it.
// The pause is tested first, so a paused engine gives 1 whatever the stopped flag holds.
int32_t qn_music_player_get_state_nolock(void) {
    if (av_get_state() == 1) return 1;
    return g_player.engine_stopped.load() != 0 ? 2 : 0;
}

int32_t qn_music_player_get_state(void) {
    if (!g_player.lock) return 2;
    std::lock_guard<std::mutex> hold(*g_player.lock);
    // With no track held the answer is 2 whatever the engine reports; the _nolock variant leaves
    // this test out.
    return g_player.instance == 0 ? 2 : qn_music_player_get_state_nolock();
}

int32_t qn_music_player_is_busy(void) { return g_player.busy.load(); }

void qn_music_player_set_busy(int32_t value) {
    if (!g_player.lock) return;
    std::lock_guard<std::mutex> hold(*g_player.lock);
    g_player.busy = value;
}

// The flag is atomic and no lock is taken, so this also works before init or while the caller
// holds the player lock.
void qn_music_player_clear_busy(void) { g_player.busy = 0; }

qn_track_info* qn_music_player_get_song_info(void) { return &g_player.track_info; }

// Copies the struct but not its texts: the pointers in the copy still belong to the player, and
// the caller must not free them. The track info parameter gives a copy of the caller's own.
void qn_music_player_copy_song_info(qn_track_info* destination) {
    if (destination) *destination = g_player.track_info;
}

int32_t qn_music_player_is_mqa(void) {
    // Answers 0 while paused as well as stopped. The state query takes the player lock, so the
    // caller must not hold it.
    if (qn_music_player_get_state() != 0) return 0;
    const int32_t state = g_player.mqa.state;
    return state == 1 || state == 2 ? 1 : 0;
}
