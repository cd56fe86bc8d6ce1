// The list worker: creation, the serving loop, posting, reset, cancel and the deferred action.
//
//   GUI side                       worker
//   post ──► requests[0] ──signal──► copy newest into work ──► action? ──► init? ──► load
//                 (stays queued, served again at every signal)       └── queue lock ──┘
//
// The request queue keeps its request after it was served: every later signal (a deferred
// action, a reset) serves it again until a newer post or a cancel replaces it. A try post made
// during a loop turn (a list's look ahead, in its draw) signals only at the turn's end, once the
// frame is on screen: waking a thread is a system call and may take the frame's core.
#include "lists/listthread/listthread.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "musicdb/music_db_read.h"
#include "quarn/activity/activity.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/system/list.h"

namespace {

constexpr const char* kTag = "qn_list_thread";
constexpr const char* kCreateTag = "qn_create_listblock_thread";
constexpr int32_t kQueueCapacity = 16;
constexpr int32_t kPriority = 128;
constexpr uint32_t kInitDelayMs = 10;

std::atomic<const qn_listblock_loader*> g_loaders{nullptr};
std::atomic<const qn_list_thread_actions*> g_actions{nullptr};
qn_list_thread_services g_services{};

struct queue_guard {
    explicit queue_guard(qn_list_thread* t) : t_(t) {
        qn_mutex_lock(t->queue_lock, QN_WAIT_FOREVER);
    }
    ~queue_guard() { qn_mutex_unlock(t_->queue_lock); }
    queue_guard(const queue_guard&) = delete;
    queue_guard& operator=(const queue_guard&) = delete;

private:
    qn_list_thread* t_;
};

// A wake posted to the worker: its turn will hand the screen a result, so until then the screen
// is not at rest (a scripted settle waits for it).
void note_post(qn_list_thread* t) {
    t->posts.fetch_add(1);
    qn_window_work_begin();
}

// Workers whose try post waits for the end of the turn to signal them.
std::mutex g_wake_lock;
std::vector<qn_list_thread*> g_wakes;  // g_wake_lock

void wake_waiting_workers() {
    std::lock_guard<std::mutex> hold(g_wake_lock);
    for (qn_list_thread* t : g_wakes) qn_mutex_unlock(t->work_signal);
    g_wakes.clear();
}

void wake_after_turn(qn_list_thread* t) {
    {
        std::lock_guard<std::mutex> hold(g_wake_lock);
        if (std::find(g_wakes.begin(), g_wakes.end(), t) == g_wakes.end()) g_wakes.push_back(t);
    }
    qn_activity_after_turn(wake_waiting_workers);
}

void forget_wake(qn_list_thread* t) {
    std::lock_guard<std::mutex> hold(g_wake_lock);
    g_wakes.erase(std::remove(g_wakes.begin(), g_wakes.end(), t), g_wakes.end());
}

void release(qn_list_thread* t) {
    forget_wake(t);
    qn_window_work_end(t->posts.exchange(0));
    qn_mutex_destroy(t->work_signal);
    qn_mutex_destroy(t->queue_lock);
    qn_list_destroy(t->requests);
    qn_list_destroy(t->work);
    delete t;
}

void run_action(int32_t code, const qn_listblock_req& r, const qn_media_record& item) {
    const qn_list_thread_actions* actions = g_actions.load();
    if (!actions) return;
    if (code == QN_FAVOURITE_ADD && actions->add) actions->add(r.key, r.list_name, &item);
    if (code == QN_FAVOURITE_REMOVE && actions->remove) actions->remove(r.key, r.list_name, &item);
}

// The init step of a turn: false when the turn ends without a load.
bool run_init(qn_list_thread* t, qn_listblock_req* r) {
    {
        queue_guard g(t);
        if (t->init_state != 0) return true;
        t->init_state = 1;
        t->fetch_status = 0;
    }
    if (!r->init) return true;
    qn_sleep(kInitDelayMs);
    const int32_t result = r->init(t, r);
    if (result == 0) return true;
    if (result == -2) {
        r->state = QN_LISTBLOCK_WAITING;
        return true;
    }
    qn_log_error(kTag, "list init fail\n");
    // -1: the init reported the failure itself.
    if (r->type != QN_LISTBLOCK_QUIET && result != -1) {
        if (result == -5) {
            qn_post_list_message(QN_MSG_NO_SONG, QN_GUI_MSG_NAME_FIRST, r->list_name, -1);
        } else {
            qn_post_list_message(QN_MSG_LOAD_FAIL, QN_GUI_MSG_NAME_FIRST, r->list_name, t->fetch_status);
        }
    }
    return false;
}

void queue_request(qn_list_thread* t, const qn_listblock_req* request);

// Loads run under the queue lock, so a post made meanwhile waits until the page is in place.
void run_load(qn_list_thread* t, qn_listblock_req* r) {
    queue_guard g(t);
    if (r->state == QN_LISTBLOCK_WAITING && r->load) {
        const int32_t result = r->load(t, r);
        if (result == -1) {
            qn_log_error(kTag, "load list err\n");
        } else if (r->after_load) {
            r->after_load(t, r);
        }
    }
    r->state = QN_LISTBLOCK_LOADED;
}

// A look ahead set aside while a load held the queue lock takes its place in the queue now,
// as if it had been posted then (a post made since has already dropped it).
void queue_aside(qn_list_thread* t) {
    queue_guard g(t);
    qn_listblock_req r;
    {
        std::lock_guard<std::mutex> hold(t->aside_lock);
        if (!t->has_aside) return;
        r = t->aside;
        t->has_aside = 0;
    }
    queue_request(t, &r);
}

void serve_turn(qn_list_thread* t) {
    queue_aside(t);
    if (qn_list_get_count(t->work) == 0) {
        queue_guard g(t);
        const int32_t n = qn_list_get_count(t->requests);
        if (n > 0) qn_list_append(t->work, qn_list_get(t->requests, n - 1));
        t->fresh = 0;
    }
    auto* slot = static_cast<qn_listblock_req*>(qn_list_get(t->work, 0));
    if (!slot) return;
    qn_listblock_req r = *slot;
    t->served = 1;
    qn_media_record item;
    int32_t code;
    {
        queue_guard g(t);
        item = t->item;
        code = t->action;
        t->action = QN_FAVOURITE_NONE;
    }
    run_action(code, r, item);
    if (run_init(t, &r)) run_load(t, &r);
    if (t->owner) qn_activity_canvas_ready(t->owner, r.canvas);
    qn_list_clear(t->work);
}

void thread_body(void* arg) {
    auto* t = static_cast<qn_list_thread*>(arg);
    qn_module_thread_enter(&t->thread, kTag);
    while (!t->thread.quit.load()) {
        qn_mutex_lock(t->work_signal, QN_WAIT_FOREVER);
        if (t->thread.quit.load()) break;
        // The posts made so far are served by this turn; later ones signal another.
        const int32_t taken = t->posts.exchange(0);
        serve_turn(t);
        qn_window_work_end(taken);
    }
    qn_module_thread_leave(&t->thread);
}

}  // namespace

