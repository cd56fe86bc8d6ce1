// The "loading" dialog of the multi-select operations: its own thread adds the ticked rows
// to the favourites or a playlist, or removes them, while its eight frames turn; its close
// (on the GUI thread) refreshes the lists and shows the outcome.
//
//   GUI thread (run)                 dialog thread (period)        GUI thread (close)
//   take the ticked songs and ─────> work once from them ─> close ─> kind 4: reload the page and
//   the frames' picture; show        (step the frames)                refresh, or reopen the list
//                                                                     kinds 1-3: player notice,
//                                                                     "add_success"/"add_fail"
//                                                                     whose close ends
//                                                                     multi-select
//
// The ticked songs are found by their keys when the operation starts, and their records read by
// the dialog's thread a stretch at a time: a refresh or an edit meanwhile (rows moved, rows that
// came) changes nothing of what is added or removed. The dialog's thread touches no list view and no view but by selecting the
// next picture (under the dialog's lock, while its layer is there) and asking the GUI thread to
// redraw the dialog.
//
// The work runs to its end once begun. A library update's end rebuilds the screen: the list
// views go and the dialog's layer with them, but the dialog stays (its work outlives its
// layer) until the work is done; its close then finds the list again by name, when the new
// screen shows it, or nothing. Power-off stops the work between two rows, and so does the
// going of the drive the next row lies on: the close then tells how many rows were done.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "lists/listview/row_menu.h"
#include "lists/listview/song_dialogs.h"
#include "lists/listview/song_dialogs_private.h"
#include "lists/listview/ticked_rows.h"
#include "musicdb/music_db_read.h"
#include "musicdb/system_lists.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "quarn/widgets/imageview.h"

