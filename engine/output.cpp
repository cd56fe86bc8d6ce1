// The output stage: a queue of decoded stereo float frames, drained by the sink. The sink is an
// SDL2 audio device, or the silent sink (a thread that takes frames at the pace of the clock,
// optionally faster) when no device opens or QN_AUDIO_SINK=silent asks for it. The effects are
// applied as frames leave the queue: fade ramps, ReplayGain factor, equalizer, tuning, device
// volume, so a change reaches the playing stream within one output buffer. The silent sink (and the
// device path, when asked) can keep a copy of everything it played, for tests.
//
//   decoder --output_push--> [chunk][chunk]... --pull--> fade, factor, eq, tuning, volume --> sink
#include <pthread.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>

#include "engine/engine_private.h"

namespace {

// One output buffer lasts about 23 ms at every rate: 1,024 frames at 44.1 kHz, a power of two
// (devices like those) no longer than that time, and no fewer than 16 frames. A seek is heard a
// buffer late, so a fixed count of frames would hold it a second at 1,000 Hz.
constexpr int64_t kBufferFramesAt44k = 1024;
constexpr int32_t kMinBufferFrames = 16;
constexpr int32_t kSilentPullFrames = 8192;  // the silent sink, behind its clock, catches up in these
constexpr size_t kMaxSpareChunks = 96;   // more than the queue ever holds at its high-water mark

using sink_clock = std::chrono::steady_clock;

struct output_state {
    std::mutex lock;  // guards every field below except the atomics
    std::deque<output_chunk> queue;
    std::vector<output_chunk> spare;  // played chunks, their buffers kept for the decoder
    std::atomic<int64_t> queued{0};   // frames in the queue not played yet (read without the lock)
    int32_t rate = 44100;
    bool paused = false;
    std::atomic<int32_t> tracked{0};  // session whose taken frames are counted
    std::atomic<int64_t> tracked_played{0};
    int64_t taken = 0;            // every frame the sink took off the queue
    int64_t fade_left = 0;        // frames of the running fade-in still to ramp
    int64_t fade_total = 0;
    bool capture = false;
    std::vector<float> captured;
    uint32_t captured_change = 0;  // the effect change the captured frames were last made under
    int64_t changed_at = -1;       // captured frame where the latest change was first applied
    int64_t wake_below = 0;       // armed wake: fewer frames than this queued (0: none)

    std::atomic<uint32_t> effects_change{0};  // advanced by every change of an effect
    std::atomic<float> replaygain{1.0f};
    std::atomic<float> volume_left{1.0f};
    std::atomic<float> volume_right{1.0f};
    std::atomic<int32_t> speed{1};

