// The host window: a 360x480 framebuffer pair, the emulated message pump and the flip.
//
//   qn_window_peek:  pending tick (>= tick period since the last one)  -> WM_TIMER, first
//                    else one backend message -> window procedure -> capture rules
//                    else 0 (the caller waits for input or the next tick, 60 ms at most)
//
// The idle pause sleeps in the backend until a host message, a wake (a GUI message posted from
// another thread) or the moment the loop's idle hook names: the next tick while something
// animates, the next software timer, at most half a second. Under a test clock it keeps the old
// short pauses. Without vsync frames are held to a 60 Hz ceiling: a frame that comes sooner is
// kept in the front buffer and shown when its time comes.
//
// The window procedure hands close and key messages to the event source's hook, so closing the
// window presses Back instead of ending the program. SIGINT and SIGTERM only raise a stop
// request that the system turns into power-off.
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "quarn/host/backend.h"
#include "quarn/host/script.h"

namespace {

struct window_state {
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    std::vector<uint32_t> back;
    std::vector<uint32_t> front;
    bool alive = false;
    bool captured = false;
    uint32_t last_tick = 0;
    std::deque<qn_host_msg> posted;  // messages the window posted to itself (quit)
    const qn_window_backend* backend = nullptr;
};

window_state g_win;
qn_window_message_hook g_hook = nullptr;
uint32_t g_tick_period = [] {
    const char* text = std::getenv("QN_TICK_MS");
    return text ? uint32_t(std::strtoul(text, nullptr, 10)) : 10u;
}();
volatile std::sig_atomic_t g_stop_request = 0;
// A stop request was taken during this window's run: the run is ending at the desktop's request.
std::atomic<int32_t> g_stop_taken{0};
std::atomic<int32_t> g_dark{0};  // the backlight is off
int32_t g_shown_dark = 0;        // what the window shows (GUI thread)
qn_window_idle_fn g_idle_hook = nullptr;
std::atomic<bool> g_alive_for_wake{false};
constexpr uint32_t kIdleCapMs = 500;
constexpr uint32_t kFrameMs = 16;  // the ceiling without vsync: 60 frames a second
bool g_present_pending = false;
std::atomic<int32_t> g_work_under_way{0};  // posts to workers whose end changes the screen
uint32_t g_last_present = 0;

void on_stop_signal(int) { g_stop_request = 1; }

const qn_window_backend* choose_backend() {
    const char* host = std::getenv("QN_HOST");
    if (host && std::strcmp(host, "null") == 0) return &qn_null_backend;
    return &qn_sdl_backend;
}

int32_t window_procedure(const qn_host_msg& msg) {
    switch (msg.message) {
    case QN_WM_CLOSE:
    case QN_WM_KEYDOWN:
    case QN_WM_KEYUP:
        return g_hook ? g_hook(qn_window_handle(), msg.message, msg.wparam, msg.lparam) : 0;
    case QN_WM_DESTROY:
        if (g_win.alive) g_win.posted.push_back({QN_WM_QUIT, 0, 0, qn_get_tick_count()});
        return 0;
    default:
        return 0;
    }
}

}  // namespace

void qn_window_set_message_hook(qn_window_message_hook hook) { g_hook = hook; }

void qn_window_set_idle_hook(qn_window_idle_fn hook) { g_idle_hook = hook; }

int32_t qn_window_busy(void) {
    if (!g_win.alive) return 0;
    if (g_present_pending) return 1;
    if (g_work_under_way.load() > 0) return 1;
    // Asked as if the next tick were 1 ms away: the advisor answers 0 for work waiting now and
    // the tick's 1 for a motion or a render that the next tick carries on.
    return g_idle_hook && g_idle_hook(1) <= 1 ? 1 : 0;
}

void qn_window_work_begin(void) { g_work_under_way.fetch_add(1); }

void qn_window_work_end(int32_t count) {
    if (count > 0) g_work_under_way.fetch_sub(count);
}

void qn_window_wake(void) {
    if (g_alive_for_wake.load(std::memory_order_acquire) && g_win.backend) g_win.backend->wake();
}

void qn_host_set_tick_period(uint32_t ms) { g_tick_period = ms; }

void qn_host_install_stop_signals(void) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // A launcher may start the program with these blocked; a stop already pending is taken now.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
}

int32_t qn_host_take_stop_request(void) {
    if (!g_stop_request) return 0;
    g_stop_taken.store(1);  // first, so that a look in between still sees the stop
    g_stop_request = 0;
    return 1;
}

int32_t qn_host_stop_requested(void) { return g_stop_request || g_stop_taken.load() ? 1 : 0; }

int32_t qn_host_is_null(void) { return choose_backend() == &qn_null_backend; }

int32_t qn_window_init(int32_t width, int32_t height) {
    qn_host_install_stop_signals();
    g_stop_taken = 0;  // a new run; a stop still pending is kept
    g_win.width = width;
    g_win.height = height;
    g_win.back.assign(size_t(width) * height, 0);
    g_win.front.assign(size_t(width) * height, 0);
    g_win.captured = false;
    g_win.posted.clear();
    g_dark = 0;
    g_shown_dark = 0;
    g_win.backend = choose_backend();
    if (g_win.backend->create(width, height, "Orlo MIREL Music Player") != 0) {
        g_win.alive = false;
        return -1;
    }
    g_win.alive = true;
    g_win.last_tick = qn_get_tick_count();
    g_present_pending = false;
    g_alive_for_wake.store(true, std::memory_order_release);
    return 0;
}