namespace {

constexpr char kTag[] = "qn_song_op_add_selected";
constexpr int32_t kFrames = 8;
constexpr uint32_t kFrameMs = 300;
constexpr int32_t kDriveGoneUnits = 128;

// The removals of drives a:, b: and c: so far (the GUI thread counts, the work reads).
std::atomic<uint32_t> g_drive_removals[3] = {};

// 0..2 for a path on drive a:, b: or c:; -1 for any other.
int32_t drive_slot(const char16_t* path) {
    if (!path || !path[0] || path[1] != u':') return -1;
    const char16_t c = path[0] | 0x20;  // lower case
    return c >= u'a' && c <= u'c' ? int32_t(c - u'a') : -1;
}

const qn_song_op_services& services() { return qn_song_op_services_get(); }

// The dialog's job; the dialog thread and the GUI thread both read it under the dialog lock.
qn_song_op_job* job_of(qn_touch_dialog* d) {
    qn_mutex_lock(d->lock, QN_WAIT_FOREVER);
    auto* job = reinterpret_cast<qn_song_op_job*>(d->user);
    qn_mutex_unlock(d->lock);
    return job;
}

void on_work(qn_touch_dialog* d, void*) {
    qn_song_op_job* job = job_of(d);
    // The period may come again before the close takes effect: the work runs once.
    if (!job || job->done) return;
    switch (job->kind) {
    case QN_SONG_OP_REMOVE:
        job->done = 1;
        qn_listview_delete_selected(job->ticked, &job->frames, job->delete_file);
        break;
    case QN_SONG_OP_COLLECT:
    case QN_SONG_OP_PLAYLIST:
    case QN_SONG_OP_NEW_PLAYLIST: {
        job->done = 1;
        job->failed = qn_song_op_add_selected(job->ticked, job, qn_loading_frames_step,
                                              &job->frames, &job->frames) != 0
                          ? 1
                          : 0;
        break;
    }
    default:
        return;
    }
    qn_touch_dialog_close_wait(d);
}

// The outcome's close: the add-to-playlist page goes (with the name screen when a playlist was
// just made), then multi-select mode ends on the list below.
template <bool NewPlaylist>
void on_outcome_close(qn_touch_dialog* d, void*) {
    qn_activity* a = d->activity;
    if (NewPlaylist && services().name_screen_close) services().name_screen_close(a);
    qn_add_m3u_title_bar_remove_from(a);
    qn_listview* current = nullptr;
    if (a) qn_activity_current_listview(a, &current);
    if (current && current->mult_menu) qn_listview_mult_menu_destroy(current->mult_menu);
}

// "Storage removed: 12 of 40 songs done", or empty when the work was not stopped by a drive
// going.
std::u16string drive_gone_text(const qn_loading_frames& f) {
    if (!f.drive_gone) return {};
    char16_t pattern[kDriveGoneUnits] = {};
    qn_get_text_from_ini("exception.ini", "dlg_work_drive_gone", pattern, kDriveGoneUnits);
    std::u16string text(pattern);
    auto put = [&text](std::u16string_view mark, int32_t number) {
        const std::string digits = std::to_string(number);
        if (const size_t at = text.find(mark); at != text.npos)
            text.replace(at, mark.size(), std::u16string(digits.begin(), digits.end()));
    };
    put(u"%1", f.rows_done);
    put(u"%2", f.rows_total);
    return text;
}

// The list the job was started on: found by its name and showing the same rows (its key). After
// a rebuild of the screen this is its twin on the new screen; a list that only has its name (a
// numbered folder list now showing another folder, say) is none of the job's business.
qn_listview* job_list(qn_activity* a, const qn_song_op_job& job) {
    qn_listview* lv = nullptr;
    if (!a || !job.ticked || qn_activity_find_listview(a, job.listview_name, &lv) != 0 || !lv)
        return nullptr;
    return std::u16string_view(lv->key) == job.ticked->list.key ? lv : nullptr;
}

// The rows went: the list shows it. On the screen the removal was started on, its multi-select
// (the removal's own) ends and the list is made again. After a rebuild the new screen's twin is
// the person's now (its multi-select, the dialogs over it may belong to a next operation): it is
// read again in place, its ticks kept on their rows; only once it is empty is it made again, to
// show its empty state.
void show_rows_gone(qn_activity* a, qn_touch_dialog* d, const qn_song_op_job& job) {
    qn_listview* lv = job_list(a, job);
    if (!lv) return;
    char16_t key[512] = {};
    std::u16string_view(lv->key).substr(0, 511).copy(key, 511);
    const bool rebuilt = qn_touch_dialog_layer_gone(d) != 0;
    if (rebuilt && !qn_listview_is_empty(lv)) {
        qn_listview_refresh_keeping_ticks(lv);
        return;
    }
    if (!rebuilt && lv->mult_menu) qn_listview_mult_menu_destroy(lv->mult_menu);
    qn_listview_reload_page(lv);
    if (qn_listview_refresh_after_delete(lv) == 1) qn_song_list_reopen(a, job.listview_name, key);
}

void on_finish(qn_touch_dialog* d, void*) {
    // Close callbacks run under the dialog's lock.
    auto* job = reinterpret_cast<qn_song_op_job*>(d->user);
    d->user = 0;
    if (!job) return;
    qn_activity* a = d->activity;
    // The screen went while the work ran and has not come back (another activity runs, or the
    // screens have ended at power-off): there is nothing to refresh or to tell on it.
    if (a && !a->layout) a = nullptr;
    // Whichever way a favourites row went or came, the now-playing heart looks again.
    const bool hearts = job->kind == QN_SONG_OP_REMOVE || job->kind == QN_SONG_OP_COLLECT;
    if (hearts && services().playing_plane_refresh_collect)
        services().playing_plane_refresh_collect(nullptr);
    const std::u16string gone = drive_gone_text(job->frames);
    qn_log_debug(kTag, "%s on %s ended: %d of %d rows done\n",
                 job->kind == QN_SONG_OP_REMOVE ? "removal" : "addition", job->listview_name,
                 job->frames.rows_done, job->frames.rows_total);
    if (!gone.empty())
        qn_log_debug(kTag, "drive %c: went: %d of %d rows done\n", char(job->frames.drive_gone),
                     job->frames.rows_done, job->frames.rows_total);
    // The screen the job was started on is still there (else a rebuild took it, and the pages
    // and the multi-select now shown are the person's next steps, not the job's).
    const bool own_screen = !qn_touch_dialog_layer_gone(d);
    switch (job->kind) {
    case QN_SONG_OP_REMOVE:
        show_rows_gone(a, d, *job);
        // Last: a list made again closes every dialog, and the notice must stay to be read.
        if (a && !gone.empty())
            qn_touch_dialog_show_text("notice", a, gone.c_str(), QN_NOTICE_LONG_MS, nullptr);
        break;
    case QN_SONG_OP_COLLECT:
    case QN_SONG_OP_PLAYLIST:
    case QN_SONG_OP_NEW_PLAYLIST: {
        const bool made = job->kind == QN_SONG_OP_NEW_PLAYLIST;
        if (!made && services().player_list_changed)
            services().player_list_changed(job->kind == QN_SONG_OP_COLLECT ? u"collect"
                                                                           : job->playlist);
        if (!a) break;
        qn_touch_dialog_fn outcome_close = nullptr;
        if (own_screen) outcome_close = made ? on_outcome_close<true> : on_outcome_close<false>;
        if (!gone.empty()) {
            qn_touch_dialog_callbacks callbacks{};
            callbacks.on_close = outcome_close;
            qn_touch_dialog_show_text("notice", a, gone.c_str(), QN_NOTICE_LONG_MS, &callbacks);
        } else {
            qn_song_notice(job->failed ? "add_fail" : "add_success", a, QN_NOTICE_LONG_MS,
                           outcome_close, nullptr);
        }
        break;
    }
    default:
        break;
    }
    qn_song_op_job_free(job);
}

int32_t target_count(const qn_song_op_job* job) {
    if (job->kind == QN_SONG_OP_COLLECT) return qn_get_table_record_count(u"collect");
    return services().m3u_song_count ? services().m3u_song_count(job->playlist)
                                     : qn_get_playlist_song_count(job->playlist);
}

// Takes an added song out of the favourites or the job's playlist again.
void take_out_again(const qn_song_op_job* job, const qn_media_record& row) {
    const qn_row_ops_services& rows = qn_row_ops_services_get();
    if (job->kind == QN_SONG_OP_COLLECT)
        qn_delete_music_db(u"collect", &row);
    else if (rows.m3ulist_remove_song)
        rows.m3ulist_remove_song(&row, job->playlist);
}

}  // namespace