    // Sink.
    bool started = false;
    SDL_AudioDeviceID device = 0;
    std::thread silent;
    bool quit = false;
    bool sink_idle = false;       // the silent sink waits for frames
    // What the sink took but has not played yet (a frame is heard after those taken before it):
    // a device plays the buffer it was last handed while it asks for the next, so that buffer
    // counts as held; the silent sink's clock had played `clock_zero` of the frames taken at
    // `clock_base` and plays rate × speed frames a second from there (`clocked`: it is the sink).
    int64_t device_held = 0;
    bool clocked = false;
    sink_clock::time_point clock_base{};
    int64_t clock_zero = 0;
    int64_t start_frames = 1;     // an idle silent sink starts by this much queued at the most
    std::condition_variable wake;
};

output_state g_out;
std::atomic<void (*)(void)> g_drain_wake{nullptr};

int32_t buffer_frames(int32_t rate) {
    const int64_t fit = int64_t(rate) * kBufferFramesAt44k / 44100;
    int32_t frames = kMinBufferFrames;
    while (int64_t(frames) * 2 <= fit) frames *= 2;
    return frames;
}

// Frames the silent sink's clock has played by `now`, counted as `taken` counts them. Called
// with the lock held.
int64_t clock_frames(sink_clock::time_point now) {
    const int64_t per_second = int64_t(g_out.rate) * g_out.speed.load();
    const int64_t us = std::max<int64_t>(
        0, std::chrono::duration_cast<std::chrono::microseconds>(now - g_out.clock_base).count());
    // Whole seconds apart, so an idle hour at a high speed cannot overflow.
    return g_out.clock_zero + us / 1000000 * per_second + us % 1000000 * per_second / 1000000;
}

// The silent sink's clock goes on from where it stands (what it has not played yet plays first).
// Called with the lock held.
void restart_clock(sink_clock::time_point now) {
    g_out.clock_zero = std::min(g_out.taken, clock_frames(now));
    g_out.clock_base = now;
}

// Frames taken off the queue that the sink has not played yet. Called with the lock held.
int64_t held_by_sink() {
    if (!g_out.clocked) return g_out.device_held;
    return std::max<int64_t>(0, g_out.taken - clock_frames(sink_clock::now()));
}

// A chunk that has left the queue. Called with the lock held.
void keep_spare(output_chunk&& chunk) {
    if (g_out.spare.size() >= kMaxSpareChunks) return;  // freed by the caller's scope
    chunk.frames = chunk.read = 0;
    chunk.fade_in_frames = 0;
    g_out.spare.push_back(std::move(chunk));
}

// Whether an armed wake is due; disarms it when it is. Called with the lock held.
bool wake_due() {
    bool due = g_out.queued < g_out.wake_below;
    if (due) g_out.wake_below = 0;
    return due;
}

// Moves up to `frames` frames out of the queue into `out`, with the fade ramps applied; with
// no `out` they are only taken. Answers the frames taken. Called with the lock held.
int64_t take_frames(float* out, int64_t frames) {
    int64_t taken = 0;
    while (taken < frames && !g_out.queue.empty()) {
        output_chunk& chunk = g_out.queue.front();
        if (chunk.read == 0 && chunk.fade_in_frames > 0) {
            g_out.fade_left = g_out.fade_total = chunk.fade_in_frames;
        }
        int64_t available = int64_t(chunk.frames - chunk.read);
        int64_t n = std::min(available, frames - taken);
        if (out) {
            const float* src = chunk.at(chunk.read);
            float* dst = out + taken * 2;
            int64_t i = 0;
            for (; i < n && g_out.fade_left > 0; ++i, --g_out.fade_left) {
                float gain = float(g_out.fade_total - g_out.fade_left) / float(g_out.fade_total);
                dst[i * 2] = src[i * 2] * gain;
                dst[i * 2 + 1] = src[i * 2 + 1] * gain;
            }
            std::memcpy(dst + i * 2, src + i * 2, size_t(n - i) * 2 * sizeof(float));
        } else {
            g_out.fade_left = std::max<int64_t>(0, g_out.fade_left - n);
        }
        chunk.read += size_t(n);
        if (chunk.session == g_out.tracked) g_out.tracked_played += n;
        taken += n;
        if (chunk.read >= chunk.frames) {
            output_chunk done = std::move(chunk);
            g_out.queue.pop_front();
            keep_spare(std::move(done));
        }
    }
    g_out.queued -= taken;
    g_out.taken += taken;
    return taken;
}

void apply_effects(float* frames, int64_t count, int32_t rate) {
    float factor = g_out.replaygain.load();
    if (factor != 1.0f) {
        for (int64_t i = 0; i < count * 2; ++i) frames[i] *= factor;
    }
    eq_process(frames, count, rate);
    tuning_process(frames, count, rate);
    float left = g_out.volume_left.load(), right = g_out.volume_right.load();
    if (left != 1.0f || right != 1.0f) {
        for (int64_t i = 0; i < count; ++i) {
            frames[i * 2] *= left;
            frames[i * 2 + 1] *= right;
        }
    }
}

// One buffer for the sink: answers the frames delivered (the rest of `out` is left alone).
// `heard` false: a sink that sends the frames nowhere; they are only taken, unless captured.
int64_t pull(float* out, int64_t frames, bool heard = true) {
    int64_t taken;
    int32_t rate;
    bool wake;
    bool capture;
    {
        std::lock_guard<std::mutex> hold(g_out.lock);
        // A device asks for the next buffer while it plays the one it was handed before.
        if (heard) g_out.device_held = 0;
        if (g_out.paused) return 0;
        capture = g_out.capture;
        taken = take_frames(heard || capture ? out : nullptr, frames);
        if (heard) g_out.device_held = taken;
        rate = g_out.rate;
        wake = taken > 0 && wake_due();
    }
    // Read before the effects' settings: the frames carry at least this change.
    const uint32_t change = g_out.effects_change.load(std::memory_order_acquire);
    if (heard || capture) apply_effects(out, taken, rate);
    if (capture) {
        std::lock_guard<std::mutex> hold(g_out.lock);
        if (g_out.capture) {
            if (change != g_out.captured_change && taken > 0) {
                g_out.captured_change = change;
                g_out.changed_at = int64_t(g_out.captured.size() / 2);
            }
            g_out.captured.insert(g_out.captured.end(), out, out + taken * 2);
        }
    }
    if (auto fn = g_drain_wake.load(); fn && wake) fn();
    return taken;
}

void sdl_callback(void*, Uint8* stream, int len) {
    auto* out = reinterpret_cast<float*>(stream);
    int64_t frames = len / int(sizeof(float) * 2);
    int64_t got = pull(out, frames);
    std::memset(out + got * 2, 0, size_t(frames - got) * sizeof(float) * 2);
}

// How far the silent sink takes ahead of its clock: a device's buffer; sped up so far that a
// buffer lasts less than a few milliseconds, what the clock plays in those, so a fast sink takes
// the whole queue in one go instead of a buffer, then a sleep of microseconds, then another.
// Called with the lock held.
int64_t silent_lead() {
    return std::max<int64_t>(buffer_frames(g_out.rate),
                             int64_t(g_out.rate) * g_out.speed.load() / 200);
}

// The silent sink: plays by the clock (times the speed), never inserts silence of its own; it
// sends the frames nowhere, so it only takes them unless they are captured. Like a device it takes
// a buffer ahead of what its clock has played. Once it has played everything it sleeps until the
// start level is queued again or the decoder, about to wait itself, kicks it (so a fast sink and
// the decoder hand over whole queues, not chunks); otherwise it takes what the clock says is due
// and sleeps until the next buffer is.
void silent_sink() {
    pthread_setname_np(pthread_self(), "sa_silent_sink");
    std::vector<float> buffer(kSilentPullFrames * 2);
    std::unique_lock<std::mutex> hold(g_out.lock);
    g_out.clocked = true;
    restart_clock(sink_clock::now());
    while (!g_out.quit) {
        if (g_out.paused || g_out.queue.empty()) {
            g_out.sink_idle = true;
            g_out.wake.wait(hold);
            g_out.sink_idle = false;
            restart_clock(sink_clock::now());  // starting again, it takes its first buffer at once
            continue;
        }
        const int64_t lead = silent_lead();
        int64_t due = clock_frames(sink_clock::now()) + lead - g_out.taken;
        if (due <= 0) {
            // The next buffer is due once the clock has played that much more.
            const int64_t at = g_out.taken - lead + buffer_frames(g_out.rate) - g_out.clock_zero;
            const int64_t per_second = int64_t(g_out.rate) * g_out.speed.load();
            g_out.wake.wait_until(
                hold, g_out.clock_base + std::chrono::microseconds(at * 1000000 / per_second));
            continue;
        }
        hold.unlock();
        while (due > 0) {
            int64_t got = pull(buffer.data(), std::min<int64_t>(due, kSilentPullFrames), false);
            if (got == 0) break;
            due -= got;
        }
        hold.lock();
    }
}

bool open_device(int32_t rate) {
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = Uint16(buffer_frames(rate));
    want.callback = sdl_callback;
    SDL_AudioSpec have{};
    g_out.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (g_out.device == 0) return false;
    SDL_PauseAudioDevice(g_out.device, 0);
    return true;
}

void close_device() {
    if (g_out.device) SDL_CloseAudioDevice(g_out.device);
    g_out.device = 0;
    std::lock_guard<std::mutex> hold(g_out.lock);
    g_out.device_held = 0;
}

// Empties the queue into the pool. Called with the lock held.
void clear_queue() {
    while (!g_out.queue.empty()) {
        output_chunk chunk = std::move(g_out.queue.front());
        g_out.queue.pop_front();
        keep_spare(std::move(chunk));
    }
    g_out.queued = 0;
}

}  // namespace

