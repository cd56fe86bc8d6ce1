// The host recorder writes real files: the container by extension, the coded rate and channels,
// and as many frames as the (fake) host clock allows, counted in whole seconds.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "quarn/device/device.h"
#include "quarn/host/host.h"
#include "tests/device/data_tree.h"
#include "tests/support/wait.h"

namespace {

// Runs the recorder on a tick that moves when a test sets g_now, then opens the finished file with
// libsndfile and compares its format and length. The count of seconds comes back through the
// pointer given to system_if_record_start and changes while the tests poll it, so g_now and that
// counter are both accessed atomically. Files land in the fixture's temporary data tree.
std::atomic<uint32_t> g_now{0};
uint32_t fake_tick() { return g_now.load(); }

int32_t seconds_of(int32_t* field) { return std::atomic_ref<int32_t>(*field).load(); }

bool wait_for(int32_t* field, int32_t value) {
    return qn_test::eventually([&] { return seconds_of(field) == value; });
}

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = 1000;
        qn_set_tick_source(fake_tick);
    }
    // Recording stops while the fake tick and the tree still exist; the tree member is destroyed
    // after TearDown.
    void TearDown() override {
        system_if_record_stop();
        qn_set_tick_source(nullptr);
    }
    device_test::DataTree tree;
};

TEST_F(RecorderTest, WritesTheCodedFormatForAsLongAsTheClockRan) {
    struct Case {
        const char* path;
        const char* file;
        int32_t rate_code, channel_code, rate, channels, major;
    } cases[] = {
        {"a:\\take.wav", "sys/take.wav", 0, 0, 8000, 1, SF_FORMAT_WAV},
        {"a:\\take.flac", "sys/take.flac", 2, 1, 48000, 2, SF_FORMAT_FLAC},
        {"a:\\take.mp3", "sys/take.mp3", 1, 1, 16000, 2, SF_FORMAT_MPEG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        g_now = 1000;
        // A new take does not begin at 77, so reading 0 proves that the start has written the
        // counter.
        int32_t seconds = 77;
        ASSERT_EQ(system_if_record_start(c.path, 0, c.rate_code, c.channel_code, &seconds), 0);
        EXPECT_TRUE(wait_for(&seconds, 0));
        g_now = 4000;  // three seconds later
        EXPECT_TRUE(wait_for(&seconds, 3));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(seconds_of(&seconds), 3) << "never counts past the clock";
        EXPECT_EQ(system_if_record_stop(), 0);

        SF_INFO info{};
        SNDFILE* f = sf_open(tree.path(c.file).c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(info.samplerate, c.rate);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, c.major);
        // The MP3 encoder pads to whole frames; the PCM containers hold the exact count.
        const sf_count_t tolerance = c.major == SF_FORMAT_MPEG ? 2304 : 0;
        // Three seconds at 8000 Hz must give exactly 24000 frames; the MP3 at 16000 Hz may hold
        // 45696 to 50304.
        EXPECT_NEAR(double(info.frames), 3.0 * c.rate, double(tolerance));
        sf_close(f);
    }
}

TEST_F(RecorderTest, AFileThatCannotBeMadeIsRefused) {
    int32_t seconds = 5;
    // A missing folder, an extension outside the three above, and a path that climbs out of the
    // data root.
    for (const char* path : {"a:\\no_folder\\take.wav", "a:\\take.ogg", "a:\\..\\..\\take.wav"}) {
        SCOPED_TRACE(path);
        EXPECT_LT(system_if_record_start(path, 0, 0, 0, &seconds), 0);
    }
    // A refused start leaves the caller's counter as it was.
    EXPECT_EQ(seconds, 5);
}

}  // namespace
