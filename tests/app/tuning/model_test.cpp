// The tuning's rules: rescaling, reset, value texts, the control matrix, the double tap, range and
// built-in choices against the device layer's "vsef = " lines, the preset file after save, cover
// and remove, and the switch while the player plays a stream the effect cannot work on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/tuning/tuning.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/list.h"
#include "tests/guiservices/data_root.h"

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// Checks the tuning's rules in two groups: plain tests that hand numbers to single functions, and
// tests on this fixture that run over the settings store and a temporary data directory. A fixture
// test changes settings and the shared slider array, calls the tuning, then compares the array,
// the settings, the preset file or the captured "vsef = " lines. The settings are initialised in
// SetUp and dropped in TearDown, so a test puts in the range, preset and values it relies on. The
// range has to be set ahead of the values, because the filler values are computed from it.
class TuneModel : public ::testing::Test {
protected:
    void SetUp() override {
        CaptureStdout();
        sys_data_init();
        GetCapturedStdout();
    }
    void TearDown() override {
        CaptureStdout();
        sys_data_deinit();
        GetCapturedStdout();
        qn_tune_set_buffering_query(nullptr);
    }
    // Copies v to the front of the shared array and fills the rest with half the stored range, the
    // position that plays as offset 0. With range 200, {0, 100, 200, 150} leaves the other sliders
    // at 100. The list must not be longer than QN_TUNE_SLIDERS.
    static void set_values(std::initializer_list<int32_t> v) {
        int32_t* values = qn_tune_values();
        int32_t i = 0;
        for (int32_t x : v) values[i++] = x;
        for (; i < QN_TUNE_SLIDERS; ++i) values[i] = int32_t(sys_data_get(SYS_DATA_VSEF_RANGE)) / 2;
    }
    static std::vector<int32_t> values(int32_t n = QN_TUNE_SLIDERS) {
        return std::vector<int32_t>(qn_tune_values(), qn_tune_values() + n);
    }
    // As a member it is built before SetUp and destroyed after TearDown, so the data directory
    // exists for both sys_data_init and sys_data_deinit.
    qn_test::temp_data_root tree_;
};

