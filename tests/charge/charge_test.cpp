// The battery screen as a person sees it (staged data tree, real fonts) at levels 0, 37 and
// 100; the text that changes only with the level; power-off when both power sources are gone.
#include <string>

#include "app/charge/charge.h"
#include "quarn/device/device_private.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/widgets/textview.h"
#include "tests/activity/activity_fixture.h"
#include "tests/support/refimage.h"
#include "tests/support/stage.h"

namespace {

using namespace activity_test;

// The battery level the screen reads. It is a global so that the lambda given as level source
// needs no capture.
int32_t g_level = 0;

// Narrows each UTF-16 unit to a char, which is exact for the digits and percent sign expected
// here. A missing view or a null text reads as an empty string.
std::string text_of(qn_charge_view* record) {
    auto* tv = reinterpret_cast<qn_textview*>(record->percent);
    std::string out;
    for (const char16_t* p = tv && tv->text ? tv->text : u""; *p; ++p) out += char(*p);
    return out;
}

// Each test creates its own record, because the level must be set first; TearDown destroys it.
class ChargeScreen : public ActivityTest {
protected:
    void SetUp() override {
        ActivityTest::SetUp();
        ASSERT_TRUE(qn_test::stage_data(tree.path("").string()));
        qn_font_log_register();
        qn_font_ft2_register();
        ::testing::internal::CaptureStdout();
        qn_guimain_init_fonts();
        ::testing::internal::GetCapturedStdout();
        qn_charge_set_level_source([] { return g_level; });
        qn_device_reset_state();
        // Set after the reset, which would otherwise undo it. With the charger on, a tick does not
        // power off.
        system_if_set_charger(1);
        a = make_activity();
    }
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        // Stays null in the test where creation fails. The record goes before the activity it was
        // created in.
        if (record) qn_charge_view_destroy(record);
        ::testing::internal::GetCapturedStdout();
        free_activity(a);
        qn_charge_set_level_source(nullptr);
        qn_guimain_free_fonts();
        qn_font_log_unregister();
        qn_font_ft2_unregister();
        qn_device_reset_state();
        ActivityTest::TearDown();
    }
    std::string render() {
        ::testing::internal::CaptureStdout();
        wmt_scene_render(system.scene, 1);
        return ::testing::internal::GetCapturedStdout();
    }
    // Calls the tick directly, so the test decides when the level is read again, and returns what
    // it logged. The record is passed twice, as a number and as a pointer.
    std::string tick() {
        ::testing::internal::CaptureStdout();
        qn_charge_tick(intptr_t(record), record);
        return ::testing::internal::GetCapturedStdout();
    }

    qn_activity* a = nullptr;
    qn_charge_view* record = nullptr;
};

::testing::AssertionResult screen_matches(const std::string& name) {
    const uint32_t* px = qn_window_get_front_buffer();
    std::vector<uint32_t> opaque(px, px + 360 * 480);
    // Forces alpha to 255 in a copy, so the comparison with the reference depends on the colours
    // and not on the alpha left in the window buffer.
    for (uint32_t& p : opaque) p |= 0xFF000000u;
    return qn_test::matches_reference(name, opaque.data(), 360, 480, 360, 2, 0);
}

TEST_F(ChargeScreen, BatteryDrawnToTheLevel) {
    g_level = 0;
    ::testing::internal::CaptureStdout();
    record = qn_charge_view_create(a, "orlo_charge");
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->battery, nullptr);
    // The record was created at level 0, so the first pass checks the text set at creation, while
    // 37 and 100 reach the screen only through the tick.
    for (int32_t level : {0, 37, 100}) {
        SCOPED_TRACE(level);
        g_level = level;
        tick();
        EXPECT_EQ(text_of(record), std::to_string(level) + "%");
        const std::string log = render();
        EXPECT_EQ(log.find("lost path"), std::string::npos) << log;
        EXPECT_TRUE(screen_matches("charge_level_" + std::to_string(level)));
    }
}

TEST_F(ChargeScreen, TextChangesOnlyWithTheLevel) {
    g_level = 50;
    ::testing::internal::CaptureStdout();
    record = qn_charge_view_create(a, "orlo_charge");
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(text_of(record), "50%");
    auto* tv = reinterpret_cast<qn_textview*>(record->percent);
    const char16_t* before = tv->text;
    tick();
    // Compares addresses, not characters: an equal text in a new buffer would fail too.
    EXPECT_EQ(tv->text, before);  // same level: the text is not set again
    g_level = 51;
    tick();
    EXPECT_EQ(text_of(record), "51%");
}

// The level stays at 80 throughout, so the loss of the charger alone makes the difference between
// the two ticks.
TEST_F(ChargeScreen, PowersOffWhenNeitherSourceRemains) {
    g_level = 80;
    ::testing::internal::CaptureStdout();
    record = qn_charge_view_create(a, "orlo_charge");
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(tick().find("qn_power_off"), std::string::npos);
    system_if_set_charger(0);
    EXPECT_NE(tick().find("qn_power_off"), std::string::npos);
}

// The name selects the screen, and an unknown one gives null. Destroying a null record answers -1,
// so callers can tell that nothing was freed.
TEST_F(ChargeScreen, UnknownScreenNameGivesNone) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(qn_charge_view_create(a, "orlo_other"), nullptr);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(qn_charge_view_destroy(nullptr), -1);
}

}  // namespace