int32_t qn_create_listblock_thread(qn_list_thread** out, qn_activity* owner,
                                   const qn_listblock_req* first, void*, const char* list_name) {
    if (!out || !list_name) return -1;
    *out = nullptr;
    auto* t = new qn_list_thread{};
    t->requests = qn_list_create(kQueueCapacity, int32_t(sizeof(qn_listblock_req)), 10);
    t->work = qn_list_create(kQueueCapacity, int32_t(sizeof(qn_listblock_req)), 10);
    t->queue_lock = qn_mutex_create(1);
    t->work_signal = qn_mutex_create(0);
    t->init_state = -1;
    t->owner = owner;
    if (!t->requests || !t->work || !t->queue_lock || !t->work_signal) {
        qn_log_error(kCreateTag, "create thread mutex error.\n");
        release(t);
        return -1;
    }
    if (first) {
        qn_listblock_req copy = *first;
        copy.type = QN_LISTBLOCK_ORDINARY;
        qn_list_thread_bind_loader(&copy, list_name);
        qn_list_append(t->requests, &copy);
        t->fresh = 1;
        // The first request is served as soon as the thread runs.
        note_post(t);
        qn_mutex_unlock(t->work_signal);
    }
    // A worker that cannot start fails its creator: nothing would ever serve its requests.
    if (qn_module_thread_start(&t->thread, kCreateTag, thread_body, t, kPriority) != 0) {
        release(t);
        return -1;
    }
    *out = t;
    return 0;
}

