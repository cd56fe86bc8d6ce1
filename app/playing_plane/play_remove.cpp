// The remove dialog "play_remove": takes the playing song out of the list it plays from. A
// library list drops the library row (and the file when the box is ticked), a folder list
// deletes the file, a playlist drops its entry, "collect" and "history" drop the favourite or
// history entry, a streaming list drops the item from its table and on the service.
//
//   dialog (GUI) ──yes──> "loading" + job thread ──────────────────────> progress done, done
//                          lock; close the player when it plays the song;    │
//                          delete the file?; drop the row (the player hears  │
//                          of it from the database);                         │
//                          ask it to reload; result; unlock                  v
//   loading period (its thread): progress done ─> close
//   remove dialog period (its thread): job done ─> close ─> close callback (GUI): wait for the
//                                                  job lock; reload the list or "rm_fail"
//
// The job thread touches neither dialog: each closes itself once it sees the job done, so a
// dialog that went meanwhile (with its screen) is never used after it is freed. The remove
// dialog's close callback holds the dialog's lock while it waits for the job.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/music/music.h"
#include "app/music/playlists.h"
#include "app/playing_plane/play_private.h"
#include "app/playing_plane/play_remove_private.h"
#include "app/playing_plane/playing_plane.h"
#include "musicdb/list_tables.h"
#include "musicdb/system_lists.h"
#include "quarn/dialog/dialog.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "lists/listview/song_ops.h"
#include "app/bluetooth_orlo/bluetooth_orlo.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"

using namespace play_source;

namespace {

constexpr char kTag[] = "qn_play_remove_dialog";
constexpr int32_t kJobPriority = 100;
constexpr int32_t kLoadingFrames = 8;
constexpr int32_t kDonePollMs = 50;

// The loading dialog's picture; set back to 0 whenever one opens.
std::atomic<int32_t> g_frame{0};

qn_view* view_of(qn_touch_dialog* d, const char* name, const char* kind) {
    qn_activity* a = d && d->scene_view ? qn_activity_of(d->scene_view) : d ? d->activity : nullptr;
    return a && a->layout ? qn_layout_find_view(a->layout, name, kind) : nullptr;
}

qn_play_remove_job* job_of(qn_touch_dialog* d) {
    if (!d) return nullptr;
    qn_mutex_lock(d->lock, QN_WAIT_FOREVER);
    auto* job = reinterpret_cast<qn_play_remove_job*>(d->user);
    qn_mutex_unlock(d->lock);
    return job;
}

void show(qn_touch_dialog* d, const char* name, const char* kind, bool shown) {
    if (qn_view* v = view_of(d, name, kind)) {
        qn_view_set_hidden(v, shown ? 0 : 1);
        if (d->scene_view) qn_view_invalidate(d->scene_view, v);
    }
}

void press(wmt_view* layer, qn_view* v, int32_t on) {
    if (!on && !v->highlight) return;
    v->highlight = on ? 1 : 0;
    qn_view_mark_dirty(v);
    if (layer) qn_view_invalidate(layer, v);
}

// ---- The job thread --------------------------------------------------------------------------

void link_key(const char* key) { bluetooth_orlo_reset_data(key); }

void library_changed() {
    link_key("1#1@[01]");
    link_key("2#0@[06]");
}

// "collect" or "history": the ticked box takes the song out of the whole library.
int32_t drop_kept_entry(const qn_media_record& r, const std::u16string& key, const char16_t* table,
                        const char* notice, int32_t tick) {
    int32_t result = 0;
    if (tick) {
        result = qn_music_db_remove_song(&r, nullptr, key.c_str());
        library_changed();
    } else {
        result = qn_delete_music_db(table, &r);
    }
    link_key(notice);
    return result;
}

int32_t drop_from_list(const qn_media_record& r, const std::u16string& key, int32_t tick) {
    if (is_streaming(key)) {
        const int32_t result = qn_update_dir_list_tables(&r, key.c_str());
        qn_play_remove_on_service(r, key);
        return result;
    }
    if (begins(key, u"collect")) return drop_kept_entry(r, key, u"collect", "1#1@[08]", tick);
    if (begins(key, u"history")) return drop_kept_entry(r, key, u"history", "1#1@[09]", tick);
    if (holds(key, u".m3u")) {
        const int32_t result = qn_m3ulist_remove_song(&r, key.c_str());
        // With its file gone the song leaves the library and every list of it too.
        if (tick) {
            qn_music_db_remove_song(&r, nullptr, u"all");
            library_changed();
            link_key("1#1@[08]");
        }
        return result;
    }
    const int32_t result = qn_music_db_remove_song(&r, nullptr, key.c_str());
    library_changed();
    return result;
}

void job_thread(void* argument) {
    qn_thread_set_name("remove_thread_init");
    auto* job = static_cast<qn_play_remove_job*>(argument);
    qn_mutex_lock(job->lock, QN_WAIT_FOREVER);
    const qn_media_record r = current_record();
    const std::u16string key = current_key();
    const bool playing = qn_listview_item_is_playing(&r) != 0;
    if (playing) qn_music_player_close();
    job->result = qn_play_remove_run(job->kind, job->tick, r, key);
    if (playing) qn_music_player_post(QN_MUSIC_PLAYER_MSG_RELOAD, 0);
    qn_log_debug(kTag, "removed, result %d\n", job->result);
    job->progress->done = 1;
    job->done = 1;
    qn_mutex_unlock(job->lock);  // the last touch of the job: the close callback frees it
}

// ---- The dialogs -----------------------------------------------------------------------------

using progress_share = std::shared_ptr<qn_play_remove_progress>;

// The loading dialog's own thread: the next picture, and its close once the job is done.
void loading_period(qn_touch_dialog* d, void* data) {
    auto* iv = reinterpret_cast<qn_imageview*>(view_of(d, "dialog_iv_loading", QN_LAYOUT_KIND_IMAGEVIEW));
    int32_t frame = g_frame.load();
    if (frame < 0 || frame >= kLoadingFrames) frame = 0;
    if (iv && iv->set_image) {
        iv->set_image(iv, iv->pictures[frame]);
        qn_touch_dialog_request_redraw(d);  // the dialog's thread: drawn by the GUI thread
    }
    g_frame = (frame + 1) % kLoadingFrames;
    if (auto* share = static_cast<progress_share*>(data); share && (*share)->done.load())
        qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
}

// The loading dialog's close (GUI thread): its reference to the progress goes.
void loading_close(qn_touch_dialog*, void* data) { delete static_cast<progress_share*>(data); }

// Opens this removal's own "loading" dialog, which closes itself once the job is done; null when
// none opened (the job then runs without it).
qn_touch_dialog* open_loading(qn_activity* activity, qn_play_remove_job* job) {
    job->progress = std::make_shared<qn_play_remove_progress>();
    auto* share = new progress_share(job->progress);
    qn_touch_dialog_callbacks loading{};
    loading.on_period = loading_period;
    loading.on_close = loading_close;
    loading.period_data = loading.close_data = share;
    qn_touch_dialog* d = qn_touch_dialog_show("loading", activity, 0, &loading);
    // Another loading dialog on screen under that name is another job's: it is left alone.
    if (d && d->close_data == share) return d;
    delete share;
    return nullptr;
}

// On the remove dialog's own thread: the dialog closes itself once its job is done.
void remove_period(qn_touch_dialog* d, void*) {
    qn_play_remove_job* job = job_of(d);
    if (job && job->done.load()) qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
}

void start(qn_touch_dialog* d, qn_play_remove_job* job) {
    if (job->lock) return;  // started already
    g_frame = 0;
    qn_touch_dialog* loading = open_loading(d->activity, job);
    qn_touch_dialog_control(loading, QN_DIALOG_CTRL_KEEP_OPEN);
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_KEEP_OPEN);
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_PERIOD, kDonePollMs);
    job->lock = qn_mutex_create(1);
    if (!job->lock || qn_thread_create(job_thread, job, nullptr, kJobPriority) == -1) {
        // Without the work both dialogs go, and the failure shows.
        qn_log_error(kTag, "the removal could not start\n");
        job->result = -3;
        qn_touch_dialog_control(loading, QN_DIALOG_CTRL_CLOSE);
        qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
    }
}