TEST(TuneRules, RescaleKeepsTheOffsetAndCutsItToASmallerRange) {
    struct row {
        const char* what;
        int32_t from, to;
        std::vector<int32_t> in, out;
    } rows[] = {
        {"200 to 80", 200, 80, {0, 100, 200, 150}, {0, 40, 80, 80}},
        {"40 to 200", 40, 200, {30, 20, 0, 40}, {110, 100, 80, 120}},
        {"80 to 40", 80, 40, {60, 40, 0, 25}, {40, 20, 0, 5}},
        {"same range", 80, 80, {0, 33, 80, 41}, {0, 33, 80, 41}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        int32_t v[QN_TUNE_SLIDERS] = {};
        for (size_t i = 0; i < r.in.size(); ++i) v[i] = r.in[i];
        // The target range comes before the source range. An offset is the value less half its
        // range: 150 of 200 is +50, which on range 80 gives 40 + 50 = 90 and is cut to 80, while
        // 30 of 40 is +10 and becomes 110 of 200.
        qn_tune_rescale_values(v, r.to, r.from);
        EXPECT_EQ(std::vector<int32_t>(v, v + r.out.size()), r.out);
    }
}

// The number shown is value - range / 2, so 20 of 80 gives -20. It replaces what follows the last
// colon, and a text without a colon, even an empty one, gets one added.
TEST(TuneRules, ValueTextKeepsTheLabelUpToItsLastColon) {
    struct row {
        std::u16string text;
        int32_t value, range;
        std::u16string out;
    } rows[] = {
        {u"Voice", 20, 80, u"Voice:-20"},
        {u"Voice:12", 40, 80, u"Voice:0"},
        {u"a:b:7", 200, 200, u"a:b:100"},
        {u"", 0, 40, u":-20"},
    };
    for (const row& r : rows) {
        char16_t out[64];
        qn_tune_value_text(r.text.c_str(), r.value, r.range, out, 64);
        EXPECT_EQ(std::u16string(out), r.out);
    }
    char16_t tiny[4];
    qn_tune_value_text(u"Voice", 20, 80, tiny, 4);
    EXPECT_EQ(std::u16string(tiny), u"Voi");
}

TEST(TuneRules, SliderPositionsAndSegments) {
    EXPECT_EQ(qn_tune_slider_value(50, 100, 80), 40);
    EXPECT_EQ(qn_tune_slider_value(33, 100, 40), 13);  // truncated
    EXPECT_EQ(qn_tune_slider_value(-5, 100, 80), 0);
    EXPECT_EQ(qn_tune_slider_value(500, 100, 80), 80);
    EXPECT_EQ(qn_tune_slider_value(5, 0, 80), 0);
    // A full bar is 40 segments at either range, and a part segment is dropped: 59 * 40 / 200 =
    // 11.8 gives 11.
    EXPECT_EQ(qn_tune_segments(40, 80), 20);
    EXPECT_EQ(qn_tune_segments(0, 80), 0);
    EXPECT_EQ(qn_tune_segments(80, 80), 40);
    EXPECT_EQ(qn_tune_segments(59, 200), 11);
}

TEST(TuneRules, EachCellOfTheControlMatrix) {
    // An empty string lets the action go ahead and a name says what to show. Null is a third
    // answer, so the comparison below must keep it apart from "".
    const char* go = "";
    struct row {
        int32_t action;
        const char* off;
        const char* p1;
        const char* p2;
        const char* p0;
    } rows[] = {
        {QN_TUNE_KNOB_DRAG, "turn_on_switch", "reset_tune_fail", go, go},
        {QN_TUNE_BAR_DRAG, "turn_on_switch", "reset_tune_fail", "reset_tune_fail", go},
        {QN_TUNE_BAR_DOUBLE_TAP, "turn_on_switch", "reset_tune_fail", go, go},
        {QN_TUNE_RESET_ICON, "turn_on_switch", "reset_tune_fail", "reset_tune_fail", "tune_reset"},
        {QN_TUNE_SET_ICON, "turn_on_switch", "tune_set", "tune_set", "tune_set"},
        {QN_TUNE_SET_ROWS, nullptr, nullptr, go, go},
    };
    auto same = [](const char* a, const char* b) {
        return (!a && !b) || (a && b && std::strcmp(a, b) == 0);
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.action);
        for (int32_t preset : {0, 1, 2}) {
            EXPECT_TRUE(same(qn_tune_action_answer(r.action, 0, preset), r.off)) << "off " << preset;
        }
        EXPECT_TRUE(same(qn_tune_action_answer(r.action, 1, 1), r.p1));
        EXPECT_TRUE(same(qn_tune_action_answer(r.action, 1, 2), r.p2));
        EXPECT_TRUE(same(qn_tune_action_answer(r.action, 1, 0), r.p0));
    }
    EXPECT_EQ(qn_tune_action_answer(99, 1, 0), nullptr);
}

// A tap centres when the stored one is less than 200 ms old, and both a hit and a late tap clear
// the stored time. That is why 2300 is false: had 2250 been stored, the gap of 50 ms would count
// as a double tap.
TEST(TuneRules, SecondTapCentresOnlyWithinTwoHundredMilliseconds) {
    qn_tune_tap tap{};
    EXPECT_FALSE(qn_tune_tap_centres(&tap, 1000));
    EXPECT_TRUE(qn_tune_tap_centres(&tap, 1150));
    EXPECT_FALSE(qn_tune_tap_centres(&tap, 2000));
    EXPECT_FALSE(qn_tune_tap_centres(&tap, 2250));  // too late: cleared, not re-armed
    EXPECT_FALSE(qn_tune_tap_centres(&tap, 2300));  // a fresh first tap
    EXPECT_FALSE(qn_tune_tap_centres(&tap, 2500));  // exactly 200 ms is too late
    qn_tune_tap wrap{};
    EXPECT_FALSE(qn_tune_tap_centres(&wrap, 0xFFFFFFF0u));
    EXPECT_TRUE(qn_tune_tap_centres(&wrap, 0x40u));  // across the tick's wrap
}

