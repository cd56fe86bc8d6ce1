// The tuning screen over the staged theme: value texts from the settings, a knob drag that moves
// its slider and applies on release, a range choice in "tune_set" that rescales and redraws, the
// switch, and the screen opened from the settings page by name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/settings/settings.h"
#include "app/tuning/tuning.h"
#include "app/tuning/tune_private.h"
#include "quarn/dialog/dialog.h"
#include "quarn/graphics/gesture.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/layout/layout.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/textview.h"
#include "tests/app/page_fixture.h"

namespace {

using namespace page_test;

// The device layer's "vsef = " lines of a log, the redraw lines left out.
std::string vsef_lines(const std::string& log) {
    std::string out;
    for (size_t at = log.find("vsef = "); at != std::string::npos; at = log.find("vsef = ", at + 1))
        out += log.substr(at, log.find('\n', at) - at + 1);
    return out;
}

class TuneScreen : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        qn_tune_set_buffering_query([] { return int32_t(0); });
        sys_data_set(SYS_DATA_VSEF, 1);
        sys_data_set(SYS_DATA_VSEF_PRESET, 0);
        sys_data_set(SYS_DATA_VSEF_RANGE, 80);
        int32_t* values = qn_tune_values();
        for (int32_t i = 0; i < QN_TUNE_SLIDERS; ++i) values[i] = 40;
        values[1] = 20;
    }
    void TearDown() override {
        PageTest::TearDown();
        qn_tune_set_buffering_query(nullptr);
    }
    qn_tune_instance* open() {
        ::testing::internal::CaptureStdout();
        qn_tune_instance* t = qn_tune_create(a, "orlo_tune");
        ::testing::internal::GetCapturedStdout();
        return t;
    }
    std::string text(const char* name) {
        auto* tv = reinterpret_cast<qn_textview*>(qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_TEXTVIEW));
        EXPECT_NE(tv, nullptr) << name;
        return tv ? narrow(tv->get_text(tv)) : "";
    }
};

// The fourth theme, a light one: the labels in their column clear of the sliders in its colours.
class TuneScreenLight : public TuneScreen {
protected:
    void settings() override { sys_data_set(SYS_DATA_THEME, 3); }
};

TEST_F(TuneScreenLight, DrawnInTheLightTheme) {
    ASSERT_NE(open(), nullptr);
    // Below the status bar, which the fixture set up in the first theme's pictures.
    const std::vector<uint32_t> px = frame({"vg_tune_orlo", "vg_tune_title_orlo"});
    EXPECT_TRUE(
        qn_test::matches_reference("tune_screen_light", px.data() + 360 * 32, 360, 448, 360));
}