void qn_window_done(void) {
    g_alive_for_wake.store(false, std::memory_order_release);
    if (g_win.alive) {
        window_procedure({QN_WM_DESTROY, 0, 0, qn_get_tick_count()});
        g_win.backend->destroy();
    }
    g_win.alive = false;
    g_win.posted.clear();
    g_win.back.clear();
    g_win.back.shrink_to_fit();
    g_win.front.clear();
    g_win.front.shrink_to_fit();
}

void* qn_window_handle(void) { return g_win.alive ? &g_win : nullptr; }

void qn_window_set_dark(int32_t dark) {
    g_dark.store(dark ? 1 : 0);
    qn_window_wake();
}

namespace {

void present_front() {
    g_present_pending = false;
    g_last_present = qn_get_tick_count();
    g_win.backend->present(g_win.front.data(), g_win.width, g_win.height);
}

uint32_t until_present() {
    if (!g_present_pending) return UINT32_MAX;
    const uint32_t since = qn_get_tick_count() - g_last_present;
    return since >= kFrameMs ? 0 : kFrameMs - since;
}

}  // namespace

uint32_t qn_window_peek(qn_host_msg* out) {
    if (g_win.alive && g_dark.load() != g_shown_dark) qn_window_flip();
    qn_host_msg msg{};
    uint32_t now = qn_get_tick_count();
    if (g_win.alive && g_present_pending && until_present() == 0) present_front();
    // A scripted touch's next message that is due goes before the tick (see script.h).
    if (g_win.alive && now - g_win.last_tick >= g_tick_period && !qn_script_message_due()) {
        g_win.last_tick = now;
        msg = {QN_WM_TIMER, 0, 0, now};
        if (out) *out = msg;
        return QN_WM_TIMER;
    }
    if (!g_win.posted.empty()) {
        msg = g_win.posted.front();
        g_win.posted.pop_front();
    } else if (!g_win.alive || !g_win.backend->next_message(&msg)) {
        return 0;
    }
    if (msg.message == QN_WM_QUIT) {
        if (out) *out = msg;
        return QN_WM_QUIT;
    }
    window_procedure(msg);
    if (msg.message == QN_WM_LBUTTONDOWN) {
        g_win.captured = true;
        g_win.backend->set_capture(true);
    } else if (msg.message == QN_WM_LBUTTONUP) {
        g_win.captured = false;
        g_win.backend->set_capture(false);
    } else if (msg.message == QN_WM_MOUSEMOVE && !g_win.captured) {
        return 0;
    }
    if (out) *out = msg;
    return msg.message;
}

uint32_t* qn_window_get_buffer(void) {
    g_win.pitch = g_win.width * 4;
    return g_win.back.empty() ? nullptr : g_win.back.data();
}

int32_t qn_window_get_pitch(void) { return g_win.pitch; }

void qn_window_get_size(int32_t* width, int32_t* height) {
    if (width) *width = g_win.back.empty() ? 0 : g_win.width;
    if (height) *height = g_win.back.empty() ? 0 : g_win.height;
}

const uint32_t* qn_window_get_front_buffer(void) {
    return g_win.front.empty() ? nullptr : g_win.front.data();
}

void qn_window_flip(void) {
    if (!g_win.alive) return;
    g_shown_dark = g_dark.load();
    if (g_shown_dark) std::fill(g_win.front.begin(), g_win.front.end(), 0xFF000000u);
    else std::memcpy(g_win.front.data(), g_win.back.data(), g_win.back.size() * 4);
    if (g_win.backend->vsync()) {
        g_win.backend->present(g_win.front.data(), g_win.width, g_win.height);
        return;
    }
    g_present_pending = true;
    if (until_present() == 0) present_front();
}

void qn_window_idle_wait(uint32_t ms) {
    // The window timer keeps the loop turning: the wait ends when its next tick falls due, so
    // animations step at the tick period rather than at the idle pace.
    uint32_t until_tick = 0;
    if (g_win.alive) {
        uint32_t since = qn_get_tick_count() - g_win.last_tick;
        until_tick = since >= g_tick_period ? 0 : g_tick_period - since;
    }
    if (!g_win.alive || !g_idle_hook || qn_tick_source_replaced()) {
        if (g_win.alive && until_tick < ms) ms = until_tick;
        if (ms) qn_sleep(ms);
        return;
    }
    uint32_t wait = g_idle_hook(until_tick);
    if (wait > kIdleCapMs) wait = kIdleCapMs;
    const uint32_t frame = until_present();
    if (frame < wait) wait = frame;
    if (wait) g_win.backend->wait(wait);
    if (g_present_pending && until_present() == 0) present_front();
}

void qn_window_client_size(int32_t* w, int32_t* h) {
    if (g_win.alive) {
        g_win.backend->client_size(w, h);
    } else {
        *w = g_win.width;
        *h = g_win.height;
    }
}
