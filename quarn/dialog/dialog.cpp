// Touch dialogs: the openers, the dialog thread, reaping and closing, and the hooks through
// which the activity frame reaches them.
//
// The open-dialog list is changed only on the GUI thread, but other threads look things up in
// it, so it is guarded by its own lock. A dialog thread never reads the list: it marks only its
// own record finished, so its end never meets an open, a reap or a removal.
//
// A dialog whose layer went while its work goes on (QN_DIALOG_CTRL_OUTLIVE_LAYER) stays listed
// until the loop reaps it, but its name no longer answers: another opener of that name gets a
// dialog of its own, never a record that the loop may free while that opener still holds it.
#include "quarn/dialog/dialog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "quarn/layout/layout.h"
#include "quarn/layout/layout_records.h"
#include "quarn/widgets/textview.h"

namespace {

constexpr const char* kThreadTag = "quarn\\dialog\\qn_dialog_create";
constexpr const char* kThreadName = "qn_dialog_create";
constexpr int32_t kThreadPriority = 129;
constexpr const char* kSpared[] = {"repeat_name_op", "loading", "bookmark_menu"};

std::mutex g_list_lock;
qn_list* g_list = nullptr;  // qn_touch_dialog pointers in opening order
// Power-off asked the dialogs' long work to stop; cleared when a new dialog list is made.
std::atomic<int32_t> g_work_stopped{0};

bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

qn_touch_dialog* at(int32_t index) {
    auto* slot = static_cast<qn_touch_dialog**>(qn_list_get(g_list, index));
    return slot ? *slot : nullptr;
}

int32_t count_locked() { return g_list ? qn_list_get_count(g_list) : 0; }

// The dialog of that name on screen: one whose layer went with its screen is nobody's to take.
qn_touch_dialog* find_locked(const char* name) {
    for (int32_t i = 0; i < count_locked(); ++i) {
        qn_touch_dialog* d = at(i);
        if (d && !d->layer_gone.load() && same(d->name, name)) return d;
    }
    return nullptr;
}

void take_out(qn_touch_dialog* d) {
    std::lock_guard<std::mutex> guard(g_list_lock);
    for (int32_t i = 0; i < count_locked(); ++i) {
        if (at(i) == d) {
            qn_list_remove(g_list, i);
            return;
        }
    }
}

bool listed(qn_touch_dialog* d) {
    std::lock_guard<std::mutex> guard(g_list_lock);
    for (int32_t i = 0; i < count_locked(); ++i) {
        if (at(i) == d) return true;
    }
    return false;
}

struct dialog_lock {
    explicit dialog_lock(qn_touch_dialog* d) : m(d->lock) { qn_mutex_lock(m, QN_WAIT_FOREVER); }
    ~dialog_lock() { qn_mutex_unlock(m); }
    qn_mutex m;
};

void release(qn_touch_dialog* d) {
    if (d->lock) qn_mutex_destroy(d->lock);
    delete d;
}

void dialog_thread(void* arg) {
    auto* d = static_cast<qn_touch_dialog*>(arg);
    qn_module_thread_enter(&d->thread, kThreadName);
    for (;;) {
        bool due = false;
        uint32_t now = 0;
        qn_touch_dialog_fn on_period = nullptr;
        void* data = nullptr;
        {
            dialog_lock guard(d);
            if (d->thread.quit.load()) break;
            now = qn_get_tick_count();
            if (d->timeout != 0 && now - d->start_tick >= uint32_t(d->timeout)) {
                // Which notice ended by its own time-out, after how long (any other end is a
                // close from outside).
                qn_log_debug(kThreadTag, "dialog %s timed out after %u ms\n", d->name,
                             unsigned(now - d->start_tick));
                d->thread.quit = 1;
                break;
            }
            due = now - d->last_period_tick > uint32_t(d->period);
            on_period = d->on_period;
            data = d->period_data;
        }
        if (due) {
            // Outside the lock, so the callback may steer its own dialog.
            if (on_period) on_period(d, data);
            dialog_lock guard(d);
            d->last_period_tick = now;
        }
        qn_sleep(QN_DIALOG_TURN_MS);
    }
    d->finished = 1;
    qn_window_wake();  // the GUI loop reaps it
    qn_module_thread_leave(&d->thread);  // the last touch of the record
}

// Takes the view group loaded after `before` out of the layout again.
void unload_since(qn_layout* layout, void* before) {
    auto* node = static_cast<qn_layout_viewgroup_node*>(
        qn_layout_last_node(layout, QN_LAYOUT_KIND_VIEWGROUP));
    if (node && node != before) {
        char name[QN_LAYOUT_NAME_SIZE];
        std::snprintf(name, sizeof name, "%s", node->name);
        qn_layout_remove_viewgroup(layout, name);
    }
}

void set_first_text(qn_view* root, const char16_t* text) {
    if (!text || !root->children || qn_list_get_count(root->children) < 1) return;
    auto* slot = static_cast<qn_view**>(qn_list_get(root->children, 0));
    qn_view* child = slot ? *slot : nullptr;
    if (!child || !same(child->head.name, "qn_textview")) return;
    auto* tv = reinterpret_cast<qn_textview*>(child);
    if (tv->set_text) tv->set_text(tv, text);
}

struct open_request {
    const char* name;
    qn_activity* activity;
    int32_t timeout;
    const qn_touch_dialog_callbacks* callbacks;
    const char16_t* text;
    int32_t minimum_id;  // 0: none
};

qn_touch_dialog* open_dialog(const open_request& r) {
    // Without the list (before start-up, after shutdown) nothing would ever reap it.
    if (!r.name || !r.activity || !qn_touch_dialog_list_get()) return nullptr;
    qn_touch_dialog* open = nullptr;
    if (qn_touch_dialog_find(r.name, &open)) return open;
    qn_screen_desc desc;
    if (qn_dialog_table_lookup(r.name, &desc) != 0) return nullptr;

    auto* d = new (std::nothrow) qn_touch_dialog{};
    if (!d) return nullptr;
    d->lock = qn_mutex_create(1);
    d->timeout = r.timeout;
    if (const qn_touch_dialog_callbacks* c = r.callbacks) {
        d->on_create = c->on_create;
        d->on_close = c->on_close;
        d->on_period = c->on_period;
        // Every opener hands the data words on: a callback given without its data would run
        // on a null record.
        d->create_data = c->create_data;
        d->period_data = c->period_data;
        d->close_data = c->close_data;
    }
    d->self = d;

    qn_activity* a = r.activity;
    void* before = qn_layout_last_node(a->layout, QN_LAYOUT_KIND_VIEWGROUP);
    qn_layout_add_file(a->layout, desc.path, nullptr);
    int32_t open_count = 0;
    d->id = QN_DIALOG_ID_BASE + qn_touch_dialog_count(&open_count);
    if (r.minimum_id && d->id < r.minimum_id) d->id = r.minimum_id + 1;

    auto* node = static_cast<qn_layout_viewgroup_node*>(
        qn_layout_find_node(a->layout, desc.handler.name, QN_LAYOUT_KIND_VIEWGROUP));
    qn_view* root = qn_layout_find_view(a->layout, desc.handler.name, QN_LAYOUT_KIND_VIEWGROUP);
    if (!node || !root) {
        qn_log_error(kThreadTag, "dialog %s has no view group %s\n", r.name, desc.handler.name);
        unload_since(a->layout, before);
        release(d);
        return nullptr;
    }
    d->root = root;
    set_first_text(root, r.text);

    node->zorder = d->id;
    wmt_view* view = qn_activity_create_view(a, qn_touch_dialog_destroy_view, d);
    if (!view) {
        unload_since(a->layout, before);
        release(d);
        return nullptr;
    }
    qn_activity_attach_view(a, view);
    qn_canvas_create(&a->canvases, view, 0, &d->canvas);
    qn_view_set_user_data(root, d);

    d->last_period_tick = d->start_tick = qn_get_tick_count();
    d->name = r.name;
    d->scene_view = view;
    d->close = qn_touch_dialog_close;
    {
        std::lock_guard<std::mutex> guard(g_list_lock);
        if (g_list) qn_list_append(g_list, &d);
    }
    d->activity = a;

    if (d->on_create) d->on_create(d, d->create_data);
    qn_activity_bind_handlers(a, &desc.handler, 1);
    // Without a thread the dialog stays until it is closed by its view's name.
    qn_module_thread_start(&d->thread, kThreadTag, dialog_thread, d, kThreadPriority);
    return d;
}

// The activity's hooks.
void reap_hook(qn_activity*) { qn_touch_dialog_reap(); }
void close_all_hook() { qn_touch_dialog_close_all(); }
void close_hook(void* dialog) {
    qn_touch_dialog_control(static_cast<qn_touch_dialog*>(dialog), QN_DIALOG_CTRL_CLOSE);
}
int32_t newest_hook(qn_dialog_facts* out) {
    std::lock_guard<std::mutex> guard(g_list_lock);
    // A dialog whose layer went while its work goes on is no longer on the screen: the newest
    // with a layer rules the touches.
    qn_touch_dialog* d = nullptr;
    for (int32_t i = count_locked() - 1; i >= 0 && !d; --i) {
        qn_touch_dialog* candidate = at(i);
        if (candidate && !candidate->layer_gone.load()) d = candidate;
    }
    if (!d || !out) return 0;
    out->layer_name = d->scene_view ? d->scene_view->name : "";
    out->close_on_move = std::atomic_ref<int32_t>(d->close_on_move).load();
    out->keep_open = std::atomic_ref<int32_t>(d->keep_open).load();
    out->dialog = d;
    return 1;
}

}  // namespace