int32_t on_yes(wmt_view* layer, qn_view* v, wmt_event* e) {
    auto* d = static_cast<qn_touch_dialog*>(v->user_data);
    if (!d || !e) return 1;
    if (e->type == WMT_EV_ACTION_DOWN) press(layer, v, 1);
    if (e->type == WMT_EV_ACTION_UP || e->type == WMT_EV_ACTION_MOVE) press(layer, v, 0);
    if (e->type == WMT_EV_GESTURE_CLICK)
        if (qn_play_remove_job* job = job_of(d)) start(d, job);
    return 1;
}

int32_t on_no(wmt_view* layer, qn_view* v, wmt_event* e) {
    auto* d = static_cast<qn_touch_dialog*>(v->user_data);
    if (!d || !e) return 1;
    if (e->type == WMT_EV_ACTION_DOWN) press(layer, v, 1);
    if (e->type == WMT_EV_ACTION_UP || e->type == WMT_EV_ACTION_MOVE) press(layer, v, 0);
    if (e->type != WMT_EV_GESTURE_CLICK) return 1;
    qn_play_remove_job* job = job_of(d);
    if (job && job->lock) return 1;  // the removal runs already
    if (job) job->result = -1;
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
    return 1;
}

int32_t on_tick(wmt_view*, qn_view* v, wmt_event* e) {
    auto* d = static_cast<qn_touch_dialog*>(v->user_data);
    if (!d || !e || e->type != WMT_EV_GESTURE_CLICK) return 1;
    qn_play_remove_job* job = job_of(d);
    if (!job || job->lock) return 1;
    job->tick = job->tick ? 0 : 1;
    auto* box = reinterpret_cast<qn_imageview*>(v);
    if (box->select) box->select(box, job->tick);
    if (d->scene_view) qn_view_invalidate(d->scene_view, v);
    return 1;
}