void qn_loading_frames_step(void* user) {
    auto* f = static_cast<qn_loading_frames*>(user);
    if (!f || !f->view) return;
    const uint32_t now = qn_get_tick_count();
    if (f->frame >= 0 && now - f->shown < kFrameMs) return;
    f->frame = (f->frame + 1) % kFrames;
    f->shown = now;
    if (!f->dialog) {
        if (f->view->select) f->view->select(f->view, f->frame);
        return;
    }
    // The GUI thread marks the layer gone under this lock before it frees the picture.
    qn_mutex_lock(f->dialog->lock, QN_WAIT_FOREVER);
    const bool shown = !qn_touch_dialog_layer_gone(f->dialog);
    if (shown && f->view->select) f->view->select(f->view, f->frame);
    qn_mutex_unlock(f->dialog->lock);
    if (shown) qn_touch_dialog_request_redraw(f->dialog);  // drawn by the GUI thread
}

void qn_loading_drive_gone(char16_t letter) {
    const char16_t path[] = {letter, u':', 0};
    const int32_t slot = drive_slot(path);
    if (slot < 0) return;
    ++g_drive_removals[slot];
    qn_log_debug(kTag, "drive %c: went\n", char(u'a' + slot));
}

void qn_loading_watch_drives(qn_loading_frames* f) {
    if (!f) return;
    for (int32_t i = 0; i < 3; ++i) f->drives_seen[i] = g_drive_removals[i].load();
}

int32_t qn_loading_stopped(qn_loading_frames* f, const qn_media_record* row) {
    if (!f || !f->dialog) return 0;
    if (qn_touch_dialog_work_stopped()) return 1;
    const int32_t slot = drive_slot(row ? row->path : nullptr);
    if (slot < 0 || g_drive_removals[slot].load() == f->drives_seen[slot]) return 0;
    f->drive_gone = char16_t(u'a' + slot);
    return 2;
}

int32_t qn_loading_pause(const qn_loading_frames* f, uint32_t ms) {
    if (f && f->dialog) return qn_touch_dialog_work_pause(ms);
    qn_sleep(ms);
    return 0;
}

