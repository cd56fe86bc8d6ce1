// The engine library loaded for real (from the test program's folder) over a temporary data
// tree, playing into the silent sink with its output captured; an event log with waits.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "tests/fs/data_tree.h"
#include "tests/support/media_fixtures.h"

namespace audio_test {

struct engine_event {
    int32_t code;
    int32_t value;
};

class EventLog {
public:
    static int32_t on_event(void* context, int32_t code, int32_t value, void*) {
        auto* self = static_cast<EventLog*>(context);
        {
            std::lock_guard<std::mutex> hold(self->lock_);
            self->events_.push_back({code, value});
        }
        self->changed_.notify_all();
        if (self->close_on_ == code) av_close();
        return 0;
    }
    // Waits until an event of `code` has arrived (at most `ms`); answers whether it did.
    bool wait_for(int32_t code, int ms = 10000) {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, std::chrono::milliseconds(ms), [&] {
            for (const engine_event& e : events_)
                if (e.code == code) return true;
            return false;
        });
    }
    // Waits until one of the codes has arrived (at most `ms`); answers the first of them that
    // did, or 0.
    int32_t wait_for_any(std::initializer_list<int32_t> codes, int ms = 10000) {
        std::unique_lock<std::mutex> hold(lock_);
        int32_t found = 0;
        changed_.wait_for(hold, std::chrono::milliseconds(ms), [&] {
            for (const engine_event& e : events_)
                for (int32_t code : codes)
                    if (e.code == code) return (found = code) != 0;
            return false;
        });
        return found;
    }
    // Waits until an event of `code` with a value of at least `value` has arrived.
    bool wait_for_value(int32_t code, int32_t value, int ms = 60000) {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, std::chrono::milliseconds(ms), [&] {
            for (const engine_event& e : events_)
                if (e.code == code && e.value >= value) return true;
            return false;
        });
    }
    std::vector<engine_event> events() {
        std::lock_guard<std::mutex> hold(lock_);
        return events_;
    }
    void clear() {
        std::lock_guard<std::mutex> hold(lock_);
        events_.clear();
    }
    // Codes in order, with runs of position events folded into one.
    std::vector<int32_t> codes() {
        std::vector<int32_t> out;
        for (const engine_event& e : events()) {
            if (!out.empty() && out.back() == e.code && e.code == SA_NC_POSITION) continue;
            out.push_back(e.code);
        }
        return out;
    }
    int32_t close_on_ = 0;  // an event code whose handler closes the source, as the player does

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<engine_event> events_;
};

class EngineTest : public qf_test::DataTree {
protected:
    void SetUp() override {
        DataTree::SetUp();
        if (keep_device_) {
            unsetenv("QN_AUDIO_SINK");
        } else {
            setenv("QN_AUDIO_SINK", "silent", 1);
        }
        ASSERT_EQ(sa_library_load("./OrloMusicD.dll"), 0);
        av_set_notify(&EventLog::on_event, &log_);
        sa_control(SA_CTRL_CAPTURE, 1, nullptr);
        sa_control(SA_CTRL_SINK_SPEED, speed_, nullptr);
    }
    void TearDown() override {
        sa_library_unload();
        unsetenv("QN_AUDIO_SINK");
        DataTree::TearDown();
    }

    // Host path of a file on drive A and its device path.
    std::string host(const std::string& name) { return (root_ / "sys" / name).string(); }
    static std::u16string device(const std::string& name) {
        return u"a:\\" + std::u16string(name.begin(), name.end());
    }

    std::vector<float> take_capture() {
        sa_capture capture{};
        sa_control(SA_CTRL_CAPTURE_TAKE, 0, &capture);
        std::vector<float> out(capture.samples, capture.samples + capture.frames * 2);
        std::free(capture.samples);
        return out;
    }

public:
    // Largest absolute left-channel sample in frames [from, to).
    static float peak_of(const std::vector<float>& frames, size_t from, size_t to) {
        float p = 0;
        for (size_t i = from; i < to && i * 2 < frames.size(); ++i) p = std::max(p, std::fabs(frames[i * 2]));
        return p;
    }

    // The level a tone is heard at: the median of the left channel's peaks over blocks of 1,024
    // frames that are not silent, so neither a click (a seek into a lossy stream lands between
    // its frames) nor a gap decides it.
    static float level_of(const std::vector<float>& frames) {
        std::vector<float> peaks;
        const size_t count = frames.size() / 2;
        for (size_t from = 0; from + 1024 <= count; from += 1024) {
            const float p = peak_of(frames, from, from + 1024);
            if (p > 0.01f) peaks.push_back(p);
        }
        if (peaks.empty()) return 0;
        std::nth_element(peaks.begin(), peaks.begin() + peaks.size() / 2, peaks.end());
        return peaks[peaks.size() / 2];
    }

protected:
    EventLog log_;
    bool keep_device_ = false;
    int32_t speed_ = 4;
};

}  // namespace audio_test