int32_t qn_list_thread_free(qn_list_thread* t) {
    if (!t) return -1;
    t->thread.quit = 1;
    qn_mutex_unlock(t->work_signal);
    qn_module_thread_stop(&t->thread);
    release(t);
    return 0;
}

namespace {

// Under the queue lock: the request replaces whatever was queued. What the replaced request
// still owed its list, when no turn took it yet, passes to the newer one of the same list:
// - a reset's init that has not run: a look ahead or a canvas posted by the list's first draw
//   before the worker came to the first request would load without it (the recently added
//   list would read its table while the card walk still writes it);
// - its rows, when the newer request is a canvas's: the first request and the canvases of one
//   screen post one after the other, and the page loaded for the last alone would leave the
//   rows of the others out.
void queue_request(qn_list_thread* t, const qn_listblock_req* request) {
    qn_listblock_req copy = *request;
    qn_list_thread_bind_loader(&copy, copy.list_name);
    const int32_t n = qn_list_get_count(t->requests);
    const auto* queued =
        n > 0 ? static_cast<const qn_listblock_req*>(qn_list_get(t->requests, n - 1)) : nullptr;
    if (queued && qn_list_key_equal(queued->key, copy.key) &&
        std::strcmp(queued->list_name, copy.list_name) == 0) {
        if (!copy.init && t->init_state == 0) copy.init = queued->init;
        // Only rows beside or inside the newer ones, at most the larger ask (or two canvases):
        // the stale canvases of a fling still give way to the newest.
        const int32_t start = std::min(queued->start, copy.start);
        const int32_t end = std::max(queued->start + queued->count, copy.start + copy.count);
        const bool touching =
            copy.start <= queued->start + queued->count && queued->start <= copy.start + copy.count;
        if (t->fresh && copy.canvas && touching &&
            end - start <= std::max(queued->count, 2 * copy.count)) {
            copy.start = start;
            copy.count = end - start;
        }
    }
    qn_list_clear(t->requests);
    qn_list_append(t->requests, &copy);
    t->fresh = 1;
    // A request set aside earlier is older than this one: it would only replace it.
    std::lock_guard<std::mutex> hold(t->aside_lock);
    t->has_aside = 0;
}

}  // namespace

void qn_list_thread_post(qn_list_thread* t, const qn_listblock_req* request) {
    if (!t || !request) return;
    {
        queue_guard g(t);
        queue_request(t, request);
    }
    note_post(t);
    qn_mutex_unlock(t->work_signal);
}

void qn_list_thread_wake(qn_list_thread* t) {
    if (!t) return;
    note_post(t);
    qn_mutex_unlock(t->work_signal);
}

int32_t qn_list_thread_try_post(qn_list_thread* t, const qn_listblock_req* request) {
    if (!t || !request) return -1;
    if (qn_mutex_lock(t->queue_lock, 0) == 0) {
        queue_request(t, request);
        qn_mutex_unlock(t->queue_lock);
    } else {
        // A load holds the queue lock: the request waits aside for the turn this post wakes
        // (dropped, its rows would stay blank until something else drew the list again).
        std::lock_guard<std::mutex> hold(t->aside_lock);
        t->aside = *request;
        t->has_aside = 1;
    }
    note_post(t);
    wake_after_turn(t);
    return 0;
}

void qn_list_thread_reset(qn_list_thread* t, qn_view* root, const char16_t* key) {
    if (!t || !root) return;
    queue_guard g(t);
    if (!key || qn_get_table_id_by_path(key) == -1) qn_list_set_ready(root, 0);
    if (key && qn_list_key_equal(key, u"recent") && qn_list_thread_explorer_busy() != 1)
        qn_list_set_ready(root, 1);
    t->init_state = 0;
}

