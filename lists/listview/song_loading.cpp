// The "loading" dialog of the multi-select operations: its own thread adds the ticked rows
// to the favourites or a playlist, or removes them, while its eight frames turn; its close
// (on the GUI thread) refreshes the lists and shows the outcome.
//
//   GUI thread (run)                 dialog thread (period)        GUI thread (close)
//   take the ticked rows and ──────> work once from them ─> close ─> kind 4: reload the page and
//   the frames' picture; show        (step the frames)                refresh, or reopen the list
//                                                                     kinds 1-3: player notice,
//                                                                     "add_success"/"add_fail"
//                                                                     whose close ends
//                                                                     multi-select
//
// The ticked rows are taken with their records when the operation starts: a refresh meanwhile
// resizes the selection by row number, and an edit moves rows, but neither changes what is
// added or removed. The dialog's thread touches no list view and no view but by selecting the
// next picture and asking the GUI thread to redraw the dialog. The dialog asked to close (the
// screens close it at power-off, then wait for its thread) stops the work between two rows.
#include <cstdio>
#include <cstring>

#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "lists/listview/song_dialogs.h"
#include "lists/listview/song_dialogs_private.h"
#include "lists/listview/ticked_rows.h"
#include "musicdb/music_db_read.h"
#include "musicdb/system_lists.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "quarn/widgets/imageview.h"

namespace {

constexpr char kTag[] = "qn_song_op_add_selected";
constexpr int32_t kFrames = 8;
constexpr uint32_t kFrameMs = 300;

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
        job->failed =
            qn_song_op_add_selected(job->ticked, job, qn_loading_frames_step, &job->frames, d) != 0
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

void on_finish(qn_touch_dialog* d, void*) {
    // Close callbacks run under the dialog's lock.
    auto* job = reinterpret_cast<qn_song_op_job*>(d->user);
    d->user = 0;
    if (!job) return;
    qn_activity* a = d->activity;
    switch (job->kind) {
    case QN_SONG_OP_REMOVE: {
        qn_listview* lv = nullptr;
        if (a) qn_activity_find_listview(a, job->listview_name, &lv);
        if (!lv) break;
        char16_t key[512] = {};
        std::u16string_view(lv->key).substr(0, 511).copy(key, 511);
        if (lv->mult_menu) qn_listview_mult_menu_destroy(lv->mult_menu);
        qn_listview_reload_page(lv);
        if (qn_listview_refresh_after_delete(lv) == 1)
            qn_song_list_reopen(a, job->listview_name, key);
        break;
    }
    case QN_SONG_OP_COLLECT:
    case QN_SONG_OP_PLAYLIST:
    case QN_SONG_OP_NEW_PLAYLIST: {
        const bool made = job->kind == QN_SONG_OP_NEW_PLAYLIST;
        if (!made && services().player_list_changed)
            services().player_list_changed(job->kind == QN_SONG_OP_COLLECT ? u"collect"
                                                                           : job->playlist);
        qn_song_notice(job->failed ? "add_fail" : "add_success", a, QN_NOTICE_LONG_MS,
                       made ? on_outcome_close<true> : on_outcome_close<false>, nullptr);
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

}  // namespace

void qn_loading_frames_step(void* user) {
    auto* f = static_cast<qn_loading_frames*>(user);
    if (!f || !f->view || !f->view->select) return;
    const uint32_t now = qn_get_tick_count();
    if (f->frame >= 0 && now - f->shown < kFrameMs) return;
    f->frame = (f->frame + 1) % kFrames;
    f->shown = now;
    f->view->select(f->view, f->frame);
    qn_touch_dialog_request_redraw(f->dialog);  // drawn by the GUI thread
}

int32_t qn_loading_stopped(const qn_loading_frames* f) {
    return f ? qn_touch_dialog_closing(f->dialog) : 0;
}

int32_t qn_loading_pause(const qn_loading_frames* f, uint32_t ms) {
    return qn_touch_dialog_pause(f ? f->dialog : nullptr, ms);
}

int32_t qn_song_op_add_selected(const qn_ticked_rows* ticked, const qn_song_op_job* job,
                                void (*frame)(void*), void* user, qn_touch_dialog* dialog) {
    if (!ticked || !job) return -1;
    const bool collect = job->kind == QN_SONG_OP_COLLECT;
    const int32_t before = target_count(job);
    const size_t total = ticked->rows.size();
    size_t done = 0;
    for (; done < total && !qn_touch_dialog_closing(dialog); ++done) {
        qn_media_record row = ticked->rows[done].record;
        if (!row.path[0]) continue;
        if (collect) {
            qn_add_list_to_collect(&row);
        } else if (services().m3u_add_song_quiet) {
            services().m3u_add_song_quiet(&row, job->playlist);
        }
        if (frame) frame(user);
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
    copy->frames = {d,
                    reinterpret_cast<qn_imageview*>(
                        qn_song_dialog_view(d, "dialog_iv_loading", QN_LAYOUT_KIND_IMAGEVIEW)),
                    0, -1};
    qn_mutex_lock(d->lock, QN_WAIT_FOREVER);
    const bool busy = d->user != 0;
    if (!busy) d->user = reinterpret_cast<intptr_t>(copy);
    qn_mutex_unlock(d->lock);
    if (busy) qn_song_op_job_free(copy);  // another operation already runs behind it
    return d;
}
