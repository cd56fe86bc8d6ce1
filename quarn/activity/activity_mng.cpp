// The activity manager: the two activities of the table, made by class name at GUI start-up,
// run one at a time on the GUI thread. A switch makes the named activity pending and sets the
// current one's exit flag; a switch without request is a power-off and ends the run. The four
// state words are read and written atomically: switches come from any thread.
//
//   run: current = pending; while no quit: run current (on_create, loop, on_destroy), or
//        sleep 10 ms when none (a host stop request then powers off); then current = pending,
//        pending = none
#include <atomic>

#include "quarn/activity/activity_private.h"
#include "quarn/window/window.h"

using namespace qn_activity_impl;

namespace {

constexpr uint32_t kIdleSleepMs = 10;

struct activity_row {
    qn_activity* object;
    const char* name;
};

activity_row g_rows[] = {
    {nullptr, "qn_activity_main"},
    {nullptr, "qn_activity_charge"},
    {nullptr, nullptr},
};

std::atomic<qn_activity*> g_current{nullptr};
std::atomic<qn_activity*> g_pending{nullptr};
std::atomic<qn_activity*> g_running{nullptr};
std::atomic<int32_t> g_quit{0};

int32_t row_count() {
    int32_t n = 0;
    while (g_rows[n].name) ++n;
    return n;
}

void clear_state() {
    g_current = nullptr;
    g_pending = nullptr;
    g_running = nullptr;
}

void end_current() {
    if (qn_activity* current = g_current.load()) store_flag(current->exit, 1);
}

qn_window* lock_running_window() { return qn_activity_lock_window(); }
int32_t unlock_running_window(qn_window* w) { return qn_activity_unlock_window(w); }
const qn_win_mng_hooks kWindowHooks = {.lock_window = lock_running_window,
                                       .unlock_window = unlock_running_window};

}  // namespace

int32_t qn_activity_mng_create(void) {
    qn_win_mng_set_hooks(&kWindowHooks);
    for (activity_row* row = g_rows; row->name; ++row) {
        row->object = static_cast<qn_activity*>(qn_class_create_object(QN_CLASS_ACTIVITY, row->name));
        if (!row->object) qn_log_error(kTag, "create %s fail\n", row->name);
    }
    clear_state();
    return row_count();
}

int32_t qn_activity_mng_free(void) {
    clear_state();
    for (int32_t i = 0; g_rows[i].name; ++i) {
        if (!g_rows[i].object) {
            qn_log_error(kTag, "qn_activity_list[%d].name = %s is null\n", i, g_rows[i].name);
            continue;
        }
        qn_class_destroy_object(g_rows[i].object);
        g_rows[i].object = nullptr;
    }
    qn_win_mng_set_hooks(nullptr);
    return row_count();
}

int32_t qn_activity_mng_run(qn_system* system) {
    g_quit = 0;
    g_current = g_pending.load();
    int32_t result = 0;
    while (result == 0 && g_quit.load() == 0) {
        if (qn_activity* a = g_current.load()) {
            if (system) system->current_activity = a;
            a->system = system;
            g_running = a;
            qn_log_debug(kTag, "running activity %s\n", a->intent.name ? a->intent.name : "");
            store_flag(a->exit, 0);
            result = a->run ? a->run(a, 0, 0) : -1;
            if (result != 0 || g_quit.load() != 0) {
                qn_log_debug(kTag, "qn_activity_mng_running exit\n");
                if (hooks().link_close_wait) hooks().link_close_wait();
                break;
            }
        } else {
            // No activity loop reads stop requests now: a SIGINT or SIGTERM powers off from here.
            if (qn_host_take_stop_request()) {
                qn_power_off();
                break;
            }
            qn_sleep(kIdleSleepMs);
        }
        g_current = g_pending.exchange(nullptr);
    }
    return 0;
}

int32_t qn_activity_mng_switch(const qn_activity_intent* intent) {
    if (!intent) {
        end_current();
        g_quit = 1;
        return 0;
    }
    int32_t answer = -1;
    if (intent->type == 1) {
        for (activity_row* row = g_rows; row->name; ++row) {
            if (!same(row->name, intent->name)) continue;
            if (row->object) {
                row->object->intent = *intent;
                g_pending = row->object;
                answer = 0;
            }
            break;
        }
    }
    end_current();
    return answer;
}

int32_t qn_activity_mng_start(const char* arg, const char* name) {
    const qn_activity_intent intent = {1, arg, name, 0};
    return qn_activity_mng_switch(&intent);
}

int32_t qn_activity_mng_go_player(void) {
    if (hooks().set_start_mode) hooks().set_start_mode("player");
    qn_activity_mng_start("qn_activity_main", "qn_activity_main");
    return 0;
}

qn_activity* qn_activity_mng_current(void) { return g_current.load(); }

const char* qn_activity_mng_current_name(void) {
    qn_activity* a = g_current.load();
    return a && a->intent.name ? a->intent.name : "";
}

int32_t qn_activity_mng_start_if_other(const qn_activity_intent* intent) {
    if (intent) {
        qn_activity* a = g_current.load();
        if (a && same(a->intent.name, intent->name)) return 0;
    }
    return qn_activity_mng_switch(intent);
}

void qn_power_off(void) {
    qn_activity_prepare_power_off();
    qn_activity_mng_switch(nullptr);
    qn_log_debug(kTag, "qn_power_off\n");
}

void qn_power_off_at_once(void) {
    qn_activity_prepare_power_off_at_once();
    qn_activity_mng_switch(nullptr);
    qn_log_debug(kTag, "qn_power_off at once\n");
}

qn_window* qn_activity_lock_window(void) {
    qn_activity* a = g_running.load();
    if (!a || !a->window || !a->window->lock) return nullptr;
    a->window->lock(a->window);
    return a->window;
}

int32_t qn_activity_unlock_window(qn_window* window) {
    return window && window->unlock ? window->unlock(window) : -1;
}