void qn_list_thread_cancel(qn_list_thread* t, const char16_t* key) {
    if (!t || !key) return;
    queue_guard g(t);
    {
        std::lock_guard<std::mutex> hold(t->aside_lock);
        if (t->has_aside && qn_list_key_equal(t->aside.key, key)) t->has_aside = 0;
    }
    const int32_t rounds = qn_list_get_count(t->requests);
    for (int32_t round = 0; round < rounds; ++round) {
        const int32_t n = qn_list_get_count(t->requests);
        for (int32_t i = 0; i < n; ++i) {
            auto* r = static_cast<qn_listblock_req*>(qn_list_get(t->requests, i));
            if (qn_list_key_equal(r->key, key)) {
                qn_list_remove(t->requests, i);
                break;
            }
        }
    }
}

int32_t qn_list_thread_request_value(qn_list_thread* t, const char16_t* key) {
    if (!t || !key) return -1;
    queue_guard g(t);
    const int32_t n = qn_list_get_count(t->requests);
    for (int32_t i = 0; i < n; ++i) {
        auto* r = static_cast<qn_listblock_req*>(qn_list_get(t->requests, i));
        if (qn_list_key_equal(r->key, key)) return r->type;
    }
    return 0;
}

void qn_list_thread_set_param(qn_list_thread* t, int32_t value) {
    if (!t) return;
    queue_guard g(t);
    t->param = value;
}

void qn_list_thread_set_path(qn_list_thread* t, const char* text) {
    if (!t || !text) return;
    queue_guard g(t);
    std::strncpy(t->path, text, sizeof t->path - 1);
    t->path[sizeof t->path - 1] = 0;
}

int32_t qn_list_thread_set_favourite_action(qn_list_thread* t, int32_t code, void*,
                                            const qn_media_record* item) {
    if (!t) return -1;
    {
        queue_guard g(t);
        t->action = code;
        if ((code == QN_FAVOURITE_ADD || code == QN_FAVOURITE_REMOVE) && item) t->item = *item;
    }
    note_post(t);
    qn_mutex_unlock(t->work_signal);
    return 0;
}

int32_t qn_list_thread_bind_loader(qn_listblock_req* request, const char* list_name) {
    if (!request || !list_name) return -1;
    char name[QN_LIST_NAME_SIZE];
    std::strncpy(name, list_name, sizeof name - 1);
    name[sizeof name - 1] = 0;
    if (char* cut = std::strstr(name, "##")) *cut = 0;
    const qn_listblock_loader* rows = g_loaders.load();
    for (int32_t i = 0; rows && i < QN_LOADER_ROWS && rows[i].name; ++i) {
        if (std::strcmp(rows[i].name, name) == 0) {
            request->load = rows[i].load;
            break;
        }
    }
    return 0;
}

void qn_list_thread_lock(qn_list_thread* t) {
    if (t) qn_mutex_lock(t->queue_lock, QN_WAIT_FOREVER);
}

void qn_list_thread_unlock(qn_list_thread* t) {
    if (t) qn_mutex_unlock(t->queue_lock);
}

void qn_list_thread_set_loaders(const qn_listblock_loader* table) { g_loaders = table; }

void qn_list_thread_set_actions(const qn_list_thread_actions* actions) { g_actions = actions; }

void qn_list_thread_set_services(const qn_list_thread_services* services) {
    g_services = services ? *services : qn_list_thread_services{};
}

int32_t qn_list_thread_explorer_busy(void) {
    return g_services.explorer_scan_is_busy ? g_services.explorer_scan_is_busy() : 0;
}

int32_t qn_list_key_equal(const char16_t* a, const char16_t* b) {
    if (!a || !b) return 0;
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b ? 1 : 0;
}

void qn_list_set_ready(qn_view* root, int32_t ready) {
    if (root) std::atomic_ref<int32_t>(root->list_flag).store(ready);
}

int32_t qn_list_is_ready(qn_view* root) {
    return root ? std::atomic_ref<int32_t>(root->list_flag).load() : 0;
}

void qn_list_thread_fill_hooks(qn_activity_hooks* hooks) {
    if (!hooks) return;
    hooks->list_thread_create = [](qn_activity* activity) -> void* {
        qn_list_thread* t = nullptr;
        qn_create_listblock_thread(&t, activity, nullptr, nullptr, "");
        return t;
    };
    hooks->list_thread_free = [](void* t) { qn_list_thread_free(static_cast<qn_list_thread*>(t)); };
}
