// The window manager thread: takes GUI messages from its source queue and hands those with
// codes 0..1023 to the queue of the running activity's window, holding that window's lock while
// it writes so the window cannot be freed under it. Everything else is consumed.
//
//   start: signals made, stack allocated, start signal taken -> thread runs, takes the exit
//          signal, releases the start signal -> start returns
//   stop:  exit flag set -> thread leaves its loop, releases the exit signal -> stop returns
#include <atomic>
#include <mutex>

#include "quarn/window/window.h"

namespace {

constexpr const char* kTag = "qn_win_mng";
constexpr uint32_t kIdleSleepMs = 10;

struct manager_state {
    int32_t thread = -1;
    void* stack = nullptr;
    qn_mutex start_signal = nullptr;
    qn_mutex exit_signal = nullptr;
    std::atomic<int32_t> exit_flag{0};
    std::atomic<qn_messager*> source{nullptr};
};

manager_state g_mng;
std::atomic<const qn_win_mng_hooks*> g_hooks{nullptr};
std::mutex g_control;  // serialises start and stop

void forward(const qn_gui_msg& msg) {
    if (msg.code < 0 || msg.code > QN_WIN_MNG_LAST_FORWARDED) return;
    const qn_win_mng_hooks* hooks = g_hooks.load();
    if (!hooks || !hooks->lock_window || !hooks->unlock_window) return;
    qn_window* window = hooks->lock_window();
    if (!window) return;
    qn_messager_write(window->queue, &msg, int32_t(sizeof msg));
    hooks->unlock_window(window);
}

}  // namespace

void qn_win_mng_set_hooks(const qn_win_mng_hooks* hooks) { g_hooks.store(hooks); }

namespace {

void manager_thread(void*) {
    qn_thread_set_name("qn_win_mng");
    qn_mutex_lock(g_mng.exit_signal, QN_WAIT_FOREVER);
    qn_mutex_unlock(g_mng.start_signal);
    while (!g_mng.exit_flag.load()) {
        qn_gui_msg msg{};
        if (qn_win_mng_read(&msg, int32_t(sizeof msg)) != 0) {
            qn_sleep(kIdleSleepMs);
            continue;
        }
        forward(msg);
    }
    qn_mutex_unlock(g_mng.exit_signal);
}

void release_setup() {
    qn_mutex_destroy(g_mng.start_signal);
    qn_mutex_destroy(g_mng.exit_signal);
    qn_free(g_mng.stack);
    g_mng.start_signal = g_mng.exit_signal = nullptr;
    g_mng.stack = nullptr;
    g_mng.thread = -1;
    g_mng.source = nullptr;
}

}  // namespace

int32_t qn_win_mng_start(qn_messager* source) {
    if (!source) return -1;
    std::lock_guard<std::mutex> hold(g_control);
    // A second thread would share the one exit signal and could never be stopped.
    if (g_mng.thread != -1) return -1;
    g_mng.exit_flag = 0;
    g_mng.source = source;
    g_mng.start_signal = qn_mutex_create(1);
    g_mng.exit_signal = qn_mutex_create(1);
    if (!g_mng.start_signal || !g_mng.exit_signal) {
        qn_log_error(kTag, "create mutex error.\n");
        release_setup();
        return -1;
    }
    g_mng.stack = qn_malloc(QN_WIN_MNG_STACK_BYTES);
    if (!g_mng.stack) {
        qn_log_error(kTag, "malloc thread stack error.\n");
        release_setup();
        return -1;
    }
    qn_mutex_lock(g_mng.start_signal, QN_WAIT_FOREVER);
    void* top = static_cast<char*>(g_mng.stack) + QN_WIN_MNG_STACK_BYTES - 4;
    g_mng.thread = qn_thread_create(manager_thread, nullptr, top, QN_WIN_MNG_PRIORITY);
    if (g_mng.thread == -1) {
        release_setup();
        return -1;
    }
    qn_mutex_lock(g_mng.start_signal, QN_WAIT_FOREVER);
    qn_mutex_unlock(g_mng.start_signal);
    qn_mutex_destroy(g_mng.start_signal);
    g_mng.start_signal = nullptr;
    return 0;
}

void qn_win_mng_stop(void) {
    std::lock_guard<std::mutex> hold(g_control);
    if (g_mng.thread == -1) return;
    g_mng.exit_flag = 1;
    qn_mutex_lock(g_mng.exit_signal, QN_WAIT_FOREVER);
    qn_mutex_unlock(g_mng.exit_signal);
    release_setup();
    g_mng.exit_flag = 0;
}

int32_t qn_win_mng_read(void* buffer, int32_t length) {
    qn_messager* source = g_mng.source.load();
    if (!source) return -1;
    return qn_messager_read(source, buffer, length);
}

int32_t qn_win_mng_post(const qn_gui_msg* message) {
    qn_messager* source = g_mng.source.load();
    if (!source || !message) return -1;
    return qn_messager_write(source, message, int32_t(sizeof *message));
}

int32_t qn_win_mng_post_message(int32_t code, intptr_t first, intptr_t second) {
    const qn_gui_msg msg = {0, code, first, second, qn_get_tick_count()};
    return qn_win_mng_post(&msg);
}
