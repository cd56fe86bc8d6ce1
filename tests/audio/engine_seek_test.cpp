// Where a seek lands, read from what the sink plays after it. A demuxer hands out packets that
// may span a long time (a PCM WAV packet holds 1,024 frames, a second at 1,000 Hz; an MP3 frame
// 1,152), and a decoder may skip an encoder's delay or hold packets back: the seek still lands at
// its target, counted from the first frame heard from the file's start.
//
// Two measures: the frames played from a start at the target to the file's end, against those of
// the whole file (any format); and, where the format keeps every sample (a ramp on one channel over
// a steady other one tells each frame's place), the first frame after the cut of a seek made while
// the file plays.
#include <cmath>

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

}  // namespace
}  // namespace audio_test
