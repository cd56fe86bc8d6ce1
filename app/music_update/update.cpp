// The update thread: the start on the GUI thread (from the dialog's on_create), the thread
// body, the stop any thread may ask for, and the finish (from the dialog's on_close).
//
//   idle (done 1, break 1) --start--> running (done 0) --scan returns--> ended (done 1)
//        ^                                                                   |
//        +-------------------------------- finish ---------------------------+
//
// done is set to 0 before the thread raises its start signal, so when start returns a cancel
// or a stop never mistakes a starting update for an ended one.
#include <cstring>
#include <mutex>

#include "app/bluetooth_orlo/bluetooth_orlo.h"
#include "app/music/music.h"
#include "app/music_update/music_update.h"
#include "app/music_update/music_update_private.h"
#include "quarn/activity/activity.h"
#include "quarn/device/device.h"
#include "quarn/orlolink/orlolink.h"

namespace {

constexpr const char* kTag = "qn_music_update";
constexpr int32_t kPriority = 70;
constexpr int32_t kTextChars = 64;
constexpr uint32_t kStopPollMs = 10;

int32_t book_scan(void) { return qn_music_db_book_update(); }

const qn_music_update_scan kDatabaseScan = {
    .prepare = qn_music_db_scan_create,
    .run = qn_music_db_scan_run,
    .book_run = book_scan,
    .release = qn_music_db_scan_destroy,
    .progress = qn_get_scan_progress,
    .is_storing = qn_scan_is_merging,
};

const qn_music_update_scan* g_scan = &kDatabaseScan;

// The missing-tag texts the scan keeps pointers to until it is released.
struct missing_texts {
    char16_t artist[kTextChars];
    char16_t album[kTextChars];
    char16_t genre[kTextChars];
    char16_t title[kTextChars];
};
static_assert(sizeof(missing_texts) == 512);

struct update_state {
    std::mutex lock;  // guards started and the thread record between start, finish and stop
    qn_module_thread thread;
    bool started = false;
    missing_texts texts{};
    int32_t mode = 0;
};

update_state& state() {
    static update_state s;
    return s;
}

void begin_hook(int32_t) {}
void end_hook(int32_t) {}
int32_t break_query(int32_t) { return qn_music_update_get_break(); }

void read_missing_texts(missing_texts* texts) {
    std::memset(texts, 0, sizeof *texts);
    qn_get_text_from_ini("exception.ini", "unknow_artist", texts->artist, kTextChars);
    qn_get_text_from_ini("exception.ini", "unknow_album", texts->album, kTextChars);
    qn_get_text_from_ini("exception.ini", "unknow_genre", texts->genre, kTextChars);
    qn_get_text_from_ini("exception.ini", "unknow_text", texts->title, kTextChars);
}

void update_thread(void*) {
    update_state& s = state();
    qn_music_update_set_done(0);
    qn_module_thread_enter(&s.thread, kTag);
    qn_music_player_set_param(21, reinterpret_cast<intptr_t>(u""), 0);
    qn_music_player_close();
    orlolink_notify_scan_state(1, 0, "");
    if (s.mode == QN_MUSIC_UPDATE_BOOKS) {
        if (g_scan->book_run) g_scan->book_run();
    } else if (g_scan->run) {
        g_scan->run();
    }
    qn_music_update_set_done(1);
    qn_module_thread_leave(&s.thread);
}

}  // namespace

void qn_music_update_set_scan(const qn_music_update_scan* scan) {
    g_scan = scan ? scan : &kDatabaseScan;
}

int32_t qn_music_update_start(int32_t mode) {
    update_state& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.started) return -1;  // the open dialog's update still owns the thread
    qn_music_update_set_break(0);
    qn_music_update_set_done(1);
    qn_music_update_set_stop(0);
    read_missing_texts(&s.texts);
    s.mode = mode;
    const qn_scan_param param = {
        .keep_name = 1,
        .read_duration = 0,
        .drop_cue_covered = 1,
        .song_limit = 20000,
        .media_order = 0,
        .unknown_artist = s.texts.artist,
        .unknown_album = s.texts.album,
        .unknown_genre = s.texts.genre,
        .unknown_text = s.texts.title,
        .mode_bits = mode,
        .title_from_tags = 1,
        .import_playlists = 0,
        .deep_metadata = 1,
    };
    const qn_scan_callbacks hooks = {
        .on_start = begin_hook,
        .on_merge = nullptr,
        .should_break = break_query,
        .on_done = end_hook,
    };
    if (g_scan->prepare) g_scan->prepare(qn_app_get_scan_roots(), hooks, &param);
    if (qn_module_thread_start(&s.thread, kTag, update_thread, nullptr, kPriority) != 0) return -1;
    s.started = true;
    return 0;
}

void qn_music_update_stop(void) {
    const qn_activity_hooks* hooks = qn_activity_get_hooks();
    if (hooks && hooks->answer_name_conflict) hooks->answer_name_conflict(4);
    if (qn_music_update_is_done()) return;
    qn_music_update_set_break(1);
    qn_music_update_set_stop(1);
    while (!qn_music_update_is_done()) qn_sleep(kStopPollMs);
    qn_sleep(kStopPollMs);
}

void qn_music_update_finish(void) {
    update_state& s = state();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.started) {
            // Waits for a scan still at work, then frees the signals and the stack block.
            qn_module_thread_stop(&s.thread);
            s.started = false;
        }
    }
    qn_music_update_set_break(1);
    qn_music_update_set_done(1);
    if (g_scan->release) g_scan->release();
    system_if_sync();
    bluetooth_orlo_reset_data("1#1@[01]");
}

int32_t qn_music_update_progress(void) { return g_scan->progress ? g_scan->progress() : 0; }

int32_t qn_music_update_scan_is_storing(void) {
    return g_scan->is_storing ? g_scan->is_storing() : 0;
}
