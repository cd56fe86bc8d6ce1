// The band table against the engine's call record: which presets reach the engine with which
// gains, what the file holds after an orderly exit, and what a damaged file leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "app/equalizer/equalizer.h"
#include "app/music/music.h"
#include "app/settings/settings.h"
#include "audio/recorder.h"
#include "quarn/sysdata/sysdata.h"
#include "tests/guiservices/data_root.h"

namespace {

// Checks the preset table by the text of the engine calls it causes and by the bytes of its
// settings file. record() collects the equalizer calls under a lock, and take() hands them over
// and empties the list, so a test calls take() after its preparation and again after the step it
// examines. The fixture works on a temporary data tree, where starting and stopping the system
// data reads and writes the file. Player and settings are shared by the tests, so the fixture puts
// them back.
std::mutex g_lock;
std::vector<std::string> g_lines;

// Other engine calls are dropped before the lock is taken. The 13 is the length of
// "sa_equalizer_", so strncmp compares the prefix alone.
void record(const char* line) {
    if (std::strncmp(line, "sa_equalizer_", 13) != 0) return;
    std::lock_guard<std::mutex> hold(g_lock);
    g_lines.emplace_back(line);
}

// Reading also clears, so a result holds just the calls since the previous take(). Tests use it
// without looking at the result to discard calls caused by their own preparation.
std::vector<std::string> take() {
    std::lock_guard<std::mutex> hold(g_lock);
    std::vector<std::string> out;
    out.swap(g_lines);
    return out;
}

const std::string kOff = "sa_equalizer_set_enable(0)";
const std::string kOn = "sa_equalizer_set_enable(1)";
// Calls are compared as text, so the list must be spelled as the recorder prints it: whole gains
// without decimals, separated by a comma and a space.
std::string gains(const char* list) { return std::string("sa_equalizer_set_gain({") + list + "})"; }

class EqualizerTable : public ::testing::Test {
protected:
    // The equalizer is installed before sys_data_init(), which is when the saved table is read.
    // The table and the preset are reset afterwards, and the final take() discards the calls this
    // produced.
    void SetUp() override {
        qn_audio_recorder_install();
        qn_audio_set_recorder(record);
        qn_equalizer_install();
        ::testing::internal::CaptureStdout();
        sys_data_init();
        ::testing::internal::GetCapturedStdout();
        qn_equalizer_reset_all();
        sys_data_set(SYS_DATA_EQ_TYPE, 0);
        take();
    }
    // The system data is stopped while the equalizer is still hooked in and the temporary tree
    // still exists, as stopping it writes the table. The player is a single shared instance, so
    // its sample rate goes back to 0 for the next test.
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        sys_data_deinit();
        ::testing::internal::GetCapturedStdout();
        qn_settings_register_screen("orlo_equalizer", nullptr);
        qn_music_player_set_track_open_hook(nullptr);
        sys_data_clear_hooks();
        qn_audio_set_recorder(nullptr);
        qn_audio_recorder_remove();
        qn_music_player_get_instance()->track_info.sample_rate = 0;
    }
    static void track_rate(int32_t rate) { qn_music_player_get_instance()->track_info.sample_rate = rate; }
    std::string file_bytes() { return tree.read("res/MIREL/eq.ini"); }

    qn_test::temp_data_root tree;
};

// 48000 appears again after 96000 to show that a rate which turned the equalizer off has no
// lasting effect. The expected order matters as well: the gains reach the engine before it is
// switched on.
TEST_F(EqualizerTable, SampleRateAndSwitchDecideWhatTheEngineGets) {
    sys_data_set(SYS_DATA_EQ, 1);
    sys_data_set(SYS_DATA_EQ_TYPE, 1);
    take();
    const struct {
        int32_t rate;
        std::vector<std::string> calls;
    } rows[] = {
        {44100, {gains("3, 1, 0, -2, -4, -4, -2, 0, 1, 2"), kOn}},
        {48000, {gains("3, 1, 0, -2, -4, -4, -2, 0, 1, 2"), kOn}},
        {96000, {kOff}},
        {48000, {gains("3, 1, 0, -2, -4, -4, -2, 0, 1, 2"), kOn}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.rate);
        track_rate(r.rate);
        EXPECT_EQ(qn_set_equalizer(1), 0);
        EXPECT_EQ(take(), r.calls);
    }
    // Switched off, only the switch-off reaches the engine whatever the rate.
    track_rate(44100);
    // Changing this setting reaches the engine by itself, with no call to qn_set_equalizer().
    sys_data_set(SYS_DATA_EQ, 0);
    EXPECT_EQ(take(), std::vector<std::string>{kOff});
    sys_data_set(SYS_DATA_EQ, 1);
    EXPECT_EQ(take(), (std::vector<std::string>{gains("3, 1, 0, -2, -4, -4, -2, 0, 1, 2"), kOn}));
}

