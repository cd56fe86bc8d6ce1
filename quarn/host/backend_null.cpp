// The null host: no window at all. Input comes from a script that tests push, or from a script
// file or pipe named by QN_SCRIPT (script.cpp); the client area has a size the test sets, and
// the front buffer is only read back.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "quarn/host/backend.h"
#include "quarn/host/script.h"

namespace {

std::mutex g_mutex;
struct scripted {
    qn_host_msg msg;
    bool timed;
    uint32_t due;  // delivered once the tick has reached it
};
std::deque<scripted> g_script;
std::condition_variable g_arrived;  // a message pushed or a wake
bool g_woken = false;
int32_t g_client_w = 360;
int32_t g_client_h = 480;

int32_t null_create(int32_t, int32_t, const char*) {
    qn_script_start();
    return 0;
}

void null_destroy() { qn_script_stop(); }

bool null_next(qn_host_msg* msg) {
    if (qn_script_next(msg)) return true;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_script.empty()) return false;
    const scripted& next = g_script.front();
    if (next.timed && int32_t(qn_get_tick_count() - next.due) < 0) return false;
    *msg = next.msg;
    g_script.pop_front();
    msg->time = qn_get_tick_count();
    return true;
}

qn_null_host_present_hook g_present_hook = nullptr;

void null_present(const uint32_t* front, int32_t width, int32_t height) {
    qn_script_note_present(front, width, height);
    qn_null_host_present_hook hook;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        hook = g_present_hook;
    }
    if (hook) hook(front, width, height);
}

void null_client_size(int32_t* w, int32_t* h) {
    std::lock_guard<std::mutex> lock(g_mutex);
    *w = g_client_w;
    *h = g_client_h;
}

void null_capture(bool) {}

// A script's next step is checked at the host's tick, as before the loop learned to sleep.
constexpr uint32_t kScriptTurnMs = 10;

void null_wait(uint32_t ms) {
    if (qn_script_running() && ms > kScriptTurnMs) ms = kScriptTurnMs;
    std::unique_lock<std::mutex> lock(g_mutex);
    if (!g_script.empty()) {
        // A timed message wakes the loop when it falls due.
        const scripted& next = g_script.front();
        const int32_t left = next.timed ? int32_t(next.due - qn_get_tick_count()) : 0;
        if (left <= 0) return;
        if (uint32_t(left) < ms) ms = uint32_t(left);
    }
    g_arrived.wait_for(lock, std::chrono::milliseconds(ms), [] { return g_woken; });
    g_woken = false;
}

void null_wake() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_woken = true;
    }
    g_arrived.notify_all();
}

bool null_vsync() { return true; }  // frames are only read back: no ceiling

}  // namespace

const qn_window_backend qn_null_backend = {
    .name = "null",
    .create = null_create,
    .destroy = null_destroy,
    .next_message = null_next,
    .present = null_present,
    .client_size = null_client_size,
    .set_capture = null_capture,
    .wait = null_wait,
    .wake = null_wake,
    .vsync = null_vsync,
};

void qn_null_host_set_present_hook(qn_null_host_present_hook hook) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_present_hook = hook;
}

void qn_null_host_set_client_size(int32_t w, int32_t h) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_client_w = w;
    g_client_h = h;
}

void qn_null_host_push(uint32_t message, uintptr_t wparam, intptr_t lparam) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_script.push_back({{message, wparam, lparam, 0}, false, 0});
    g_woken = true;
    g_arrived.notify_all();
}

void qn_null_host_push_at(uint32_t tick, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_script.push_back({{message, wparam, lparam, 0}, true, tick});
    g_woken = true;
    g_arrived.notify_all();
}

void qn_null_host_hold_key(uint32_t virtual_key, uint32_t start, uint32_t duration,
                           uint32_t repeat_delay, uint32_t repeat_interval) {
    qn_null_host_push_at(start, QN_WM_KEYDOWN, virtual_key, 1);
    for (uint32_t t = repeat_delay; repeat_interval && t < duration; t += repeat_interval)
        qn_null_host_push_at(start + t, QN_WM_KEYDOWN, virtual_key, 1);
    qn_null_host_push_at(start + duration, QN_WM_KEYUP, virtual_key, 1);
}

void qn_null_host_push_mouse(uint32_t message, int32_t x, int32_t y) {
    intptr_t lparam = intptr_t((uint32_t(uint16_t(x))) | (uint32_t(uint16_t(y)) << 16));
    qn_null_host_push(message, 0, lparam);
}

void qn_null_host_clear(void) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_script.clear();
}