namespace {

// Takes a dialog's layer off the activity: its canvas, its scene view and its view group.
void remove_layer(qn_activity* a, const char* name) {
    if (!a || !name[0]) return;
    qn_canvas_destroy(&a->canvases, name);
    qn_activity_detach_view(a, name);
    qn_activity_remove_view(a, name);
    qn_layout_remove_viewgroup(a->layout, name);
}

// The screen goes while the dialog's work goes on: its thread keeps working, unless power-off
// stopped the work or the thread has ended.
bool outlives_layer(qn_touch_dialog* d) {
    dialog_lock guard(d);
    return d->outlive_layer && !g_work_stopped.load() && !d->finished.load() && d->scene_view;
}

// Takes the layer down as the close does, leaving the record listed and the thread running:
// the loop reaps it once the thread ends, and its close callback then runs without a layer.
// The layer is marked gone under the dialog's lock first, so the thread, which touches a view
// of it only under that lock, never meets a freed view.
void take_layer_away(qn_touch_dialog* d) {
    char name[QN_VIEW_NAME_SIZE] = {};
    qn_activity* a = qn_activity_of(d->scene_view);
    std::snprintf(name, sizeof name, "%s", d->scene_view->name ? d->scene_view->name : "");
    {
        dialog_lock guard(d);
        d->layer_gone = 1;
    }
    qn_log_debug(kThreadTag, "dialog %s outlives its layer %s\n", d->name, name);
    remove_layer(a, name);
    d->scene_view = nullptr;
    d->canvas = nullptr;
    d->root = nullptr;
}

// Waits until the thread has ended (at once when it already has, or never ran), then runs the
// close callback and takes the layer down, if the dialog still has one.
void close_record(qn_touch_dialog* d) {
    qn_module_thread_stop(&d->thread);
    dialog_lock guard(d);
    char name[QN_VIEW_NAME_SIZE] = {};
    qn_activity* a = nullptr;
    if (d->scene_view) {
        a = qn_activity_of(d->scene_view);
        std::snprintf(name, sizeof name, "%s", d->scene_view->name ? d->scene_view->name : "");
    }
    if (d->on_close) d->on_close(d, d->close_data);
    remove_layer(a, name);
    d->scene_view = nullptr;
    d->canvas = nullptr;
}

}  // namespace

