// The link context and the signals to a connected controller.
//
//   player thread ──play state / track change──▶ job queue ──▶ link worker: wait ≤ 1010 ms for
//                                                              the player's state, then send
//   other callers ──progress, volume, cover, reset──▶ sent at once on the caller's thread
//
// The player announces a new play state before it has published it (a resume marks the engine
// running only when the engine's first position event reaches the player thread), so a wait on
// the player's own thread would hold up every pause and play for a second. The worker keeps the
// order of the calls, so a track change is still followed by its play state.
//
// The flags are single words with one writer at a time; the worker's queue has its own lock.
#include "app/bluetooth_orlo/bluetooth_orlo.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "quarn/device/device.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/host/host.h"

namespace {

constexpr int32_t kStatePolls = 101;
constexpr uint32_t kStatePollMs = 10;
constexpr int32_t kCloseSleeps = 31;
constexpr uint32_t kCloseSleepMs = 100;
constexpr int32_t kTrackChangeJob = -1000;

struct context {
    std::atomic<int32_t> connected{0};
    std::atomic<int32_t> transfer{0};
    std::atomic<int32_t> close_wait{0};
    char16_t last_list[BLUETOOTH_ORLO_TEXT_UNITS + 1] = {};
    int32_t folder_counts[6] = {};

    std::mutex jobs_lock;  // guards jobs and stopping
    std::condition_variable jobs_ready;
    std::deque<int32_t> jobs;  // play states, or kTrackChangeJob
    bool stopping = false;
    std::thread worker;
};

std::atomic<context*> g_context{nullptr};
std::mutex g_close_lock;  // with g_close_left: a controller leaving ends the close wait at once
std::condition_variable g_close_left;
bluetooth_orlo_hooks g_hooks{};
std::mutex g_hooks_lock;

bluetooth_orlo_hooks hooks() {
    std::lock_guard<std::mutex> hold(g_hooks_lock);
    return g_hooks;
}

void sleep_for(uint32_t ms) {
    const bluetooth_orlo_hooks h = hooks();
    if (h.sleep_ms)
        h.sleep_ms(ms);
    else
        orlolink_sleep(ms);
}

context* connected_context() {
    context* c = g_context.load();
    return c && c->connected.load() ? c : nullptr;
}

bool stopping(context* c) {
    std::lock_guard<std::mutex> hold(c->jobs_lock);
    return c->stopping;
}

void send_play_state(context* c, int32_t state) {
    const bluetooth_orlo_hooks h = hooks();
    for (int32_t k = 0; k < kStatePolls && h.player_state && !stopping(c); ++k) {
        if (h.player_state() == state) break;
        sleep_for(kStatePollMs);
    }
    if (c->connected.load()) orlolink_notify_play_state(bluetooth_orlo_play_state_value(state));
}

void run_worker(context* c) {
    for (;;) {
        int32_t job;
        {
            std::unique_lock<std::mutex> hold(c->jobs_lock);
            c->jobs_ready.wait(hold, [c] { return c->stopping || !c->jobs.empty(); });
            if (c->stopping) return;
            job = c->jobs.front();
            c->jobs.pop_front();
        }
        if (job == kTrackChangeJob) {
            const bluetooth_orlo_hooks h = hooks();
            if (c->connected.load() && h.send_track_change) h.send_track_change();
        } else {
            send_play_state(c, job);
        }
    }
}

void post_job(int32_t job) {
    context* c = connected_context();
    if (!c) return;
    {
        std::lock_guard<std::mutex> hold(c->jobs_lock);
        if (c->stopping) return;
        c->jobs.push_back(job);
    }
    c->jobs_ready.notify_one();
}

int32_t on_connect(int32_t) {
    context* c = g_context.load();
    const bluetooth_orlo_hooks h = hooks();
    const intptr_t setting = h.link_setting ? h.link_setting() : sys_data_get(SYS_DATA_ORLOLINK);
    if (!c || setting != 1) return -1;
    c->connected = 1;
    return 0;
}

int32_t on_disconnect(int32_t) {
    if (context* c = g_context.load()) {
        c->connected = 0;
        {
            std::lock_guard<std::mutex> hold(g_close_lock);
            c->close_wait = 0;
        }
        g_close_left.notify_all();
    }
    if (const bluetooth_orlo_hooks h = hooks(); h.disconnected) h.disconnected();
    return 0;
}

const ol_event kConnectCallbacks = {.on_connect = on_connect, .on_disconnect = on_disconnect};

}  // namespace

void bluetooth_orlo_set_hooks(const bluetooth_orlo_hooks* h) {
    std::lock_guard<std::mutex> hold(g_hooks_lock);
    g_hooks = h ? *h : bluetooth_orlo_hooks{};
}

