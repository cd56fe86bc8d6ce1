// The output stage: a queue of decoded stereo float frames, drained by the sink. The sink is an
// SDL2 audio device, or the silent sink (a thread that takes frames at the pace of the clock,
// optionally faster) when no device opens or QN_AUDIO_SINK=silent asks for it. The effects are
// applied as frames leave the queue: fade ramps, ReplayGain factor, equalizer, tuning, device
// volume, so a change reaches the playing stream within one output buffer. The silent sink (and the
// device path, when asked) can keep a copy of everything it played, for tests.
//
//   decoder --output_push--> [chunk][chunk]... --pull--> fade, factor, eq, tuning, volume --> sink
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

constexpr int32_t kBufferFrames = 1024;  // one output buffer

struct output_state {
    std::mutex lock;  // guards every field below except the atomics
    std::deque<output_chunk> queue;
    int32_t rate = 44100;
    bool paused = false;
    int32_t tracked = 0;          // session whose played frames are counted
    int64_t tracked_played = 0;
    int64_t fade_left = 0;        // frames of the running fade-in still to ramp
    int64_t fade_total = 0;
    bool capture = false;
    std::vector<float> captured;

    std::atomic<float> replaygain{1.0f};
    std::atomic<float> volume_left{1.0f};
    std::atomic<float> volume_right{1.0f};
    std::atomic<int32_t> speed{1};

    // Sink.
    bool started = false;
    SDL_AudioDeviceID device = 0;
    std::thread silent;
    bool quit = false;
    std::condition_variable wake;
};

output_state g_out;
std::atomic<void (*)(void)> g_drain_wake{nullptr};

// Moves up to `frames` frames out of the queue into `out`, with the fade ramps applied.
// Answers the frames taken. Called with the lock held.
int64_t take_frames(float* out, int64_t frames) {
    int64_t taken = 0;
    while (taken < frames && !g_out.queue.empty()) {
        output_chunk& chunk = g_out.queue.front();
        if (chunk.read == 0 && chunk.fade_in_frames > 0) {
            g_out.fade_left = g_out.fade_total = chunk.fade_in_frames;
        }
        int64_t available = int64_t(chunk.samples.size() / 2 - chunk.read);
        int64_t n = std::min(available, frames - taken);
        const float* src = chunk.samples.data() + chunk.read * 2;
        for (int64_t i = 0; i < n; ++i) {
            float gain = 1.0f;
            if (g_out.fade_left > 0) {
                gain = float(g_out.fade_total - g_out.fade_left) / float(g_out.fade_total);
                --g_out.fade_left;
            }
            out[(taken + i) * 2] = src[i * 2] * gain;
            out[(taken + i) * 2 + 1] = src[i * 2 + 1] * gain;
        }
        chunk.read += size_t(n);
        if (chunk.session == g_out.tracked) g_out.tracked_played += n;
        taken += n;
        if (chunk.read * 2 >= chunk.samples.size()) g_out.queue.pop_front();
    }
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
int64_t pull(float* out, int64_t frames) {
    int64_t taken;
    int32_t rate;
    {
        std::lock_guard<std::mutex> hold(g_out.lock);
        if (g_out.paused) return 0;
        taken = take_frames(out, frames);
        rate = g_out.rate;
    }
    apply_effects(out, taken, rate);
    {
        std::lock_guard<std::mutex> hold(g_out.lock);
        if (g_out.capture) g_out.captured.insert(g_out.captured.end(), out, out + taken * 2);
    }
    if (auto wake = g_drain_wake.load(); wake && taken > 0) wake();
    return taken;
}

void sdl_callback(void*, Uint8* stream, int len) {
    auto* out = reinterpret_cast<float*>(stream);
    int64_t frames = len / int(sizeof(float) * 2);
    int64_t got = pull(out, frames);
    std::memset(out + got * 2, 0, size_t(frames - got) * sizeof(float) * 2);
}

// The silent sink: plays by the clock (times the speed), never inserts silence of its own.
void silent_sink() {
    using clock = std::chrono::steady_clock;
    std::vector<float> buffer(kBufferFrames * 2);
    auto base = clock::now();
    int64_t done = 0;
    std::unique_lock<std::mutex> hold(g_out.lock);
    while (!g_out.quit) {
        g_out.wake.wait_for(hold, std::chrono::milliseconds(5));
        if (g_out.quit) break;
        if (g_out.paused || g_out.queue.empty()) {
            base = clock::now();
            done = 0;
            continue;
        }
        int32_t rate = g_out.rate;
        int64_t elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
                              clock::now() - base).count();
        int64_t due = elapsed * rate / 1000000 * g_out.speed.load() - done;
        hold.unlock();
        while (due > 0) {
            int64_t got = pull(buffer.data(), std::min<int64_t>(due, kBufferFrames));
            if (got == 0) break;
            due -= got;
            done += got;
        }
        hold.lock();
    }
}