int32_t qn_song_op_add_selected(qn_ticked_rows* ticked, const qn_song_op_job* job,
                                void (*frame)(void*), void* user, qn_loading_frames* stop) {
    if (!ticked || !job) return -1;
    const bool collect = job->kind == QN_SONG_OP_COLLECT;
    const int32_t before = target_count(job);
    const size_t total = ticked->songs.size();
    size_t done = total;
    std::vector<qn_ticked_row> stretch;
    ticked->read = 0;
    for (bool stopped = false; !stopped;) {
        qn_ticked_rows_next(ticked, 0, &stretch);
        if (stretch.empty()) break;
        for (qn_ticked_row& ticked_row : stretch) {
            qn_media_record& row = ticked_row.record;
            if (qn_loading_stopped(stop, &row) != 0) {
                done = ticked_row.index;
                stopped = true;
                break;
            }
            if (!row.path[0]) continue;
            // Only a song that still exists is added: another job (a removal that outlived its
            // screen) may have deleted it since it was ticked.
            if (!qn_song_file_exists(&row)) {
                qn_log_debug(kTag, "row %zu passed over: its file has gone\n", ticked_row.index + 1);
                continue;
            }
            if (collect) {
                qn_add_list_to_collect(&row);
            } else if (services().m3u_add_song_quiet) {
                services().m3u_add_song_quiet(&row, job->playlist);
            }
            // Deleted while it was being added: the removal may have taken the song's rows out
            // before this one came, so it goes again.
            if (!qn_song_file_exists(&row)) {
                qn_log_debug(kTag, "row %zu taken out again: its file went as it was added\n",
                             ticked_row.index + 1);
                take_out_again(job, row);
            }
            if (frame) frame(user);
        }
    }
    if (stop) {
        stop->rows_done = int32_t(done);
        stop->rows_total = int32_t(total);
    }
    if (done < total)
        qn_log_debug(kTag, "addition stopped before row %zu of %zu\n", done + 1, total);
    if (collect) {
        if (services().link_notice) services().link_notice("1#1@[08]");
    } else if (services().m3u_notify_change) {
        services().m3u_notify_change(job->playlist, 1);
    }
    return target_count(job) > before ? 0 : -1;
}

qn_touch_dialog* qn_loading_dialog_run(qn_activity* activity, void*, const char* name,
                                       const qn_song_op_job* job) {
    if (!activity || !name || !job) return nullptr;
    qn_listview* lv = nullptr;
    if (qn_activity_find_listview(activity, name, &lv) != 0 || !lv) return nullptr;
    qn_song_op_job* copy = nullptr;
    if (qn_song_op_job_new(&copy, job->kind, job->playlist) != 0) return nullptr;
    copy->delete_file = job->delete_file;
    std::snprintf(copy->listview_name, sizeof copy->listview_name, "%s", name);
    copy->ticked = qn_listview_take_ticked(lv);
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = qn_song_dialog_bind_buttons;
    callbacks.on_close = on_finish;
    callbacks.on_period = on_work;
    qn_touch_dialog* d = qn_touch_dialog_show("loading", activity, 0, &callbacks);
    if (!d) {
        qn_song_op_job_free(copy);
        return nullptr;
    }
    copy->frames = {};
    copy->frames.dialog = d;
    copy->frames.view = reinterpret_cast<qn_imageview*>(
        qn_song_dialog_view(d, "dialog_iv_loading", QN_LAYOUT_KIND_IMAGEVIEW));
    copy->frames.frame = -1;
    qn_loading_watch_drives(&copy->frames);
    qn_mutex_lock(d->lock, QN_WAIT_FOREVER);
    const bool busy = d->user != 0;
    if (!busy) d->user = reinterpret_cast<intptr_t>(copy);
    qn_mutex_unlock(d->lock);
    // The work goes on when a library update's end rebuilds the screen.
    if (!busy) qn_touch_dialog_control(d, QN_DIALOG_CTRL_OUTLIVE_LAYER);
    if (busy) qn_song_op_job_free(copy);  // another operation already runs behind it
    return d;
}
