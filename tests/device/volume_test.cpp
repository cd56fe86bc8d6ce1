// Volume curves over their whole range, the device volume word with balance and mode, the
// digital filter (its refusal text and its change-only log) and the sound-effect print line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_tree.h"
#include "quarn/device/device_private.h"
#include "quarn/guiservices/guiservices.h"

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// Drives the volume, filter, headset and sound-effect calls and checks the values they return, the
// state they leave in qn_device_host_state and the text they print. A volume step goes through the
// curve chosen by the mode, is reduced on one side by the balance, and ends as two 16-bit halves
// of one word. SetUp resets the device state so that mode, balance and steps do not carry over
// between tests. The sound-effect tests also need the settings record, which they open on a
// temporary data tree and close again.
class Volume : public ::testing::Test {
protected:
    void SetUp() override { qn_device_reset_state(); }
};

// The curve's value recomputed from its segments, independent of the lookup loop.
int32_t reference_value(int32_t step, int32_t curve) {
    int32_t value = 0;
    // Adds the slope once for each step instead of once for each segment. A segment covers the
    // steps after `from` up to and including `to`, so a step on a boundary counts in one segment
    // only. The stop at 60 matches the curves, which stay level beyond it.
    for (int32_t s = 1; s <= step && s <= 60; ++s) {
        for (const qn_volume_segment& seg : system_if_volume_table[curve]) {
            if (s > seg.from && s <= seg.to) value += seg.slope;
        }
    }
    return value;
}

TEST_F(Volume, CurveValuesAtTheirKnownSteps) {
    struct {
        int32_t curve, step, value;
    } cases[] = {
        {0, 0, 0},
        {0, 1, 40},
        {0, 8, 320},
        {0, 27, 700},
        {0, 39, 820},
        {0, 50, 875},
        {0, 60, 925},
        {1, 60, 860},
        {2, 60, 920},
        {2, 35, 800},
        {2, 36, 800},
        // Curve 1 at step 26: 6 x 40 + 20 x 20.
        {1, 26, 640},
        // Past the last segment every curve stays at its step-60 value.
        {0, 61, 925},
        {1, 99, 860},
        {2, 1000, 920},
    };
    // Curve 0 can be followed by hand: 8 steps of 40 give 320, the next 19 add 380 for 700, 12
    // more add 120 for 820, and the last 21 add 105 for 925.
    for (const auto& c : cases) {
        EXPECT_EQ(system_if_volume_curve(c.step, c.curve), c.value)
            << "curve " << c.curve << " step " << c.step;
    }
}

TEST_F(Volume, CurvesRiseByTheirSlopesOverTheWholeRange) {
    for (int32_t curve = 0; curve < 3; ++curve) {
        int32_t previous = 0;
        for (int32_t step = 0; step <= 60; ++step) {
            int32_t value = system_if_volume_curve(step, curve);
            EXPECT_EQ(value, reference_value(step, curve)) << curve << "/" << step;
            // Not a strict rise: curve 2 has the value 800 at both step 35 and step 36.
            EXPECT_GE(value, previous) << curve << "/" << step;
            previous = value;
        }
    }
}

// 3 and -1 are the nearest numbers on either side of the three curves.
TEST_F(Volume, UnknownCurveAnswersZero) {
    EXPECT_EQ(system_if_volume_curve(30, 3), 0);
    EXPECT_EQ(system_if_volume_curve(30, -1), 0);
}