TEST_F(TuneModel, RangeChoicesRescaleApplyAndResetCentres) {
    sys_data_set(SYS_DATA_VSEF_RANGE, 200);
    // The offsets at range 200 are -100, 0, 100 and 50. At range 80 they are cut to -40, 0, 40 and
    // 40, the numbers in the first expected line.
    set_values({0, 100, 200, 150});
    CaptureStdout();
    EXPECT_EQ(qn_tune_choose_range(80), 0);
    EXPECT_EQ(values(4), (std::vector<int32_t>{0, 40, 80, 80}));
    EXPECT_EQ(sys_data_get(SYS_DATA_VSEF_RANGE), 80);
    EXPECT_EQ(qn_tune_choose_range(80), 0);  // the same range: values kept, applied again
    EXPECT_EQ(values(4), (std::vector<int32_t>{0, 40, 80, 80}));
    qn_tune_reset_values();
    EXPECT_EQ(values(), std::vector<int32_t>(QN_TUNE_SLIDERS, 40));
    EXPECT_EQ(GetCapturedStdout(),
              "vsef =  -40 0 40 40 0 0 0 0 0 0\n"
              "vsef =  -40 0 40 40 0 0 0 0 0 0\n"
              "vsef =  0 0 0 0 0 0 0 0 0 0\n");

    sys_data_set(SYS_DATA_VSEF_PRESET, 1);
    CaptureStdout();
    EXPECT_EQ(qn_tune_choose_range(200), -1);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(sys_data_get(SYS_DATA_VSEF_RANGE), 80);
}

TEST_F(TuneModel, BuiltInChoiceAppliesOnlyWhenItChanges) {
    sys_data_set(SYS_DATA_VSEF_PRESET, 0);
    CaptureStdout();
    // Choosing 0 while 0 is stored sends nothing, and 2 is stored without being sent. Going from 2
    // back to 0 is the change that does reach the device layer.
    qn_tune_choose_preset(0);
    qn_tune_choose_preset(2);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(sys_data_get(SYS_DATA_VSEF_PRESET), 2);
    CaptureStdout();
    qn_tune_choose_preset(0);
    EXPECT_EQ(GetCapturedStdout().rfind("vsef = ", 0), 0u);
}

std::u16string name_of(qn_list* rows, int32_t i) {
    return static_cast<qn_vsef_preset*>(qn_list_get(rows, i))->name;
}