TEST_F(EqualizerTable, LevelOfTheCurrentPresetIsAddedToEveryBand) {
    sys_data_set(SYS_DATA_EQ, 1);
    sys_data_set(SYS_DATA_EQ_TYPE, 3);
    // Preset 3 is 0, 8, 8, 4, 0, 0, 0, 0, 2, 2, so a level of -2 gives the list expected below.
    sys_data_set_eq_level(3, -2);
    take();
    EXPECT_EQ(qn_set_equalizer(3), 0);
    EXPECT_EQ(take(), (std::vector<std::string>{gains("-2, 6, 6, 2, -2, -2, -2, -2, 0, 0"), kOn}));
    // Another preset's values take the current preset's level.
    EXPECT_EQ(qn_set_equalizer(4), 0);
    EXPECT_EQ(take(), (std::vector<std::string>{gains("-2, -2, -2, 2, 2, 2, -2, 0, 1, 2"), kOn}));
    // Choosing a preset stores it and applies nothing.
    sys_data_set(SYS_DATA_EQ_TYPE, 5);
    EXPECT_TRUE(take().empty());
}

TEST_F(EqualizerTable, BadIndexesChangeNothing) {
    sys_data_set(SYS_DATA_EQ, 1);
    take();
    float out[10] = {};
    ::testing::internal::CaptureStdout();
    // Presets and bands both run from 0 to 9, so 10 and -1 are the nearest values outside. The
    // getter that returns a float answers 0, which is also a valid gain, so a caller cannot
    // recognise the error from it.
    EXPECT_EQ(qn_set_equalizer(10), -1);
    EXPECT_EQ(qn_reset_equalizer_gain(-1), -1);
    EXPECT_EQ(qn_set_equalizer_db(0, 10, 5.0f), -1);
    EXPECT_EQ(qn_set_equalizer_gain(10, out), -1);
    EXPECT_EQ(qn_get_equalizer_type_db(out, -1), -1);
    EXPECT_EQ(qn_get_equalizer_gain(10), nullptr);
    EXPECT_EQ(qn_get_equalizer_db(-1, 0), 0.0f);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(take().empty());
    EXPECT_NE(log.find("qn_set_equalizer, type = 10."), std::string::npos) << log;
    EXPECT_NE(log.find("qn_reset_equalizer_gain, type = -1."), std::string::npos) << log;
    EXPECT_NE(log.find("qn_set_equalizer_db, type = 0, hz = 10"), std::string::npos) << log;
    // Comparing the whole table shows that a refused index did not write into a neighbouring
    // preset or band.
    for (int32_t p = 0; p < QN_EQ_PRESETS; ++p)
        for (int32_t b = 0; b < QN_EQ_BANDS; ++b) ASSERT_EQ(qn_get_equalizer_db(p, b), qn_equalizer_builtin[p][b]);
}

TEST_F(EqualizerTable, OneBandIsStoredWithoutApplyingAndResetRestoresTheCurve) {
    sys_data_set(SYS_DATA_EQ, 1);
    take();
    EXPECT_EQ(qn_set_equalizer_db(2, 4, 9.0f), 0);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(qn_get_equalizer_db(2, 4), 9.0f);
    EXPECT_EQ(qn_get_equalizer_gain(2)[4], 9.0f);
    EXPECT_EQ(qn_reset_equalizer_gain(2), 0);
    EXPECT_EQ(qn_get_equalizer_db(2, 4), 0.0f);
    // Unlike storing one band, a reset applies the preset straight away, even though preset 0 is
    // the current one here.
    EXPECT_EQ(take(), (std::vector<std::string>{gains("-2, 0, 2, 1, 0, 0, 0, 0, -2, -4"), kOn}));
}