bool open_device(int32_t rate) {
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kBufferFrames;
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
}

}  // namespace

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
    g_out.captured.clear();
    g_out.capture = false;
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

void output_push(output_chunk chunk) {
    {
        std::lock_guard<std::mutex> hold(g_out.lock);
        g_out.queue.push_back(std::move(chunk));
    }
    g_out.wake.notify_all();
}

int64_t output_queued_frames(void) {
    std::lock_guard<std::mutex> hold(g_out.lock);
    int64_t n = 0;
    for (const output_chunk& c : g_out.queue) n += int64_t(c.samples.size() / 2 - c.read);
    return n;
}

int64_t output_queued_frames_of(int32_t session) {
    std::lock_guard<std::mutex> hold(g_out.lock);
    int64_t n = 0;
    for (const output_chunk& c : g_out.queue) {
        if (c.session == session) n += int64_t(c.samples.size() / 2 - c.read);
    }
    return n;
}

int64_t output_played_frames_of(int32_t session) {
    std::lock_guard<std::mutex> hold(g_out.lock);
    return g_out.tracked == session ? g_out.tracked_played : 0;
}

void output_track_session(int32_t session) {
    std::lock_guard<std::mutex> hold(g_out.lock);
    g_out.tracked = session;
    g_out.tracked_played = 0;
}

void output_flush(void) {
    std::lock_guard<std::mutex> hold(g_out.lock);
    g_out.queue.clear();
    g_out.fade_left = 0;
}

void output_fade_out_and_cut(int64_t frames) {
    std::lock_guard<std::mutex> hold(g_out.lock);
    std::deque<output_chunk> kept;
    int64_t left = frames;
    while (left > 0 && !g_out.queue.empty()) {
        output_chunk chunk = std::move(g_out.queue.front());
        g_out.queue.pop_front();
        int64_t available = int64_t(chunk.samples.size() / 2 - chunk.read);
        int64_t n = std::min(available, left);
        chunk.samples.resize((chunk.read + size_t(n)) * 2);
        left -= n;
        kept.push_back(std::move(chunk));
    }
    // Ramp the kept frames down to silence.
    int64_t index = 0;
    int64_t total = frames - left;
    for (output_chunk& chunk : kept) {
        for (size_t f = chunk.read; f < chunk.samples.size() / 2; ++f, ++index) {
            float gain = 1.0f - float(index + 1) / float(total);
            chunk.samples[f * 2] *= gain;
            chunk.samples[f * 2 + 1] *= gain;
        }
    }
    g_out.queue = std::move(kept);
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

void output_set_replaygain(float factor) { g_out.replaygain = factor; }

void output_set_volume(float left, float right) {
    g_out.volume_left = left;
    g_out.volume_right = right;
}

void output_set_capture(bool on) {
    std::lock_guard<std::mutex> hold(g_out.lock);
    g_out.capture = on;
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
    g_out.captured.clear();
}

void output_set_speed(int32_t speed) { g_out.speed = std::max(1, speed); }

void output_set_drain_wake(void (*wake)(void)) { g_drain_wake = wake; }