TEST_F(Volume, DeviceWordFromModeAndBalance) {
    struct {
        int32_t mode, balance, step;
        uint32_t word;
    } cases[] = {
        {0, 0, 50, (45330u << 16) | 45330u},
        {0, 0, 0, 0u},
        {0, 0, 60, (47920u << 16) | 47920u},   // 925 x 65535 / 1265
        {6, 0, 26, (33156u << 16) | 33156u},   // mode 6 is curve 1: 640
        {12, 0, 36, (41445u << 16) | 41445u},  // mode 12 is curve 2: 800
        {3, 0, 50, (45330u << 16) | 45330u},   // any other mode is curve 0
        {0, 10, 50, 45330u},                   // +10 silences the left half
        {0, -10, 50, 45330u << 16},            // -10 the right half
        {0, 3, 50, (31705u << 16) | 45330u},   // 7 x 875 / 10 = 612
        {0, -3, 50, (45330u << 16) | 31705u},
    };
    // The word is curve value x 65535 / 1265 for each side, left in the upper 16 bits and right in
    // the lower. Step 50 on curve 0 is 875, which gives 45330. Fractions are dropped at each
    // division: 925 gives 47920.85 and is stored as 47920, and with balance 3 the left value 612.5
    // becomes 612 before it is scaled to 31705.
    for (const auto& c : cases) {
        system_if_set_volume_mode(c.mode);
        system_if_set_balance(c.balance);
        EXPECT_EQ(system_if_set_volume(c.step, c.step), 0);
        EXPECT_EQ(qn_device_host_state().volume_word.load(), c.word)
            << "mode " << c.mode << " balance " << c.balance << " step " << c.step;
    }
    // Both getters answer what the last case of the table set.
    EXPECT_EQ(system_if_get_volume_mode(), 0);
    EXPECT_EQ(system_if_get_balance(), -3);
}

// A new balance changes the word without another system_if_set_volume call. Going back to 0
// restores both halves, so the silenced side is worked out from the stored step and not from the
// word it had been reduced to.
TEST_F(Volume, BalanceReappliesTheStoredSteps) {
    system_if_set_volume(50, 50);
    system_if_set_balance(10);
    EXPECT_EQ(qn_device_host_state().volume_word.load(), 45330u);
    system_if_set_balance(0);
    EXPECT_EQ(qn_device_host_state().volume_word.load(), (45330u << 16) | 45330u);
}

// The repeated 2 is accepted but prints nothing. Types 4 and -1 each print an error and answer -1.
// The final 0 prints again because the last accepted type was 2.
TEST_F(Volume, DigitalFilterRefusesUnknownTypesAndLogsOnlyChanges) {
    CaptureStdout();
    EXPECT_EQ(system_if_set_digital_filter(2), 0);
    EXPECT_EQ(system_if_set_digital_filter(2), 0);
    EXPECT_EQ(system_if_set_digital_filter(4), -1);
    EXPECT_EQ(system_if_set_digital_filter(-1), -1);
    EXPECT_EQ(system_if_set_digital_filter(0), 0);
    std::string out = GetCapturedStdout();
    EXPECT_EQ(out,
              "(GUI:D)system_if: system_if_set_digital_filter  Low filter Low latency\n"
              "(GUI:E)system_if: system_if_set_digital_filter  invalid type 4\n"
              "(GUI:E)system_if: system_if_set_digital_filter  invalid type -1\n"
              "(GUI:D)system_if: system_if_set_digital_filter  Fast filter Low latency\n");
    EXPECT_EQ(qn_device_host_state().digital_filter.load(), 0);
}

TEST_F(Volume, OutputDeviceFollowsTheHeadset) {
    EXPECT_EQ(system_if_get_headset_status(), 1);
    EXPECT_EQ(system_if_get_output_device(), 0);
    // Taking the headset away is enough to change the output device; no separate call selects it.
    EXPECT_EQ(system_if_set_headset_status(0), 0);
    EXPECT_EQ(system_if_get_output_device(), 3);
}

TEST_F(Volume, OutputTargetLogsOnlyKnownTargets) {
    CaptureStdout();
    system_if_select_output_target("bluetooth");
    // An unknown target leaves no line in the log between the two known ones.
    system_if_select_output_target("hdmi");
    system_if_select_output_target("alsa");
    EXPECT_EQ(GetCapturedStdout(),
              "(GUI:D)system_if: system_if_select_output_target = bluetooth\n"
              "(GUI:D)system_if: system_if_select_output_target = alsa\n");
}

