// What is heard: a 1 kHz tone through the real engine's silent sink, band 5 (1 kHz) of the
// applied preset at +6 dB against the equalizer switched off.
#include "app/equalizer/equalizer.h"
#include "tests/audio/engine_fixture.h"

namespace {

class EqualizerSound : public audio_test::EngineTest {
protected:
    void SetUp() override {
        speed_ = 1;
        EngineTest::SetUp();
    }
    // The steady peak of the tone while the equalizer is applied as given.
    float peak_with(const float* values, int32_t enabled) {
        qn_equalizer_apply(values, enabled);
        av_render_options options{0, 0, -1};
        int32_t error = 0;
        EXPECT_NE(av_open(device("tone.wav").c_str(), "file", &options, &error), 0) << error;
        // 400 ms of the tone, by the position the engine reports.
        EXPECT_TRUE(log_.wait_for_value(SA_NC_POSITION, 400));
        av_close();
        log_.clear();
        const std::vector<float> heard = take_capture();
        EXPECT_GT(heard.size(), 2u * 4410u);
        // Past the filter's settling: the last 100 ms.
        return peak_of(heard, heard.size() / 2 - 4410, heard.size() / 2);
    }
};

TEST_F(EqualizerSound, BandFiveAtSixDecibelsDoublesTheToneAtOneKilohertz) {
    qn_test::tone_spec tone;
    tone.seconds = 3.0;
    tone.frequency = 1000.0;
    ASSERT_TRUE(qn_test::write_tone(host("tone.wav"), "wav", tone));
    const float values[QN_EQ_BANDS] = {0, 0, 0, 0, 0, 6, 0, 0, 0, 0};
    const float off = peak_with(values, 0);
    const float on = peak_with(values, 1);
    ASSERT_GT(off, 0.1f);
    // +6 dB is a factor of 1.995; the neighbouring bands leave it within a few per cent.
    EXPECT_NEAR(on / off, 1.995f, 0.12f) << off << " -> " << on;
}

}  // namespace