TEST_F(TuneScreen, KnobDragRangeChangeAndSwitch) {
    qn_tune_instance* t = open();
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->title, nullptr);
    EXPECT_EQ(text("tune_tv_bass_low_val"), "Low bass:-20");
    EXPECT_EQ(text("tune_tv_voice_val"), "Voice:0");
    EXPECT_TRUE(qn_test::matches_reference("tune_screen", frame({"vg_tune_orlo", "vg_tune_title_orlo", "vg_topbar"}).data(), 360, 480, 360));

    // A sideways drag on the knob of the voice slider: half its travel to the right.
    qn_tune_slider& voice = t->sliders[4];
    ASSERT_NE(voice.bar, nullptr);
    ASSERT_NE(voice.bar->cursor_view, nullptr);
    qn_view* knob = &voice.bar->cursor_view->base;
    wmt_view* layer = qn_activity_find_view(a, "vg_tune_orlo");
    a->drag_axis = 0;
    wmt_event e{};
    e.type = WMT_EV_ACTION_DOWN;
    knob->on_touch(layer, knob, &e);
    e.type = WMT_EV_GESTURE_DRAG;
    e.x = 46;  // a quarter of the 184-pixel travel
    e.y = 0;
    ::testing::internal::CaptureStdout();
    knob->on_touch(layer, knob, &e);
    EXPECT_EQ(vsef_lines(::testing::internal::GetCapturedStdout()), "") << "nothing applied while dragging";
    EXPECT_EQ(qn_tune_values()[4], 60);
    EXPECT_EQ(text("tune_tv_voice_val"), "Voice:20");
    e.type = WMT_EV_ACTION_UP;
    ::testing::internal::CaptureStdout();
    knob->on_touch(layer, knob, &e);
    EXPECT_EQ(vsef_lines(::testing::internal::GetCapturedStdout()), "vsef =  0 -20 0 0 20 0 0 0 0 0\n");

    // Range 200 from "tune_set": the offsets stay, the texts follow.
    ::testing::internal::CaptureStdout();
    qn_tune::open_set_dialog(a);
    ::testing::internal::GetCapturedStdout();
    qn_view* big = qn_layout_find_view(a->layout, "tune_set_vg_big", QN_LAYOUT_KIND_VIEWGROUP);
    ASSERT_NE(big, nullptr);
    wmt_event click{};
    click.type = WMT_EV_GESTURE_CLICK;
    ::testing::internal::CaptureStdout();
    big->on_touch(qn_activity_find_view(a, "vg_dialog_tune_set"), big, &click);
    EXPECT_EQ(vsef_lines(::testing::internal::GetCapturedStdout()), "vsef =  0 -20 0 0 20 0 0 0 0 0\n");
    EXPECT_EQ(sys_data_get(SYS_DATA_VSEF_RANGE), 200);
    EXPECT_EQ(qn_tune_values()[4], 120);
    EXPECT_EQ(text("tune_tv_voice_val"), "Voice:20");
    qn_touch_dialog_close_all();

    // The switch turns the effect off; the choice stays when the screen closes.
    qn_view* sw = qn_layout_find_view(a->layout, "tune_title_iv_switch", QN_LAYOUT_KIND_IMAGEVIEW);
    ASSERT_NE(sw, nullptr);
    ASSERT_NE(sw->gestures.click, nullptr);
    ::testing::internal::CaptureStdout();
    sw->gestures.click(sw, qn_activity_find_view(a, "vg_tune_title_orlo"), &click);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(sys_data_get(SYS_DATA_VSEF), 0);
    // Off, a knob drag is refused.
    e.type = WMT_EV_ACTION_DOWN;
    knob->on_touch(layer, knob, &e);
    e.type = WMT_EV_GESTURE_DRAG;
    ::testing::internal::CaptureStdout();
    knob->on_touch(layer, knob, &e);
    ::testing::internal::GetCapturedStdout();
    qn_touch_dialog* d = nullptr;
    EXPECT_EQ(qn_touch_dialog_find("turn_on_switch", &d), 1);
    EXPECT_EQ(qn_tune_values()[4], 120);
    close_all();
    EXPECT_EQ(sys_data_get(SYS_DATA_VSEF), 0);
}

// The page pulled beyond its top or bottom follows at a third of the finger's pace and, let go,
// springs back within 180 ms; the springing steps move it at full pace, to exactly its rest.
TEST_F(TuneScreen, PulledPageSpringsBackOnRelease) {
    ASSERT_NE(open(), nullptr);
    wmt_view* layer = qn_activity_find_view(a, "vg_tune_orlo");
    ASSERT_TRUE(layer && layer->on_event);
    uint32_t now = 1000;
    auto send = [&](int32_t type, int32_t x = 0, int32_t y = 0, float vy = 0.0f) {
        wmt_event e{};
        e.type = type;
        e.time = now;
        e.x = x;
        e.y = y;
        e.v[1] = wmt_event_word(vy);
        layer->on_event(layer, &e);
    };
    for (const int32_t pull : {150, -150}) {
        SCOPED_TRACE(pull);
        send(WMT_EV_ACTION_DOWN, 10, 20);  // the page's margin, off the sliders
        for (int32_t step = 0; step < 10; ++step) send(WMT_EV_GESTURE_DRAG, 0, pull / 10);
        EXPECT_NE(layer->scroll_y, 0);
        EXPECT_LT(std::abs(layer->scroll_y), std::abs(pull) / 2) << "slower than the finger";
        send(WMT_EV_ACTION_UP, 10, 20 + pull);
        send(WMT_EV_GESTURE_FLING, 10, 20 + pull, pull * 8.0f);
        EXPECT_NE(layer->scroll_y, 0) << "not at once";
        for (const uint32_t stop = now + 200; now < stop;) {
            now += 10;
            wmt_event tick{};
            tick.type = WMT_EV_TICK;
            tick.time = now;
            wmt_scene_dispatch_event(system.scene, &tick);
        }
        EXPECT_EQ(layer->scroll_y, 0);
    }
    close_all();
}

TEST_F(TuneScreen, OpensFromTheSettingsPageByName) {
    qn_tuning_install();
    ::testing::internal::CaptureStdout();
    qn_settings_open(a, "orlo_tune");
    ::testing::internal::GetCapturedStdout();
    EXPECT_NE(qn_activity_find_view(a, "vg_tune_orlo"), nullptr);
    EXPECT_NE(qn_activity_find_view(a, "vg_tune_title_orlo"), nullptr);
    qn_settings_register_screen("orlo_tune", nullptr);
}

}  // namespace