void bind(qn_touch_dialog* d, const char* name, const char* kind, qn_view_touch_fn fn) {
    if (qn_view* v = view_of(d, name, kind)) {
        qn_view_set_user_data(v, d);
        qn_view_set_on_touch(v, fn);
    }
}

void on_create(qn_touch_dialog* d, void*) {
    auto* job = new qn_play_remove_job;
    job->kind = qn_play_remove_kind(current_key(), current_record());
    qn_mutex_lock(d->lock, QN_WAIT_FOREVER);
    d->user = reinterpret_cast<intptr_t>(job);
    qn_mutex_unlock(d->lock);
    const bool library = job->kind == QN_PLAY_REMOVE_LIBRARY;
    show(d, "play_remove_tv_sure", QN_LAYOUT_KIND_TEXTVIEW, !library);
    show(d, "play_remove_tv_warning", QN_LAYOUT_KIND_TEXTVIEW, library);
    show(d, "remove_db_song_tv_sure", QN_LAYOUT_KIND_TEXTVIEW, library);
    show(d, "play_remove_iv_select", QN_LAYOUT_KIND_IMAGEVIEW, library);
    show(d, "play_remove_tv_file", QN_LAYOUT_KIND_TEXTVIEW, library);
    if (job->kind == QN_PLAY_REMOVE_ENTRY) {
        char16_t text[128] = {};
        auto* tv = reinterpret_cast<qn_textview*>(
            view_of(d, "play_remove_tv_sure", QN_LAYOUT_KIND_TEXTVIEW));
        if (tv && tv->set_text &&
            qn_get_text_from_ini("listview_menu.ini", "remove_from_playlist", text, 127) == 0)
            tv->set_text(tv, text);
    }
    bind(d, "play_remove_iv_select", QN_LAYOUT_KIND_IMAGEVIEW, on_tick);
    bind(d, "play_remove_tv_no", QN_LAYOUT_KIND_TEXTVIEW, on_no);
    bind(d, "play_remove_tv_yes", QN_LAYOUT_KIND_TEXTVIEW, on_yes);
}

// On the GUI thread, under the dialog's lock.
void on_close(qn_touch_dialog* d, void*) {
    auto* job = reinterpret_cast<qn_play_remove_job*>(d->user);
    d->user = 0;
    if (!job) return;
    if (job->lock) {
        qn_mutex_lock(job->lock, QN_WAIT_FOREVER);
        qn_mutex_unlock(job->lock);
        qn_mutex_destroy(job->lock);
    }
    qn_activity* a = d->activity;
    if (a && !a->layout) a = nullptr;  // the screens have ended (power-off)
    if (job->result == 0) {
        qn_listview* top = nullptr;
        if (a && qn_activity_current_listview(a, &top) == 0 && top) qn_listview_refresh(a, top->name);
    } else if (job->result != -1) {
        qn_touch_dialog_show("rm_fail", a, kLongNoticeMs, nullptr);
    }
    delete job;
}

}  // namespace

int32_t qn_play_remove_kind(const std::u16string& key, const qn_media_record& r) {
    if (begins(key, u"collect") || begins(key, u"history"))
        return is_entry(r) ? QN_PLAY_REMOVE_ENTRY : QN_PLAY_REMOVE_LIBRARY;
    if (holds(key, u".m3u")) return QN_PLAY_REMOVE_ENTRY;
    if (is_folder(key)) return QN_PLAY_REMOVE_FOLDER;
    if (qn_app_is_online_source(key.c_str(), nullptr)) return QN_PLAY_REMOVE_ENTRY;
    return is_entry(r) ? QN_PLAY_REMOVE_ENTRY : QN_PLAY_REMOVE_LIBRARY;
}

int32_t qn_play_remove_run(int32_t kind, int32_t tick, const qn_media_record& r,
                           const std::u16string& key) {
    int64_t note = 0;
    if (tick || kind == QN_PLAY_REMOVE_FOLDER) {
        // Noted before the file goes: after a crash between file and rows, the next start
        // takes the rows of the file that went out.
        note = qn_music_db_note_file_removal(&r, key.c_str());
        // Only a deleted file, or a record without a file, lets the row go: a file that stays
        // keeps its row and the player's list as they were.
        const int32_t deleted = qn_listview_remove_song(&r);
        if (deleted != 0) {
            qn_music_db_file_removal_done(note);
            return deleted == -1 ? QN_PLAY_REMOVE_DELETE_FAILED : deleted;
        }
    }
    // The player hears of the rows that went from the database and keeps its place by its song.
    const int32_t result = drop_from_list(r, key, tick);
    qn_music_db_file_removal_done(note);
    return result;
}

qn_touch_dialog* qn_play_remove_dialog_show(void*, qn_activity* activity) {
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = on_create;
    callbacks.on_close = on_close;
    callbacks.on_period = remove_period;
    return qn_touch_dialog_show("play_remove", activity, 0, &callbacks);
}
