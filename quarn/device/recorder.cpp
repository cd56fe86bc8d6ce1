// The host's recorder: one recording at a time into the file the caller names, its container
// chosen by the extension (".wav", ".flac", ".mp3") and written with libsndfile. A worker thread
// feeds the file from the SDL2 capture device when the window host has one, else with a quiet
// tone paced by the host tick (so a test's fake clock decides how much is written), and counts
// the recorded seconds into the caller's field, atomically; a failed write stores -1 there and
// ends the feed. Stop joins the worker and closes the file, so the field is never written after
// stop answers.
//
// Samples are signed 16-bit whatever sample-format code the caller passes: none of the three
// containers holds unsigned 16-bit samples.
#include <SDL.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "quarn/device/device_private.h"
#include "quarn/fs/fs.h"
#include "quarn/host/host.h"

namespace {

constexpr int32_t kPathBytes = 1024;
constexpr int32_t kToneHz = 440;
constexpr double kToneLevel = 300.0;  // about -40 dB: audible in a check, never loud
constexpr auto kTurn = std::chrono::milliseconds(10);
constexpr size_t kCaptureLimit = 48000 * 2 * 4;  // four seconds of the largest format

int32_t rate_of(int32_t code) { return code == 1 ? 16000 : code == 2 ? 48000 : 8000; }
int32_t channels_of(int32_t code) { return code == 1 ? 2 : 1; }

// The container by the path's extension, compared without case; 0 for an unknown one.
int32_t container_of(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return 0;
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "wav") return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    if (ext == "flac") return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    if (ext == "mp3") return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    return 0;
}

struct recorder {
    std::mutex lock;  // guards the fields below against a start or stop from another thread
    std::thread worker;
    std::atomic<bool> quit{false};
    SNDFILE* file = nullptr;
    int32_t rate = 0;
    int32_t channels = 0;
    int32_t* seconds = nullptr;
    uint32_t start_tick = 0;  // the tone's time 0: the host tick when the recording started
    SDL_AudioDeviceID capture = 0;
    std::mutex capture_lock;  // guards `captured`, filled by SDL's audio thread
    std::deque<int16_t> captured;

    ~recorder() { stop(); }

    void store_seconds(int32_t value) {
        if (seconds) std::atomic_ref<int32_t>(*seconds).store(value);
    }

    static void on_capture(void* user, Uint8* stream, int len) {
        auto* r = static_cast<recorder*>(user);
        const auto* samples = reinterpret_cast<const int16_t*>(stream);
        std::lock_guard<std::mutex> g(r->capture_lock);
        r->captured.insert(r->captured.end(), samples, samples + len / 2);
        while (r->captured.size() > kCaptureLimit) r->captured.pop_front();
    }

    // The window host's capture device at the file's format, or 0 (null host, no device).
    SDL_AudioDeviceID open_capture() {
        if (qn_host_is_null() || SDL_WasInit(SDL_INIT_VIDEO) == 0) return 0;
        if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
        if (SDL_GetNumAudioDevices(1) <= 0) return 0;
        SDL_AudioSpec want{};
        want.freq = rate;
        want.format = AUDIO_S16SYS;
        want.channels = static_cast<Uint8>(channels);
        want.samples = 1024;
        want.callback = on_capture;
        want.userdata = this;
        SDL_AudioSpec have{};
        const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
        if (id != 0) SDL_PauseAudioDevice(id, 0);
        return id;
    }

    // Writes whole frames; false when the file took fewer than given.
    bool write(const int16_t* samples, sf_count_t frames, int64_t* written) {
        if (frames <= 0) return true;
        const sf_count_t done = sf_writef_short(file, samples, frames);
        *written += done;
        return done == frames;
    }

    void run() {
        const uint32_t start = start_tick;
        int64_t written = 0;
        std::vector<int16_t> buffer;
        while (!quit.load()) {
            bool ok = true;
            if (capture) {
                {
                    std::lock_guard<std::mutex> g(capture_lock);
                    const size_t whole = captured.size() / channels * channels;
                    buffer.assign(captured.begin(), captured.begin() + whole);
                    captured.erase(captured.begin(), captured.begin() + whole);
                }
                ok = write(buffer.data(), buffer.size() / channels, &written);
            } else {
                const int64_t due = int64_t(qn_get_tick_count() - start) * rate / 1000;
                const int64_t frames = std::min<int64_t>(due - written, rate);
                buffer.resize(std::max<int64_t>(frames, 0) * channels);
                for (int64_t f = 0; f < frames; ++f) {
                    const double t = double(written + f) / rate;
                    const auto v =
                        int16_t(std::lround(kToneLevel * std::sin(2 * M_PI * kToneHz * t)));
                    for (int32_t c = 0; c < channels; ++c) buffer[f * channels + c] = v;
                }
                ok = write(buffer.data(), frames, &written);
            }
            if (!ok) {
                qn_log_error(kDeviceTag, "record write fail\n");
                store_seconds(-1);
                return;
            }
            store_seconds(int32_t(written / rate));
            // The tone catches up at once after a long clock jump; only a caught-up feed waits.
            if (capture || int64_t(qn_get_tick_count() - start) * rate / 1000 <= written)
                std::this_thread::sleep_for(kTurn);
        }
    }

    int32_t start(const char* temp_path, int32_t rate_code, int32_t channel_code,
                  int32_t* recorded_seconds) {
        stop();
        char host[kPathBytes];
        if (!temp_path || qf_map_host_path(host, temp_path, sizeof host) != 0) return -1;
        const int32_t container = container_of(temp_path);
        if (container == 0) return -1;
        std::lock_guard<std::mutex> g(lock);
        SF_INFO info{};
        info.samplerate = rate = rate_of(rate_code);
        info.channels = channels = channels_of(channel_code);
        info.format = container;
        file = sf_open(host, SFM_WRITE, &info);
        if (!file) {
            qn_log_error(kDeviceTag, "record open fail: %s\n", sf_strerror(nullptr));
            return -1;
        }
        seconds = recorded_seconds;
        store_seconds(0);
        {
            std::lock_guard<std::mutex> c(capture_lock);
            captured.clear();
        }
        capture = open_capture();
        quit.store(false);
        start_tick = qn_get_tick_count();
        worker = std::thread([this] { run(); });
        return 0;
    }

    int32_t stop() {
        std::lock_guard<std::mutex> g(lock);
        quit.store(true);
        if (worker.joinable()) worker.join();
        if (capture) SDL_CloseAudioDevice(capture);
        capture = 0;
        if (file) sf_close(file);
        file = nullptr;
        seconds = nullptr;
        return 0;
    }
};

recorder& the_recorder() {
    static recorder r;
    return r;
}

}  // namespace

int32_t system_if_record_start(const char* temp_path, int32_t /*sample format*/, int32_t rate,
                               int32_t channels, int32_t* recorded_seconds) {
    return the_recorder().start(temp_path, rate, channels, recorded_seconds);
}

int32_t system_if_record_stop(void) { return the_recorder().stop(); }

// Every fifth counted second: the host has no watchdog to feed.
void sys_record_tick(void) {}