int32_t bluetooth_orlo_context_create() {
    if (g_context.load()) return -1;
    auto* c = new (std::nothrow) context;
    if (!c) return -1;
    c->worker = std::thread(run_worker, c);
    g_context = c;
    return 0;
}

void bluetooth_orlo_context_release() {
    context* c = g_context.exchange(nullptr);
    if (!c) return;
    {
        std::lock_guard<std::mutex> hold(c->jobs_lock);
        c->stopping = true;
    }
    c->jobs_ready.notify_all();
    if (c->worker.joinable()) c->worker.join();
    delete c;
}

const ol_event* bluetooth_orlo_connect_callbacks() { return &kConnectCallbacks; }

int32_t* bluetooth_orlo_folder_counts() {
    context* c = g_context.load();
    return c ? c->folder_counts : nullptr;
}

void bluetooth_orlo_set_transfer(int32_t on) {
    if (context* c = g_context.load()) c->transfer = on ? 1 : 0;
}

int32_t bluetooth_orlo_get(int32_t kind) {
    context* c = g_context.load();
    if (!c) return 0;
    if (kind == 0) return c->connected.load();
    if (kind == 1) return c->transfer.load();
    return 0;
}

char16_t* bluetooth_orlo_get_text(int32_t kind) {
    context* c = g_context.load();
    return c && kind == 2 ? c->last_list : nullptr;
}

int32_t bluetooth_orlo_set_text(int32_t kind, const char16_t* text) {
    context* c = g_context.load();
    if (!c || kind != 2) return 0;
    int32_t n = 0;
    for (; text && n < BLUETOOTH_ORLO_TEXT_UNITS && text[n]; ++n) c->last_list[n] = text[n];
    c->last_list[n] = 0;
    return 0;
}

void bluetooth_orlo_switch(int32_t on) {
    if (on) {
        system_if_bluetooth_set_source_cfg(0);
        return;
    }
    if (connected_context()) orlolink_notify_close();
    system_if_bluetooth_set_source_cfg(1);
}

void bluetooth_orlo_close_wait(void) {
    context* c = connected_context();
    if (!c) return;
    c->close_wait = 1;  // before the signal, so a controller leaving at once is not missed
    if (!c->connected.load()) return;
    orlolink_notify_close();
    if (hooks().sleep_ms) {  // the waits are the caller's
        for (int32_t k = 0; k < kCloseSleeps && c->close_wait.load(); ++k) sleep_for(kCloseSleepMs);
        return;
    }
    // The controller's leaving ends the wait; its guard runs on the program's tick.
    const uint32_t start = qn_get_tick_count();
    std::unique_lock<std::mutex> hold(g_close_lock);
    const uint32_t guard = uint32_t(kCloseSleeps) * kCloseSleepMs;
    while (c->close_wait.load() && qn_get_tick_count() - start < guard)
        g_close_left.wait_for(hold, std::chrono::milliseconds(kCloseSleepMs));
}

uint8_t bluetooth_orlo_play_state_value(int32_t player_state) {
    return player_state == 0 ? 1 : player_state == 1 ? 2 : 3;
}

uint8_t bluetooth_orlo_play_mode_value(int32_t mode) {
    static constexpr uint8_t kValues[] = {1, 3, 4, 2};
    return mode >= 0 && mode < 4 ? kValues[mode] : 0;
}

void bluetooth_orlo_play_state_changed(int32_t state) { post_job(state); }

void bluetooth_orlo_track_changed(void) { post_job(kTrackChangeJob); }

void bluetooth_orlo_play_mode_changed(int32_t mode) {
    if (connected_context()) orlolink_notify_play_mode(bluetooth_orlo_play_mode_value(mode));
}

void bluetooth_orlo_progress_changed(int32_t ms) {
    if (!connected_context()) return;
    const bluetooth_orlo_hooks h = hooks();
    const int32_t begin = h.record_begin_ms ? h.record_begin_ms() : 0;
    // A report from before the track's begin (a CUE track just opened) is its start, not a
    // position four billion milliseconds on.
    orlolink_notify_progress(uint32_t(ms > begin ? ms - begin : 0));
}

void bluetooth_orlo_volume_changed(int32_t volume) {
    if (connected_context()) orlolink_notify_volume(uint8_t(volume));
}

void bluetooth_orlo_cover_ready(const void* data, uint32_t size) {
    if (!connected_context()) return;
    const bluetooth_orlo_hooks h = hooks();
    if (h.send_cover)
        h.send_cover(data, size);
    else
        orlolink_notify_cover(data, size);
}

void bluetooth_orlo_reset_data(const char* key) {
    // Logged whether or not a controller listens: the list edits that call it are traced by it.
    qn_log_debug("bluetooth_orlo", "reset_data %s\n", key ? key : "");
    context* c = connected_context();
    if (!c) return;
    c->last_list[0] = 0;
    orlolink_notify_reset_data(key);
}
