// The playlist save and load jobs behind the "loading" dialog, and the name-conflict hand-off
// a load job waits in.
//
//   GUI thread                      job thread                     dialog thread (200 ms)
//   qn_loading_dialog_show ──start──> backlight switch off
//                                    work (database, files)         next loading picture
//                                    result, done ─────────────────> sees done: asks to close
//   on_close: waits for done, joins the thread, result notice, frees the job
//
// The job thread never touches the dialog: the dialog closes itself from its own thread, so a
// dialog taken down by someone else can never be used after it is freed. Jobs still running
// at shutdown are ended by qn_loading_jobs_stop (a pending conflict is answered "stop").
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "app/link/link.h"
#include "app/music/music.h"
#include "app/music/playlists.h"
#include "musicdb/musicdb.h"
#include "quarn/device/device.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "quarn/sysdata/system_lister.h"
#include "quarn/widgets/imageview.h"

namespace {

constexpr int32_t kPeriodMs = 200;
constexpr int32_t kNoticeMs = 2000;
constexpr int32_t kPollMs = 100;
constexpr int32_t kLoadingFrames = 8;
constexpr int32_t kBacklightSwitch = 1;  // the system state thread's backlight time-out switch

struct playlist_job {
    int32_t kind = 0;
    char16_t path[260] = {};
    std::mutex lock;  // guards result and done
    std::condition_variable finished;
    int32_t result = -1;
    bool done = false;
    std::atomic<bool> stop{false};  // a load stops at its next file or entry
    std::thread thread;
    qn_touch_dialog* dialog = nullptr;
};
// What the dialog's user word holds: its own share of the job, so the dialog's thread never
// sees the job freed under it.
using job_share = std::shared_ptr<playlist_job>;
std::atomic<bool> g_stopping{false};

// Jobs whose thread may still run; the GUI thread and shutdown take them out.
std::mutex g_jobs_lock;
std::list<std::shared_ptr<playlist_job>> g_jobs;
std::atomic<int32_t> g_frame{0};  // one counter for every "loading" dialog

std::shared_ptr<playlist_job> take_job(playlist_job* job) {
    std::lock_guard<std::mutex> guard(g_jobs_lock);
    auto it =
        std::find_if(g_jobs.begin(), g_jobs.end(), [job](const auto& p) { return p.get() == job; });
    if (it == g_jobs.end()) return nullptr;
    auto owned = *it;
    g_jobs.erase(it);
    return owned;
}

void finish(playlist_job* job, int32_t result) {
    {
        std::lock_guard<std::mutex> guard(job->lock);
        job->result = result;
        job->done = true;
    }
    job->finished.notify_all();
}

void run_job(playlist_job* job) {
    int32_t saved = 0;
    system_lister_get(kBacklightSwitch, &saved);
    system_lister_set(kBacklightSwitch, 0);
    int32_t result = -1;
    switch (job->kind) {
    case 0:
    case 1:
        result = qn_backup_playlists(job->kind, job->path);
        break;
    case 2:
        qn_playlist_import_watch(&job->stop);
        result = qn_sync_playlist_files(0, qn_m3ulist_conflict_wait);
        qn_playlist_import_watch(nullptr);
        break;
    default:
        break;
    }
    system_lister_set(kBacklightSwitch, saved);
    finish(job, result);
}

// Call with the dialog's lock held.
job_share job_of(qn_touch_dialog* d) {
    auto* share = reinterpret_cast<job_share*>(d->user);
    return share ? *share : nullptr;
}

void drop_share(qn_touch_dialog* d) {
    delete reinterpret_cast<job_share*>(d->user);
    d->user = 0;
}

qn_view* find_view(qn_touch_dialog* d, const char* name, const char* kind) {
    qn_activity* a = d->scene_view ? qn_activity_of(d->scene_view) : d->activity;
    return a && a->layout ? qn_layout_find_view(a->layout, name, kind) : nullptr;
}

void on_loading_period(qn_touch_dialog* d, void*) {
    const int32_t frame = g_frame.fetch_add(1) % kLoadingFrames;
    if (auto* iv = reinterpret_cast<qn_imageview*>(
            find_view(d, "dialog_iv_loading", QN_LAYOUT_KIND_IMAGEVIEW))) {
        iv->select(iv, frame);
        qn_touch_dialog_request_redraw(d);  // the dialog's thread: drawn by the GUI thread
    }
    qn_mutex_lock(d->lock, QN_WAIT_FOREVER);
    job_share job = job_of(d);
    qn_mutex_unlock(d->lock);
    if (!job) return;
    bool done = false;
    {
        std::lock_guard<std::mutex> guard(job->lock);
        done = job->done;
    }
    if (done) qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
}

// The playlist list, when it is open, is built again from the database.
void on_loaded_close(qn_touch_dialog* d, void*) {
    qn_activity* a = d->activity;
    qn_listview* open = nullptr;
    if (a && qn_activity_find_listview(a, "vg_listview_m3u", &open) == 0 && open) {
        qn_listview_destroy(open);
        qn_listview_create(a, "vg_listview_m3u", u"m3u");
    }
    bluetooth_orlo_reset_data("1#0@[02]");
}

// On the GUI thread once the dialog's thread has ended.
void on_loading_close(qn_touch_dialog* d, void*) {
    job_share job = job_of(d);
    drop_share(d);
    std::shared_ptr<playlist_job> owned = job ? take_job(job.get()) : nullptr;
    if (!owned) return;  // shutdown took it and ended its thread
    bool running = false;
    {
        std::lock_guard<std::mutex> guard(owned->lock);
        running = !owned->done;
    }
    if (running && owned->kind == 2) {
        // The dialog goes before its load has ended (the screens close at power-off): the load
        // stops at its next entry rather than holding the closing screens.
        owned->stop = true;
        qn_m3ulist_answer_name_conflict(4);
    }
    {
        std::unique_lock<std::mutex> guard(owned->lock);
        owned->finished.wait(guard, [&owned] { return owned->done; });
    }
    if (owned->thread.joinable()) owned->thread.join();
    // A load stopped by Back still made playlists: the open list shows them.
    if (owned->kind == 2 && owned->result == 1 && !running) on_loaded_close(d, nullptr);
    if (owned->result != 0) return;
    qn_touch_dialog_callbacks callbacks{};
    if (owned->kind == 2) callbacks.on_close = on_loaded_close;
    qn_touch_dialog_show(owned->kind == 2 ? "loadlist_success" : "savelist_success", d->activity,
                         kNoticeMs, &callbacks);
}

// ---- The name-conflict hand-off ------------------------------------------------------------

struct conflict_handoff {
    std::mutex lock;  // guards the three fields; the cells themselves are read atomically
    std::u16string name;
    int32_t* answer = nullptr;
    int32_t* apply_all = nullptr;
};
conflict_handoff g_conflict;

}  // namespace