TEST_F(TuneModel, PresetFileAfterSaveCoverAndRemove) {
    sys_data_set(SYS_DATA_VSEF_RANGE, 80);
    set_values({10, 20, 30});
    // With true the "add" row sits at index 0 and the stored presets start at 1; with false there
    // is no such row and they start at 0.
    qn_list* save = qn_tune_preset_rows(true);
    ASSERT_EQ(qn_list_get_count(save), 1);  // no file yet: the "add" row alone
    EXPECT_STREQ(qn_tune_save_check(save, u""), "name_empty");
    // The "add" row shows a name of its own; it is never compared.
    std::memcpy(static_cast<qn_vsef_preset*>(qn_list_get(save, 0))->name, u"add", 8);
    EXPECT_EQ(qn_tune_save_check(save, u"add"), nullptr);
    ASSERT_EQ(qn_tune_save_new(save, u"Warm"), 0);
    ASSERT_EQ(qn_tune_save_new(save, std::u16string(80, u'x').c_str()), 0);
    EXPECT_STREQ(qn_tune_save_check(save, u"Warm"), "name_repeat");
    EXPECT_EQ(qn_tune_save_check(save, u"Cool"), nullptr);
    EXPECT_EQ(sys_data_vsef_list_count(), 2);
    std::string file = tree_.read("res/MIREL/vsef_list");
    // Four bytes come ahead of the records. A record is ten 4-byte values, a 4-byte range and 64
    // two-byte name units: 40 + 4 + 128 = 172.
    ASSERT_EQ(file.size(), 4u + 2u * 172u);
    qn_vsef_preset first{};
    std::memcpy(&first, file.data() + 4, sizeof first);
    EXPECT_EQ(first.values[0], 10);
    EXPECT_EQ(first.values[3], 40);
    EXPECT_EQ(first.range, 80);
    EXPECT_EQ(std::u16string(first.name), u"Warm");
    EXPECT_EQ(name_of(save, 2), std::u16string(63, u'x'));  // cut to 63 characters

    // Cover: the row takes the current values and range.
    sys_data_set(SYS_DATA_VSEF_RANGE, 200);
    set_values({199});
    EXPECT_EQ(qn_tune_cover(save, u"Warm"), 1);
    EXPECT_EQ(qn_tune_cover(save, u"None"), -1);
    // Building a new list after the cover shows that the values reached the stored presets and not
    // just the rows in save.
    qn_list* load = qn_tune_preset_rows(false);
    ASSERT_EQ(qn_list_get_count(load), 2);
    auto* covered = static_cast<qn_vsef_preset*>(qn_list_get(load, 0));
    EXPECT_EQ(covered->values[0], 199);
    EXPECT_EQ(covered->range, 200);

    // Load: values and range, source untouched.
    sys_data_set(SYS_DATA_VSEF_PRESET, 2);
    sys_data_set(SYS_DATA_VSEF_RANGE, 40);
    // Puts all sliders at 20, the centre of range 40, so the 199 and its offset 199 - 100 = 99 can
    // come from the loaded preset alone.
    set_values({});
    CaptureStdout();
    EXPECT_EQ(qn_tune_load(load, 0), 0);
    EXPECT_EQ(GetCapturedStdout(), "vsef =  99 0 0 0 0 0 0 0 0 0\n");
    EXPECT_EQ(sys_data_get(SYS_DATA_VSEF_RANGE), 200);
    EXPECT_EQ(sys_data_get(SYS_DATA_VSEF_PRESET), 2);
    EXPECT_EQ(qn_tune_load(load, 5), -1);

    // Remove from the save list (search from row 1) and from the load list (from row 0).
    EXPECT_EQ(qn_tune_remove(save, 1, u"Warm"), 1);
    EXPECT_EQ(sys_data_vsef_list_count(), 1);
    // This list was built before the removal, so it has to be built again for the search for
    // "Warm" to fail with -1.
    qn_list_destroy(load);
    load = qn_tune_preset_rows(false);
    EXPECT_EQ(qn_tune_remove(load, 0, u"Warm"), -1);
    EXPECT_EQ(qn_tune_remove(load, 0, std::u16string(63, u'x').c_str()), 0);  // none left
    EXPECT_EQ(sys_data_vsef_list_count(), 0);
    EXPECT_EQ(tree_.read("res/MIREL/vsef_list"), std::string(4, '\0'));
    qn_list_destroy(load);
    qn_list_destroy(save);
}

// Lives outside the test because the query is a lambda without captures, which can read a global
// but not a local.
int32_t g_buffering = 0;

TEST_F(TuneModel, BufferingRefusesTheSwitchAndClosingRestoresIt) {
    qn_tune_set_buffering_query([] { return g_buffering; });
    sys_data_set(SYS_DATA_VSEF, 1);
    g_buffering = 1;
    qn_tune_switch sw{};
    qn_tune_switch_open(&sw);
    EXPECT_EQ(sys_data_get(SYS_DATA_VSEF), 0);
    EXPECT_STREQ(qn_tune_switch_toggle(&sw), "aac_disable_vsef_eq");
    EXPECT_EQ(sys_data_get(SYS_DATA_VSEF), 0);
    qn_tune_switch_close(&sw);
    EXPECT_EQ(sys_data_get(SYS_DATA_VSEF), 1);

    g_buffering = 0;
    // The same switch is opened a second time. If it still remembered the forced turn-off, closing
    // it would write 1 over the user's 0.
    qn_tune_switch_open(&sw);
    EXPECT_EQ(qn_tune_switch_toggle(&sw), nullptr);
    EXPECT_EQ(sys_data_get(SYS_DATA_VSEF), 0);
    qn_tune_switch_close(&sw);
    EXPECT_EQ(sys_data_get(SYS_DATA_VSEF), 0);  // the user's choice stays
}

}  // namespace