void output_chunk::reserve_more(size_t more) {
    if (frames + more <= capacity) return;
    size_t grown = std::max(frames + more, capacity + capacity / 2);
    auto bigger = std::make_unique_for_overwrite<float[]>(grown * 2);
    if (frames) std::memcpy(bigger.get(), samples.get(), frames * 2 * sizeof(float));
    samples = std::move(bigger);
    capacity = grown;
}

void output_start(void) {
    if (g_out.started) return;
    g_out.started = true;
    if (const char* speed = std::getenv("QN_AUDIO_SPEED")) {
        g_out.speed = std::max(1, std::atoi(speed));
    }
    const char* sink = std::getenv("QN_AUDIO_SINK");
    if (sink && std::strcmp(sink, "silent") == 0) {
        engine_log("playback is silent: QN_AUDIO_SINK asks for the silent sink");
    } else if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine_log("playback is silent: no audio (%s)", SDL_GetError());
    } else if (!open_device(g_out.rate)) {
        engine_log("playback is silent: no audio device opens (%s)", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (g_out.device == 0) {
        g_out.quit = false;
        g_out.silent = std::thread(silent_sink);
    }
}

void output_stop(void) {
    if (!g_out.started) return;
    if (g_out.device) {
        close_device();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (g_out.silent.joinable()) {
        {
            std::lock_guard<std::mutex> hold(g_out.lock);
            g_out.quit = true;
        }
        g_out.wake.notify_all();
        g_out.silent.join();
    }
    std::lock_guard<std::mutex> hold(g_out.lock);
    g_out.queue.clear();
    g_out.spare.clear();
    g_out.queued = 0;
    g_out.taken = 0;
    g_out.device_held = 0;
    g_out.clocked = false;
    g_out.wake_below = 0;
    g_out.start_frames = 1;
    g_out.captured.clear();
    g_out.capture = false;
    g_out.changed_at = -1;
    g_out.paused = false;
    g_out.started = false;
    g_out.replaygain = 1.0f;
    g_out.volume_left = g_out.volume_right = 1.0f;
    g_out.speed = 1;
}

int32_t output_rate(void) {
    std::lock_guard<std::mutex> hold(g_out.lock);
    return g_out.rate;
}

void output_set_rate(int32_t rate) {
    {
        std::lock_guard<std::mutex> hold(g_out.lock);
        if (g_out.rate == rate) return;
        // The device opens again at the new rate, dropping the buffer it held; the silent sink
        // drops its own (frames of the old rate would not last their time at the new one).
        g_out.clock_zero = g_out.taken;
        g_out.clock_base = sink_clock::now();
        g_out.rate = rate;
    }
    if (g_out.device) {
        close_device();
        if (!open_device(rate)) engine_log("playback is silent: device lost (%s)", SDL_GetError());
        if (g_out.device == 0 && !g_out.silent.joinable()) {
            g_out.silent = std::thread(silent_sink);
        }
    }
}

output_chunk output_take_chunk(size_t frames) {
    output_chunk chunk;
    {
        std::lock_guard<std::mutex> hold(g_out.lock);
        if (!g_out.spare.empty()) {
            chunk = std::move(g_out.spare.back());
            g_out.spare.pop_back();
        }
    }
    chunk.reserve_more(frames);
    return chunk;
}

void output_recycle(output_chunk chunk) {
    std::lock_guard<std::mutex> hold(g_out.lock);
    keep_spare(std::move(chunk));
}

void output_push(output_chunk chunk) {
    bool start;
    {
        std::lock_guard<std::mutex> hold(g_out.lock);
        g_out.queued += int64_t(chunk.frames - chunk.read);
        g_out.queue.push_back(std::move(chunk));
        // The sink wakes for no less than it plays in a few milliseconds of its clock, which
        // sped up far enough means the decoder's batch.
        const int64_t worth = int64_t(g_out.rate) * g_out.speed.load() / 200;
        start = g_out.sink_idle && g_out.queued >= std::min(worth, g_out.start_frames);
    }
    if (start) g_out.wake.notify_all();
}

void output_set_start_level(int64_t frames) {
    std::lock_guard<std::mutex> hold(g_out.lock);
    g_out.start_frames = std::max<int64_t>(frames, 1);
}

void output_kick(void) {
    bool start;
    {
        std::lock_guard<std::mutex> hold(g_out.lock);
        start = g_out.sink_idle && g_out.queued > 0;
    }
    if (start) g_out.wake.notify_all();
}

int64_t output_queued_frames(void) { return g_out.queued.load(); }

int64_t output_queued_frames_of(int32_t session) {
    std::lock_guard<std::mutex> hold(g_out.lock);
    int64_t n = 0;
    for (const output_chunk& c : g_out.queue) {
        if (c.session == session) n += int64_t(c.frames - c.read);
    }
    return n;
}

bool output_arm_wake(int64_t below) {
    std::lock_guard<std::mutex> hold(g_out.lock);
    if (g_out.queued < below) return false;
    g_out.wake_below = below;
    return true;
}

int64_t output_played_frames_of(int32_t session) {
    // The count is reset before the session changes, so a matching session reads its own count.
    // What the sink still holds was taken last: of this session's frames, those are not heard.
    std::lock_guard<std::mutex> hold(g_out.lock);
    if (g_out.tracked.load() != session) return 0;
    return std::max<int64_t>(0, g_out.tracked_played.load() - held_by_sink());
}

void output_track_session(int32_t session) {
    std::lock_guard<std::mutex> hold(g_out.lock);
    g_out.tracked_played = 0;
    g_out.tracked = session;
}

void output_flush(void) {
    std::lock_guard<std::mutex> hold(g_out.lock);
    clear_queue();
    // What follows is a new stream: a silent sink that fell behind its clock does not take the
    // new frames in a burst to catch up with the old ones.
    restart_clock(sink_clock::now());
    g_out.fade_left = 0;
}

void output_fade_out_and_cut(int64_t frames) {
    std::lock_guard<std::mutex> hold(g_out.lock);
    std::deque<output_chunk> kept;
    int64_t left = frames;
    while (left > 0 && !g_out.queue.empty()) {
        output_chunk chunk = std::move(g_out.queue.front());
        g_out.queue.pop_front();
        int64_t available = int64_t(chunk.frames - chunk.read);
        int64_t n = std::min(available, left);
        chunk.frames = chunk.read + size_t(n);
        left -= n;
        kept.push_back(std::move(chunk));
    }
    clear_queue();
    // Ramp the kept frames down to silence.
    int64_t index = 0;
    int64_t total = frames - left;
    for (output_chunk& chunk : kept) {
        for (size_t f = chunk.read; f < chunk.frames; ++f, ++index) {
            float gain = 1.0f - float(index + 1) / float(total);
            chunk.at(f)[0] *= gain;
            chunk.at(f)[1] *= gain;
        }
    }
    g_out.queue = std::move(kept);
    g_out.queued = total;
}

void output_pause(bool paused) {
    {
        std::lock_guard<std::mutex> hold(g_out.lock);
        g_out.paused = paused;
    }
    if (g_out.device) SDL_PauseAudioDevice(g_out.device, paused ? 1 : 0);
    g_out.wake.notify_all();
}

bool output_paused(void) {
    std::lock_guard<std::mutex> hold(g_out.lock);
    return g_out.paused;
}

void output_effects_changed(void) { g_out.effects_change.fetch_add(1, std::memory_order_release); }

void output_set_replaygain(float factor) {
    g_out.replaygain = factor;
    output_effects_changed();
}

void output_set_volume(float left, float right) {
    g_out.volume_left = left;
    g_out.volume_right = right;
    output_effects_changed();
}

void output_set_capture(bool on) {
    std::lock_guard<std::mutex> hold(g_out.lock);
    g_out.capture = on;
    g_out.captured_change = g_out.effects_change.load();
    g_out.changed_at = -1;
    if (!on) g_out.captured.clear();
}

void output_take_capture(sa_capture* out) {
    std::lock_guard<std::mutex> hold(g_out.lock);
    size_t count = g_out.captured.size();
    out->samples = static_cast<float*>(std::malloc(std::max<size_t>(count, 1) * sizeof(float)));
    if (count) std::memcpy(out->samples, g_out.captured.data(), count * sizeof(float));
    out->frames = int64_t(count / 2);
    out->channels = 2;
    out->rate = g_out.rate;
    out->changed_at = g_out.changed_at;
    out->held = held_by_sink();
    g_out.changed_at = -1;
    g_out.captured.clear();
}

void output_set_speed(int32_t speed) {
    std::lock_guard<std::mutex> hold(g_out.lock);
    restart_clock(sink_clock::now());  // the clock's frames so far were played at the old speed
    g_out.speed = std::max(1, speed);
}

void output_set_drain_wake(void (*wake)(void)) { g_drain_wake = wake; }