qn_touch_dialog* qn_loading_dialog_show(void*, qn_activity* activity, int32_t kind,
                                        const char16_t* path) {
    auto job = std::make_shared<playlist_job>();
    job->kind = kind;
    if (path) {
        const std::u16string_view p(path);
        std::copy_n(p.data(), std::min<size_t>(p.size(), 259), job->path);
    }
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_close = on_loading_close;
    callbacks.on_period = on_loading_period;
    qn_touch_dialog* d = qn_touch_dialog_show_ex("loading", 0, activity, 0, &callbacks);
    if (!d) return nullptr;
    qn_mutex_lock(d->lock, QN_WAIT_FOREVER);
    const bool busy = d->user != 0;
    qn_mutex_unlock(d->lock);
    if (busy) return d;  // a job already runs behind this dialog
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_KEEP_OPEN, 1);
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_PERIOD, kPeriodMs);
    job->dialog = d;
    {
        std::lock_guard<std::mutex> guard(g_jobs_lock);
        g_jobs.push_back(job);
        try {
            job->thread = std::thread(run_job, job.get());
        } catch (...) {
            // No thread: the dialog closes with a failed result.
            finish(job.get(), -1);
        }
    }
    qn_mutex_lock(d->lock, QN_WAIT_FOREVER);
    d->user = reinterpret_cast<intptr_t>(new job_share(job));
    qn_mutex_unlock(d->lock);
    return d;
}

bool qn_loading_jobs_back(void) {
    bool loading = false;
    {
        std::lock_guard<std::mutex> guard(g_jobs_lock);
        for (const auto& job : g_jobs) {
            if (job->kind != 2) continue;
            std::lock_guard<std::mutex> done(job->lock);
            if (job->done) continue;
            job->stop = true;
            loading = true;
        }
    }
    if (!loading) return false;
    qn_log_debug("qn_helper_m3ulist", "back stops the playlist load\n");
    qn_m3ulist_answer_name_conflict(4);
    return true;
}

// Runs on the thread that frees the dialogs, before it frees them.
void qn_loading_jobs_stop(void) {
    g_stopping = true;
    qn_m3ulist_answer_name_conflict(4);
    std::list<std::shared_ptr<playlist_job>> jobs;
    {
        std::lock_guard<std::mutex> guard(g_jobs_lock);
        jobs.swap(g_jobs);
    }
    for (auto& job : jobs) job->stop = true;
    for (auto& job : jobs) {
        if (job->thread.joinable()) job->thread.join();
        qn_mutex_lock(job->dialog->lock, QN_WAIT_FOREVER);
        drop_share(job->dialog);
        qn_mutex_unlock(job->dialog->lock);
    }
    g_stopping = false;
}

int32_t qn_m3ulist_conflict_wait(const char16_t* name, int32_t* answer, int32_t* apply_all) {
    if (!answer) return -1;
    std::atomic_ref<int32_t> cell(*answer);
    cell.store(0);
    {
        std::lock_guard<std::mutex> guard(g_conflict.lock);
        g_conflict.name = name ? name : u"";
        g_conflict.answer = answer;
        g_conflict.apply_all = apply_all;
    }
    // A question nobody can be asked (no message, or the system is ending) stops the load.
    if (g_stopping || qn_gui_post_message(QN_MSG_REPEAT_NAME) != 0) cell.store(4);
    while (cell.load() == 0) {
        if (g_stopping) {
            cell.store(4);
            break;
        }
        if (system_if_backlight_status()) {
            qn_sleep(kPollMs);
            continue;
        }
        qn_touch_dialog* d = nullptr;
        if (qn_touch_dialog_find("repeat_name_op", &d) && d)
            qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
        cell.store(4);
    }
    qn_sleep(kPollMs);
    std::lock_guard<std::mutex> guard(g_conflict.lock);
    g_conflict.name.clear();
    g_conflict.answer = nullptr;
    g_conflict.apply_all = nullptr;
    return 0;
}

void qn_m3ulist_answer_name_conflict(int32_t answer) {
    std::lock_guard<std::mutex> guard(g_conflict.lock);
    if (g_conflict.answer) std::atomic_ref<int32_t>(*g_conflict.answer).store(answer);
}

void qn_m3ulist_set_apply_all(int32_t flag) {
    std::lock_guard<std::mutex> guard(g_conflict.lock);
    if (g_conflict.apply_all) std::atomic_ref<int32_t>(*g_conflict.apply_all).store(flag);
}

std::u16string qn_m3ulist_conflict_name(void) {
    std::lock_guard<std::mutex> guard(g_conflict.lock);
    return g_conflict.answer ? g_conflict.name : std::u16string();
}
