// Where a seek lands, read from what the sink plays after it. A demuxer hands out packets that
// may span a long time (a PCM WAV packet holds 1,024 frames, a second at 1,000 Hz; an MP3 frame
// 1,152), and a decoder may skip an encoder's delay or hold packets back: the seek still lands at
// its target, counted from the first frame heard from the file's start.
//
// Two measures: the frames played from a start at the target to the file's end, against those of
// the whole file (any format); and, where the format keeps every sample (a ramp on one channel over
// a steady other one tells each frame's place), the first frame after the cut of a seek made while
// the file plays. Then the positions reported after such a seek, against the time since it and
// the frames the sink has played: an output buffer counted in frames held a second at 1,000 Hz,
// and the place reported ran that far ahead of the place heard.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "tests/audio/engine_fixture.h"

namespace audio_test {
namespace {

constexpr double kSeconds = 4.0;
constexpr int32_t kTargetMs = 1840;
// Two frames played one after the other whose places lie further apart than this: the cut.
constexpr double kCut = 0.02;

struct landing_case {
    const char* what;
    const char* kind;
    int rate;
    bool lossless;
};

const landing_case kCases[] = {
    {"PCM WAV at 1,000 Hz", "wav", 1000, true},
    {"PCM WAV at 8,000 Hz", "wav", 8000, true},
    {"PCM WAV at 44,100 Hz", "wav", 44100, true},
    {"PCM WAV at 192,000 Hz", "wav", 192000, true},
    {"FLAC at 8,000 Hz", "flac", 8000, true},
    {"MP3 at 44,100 Hz (an encoder's delay)", "mp3", 44100, false},
    {"MP3 at 8,000 Hz", "mp3", 8000, false},
    {"WMA at 44,100 Hz (a decoder holding packets back)", "wma", 44100, false},
    {"AAC at 44,100 Hz", "m4a", 44100, false},
};

class Seek : public EngineTest {
protected:
    void open(const std::string& name, int32_t start_ms) {
        av_render_options options{0, start_ms, -1};
        int32_t error = 0;
        EXPECT_NE(av_open(device(name).c_str(), "file", &options, &error), 0) << error;
    }
    // What the sink played since the last take, once the file has played to its end.
    std::vector<float> heard_to_the_end() {
        EXPECT_TRUE(log_.wait_for(SA_NC_EOS));
        av_close();
        EXPECT_TRUE(log_.wait_for(SA_NC_STOPPED));
        log_.clear();
        return take_capture();
    }
};

// Seconds into the ramp of the first frame after the last cut (the first frame when none).
double after_the_cut(const qn_test::tone_spec& tone, const std::vector<float>& frames) {
    double landing = -1, last = -1;
    for (size_t i = 0; i < frames.size() / 2; ++i) {
        const double at = qn_test::ramp_position(tone, frames[i * 2], frames[i * 2 + 1]);
        if (at < 0) continue;  // silence
        if (last < 0 || std::fabs(at - last) > kCut) landing = at;
        last = at;
    }
    return landing;
}

TEST_F(Seek, LandsAtItsTargetWhateverThePacketHolds) {
    for (const landing_case& c : kCases) {
        SCOPED_TRACE(c.what);
        qn_test::tone_spec tone;
        tone.rate = c.rate;
        tone.seconds = kSeconds;
        tone.amplitude = 0.9;
        tone.ramp = true;
        const std::string name = std::string("ramp.") + c.kind;
        ASSERT_TRUE(qn_test::write_tone(host(name), c.kind, tone));
        const double frame_ms = 1000.0 / c.rate;

        take_capture();
        open(name, 0);
        const size_t whole = heard_to_the_end().size() / 2;
        open(name, kTargetMs);
        const size_t rest = heard_to_the_end().size() / 2;
        ASSERT_LT(rest, whole);
        EXPECT_NEAR(double(whole - rest) * frame_ms, kTargetMs, 1.0 + frame_ms)
            << "a start at the target";

        if (!c.lossless) continue;
        open(name, 0);
        ASSERT_TRUE(log_.wait_for(SA_NC_POSITION));
        EXPECT_EQ(av_seek(kTargetMs), 0);
        EXPECT_NEAR(after_the_cut(tone, heard_to_the_end()) * 1000.0, kTargetMs, 1.0 + frame_ms)
            << "a seek while it plays";
    }
}

// Hears the engine's events on its thread as the player does. At the second periodic position
// report, once the sink plays the file, it seeks to the target; at each event after that it notes
// how long after the seek it came and how many frames the sink had played since (taken less those
// it still held; old frames it took before the seek reached it count too, so never fewer than
// it played of the target).
class SeekWatch {
public:
    struct report {
        int32_t code;
        int32_t value;
        double ms;      // after the seek
        int64_t heard;  // frames played since the seek
    };
    explicit SeekWatch(EventLog* log) : log_(log) {}

    static int32_t on_event(void* context, int32_t code, int32_t value, void* pointer) {
        auto* self = static_cast<SeekWatch*>(context);
        self->note(code, value);
        return EventLog::on_event(self->log_, code, value, pointer);
    }

    std::vector<report> reports;  // after the seek
    int32_t seek_result = -1;

private:
    void note(int32_t code, int32_t value) {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard<std::mutex> hold(lock_);
        sa_capture capture{};
        sa_control(SA_CTRL_CAPTURE_TAKE, 0, &capture);
        std::free(capture.samples);
        taken_ += capture.frames;
        if (sought_) {
            const double ms = std::chrono::duration<double, std::milli>(now - seek_at_).count();
            reports.push_back({code, value, ms, taken_ - capture.held - taken_at_seek_});
        } else if (code == SA_NC_POSITION && ++positions_ >= 2 && taken_ > capture.held) {
            sought_ = true;
            taken_at_seek_ = taken_;
            seek_at_ = std::chrono::steady_clock::now();
            seek_result = av_seek(kTargetMs);
        }
    }