qn_touch_dialog* qn_touch_dialog_show(const char* name, qn_activity* activity, int32_t timeout_ms,
                                      const qn_touch_dialog_callbacks* callbacks) {
    return open_dialog({name, activity, timeout_ms, callbacks, nullptr, 0});
}

qn_touch_dialog* qn_touch_dialog_show_ex(const char* name, int32_t, qn_activity* activity,
                                         int32_t timeout_ms,
                                         const qn_touch_dialog_callbacks* callbacks) {
    return open_dialog({name, activity, timeout_ms, callbacks, nullptr, 0});
}

qn_touch_dialog* qn_touch_dialog_show_text(const char* name, qn_activity* activity,
                                           const char16_t* text, int32_t timeout_ms,
                                           const qn_touch_dialog_callbacks* callbacks) {
    return open_dialog({name, activity, timeout_ms, callbacks, text, 0});
}

qn_touch_dialog* qn_touch_dialog_show_above(const char* name, int32_t, qn_activity* activity,
                                            int32_t timeout_ms,
                                            const qn_touch_dialog_callbacks* callbacks,
                                            int32_t minimum_id) {
    return open_dialog({name, activity, timeout_ms, callbacks, nullptr, minimum_id});
}

int32_t qn_touch_dialog_find(const char* name, qn_touch_dialog** out) {
    if (!name || !out) return 0;
    std::lock_guard<std::mutex> guard(g_list_lock);
    qn_touch_dialog* d = find_locked(name);
    if (!d) return 0;
    *out = d;
    return 1;
}

