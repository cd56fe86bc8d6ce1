// What the engine does to the samples, measured on what the sink played: a gapless join, the
// ReplayGain factor, the fade after a seek, the equalizer and the device volume, each changed
// while a tone plays; and the real SDL output path through SDL's disk driver.
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <thread>

#include "quarn/device/device.h"
#include "tests/audio/engine_fixture.h"
#include "tests/support/wait.h"

namespace audio_test {
namespace {

constexpr int kRate = 44100;
constexpr size_t kWindow = 441;  // 10 ms

// Peak of each 10 ms window of the left channel.
std::vector<float> envelope(const std::vector<float>& frames) {
    std::vector<float> out;
    for (size_t at = 0; (at + kWindow) * 2 <= frames.size(); at += kWindow)
        out.push_back(EngineTest::peak_of(frames, at, at + kWindow));
    return out;
}

class Effects : public EngineTest {
protected:
    void SetUp() override {
        speed_ = 1;
        EngineTest::SetUp();
    }
    void play(const std::string& name) {
        av_render_options options{0, 0, -1};
        int32_t error = 0;
        ASSERT_NE(av_open(device(name).c_str(), "file", &options, &error), 0) << error;
    }
    void make_tone(const std::string& name, double seconds, double frequency = 441.0,
                   int64_t first = 0) {
        qn_test::tone_spec tone;
        tone.seconds = seconds;
        tone.frequency = frequency;
        tone.first_sample = first;
        ASSERT_TRUE(qn_test::write_tone(host(name), "wav", tone));
    }
    // What the sink plays from now on, until the playing file's position has moved on by `ms`
    // (by the positions the engine reports, whatever the machine's load).
    std::vector<float> heard_for(int32_t ms) {
        const int32_t from = last_position();
        EXPECT_TRUE(log_.wait_for_value(SA_NC_POSITION, from + ms)) << "from " << from;
        return take_capture();
    }
    // What the sink plays from the first frame the latest effect change was applied to (as the
    // engine marks it in the capture) until the playing file's position has moved on by `ms`.
    std::vector<float> heard_after_change(int32_t ms) {
        std::vector<float> heard;
        EXPECT_TRUE(qn_test::eventually([&] {
            sa_capture capture{};
            sa_control(SA_CTRL_CAPTURE_TAKE, 0, &capture);
            if (capture.changed_at >= 0) {
                heard.assign(capture.samples + capture.changed_at * 2,
                             capture.samples + capture.frames * 2);
            }
            std::free(capture.samples);
            return capture.changed_at >= 0;
        })) << "the change never reached the output";
        const std::vector<float> more = heard_for(ms);
        heard.insert(heard.end(), more.begin(), more.end());
        return heard;
    }
    int32_t last_position() {
        int32_t at = 0;
        for (const engine_event& e : log_.events())
            if (e.code == SA_NC_POSITION) at = e.value;
        return at;
    }
};

TEST_F(Effects, GaplessJoinHasNoStep) {
    make_tone("first.wav", 0.5, 441.0, 0);
    make_tone("second.wav", 0.5, 441.0, kRate / 2);
    av_set_gapless(1);
    log_.close_on_ = SA_NC_EOS;
    play("first.wav");
    ASSERT_TRUE(log_.wait_for(SA_NC_STOPPED));
    log_.close_on_ = 0;
    play("second.wav");
    log_.clear();
    ASSERT_TRUE(log_.wait_for(SA_NC_EOS));
    // The end is told while the tail still plays: gather what the sink plays until the two
    // tracks' frames have all been heard, then whatever else it might still play.
    std::vector<float> heard = take_capture();
    ASSERT_TRUE(qn_test::eventually([&] {
        const std::vector<float> more = take_capture();
        heard.insert(heard.end(), more.begin(), more.end());
        return heard.size() / 2 + 16 >= size_t(kRate);
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<float> rest = take_capture();
    heard.insert(heard.end(), rest.begin(), rest.end());
    ASSERT_NEAR(double(heard.size() / 2), double(kRate), 16.0);
    // One sample to the next never moves further than the sine's steepest slope.
    const float slope = float(2 * M_PI * 441.0 * 0.5 / kRate) + 1e-3f;
    for (size_t i = 1; i < heard.size() / 2; ++i)
        ASSERT_LE(std::fabs(heard[i * 2] - heard[(i - 1) * 2]), slope) << "at frame " << i;
}

TEST_F(Effects, ChangesReachThePlayingTone) {
    struct change_case {
        const char* what;
        void (*apply)();
        float before, after, tolerance;
    } cases[] = {
        {"ReplayGain factor 0.5",
         [] {
             float factor = 0.5f;
             sa_control(SA_CTRL_REPLAYGAIN, 0, &factor);
         },
         0.5f, 0.25f, 0.02f},
        {"equalizer +12 dB at 1 kHz",
         [] {
             float gains[10] = {0, 0, 0, 0, 0, 12, 0, 0, 0, 0};
             av_set_equalizer_gain(gains);
         },
         0.5f, 0.5f * 3.98f, 0.4f},
        {"device volume lowered",
         [] { system_if_set_volume(30, 30); },
         0.5f, 0.5f * 0.106f, 0.01f},
    };
    make_tone("tone.wav", 3.0, 1000.0);
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.what);
        float unity[2] = {1.0f, 1.0f}, factor = 1.0f;
        sa_control(SA_CTRL_DEVICE_VOLUME, 0, unity);
        sa_control(SA_CTRL_REPLAYGAIN, 0, &factor);
        av_set_equalizer_enable(0);
        play("tone.wav");
        ASSERT_TRUE(log_.wait_for(SA_NC_POSITION));
        std::vector<float> before = heard_for(300);
        c.apply();
        std::vector<float> after = heard_after_change(300);
        av_close();
        log_.clear();
        ASSERT_GT(before.size(), 8 * kWindow);
        ASSERT_GT(after.size(), 16 * kWindow);
        EXPECT_NEAR(peak_of(before, before.size() / 2 - 4 * kWindow, before.size() / 2), c.before, 0.02f);
        // From the first frame the change was applied to, after the filter's settling, the new
        // level holds.
        EXPECT_NEAR(peak_of(after, 8 * kWindow, after.size() / 2), c.after, c.tolerance);
    }
}

TEST_F(Effects, SeekRisesFromSilenceOverTheFadeTime) {
    make_tone("long.wav", 4.0);
    av_set_fade(400, 0);
    play("long.wav");
    ASSERT_TRUE(log_.wait_for(SA_NC_POSITION));
    heard_for(300);
    av_seek(2000);
    // A second past the seek target, by the position the engine reports from there.
    ASSERT_TRUE(log_.wait_for_value(SA_NC_POSITION, 3000));
    std::vector<float> env = envelope(take_capture());
    ASSERT_GT(env.size(), size_t(80));
    // The silence between the cut and the rise: the quietest window, wherever the seek landed.
    size_t trough = 0;
    for (size_t i = 0; i < env.size(); ++i)
        if (env[i] < env[trough]) trough = i;
    ASSERT_LT(trough + 45, env.size());
    EXPECT_LT(env[trough], 0.03f);
    // 400 ms from silence to full: a quarter, a half, then the whole level.
    EXPECT_NEAR(env[trough + 10], 0.5f * 0.25f, 0.06f);
    EXPECT_NEAR(env[trough + 20], 0.5f * 0.5f, 0.06f);
    EXPECT_NEAR(env[trough + 45], 0.5f, 0.03f);
}

class DeviceOutput : public Effects {
protected:
    void SetUp() override {
        keep_device_ = true;
        raw_ = "/tmp/qn_disk_audio_" + std::to_string(getpid()) + ".raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", raw_.c_str(), 1);
        testing::internal::CaptureStdout();
        Effects::SetUp();
        load_log_ = testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        Effects::TearDown();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        std::remove(raw_.c_str());
    }
    std::string raw_;
    std::string load_log_;
};

TEST_F(DeviceOutput, DiskDriverWritesTheSamplesAtTheDeviceVolume) {
    EXPECT_EQ(load_log_.find("playback is silent"), std::string::npos) << load_log_;
    make_tone("tone.wav", 0.5);
    system_if_set_volume(30, 30);
    play("tone.wav");
    ASSERT_TRUE(log_.wait_for(SA_NC_EOS));
    sa_library_unload();
    std::ifstream in(raw_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> frames(bytes.size() / sizeof(float));
    std::memcpy(frames.data(), bytes.data(), frames.size() * sizeof(float));
    ASSERT_GE(frames.size() / 2, size_t(kRate / 2));
    EXPECT_NEAR(peak_of(frames, 0, frames.size() / 2), 0.5f * 0.106f, 0.01f);
}

TEST(NoDevice, OneLineSaysPlaybackIsSilent) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    unsetenv("QN_AUDIO_SINK");
    testing::internal::CaptureStdout();
    ASSERT_EQ(sa_library_load("./OrloMusicD.dll"), 0);
    std::string out = testing::internal::GetCapturedStdout();
    sa_library_unload();
    unsetenv("SDL_AUDIODRIVER");
    size_t first = out.find("playback is silent");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find("playback is silent", first + 1), std::string::npos) << out;
}

}  // namespace
}  // namespace audio_test