    EventLog* log_;
    std::mutex lock_;
    int positions_ = 0;
    int64_t taken_ = 0;
    bool sought_ = false;
    int64_t taken_at_seek_ = 0;
    std::chrono::steady_clock::time_point seek_at_;
};

// The file plays for a while before the seek, as a person hears it: the sink at its true pace.
class SeekHeard : public Seek {
protected:
    SeekHeard() { speed_ = 1; }

    // After a seek made while the file plays, the target is heard within an output buffer (some
    // milliseconds), and each position reported is the place of the frame heard as the report
    // arrives: never ahead of the time since the seek (the sink plays no faster than its clock),
    // and not a report's interval behind what the sink has played (a report handed over only
    // when the next fell due).
    void positions_follow_what_is_heard(const landing_case& c) {
        SCOPED_TRACE(c.what);
        qn_test::tone_spec tone;
        tone.rate = c.rate;
        tone.seconds = 2.8;  // a second after the target: a few reports
        tone.amplitude = 0.9;
        const std::string name = std::string("tone.") + c.kind;
        ASSERT_TRUE(qn_test::write_tone(host(name), c.kind, tone));
        const double per_ms = c.rate / 1000.0;

        take_capture();
        log_.clear();
        SeekWatch watch(&log_);
        av_set_notify(&SeekWatch::on_event, &watch);
        open(name, 0);
        EXPECT_TRUE(log_.wait_for(SA_NC_EOS));
        av_close();
        EXPECT_TRUE(log_.wait_for(SA_NC_STOPPED));
        av_set_notify(&EventLog::on_event, &log_);
        log_.clear();

        ASSERT_EQ(watch.seek_result, 0);
        // Reports come 200 ms apart; one made on time arrives within the moment the engine takes
        // to hand it over. On a loaded machine that moment may be long for a report or two (the
        // sink plays on by its clock meanwhile): the report that came soonest after it was made
        // tells whether reports are handed over as they are made, or only when the next falls
        // due (every one of them a whole interval late).
        constexpr double kLateMs = 150;
        const auto& r = watch.reports;
        int checked = 0;
        double least_late_ms = 1e9;
        for (size_t i = 0; i < r.size(); ++i) {
            // The last report, made as the source ends, tells where it ended.
            if (r[i].code != SA_NC_POSITION || (i + 1 < r.size() && r[i + 1].code == SA_NC_EOS))
                continue;
            ++checked;
            const double since = r[i].value - kTargetMs;
            EXPECT_GE(since, 0) << "reported " << r[i].value << " ms";
            // The third report after the seek is made 400 ms or more after it. A buffer counted in
            // frames lasted a second at 1,000 Hz: the place before the seek went on playing, and
            // the position stood at the target, for that long.
            if (checked == 3) {
                EXPECT_GT(since, 0)
                    << "the target was not heard " << r[i].ms << " ms after the seek";
            }
            EXPECT_LE(since, r[i].ms + 1.0)
                << "reported " << r[i].value << " ms " << r[i].ms << " ms after the seek";
            least_late_ms = std::min(least_late_ms, double(r[i].heard) / per_ms - since);
        }
        EXPECT_GE(checked, 3) << "too few position reports after the seek";
        EXPECT_LE(least_late_ms, kLateMs)
            << "every position reported came " << least_late_ms
            << " ms or more after its frame had played";
    }
};

const landing_case kHeardCases[] = {
    {"PCM WAV at 1,000 Hz", "wav", 1000, true},
    {"PCM WAV at 8,000 Hz", "wav", 8000, true},
    {"PCM WAV at 44,100 Hz", "wav", 44100, true},
    {"PCM WAV at 192,000 Hz", "wav", 192000, true},
    {"MP3 at 44,100 Hz", "mp3", 44100, false},
    {"MP3 at 8,000 Hz", "mp3", 8000, false},
    {"WMA at 44,100 Hz", "wma", 44100, false},
};

TEST_F(SeekHeard, PositionsFollowWhatTheSinkPlays) {
    for (const landing_case& c : kHeardCases) positions_follow_what_is_heard(c);
}

// The SDL device path, through SDL's disk driver: it writes each buffer the device asked for,
// then waits the time that buffer lasts (exactly 16 ms at these rates).
class SeekHeardOnDevice : public SeekHeard {
protected:
    void SetUp() override {
        keep_device_ = true;
        raw_ = "/tmp/qn_disk_seek_" + std::to_string(getpid()) + ".raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", raw_.c_str(), 1);
        SeekHeard::SetUp();
    }
    void TearDown() override {
        SeekHeard::TearDown();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        std::remove(raw_.c_str());
    }
    std::string raw_;
};

TEST_F(SeekHeardOnDevice, PositionsFollowWhatTheDevicePlays) {
    const landing_case kDeviceCases[] = {
        {"PCM WAV at 1,000 Hz", "wav", 1000, true},
        {"PCM WAV at 8,000 Hz", "wav", 8000, true},
    };
    for (const landing_case& c : kDeviceCases) positions_follow_what_is_heard(c);
    std::error_code error;
    EXPECT_GT(std::filesystem::file_size(raw_, error), 0u) << "the device wrote nothing";
}

}  // namespace
}  // namespace audio_test