int32_t qn_touch_dialog_control(qn_touch_dialog* d, int32_t op, int32_t argument) {
    if (!d) return -1;
    dialog_lock guard(d);
    switch (op) {
    case QN_DIALOG_CTRL_CLOSE:
        d->thread.quit = 1;
        break;
    case QN_DIALOG_CTRL_PERIOD:
        d->period = argument;
        break;
    case QN_DIALOG_CTRL_TIMEOUT:
        d->start_tick = qn_get_tick_count();
        d->timeout = argument;
        break;
    case QN_DIALOG_CTRL_KEEP_OPEN:
        std::atomic_ref<int32_t>(d->keep_open).store(1);
        break;
    case QN_DIALOG_CTRL_OUTLIVE_LAYER:
        d->outlive_layer = 1;
        break;
    }
    return 0;
}

void qn_touch_dialog_close_wait(qn_touch_dialog* d) {
    if (d) qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE, 0);
}

namespace {

// Waits `ms`, or less once `stop()` answers true: 1 then, else 0. It looks in the dialog's own
// turns, so a stop is seen as soon as the dialog's thread would see it.
template <typename Stop>
int32_t pause_unless(uint32_t ms, Stop stop) {
    using clock = std::chrono::steady_clock;
    const clock::time_point end = clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (stop()) return 1;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
        if (left <= 0) return 0;
        qn_sleep(uint32_t(std::min<int64_t>(left, QN_DIALOG_TURN_MS)));
    }
}

}  // namespace

void qn_touch_dialog_stop_work(void) { g_work_stopped = 1; }

int32_t qn_touch_dialog_work_stopped(void) { return g_work_stopped.load(); }

int32_t qn_touch_dialog_work_pause(uint32_t ms) {
    return pause_unless(ms, [] { return qn_touch_dialog_work_stopped() != 0; });
}

int32_t qn_touch_dialog_layer_gone(const qn_touch_dialog* d) {
    return d && d->layer_gone.load() ? 1 : 0;
}

int32_t qn_touch_dialog_close_all(void) {
    std::lock_guard<std::mutex> guard(g_list_lock);
    const int32_t n = count_locked();
    for (int32_t i = 0; i < n; ++i) {
        qn_touch_dialog* d = at(i);
        if (!d) continue;
        bool spared = false;
        for (const char* keep : kSpared) spared = spared || same(d->name, keep);
        if (!spared) d->thread.quit = 1;
    }
    return n;
}

void qn_touch_dialog_request_redraw(qn_touch_dialog* d) {
    if (d) d->redraw = 1;
}

int32_t qn_touch_dialog_reap(void) {
    qn_touch_dialog* victim = nullptr;
    int32_t n = 0;
    {
        std::lock_guard<std::mutex> guard(g_list_lock);
        n = count_locked();
        for (int32_t i = 0; i < n; ++i) {
            qn_touch_dialog* d = at(i);
            if (!d) continue;
            // Redraws asked by the dialogs' own threads are done here, on the GUI thread.
            if (d->redraw.exchange(0) && d->scene_view) {
                const wmt_rect all = d->canvas ? wmt_rect{d->canvas->origin_x, d->canvas->origin_y,
                                                          d->canvas->width, d->canvas->height}
                                               : wmt_rect{0, 0, d->scene_view->w, d->scene_view->h};
                qn_view_invalidate_rect(d->scene_view, &all, 0);
            }
            if (!victim && d->finished.load()) victim = d;
        }
    }
    if (!victim) return n;
    victim->close(victim);
    victim->finished = 0;
    take_out(victim);
    release(victim);
    return 0;
}

