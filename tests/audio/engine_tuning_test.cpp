// The tuning stage heard through the silent sink: centred sliders leave the samples as they were,
// the low-bass slider raises a low tone and leaves a high one, a built-in tuning is heard while
// chosen, and the binding's tuning calls reach the engine as its control codes.
#include <thread>

#include "audio/recorder.h"
#include "tests/audio/engine_fixture.h"

namespace audio_test {
namespace {

class Tuning : public EngineTest {
protected:
    void SetUp() override {
        speed_ = 2;
        EngineTest::SetUp();
    }
    void make_tone(const std::string& name, double frequency) {
        qn_test::tone_spec tone;
        tone.seconds = 3.0;
        tone.frequency = frequency;
        tone.amplitude = 0.2;  // room for +12 dB
        ASSERT_TRUE(qn_test::write_tone(host(name), "wav", tone));
    }
    // What the sink played of the file's first ~half second.
    std::vector<float> heard(const std::string& name) {
        av_render_options options{0, 0, -1};
        int32_t error = 0;
        EXPECT_NE(av_open(device(name).c_str(), "file", &options, &error), 0) << error;
        EXPECT_TRUE(log_.wait_for(SA_NC_POSITION));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        av_close();
        log_.clear();
        return take_capture();
    }
    // Steady peak, past the filters' settling (the second half of what was heard).
    float steady_peak(const std::string& name) {
        const std::vector<float> frames = heard(name);
        EXPECT_GT(frames.size(), 2u * 8820u);
        return peak_of(frames, frames.size() / 4, frames.size() / 2);
    }
    static void offsets_with(int32_t slider, int32_t offset, int32_t range) {
        int32_t offsets[SA_TUNING_SLIDERS] = {};
        offsets[slider] = offset;
        ASSERT_EQ(av_set_tuning(offsets, range), 0);
    }
};

TEST_F(Tuning, CentredSlidersPassTheSignalUnchanged) {
    make_tone("tone.wav", 441.0);
    const std::vector<float> plain = heard("tone.wav");
    offsets_with(0, 0, 80);
    ASSERT_EQ(av_set_tuning_enable(1), 0);
    const std::vector<float> centred = heard("tone.wav");
    const size_t n = std::min(plain.size(), centred.size());
    ASSERT_GT(n, 2u * 4410u);
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(plain[i], centred[i]) << "sample " << i;
}

TEST_F(Tuning, RaisedBassSliderRaisesTheLowBandOnly) {
    make_tone("low.wav", 60.0);
    make_tone("high.wav", 5000.0);
    const float low_off = steady_peak("low.wav");
    const float high_off = steady_peak("high.wav");
    offsets_with(1, 40, 80);  // the low-bass slider at the top of the middle range
    ASSERT_EQ(av_set_tuning_enable(1), 0);
    const float low_on = steady_peak("low.wav");
    const float high_on = steady_peak("high.wav");
    ASSERT_GT(low_off, 0.1f);
    EXPECT_GT(low_on / low_off, 2.0f) << low_off << " -> " << low_on;
    EXPECT_NEAR(high_on / high_off, 1.0f, 0.05f) << high_off << " -> " << high_on;
    // Switched off, the stage is gone again.
    ASSERT_EQ(av_set_tuning_enable(0), 0);
    EXPECT_NEAR(steady_peak("low.wav") / low_off, 1.0f, 0.02f);
}

TEST_F(Tuning, BuiltInTuningReplacesTheSlidersWhileChosen) {
    make_tone("low.wav", 60.0);
    const float off = steady_peak("low.wav");
    offsets_with(1, -20, 40);  // the sliders cut the bass...
    ASSERT_EQ(av_set_tuning_enable(1), 0);
    ASSERT_EQ(av_set_tuning_preset(2), 0);  // ...but the built-in tuning lifts it
    EXPECT_GT(steady_peak("low.wav") / off, 1.5f);
    ASSERT_EQ(av_set_tuning_preset(0), 0);
    EXPECT_LT(steady_peak("low.wav") / off, 0.5f);
    EXPECT_EQ(av_set_tuning_preset(3), SAE_ARG);
}

// The call record of the binding: the three tuning calls as their control codes.
std::vector<std::string> g_lines;
void record(const char* line) { g_lines.emplace_back(line); }

TEST(TuningCalls, BindingSendsTheControlCodes) {
    qn_audio_recorder_install();
    qn_audio_set_recorder(record);
    const int32_t offsets[SA_TUNING_SLIDERS] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    av_set_tuning(offsets, 200);
    av_set_tuning_enable(7);
    av_set_tuning_preset(1);
    qn_audio_set_recorder(nullptr);
    qn_audio_recorder_remove();
    ASSERT_EQ(g_lines.size(), 3u);
    EXPECT_EQ(g_lines[0].rfind("sa_control(544, 0, ", 0), 0u) << g_lines[0];
    EXPECT_EQ(g_lines[1], "sa_control(545, 1, null)");
    EXPECT_EQ(g_lines[2], "sa_control(546, 1, null)");
}

}  // namespace
}  // namespace audio_test