TEST_F(Volume, VsefPrintsOffsetsFromTheRangeCentre) {
    const int32_t at_centre[10] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
    const int32_t mixed[10] = {0, 50, 100, 150, 200, 99, 101, 100, 100, 100};

    // Without a settings record the range reads 0: the values print as they are.
    CaptureStdout();
    system_if_set_vsef(mixed);
    EXPECT_EQ(GetCapturedStdout(), "vsef =  0 50 100 150 200 99 101 100 100 100\n");

    // The default range is 200, centred on 100.
    device_test::DataTree tree;
    // The tree must exist first, because its constructor sets the data root. It holds no saved
    // settings, so the range read next is the default.
    sys_data_init();
    ASSERT_EQ(sys_data_get(SYS_DATA_VSEF_RANGE), 200);
    CaptureStdout();
    system_if_set_vsef(at_centre);
    // Half the range is taken from each value: 0 prints as -100, 150 as 50 and 200 as 100.
    system_if_set_vsef(mixed);
    EXPECT_EQ(GetCapturedStdout(),
              "vsef =  0 0 0 0 0 0 0 0 0 0\n"
              "vsef =  -100 -50 0 50 100 -1 1 0 0 0\n");
    // Closed while the tree still exists, since the tree removes its folder at the end of the
    // test.
    sys_data_deinit();
}

// What a registered tuning table hears: offsets with their range, the switch and the built-in
// choice as given, and on registration the last of each (the stored preset until one is told).
struct vsef_calls {
    std::vector<std::string> lines;
};
// Global because the hook lambdas capture nothing and need a place to write that they can reach by
// name.
vsef_calls g_vsef_calls;

TEST_F(Volume, VsefHooksHearTheTuningAndItsReplay) {
    // Static, so the table stays valid for as long as it can be registered.
    static const qn_vsef_hooks hooks = {
        .set_values =
            [](const int32_t* offsets, int32_t range) {
                std::string line = "values " + std::to_string(range) + ":";
                for (int i = 0; i < 10; ++i) line += " " + std::to_string(offsets[i]);
                g_vsef_calls.lines.push_back(line);
            },
        .set_enable = [](int32_t on) { g_vsef_calls.lines.push_back("enable " + std::to_string(on)); },
        .set_preset = [](int32_t p) { g_vsef_calls.lines.push_back("preset " + std::to_string(p)); },
    };
    device_test::DataTree tree;
    sys_data_init();
    const int32_t before[10] = {0, 50, 100, 150, 200, 99, 101, 100, 100, 100};
    CaptureStdout();
    // Told before any table is registered, so that the registration below has values to replay.
    system_if_set_vsef(before);
    GetCapturedStdout();
    g_vsef_calls.lines.clear();
    system_if_set_vsef_hooks(&hooks);
    // The last values told, the stored choice (the user's values) and off.
    EXPECT_EQ(g_vsef_calls.lines, (std::vector<std::string>{"values 200: -100 -50 0 50 100 -1 1 0 0 0",
                                                            "preset 0", "enable 0"}));

    g_vsef_calls.lines.clear();
    const int32_t values[10] = {100, 200, 0, 100, 100, 100, 100, 100, 100, 150};
    CaptureStdout();
    system_if_set_vsef(values);
    EXPECT_EQ(GetCapturedStdout(), "vsef =  0 100 -100 0 0 0 0 0 0 50\n");
    // The switch and the preset are answered with the number given, whether or not it reaches the
    // hooks.
    EXPECT_EQ(system_if_set_vsef_enable(1), 1);
    EXPECT_EQ(system_if_set_vsef_preset(1), 1);
    EXPECT_EQ(system_if_set_vsef_preset(9), 9);  // not a tuning: answered, not passed on
    EXPECT_EQ(g_vsef_calls.lines, (std::vector<std::string>{"values 200: 0 100 -100 0 0 0 0 0 0 50",
                                                            "enable 1", "preset 1"}));

    g_vsef_calls.lines.clear();
    system_if_set_vsef_hooks(nullptr);
    // Changed while no table is registered, so no line is recorded now, but the next registration
    // replays 0 instead of the earlier 1. The replayed preset is 1, which shows that the 9 was not
    // remembered either.
    system_if_set_vsef_enable(0);
    system_if_set_vsef_hooks(&hooks);
    EXPECT_EQ(g_vsef_calls.lines,
              (std::vector<std::string>{"values 200: 0 100 -100 0 0 0 0 0 0 50", "preset 1", "enable 0"}));
    // Unregistered before the test ends, so that calls from later tests do not reach these
    // lambdas.
    system_if_set_vsef_hooks(nullptr);
    sys_data_deinit();
}

}  // namespace