int32_t qn_touch_dialog_count(int32_t* out) {
    std::lock_guard<std::mutex> guard(g_list_lock);
    const int32_t n = count_locked();
    if (out) *out = n;
    return n;
}

int32_t qn_touch_dialog_remove(const char* name) {
    qn_touch_dialog* d = nullptr;
    if (!qn_touch_dialog_find(name, &d)) return -1;
    d->close(d);
    take_out(d);
    release(d);
    return 0;
}

int32_t qn_touch_dialog_close(qn_touch_dialog* d) {
    if (!d || !qn_touch_dialog_list_get()) return -1;
    close_record(d);
    return 0;
}

void qn_touch_dialog_destroy_view(void* instance) {
    auto* d = static_cast<qn_touch_dialog*>(instance);
    if (!d) return;
    if (outlives_layer(d)) {
        take_layer_away(d);
        return;
    }
    qn_touch_dialog_close_wait(d);
    qn_sleep(QN_DIALOG_TURN_MS);
    if (!listed(d)) return;
    d->close(d);
    take_out(d);
    release(d);
}

int32_t qn_touch_dialog_tap_close(qn_view* view, wmt_view*, wmt_event*) {
    if (view) {
        qn_touch_dialog_control(static_cast<qn_touch_dialog*>(qn_view_get_user_data(view)),
                                QN_DIALOG_CTRL_CLOSE, 0);
    }
    return 0;
}

int32_t qn_touch_dialog_row_press(wmt_view* layer, qn_view* view, const wmt_event* event) {
    if (!view || !event) return 0;
    switch (event->type) {
    case WMT_EV_ACTION_DOWN:
        view->highlight = 1;
        qn_view_invalidate(layer, view);
        return 0;
    case WMT_EV_ACTION_UP:
    case WMT_EV_ACTION_MOVE:
        if (view->highlight) {
            view->highlight = 0;
            qn_view_invalidate(layer, view);
        }
        return 0;
    default:
        return event->type == WMT_EV_GESTURE_CLICK ? 1 : 0;
    }
}

int32_t qn_touch_dialog_list_create(void) {
    std::lock_guard<std::mutex> guard(g_list_lock);
    if (!g_list) g_work_stopped = 0;
    if (!g_list) g_list = qn_list_create_default(8, int32_t(sizeof(qn_touch_dialog*)));
    return g_list ? 0 : -1;
}

void qn_touch_dialog_end_all(void) {
    // Work still going on (its layer went with a screen) ends at its next step.
    g_work_stopped = 1;
    for (;;) {
        qn_touch_dialog* d = nullptr;
        {
            std::lock_guard<std::mutex> guard(g_list_lock);
            if (count_locked() == 0) break;
            d = at(0);
            qn_list_remove(g_list, 0);
        }
        if (!d) continue;
        // Out of the list first: its layer's destroy function, run by the close, leaves it be.
        close_record(d);
        release(d);
    }
}

void qn_touch_dialog_list_destroy(void) {
    qn_touch_dialog_end_all();
    qn_list* list = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_list_lock);
        list = g_list;
        g_list = nullptr;
    }
    if (list) qn_list_destroy(list);
}

qn_list* qn_touch_dialog_list_get(void) {
    std::lock_guard<std::mutex> guard(g_list_lock);
    return g_list;
}

void qn_dialog_fill_hooks(qn_activity_hooks* hooks) {
    if (!hooks) return;
    hooks->reap_dialog = reap_hook;
    hooks->close_all_dialogs = close_all_hook;
    hooks->newest_dialog = newest_hook;
    hooks->dialog_close = close_hook;
    hooks->stop_dialog_work = qn_touch_dialog_stop_work;
}