TEST_F(EqualizerTable, OrderlyExitWritesTheTableAfterTheMarker) {
    qn_set_equalizer_db(5, 0, 7.0f);
    ::testing::internal::CaptureStdout();
    sys_data_deinit();
    ::testing::internal::GetCapturedStdout();
    const std::string bytes = file_bytes();
    // One marker byte and 10 presets of 10 bands at 4 bytes each: 1 + 400 = 401.
    ASSERT_EQ(bytes.size(), 401u);
    EXPECT_EQ(uint8_t(bytes[0]), 0xFF);
    float at201 = 0, at205 = 0;
    // Preset 5, band 0 starts at 1 + (5 * 10 + 0) * 4 = 201, and the next band follows 4 bytes
    // later. memcpy is used because these offsets are not aligned for a float.
    std::memcpy(&at201, bytes.data() + 201, 4);
    std::memcpy(&at205, bytes.data() + 205, 4);
    EXPECT_EQ(at201, 7.0f);
    EXPECT_EQ(at205, 0.0f) << "band 1 of preset 5";
    EXPECT_FALSE(std::filesystem::exists(tree.path("res/MIREL/eq.ini.part")));
    // The next start takes it back.
    qn_equalizer_reset_all();
    ::testing::internal::CaptureStdout();
    // The table was reset just before, so the 7 dB can only come from the file. This start also
    // pairs with the stop in TearDown().
    sys_data_init();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(qn_get_equalizer_db(5, 0), 7.0f);
}

TEST_F(EqualizerTable, OnlyAWholeMarkedFileIsTaken) {
    std::string whole(401, '\0');
    whole[0] = char(0xFF);
    const float six = 6.0f;
    std::memcpy(&whole[1], &six, 4);  // preset 0, band 0
    // The whole file with one more gain, preset 9, band 9.
    const auto last_gain = [&whole](float db) {
        std::string bytes = whole;
        // The last gain sits at 1 + 99 * 4 = 397. Damage there shows that the whole table is
        // checked, not just its beginning.
        std::memcpy(&bytes[397], &db, 4);
        return bytes;
    };
    // -12 is still accepted and 12.5 is not. The not-a-number row needs its own check, because
    // both "below -12" and "above 12" are false for it.
    const struct {
        const char* what;
        std::string bytes;
        float preset0_band0;
    } rows[] = {
        {"marker and 400 bytes", whole, 6.0f},
        {"first byte 0", std::string(1, '\0') + whole.substr(1), 0.0f},
        {"200 bytes", whole.substr(0, 200), 0.0f},
        {"one byte more", whole + "x", 0.0f},
        {"empty", "", 0.0f},
        {"a last gain at the band's end", last_gain(-12.0f), 6.0f},
        {"a gain past the band's end", last_gain(12.5f), 0.0f},
        {"a gain beyond any integer", last_gain(3e9f), 0.0f},
        {"a gain not a number", last_gain(std::numeric_limits<float>::quiet_NaN()), 0.0f},
        {"an infinite gain", last_gain(-std::numeric_limits<float>::infinity()), 0.0f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // 1.5 differs from both possible outcomes, so the result tells them apart: 0 means the
        // file was taken, 8 means the built-in curve came back, and 1.5 would mean nothing
        // happened.
        qn_set_equalizer_db(3, 1, 1.5f);  // any change a reset would undo
        tree.write("res/MIREL/eq.ini", r.bytes);
        qn_equalizer_read_file();
        EXPECT_EQ(qn_get_equalizer_db(0, 0), r.preset0_band0);
        // A rejected file resets the whole table, including this unrelated band, so no part of a
        // damaged file is kept.
        EXPECT_EQ(qn_get_equalizer_db(3, 1), r.preset0_band0 == 6.0f ? 0.0f : 8.0f);
    }
    // No file: the table stays as it is.
    std::filesystem::remove(tree.path("res/MIREL/eq.ini"));
    // A missing file is treated differently from a damaged one: the change survives, and a log
    // line is the only sign.
    qn_set_equalizer_db(3, 1, 1.5f);
    ::testing::internal::CaptureStdout();
    qn_equalizer_read_file();
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("EQ read file."), std::string::npos);
    EXPECT_EQ(qn_get_equalizer_db(3, 1), 1.5f);
}

}  // namespace
