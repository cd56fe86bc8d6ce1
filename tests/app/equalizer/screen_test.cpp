// The equalizer screen under the null host, opened from the settings side menu: knob and
// whole-curve drags in 15-pixel steps within ±12 dB, the sideways slide with its fling and snap,
// reset, the switch, the preset menu and its marks; and the screen as a person sees it, in both
// colour sets, with the menu open.
#include <string>

#include "app/equalizer/equalizer.h"
#include "app/music/music.h"
#include "app/settings/settings.h"
#include "quarn/dialog/dialog.h"
#include "quarn/graphics/gesture.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/layout/layout.h"
#include "tests/app/topbar_fixture.h"

namespace {

using namespace topbar_test;

// Sends touches and taps straight to the equalizer page's handlers and checks the page state, the
// stored settings and the band table. A test prepares its settings, calls open() to go through the
// settings side menu, then uses touch() for the graph and tap_title() for the title buttons.
// open() fills `band` and `s`, so it has to run before either is used, and again once the page has
// been closed. Animations follow the fixture's own clock, which run_ticks() advances. The last
// test compares rendered frames with reference pictures.
constexpr int32_t kMiddle = 200;  // the band page's 0 dB row (400 / 2)

// The 360-pixel width holds ten columns of 36, and this is the centre of one: band 0 is at 18,
// band 2 at 90, band 9 at 342. The form (2 * band + 1) / 20 keeps the half column in integer
// arithmetic.
int32_t band_x(int32_t band) { return 360 * (2 * band + 1) / 20; }

class EqualizerScreen : public TopbarTest {
protected:
    // Settings and the band table outlive a single test, so they are put back here: built-in
    // curves, preset 0, level 0 for all presets, switch on. A test that needs other values sets
    // them between this and open(), because the page takes them over when it is created.
    void SetUp() override {
        qn_font_log_register();
        qn_font_ft2_register();
        TopbarTest::SetUp();
        ::testing::internal::CaptureStdout();
        qn_guimain_init_fonts();
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(qn_touch_dialog_list_create(), 0);
        qn_dialog_fill_hooks(&hooks);
        qn_activity_set_hooks(&hooks);
        qn_equalizer_install();
        qn_equalizer_reset_all();
        sys_data_set(SYS_DATA_EQ_TYPE, 0);
        for (int32_t p = 0; p < QN_EQ_PRESETS; ++p) sys_data_set_eq_level(p, 0);
        sys_data_set(SYS_DATA_EQ, 1);
    }
    // Views are closed first, while the hooks, the dialog list and the fonts are still in place.
    // The registrations are undone after that, since they would otherwise reach into the next
    // test; `hooks` itself is a member and ends with the fixture.
    void TearDown() override {
        close_all();
        ::testing::internal::CaptureStdout();
        qn_touch_dialog_list_destroy();
        ::testing::internal::GetCapturedStdout();
        qn_activity_set_hooks(nullptr);
        qn_settings_register_screen("orlo_equalizer", nullptr);
        qn_music_player_set_track_open_hook(nullptr);
        sys_data_clear_hooks();
        TopbarTest::TearDown();
        qn_guimain_free_fonts();
        qn_font_log_unregister();
        qn_font_ft2_unregister();
    }
    // The activity, the side menu and a tap on its equalizer entry.
    void open() {
        // An existing activity is reused, so a test can close the page and call open() again on
        // the same one. Pictures sets `a` to null to get a fresh activity.
        if (!a) a = make_activity();
        ::testing::internal::CaptureStdout();
        ASSERT_NE(qn_settings_create(a, "orlo_settings"), nullptr);
        qn_view* entry = qn_layout_find_view(a->layout, "settings_vg_eq", QN_LAYOUT_KIND_VIEWGROUP);
        ASSERT_NE(entry, nullptr);
        wmt_event e{};
        e.type = WMT_EV_GESTURE_CLICK;
        // The click handler is called directly with the view that owns the entry, so no hit
        // testing takes place and the entry's position on the screen does not matter.
        entry->gestures.click(entry, qn_activity_find_view(a, "vg_settings_orlo"), &e);
        qn_activity_close_view(a, "vg_settings_orlo");
        ::testing::internal::GetCapturedStdout();
        band = qn_activity_find_view(a, "vg_equalizer_orlo");
        ASSERT_NE(band, nullptr);
        ASSERT_NE(qn_activity_find_view(a, "vg_eq_title_orlo"), nullptr);
        // This state belongs to the page just opened. Once the page closes, eq_page becomes null
        // and `s` must not be used until open() has set it again.
        s = static_cast<qn_eq_band_state*>(a->eq_page);
        ASSERT_NE(s, nullptr);
    }
    // The meaning of x and y depends on the type: a position for DOWN and MOVE, but the distance
    // moved for GESTURE_DRAG. `vx` matters for a fling. The handler is called without dispatch
    // through the scene, so coordinates may lie outside the 360 by 480 screen, as some tests here
    // use them.
    int32_t touch(int32_t type, int32_t x = 0, int32_t y = 0, float vx = 0) {
        wmt_event e{};
        e.type = type;
        e.time = now;
        e.x = x;
        e.y = y;
        e.v[0] = wmt_event_word(vx);
        return qn_eq_band_on_event(band, &e);
    }
    // Scene ticks every 10 ms up to `ms` from now: the snap and fling animations.
    void run_ticks(uint32_t ms) {
        // The clock moves before the tick is sent, so the first tick is already later than the
        // touch that started the animation. `now` keeps its value between calls: 150 ms followed
        // by 200 ms brings an animation to 350 ms.
        for (uint32_t end = now + ms; now < end;) {
            now += 10;
            wmt_event tick{};
            tick.type = WMT_EV_TICK;
            tick.time = now;
            wmt_scene_dispatch_event(system.scene, &tick);
        }
    }
    void tap_title(const char* name) {
        qn_view* v = qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_IMAGEVIEW);
        ASSERT_NE(v, nullptr) << name;
        wmt_event e{};
        e.type = WMT_EV_GESTURE_CLICK;
        ::testing::internal::CaptureStdout();
        v->gestures.click(v, qn_activity_find_view(a, "vg_eq_title_orlo"), &e);
        ::testing::internal::GetCapturedStdout();
    }
    bool dialog_open(const char* name) {
        qn_touch_dialog* d = nullptr;
        return qn_touch_dialog_find(name, &d) == 1;
    }
    void close_dialog(const char* name) {
        ::testing::internal::CaptureStdout();
        qn_touch_dialog_remove(name);
        ::testing::internal::GetCapturedStdout();
    }
    // Joins the names of the rows whose mark is visible. Two marks at once would give
    // "custom,pop", so comparing with a single name also proves that the other listed rows are
    // unmarked.
    std::string marked_rows() {
        std::string out;
        for (const char* row : {"custom", "pop", "blues", "classic", "jazz", "rock", "dance", "metal", "voice"}) {
            qn_view* v = qn_layout_find_view(a->layout, (std::string("eq_menu_iv_") + row).c_str(),
                                             QN_LAYOUT_KIND_IMAGEVIEW);
            if (v && !v->hidden) out += std::string(out.empty() ? "" : ",") + row;
        }
        return out;
    }
    void menu_click(const char* row) {
        qn_view* v = qn_layout_find_view(a->layout, (std::string("eq_menu_tv_") + row).c_str(),
                                         QN_LAYOUT_KIND_TEXTVIEW);
        ASSERT_NE(v, nullptr) << row;
        wmt_event e{};
        e.type = WMT_EV_GESTURE_CLICK;
        ::testing::internal::CaptureStdout();
        v->gestures.click(v, qn_activity_find_view(a, "vg_dialog_equalizer_menu"), &e);
        ::testing::internal::GetCapturedStdout();
    }
    ::testing::AssertionResult shot(const std::string& name) {
        render();
        const uint32_t* px = qn_window_get_front_buffer();
        std::vector<uint32_t> opaque(px, px + 360 * 480);
        // The alpha byte is forced to opaque, so the comparison depends on colour and not on
        // whatever alpha the window buffer holds.
        for (uint32_t& p : opaque) p |= 0xFF000000u;
        return qn_test::matches_reference(name, opaque.data(), 360, 480, 360, 2, 0);
    }

    qn_activity_hooks hooks{};
    wmt_view* band = nullptr;
    qn_eq_band_state* s = nullptr;
    uint32_t now = 1000;
};

TEST_F(EqualizerScreen, KnobMovesInWholeDecibelsOf15Pixels) {
    open();
    touch(WMT_EV_ACTION_DOWN, band_x(2), kMiddle);
    EXPECT_EQ(s->selected, 2);
    // 45 pixels up are three steps of 15. At 59 pixels the fourth step is still incomplete, and at
    // 60 the value becomes 4.
    touch(WMT_EV_ACTION_MOVE, band_x(2), kMiddle - 45);
    EXPECT_EQ(s->values[2], 3.0f);
    touch(WMT_EV_ACTION_MOVE, band_x(2), kMiddle - 59);
    EXPECT_EQ(s->values[2], 3.0f) << "14 px more stay in the same step";
    touch(WMT_EV_ACTION_MOVE, band_x(2), kMiddle - 60);
    EXPECT_EQ(s->values[2], 4.0f);
    touch(WMT_EV_ACTION_UP);
    EXPECT_EQ(s->selected, -1);
    // Dragging one knob changes that band's value and leaves the level of the whole curve alone.
    EXPECT_EQ(s->level, 0);
    // The redraw stores the curve in the table.
    render();
    EXPECT_EQ(qn_get_equalizer_db(0, 2), 4.0f);
    // Past +12 dB the knob stays at the last accepted step.
    touch(WMT_EV_ACTION_DOWN, band_x(2), kMiddle - 60);
    // The knob starts at 4 dB, so 120 pixels add eight steps and reach exactly 12. The next move,
    // 135 pixels, would give 13 and is refused.
    touch(WMT_EV_ACTION_MOVE, band_x(2), kMiddle - 60 - 120);
    EXPECT_EQ(s->values[2], 12.0f);
    touch(WMT_EV_ACTION_MOVE, band_x(2), kMiddle - 60 - 135);
    EXPECT_EQ(s->values[2], 12.0f);
}

TEST_F(EqualizerScreen, WholeCurveMovesUntilABandWouldPassTwelve) {
    sys_data_set(SYS_DATA_EQ_TYPE, 3);  // largest value 8
    open();
    // 31 px below band 1's knob (at 8 dB) selects nothing: the move takes the whole curve.
    const int32_t knob_y = kMiddle - 15 * 8 + 31;
    touch(WMT_EV_ACTION_DOWN, band_x(1), knob_y);
    EXPECT_EQ(s->selected, -1);
    // 60 pixels are four levels, which puts band 1 at 8 + 4 = 12 dB, the limit. The level is
    // stored per preset, while `values` keeps the curve without it, so values[1] is still 8
    // afterwards.
    touch(WMT_EV_ACTION_MOVE, band_x(1), knob_y - 60);
    EXPECT_EQ(s->level, 4);
    EXPECT_EQ(sys_data_get_eq_level(3), 4);
    touch(WMT_EV_ACTION_MOVE, band_x(1), knob_y - 75);
    EXPECT_EQ(s->level, 4) << "level 5 would take band 1 to 13 dB";
    EXPECT_EQ(s->values[1], 8.0f);
    touch(WMT_EV_ACTION_UP);
    // Down again: the curve falls until a band would pass -12.
    touch(WMT_EV_ACTION_DOWN, 10, 400);
    // The level starts at 4, so sixteen steps down give -12. The lowest bands of this preset are
    // 0, which makes -12 the last level allowed, and a seventeenth step is refused.
    touch(WMT_EV_ACTION_MOVE, 10, 400 + 15 * 16);
    EXPECT_EQ(s->level, -12);
    touch(WMT_EV_ACTION_MOVE, 10, 400 + 15 * 17);
    EXPECT_EQ(s->level, -12);
}

TEST_F(EqualizerScreen, ResetRestoresTheCurveAndClearsTheLevel) {
    sys_data_set(SYS_DATA_EQ_TYPE, 5);
    // Both the level and one band are changed before the page opens, so the checks after open()
    // show that the page loads stored values and not the built-in curve. Reset then has to undo
    // both.
    sys_data_set_eq_level(5, 3);
    qn_set_equalizer_db(5, 0, 9.0f);
    open();
    EXPECT_EQ(s->level, 3);
    EXPECT_EQ(s->values[0], 9.0f);
    tap_title("eq_title_iv_reset");
    EXPECT_EQ(s->level, 0);
    EXPECT_EQ(sys_data_get_eq_level(5), 0);
    for (int32_t b = 0; b < QN_EQ_BANDS; ++b) EXPECT_EQ(s->values[b], qn_equalizer_builtin[5][b]) << b;
    EXPECT_EQ(qn_get_equalizer_db(5, 0), -2.0f);
}

TEST_F(EqualizerScreen, SwitchedOffEveryTouchOnlyAsksToSwitchOn) {
    open();
    tap_title("eq_title_iv_switch");
    EXPECT_EQ(sys_data_get(SYS_DATA_EQ), 0);
    ::testing::internal::CaptureStdout();
    touch(WMT_EV_ACTION_DOWN, band_x(2), kMiddle);
    touch(WMT_EV_ACTION_MOVE, band_x(2), kMiddle - 45);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(s->selected, -1);
    EXPECT_EQ(s->values[2], 0.0f);
    EXPECT_TRUE(dialog_open("turn_on_switch"));
    close_dialog("turn_on_switch");
    // The dialog was closed just before, so finding it open again shows that the title taps raise
    // it too, and that the preset menu did not appear in its place.
    tap_title("eq_title_iv_reset");
    tap_title("eq_title_iv_preset");
    EXPECT_FALSE(dialog_open("equalizer_menu"));
    EXPECT_TRUE(dialog_open("turn_on_switch"));
    close_dialog("turn_on_switch");
    // The switch button itself still works while the equalizer is off; otherwise there would be no
    // way back from the title page.
    tap_title("eq_title_iv_switch");
    EXPECT_EQ(sys_data_get(SYS_DATA_EQ), 1);
}

TEST_F(EqualizerScreen, AllTenBandsFitAndTheFittingPageStaysPut) {
    open();
    EXPECT_EQ(band->w, 360);
    // min_x is the furthest left the page may go. With a page as wide as the screen it is 0, so
    // the 60-pixel drag below has no room and x stays 0.
    EXPECT_EQ(s->min_x, 0);
    touch(WMT_EV_ACTION_DOWN, 300, 300);
    touch(WMT_EV_ACTION_MOVE, 240, 302);
    touch(WMT_EV_GESTURE_DRAG, -60, 2);
    EXPECT_EQ(band->x, 0);
    touch(WMT_EV_ACTION_UP);
}

TEST_F(EqualizerScreen, SidewaysFlingSnapsWhenFastAndGlidesWhenSlow) {
    open();
    // The real page fits the screen and could not slide, so the limit is widened by hand to give
    // the drag and the fling 360 pixels to work with.
    s->min_x = -360;  // the bounds of a page twice the screen's width
    const struct {
        float velocity;
        bool snaps;
    } rows[] = {{-600.0f, true}, {-400.0f, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.velocity);
        const wmt_rect home = {0, 0, 0, 0};
        wmt_view_set_geometry(band, &home, 0, WMT_GEOM_X);
        touch(WMT_EV_ACTION_DOWN, 500, 300);
        touch(WMT_EV_ACTION_MOVE, 440, 302);
        // The move is 60 pixels sideways and 2 down, so the page takes it as a slide and not as a
        // change of the curve.
        EXPECT_EQ(s->mode, 1);
        touch(WMT_EV_GESTURE_DRAG, -60, 2);
        EXPECT_EQ(band->x, -60);
        touch(WMT_EV_ACTION_UP);
        touch(WMT_EV_GESTURE_FLING, 440, 302, r.velocity);
        if (r.snaps) {
            run_ticks(150);
            EXPECT_GT(band->x, -360) << "half-way through the 300 ms snap";
            EXPECT_LT(band->x, -60);
            // Together with the first 150 ms this makes 350 ms, past the end of the 300 ms snap,
            // so the page must rest exactly on the bound.
            run_ticks(200);
            EXPECT_EQ(band->x, -360);
        } else {
            run_ticks(2000);
            EXPECT_LT(band->x, -60) << "the glide carries on";
            EXPECT_GT(band->x, -360) << "and stops on its own";
        }
        // Ends any scrolling still under way, so it cannot move the page after the next row has
        // set it back to 0.
        wmt_scene_scroll_abort(system.scene);
    }
    // Never past the ends.
    touch(WMT_EV_GESTURE_DRAG, -500, 0);
    EXPECT_EQ(band->x, -360);
}

TEST_F(EqualizerScreen, PresetMenuStoresAndMarksTheChosenRow) {
    open();
    tap_title("eq_title_iv_preset");
    ASSERT_TRUE(dialog_open("equalizer_menu"));
    EXPECT_EQ(marked_rows(), "custom");
    menu_click("pop");
    EXPECT_EQ(sys_data_get(SYS_DATA_EQ_TYPE), 1);
    // The open page takes over the new curve at once, without being closed and opened again.
    for (int32_t b = 0; b < QN_EQ_BANDS; ++b) EXPECT_EQ(s->values[b], qn_equalizer_builtin[1][b]) << b;
    close_dialog("equalizer_menu");
    tap_title("eq_title_iv_preset");
    EXPECT_EQ(marked_rows(), "pop");
    // While the menu is open the graph takes nothing; a tap beside the menu closes it.
    touch(WMT_EV_ACTION_DOWN, band_x(2), kMiddle);
    EXPECT_EQ(s->selected, -1);
    touch(WMT_EV_GESTURE_CLICK, band_x(2), kMiddle);
    close_dialog("equalizer_menu");
    // A stored preset without a row marks custom.
    sys_data_set(SYS_DATA_EQ_TYPE, 9);
    tap_title("eq_title_iv_preset");
    EXPECT_EQ(marked_rows(), "custom");
    close_dialog("equalizer_menu");
}

TEST_F(EqualizerScreen, BackClosesBothPagesOnTheNextTurn) {
    open();
    tap_title("eq_title_iv_back");
    EXPECT_NE(qn_activity_find_view(a, "vg_equalizer_orlo"), nullptr) << "deferred";
    ::testing::internal::CaptureStdout();
    // The tap only schedules the close, so the views survive the click handler that is still
    // running on them. This call carries the close out.
    qn_activity_run_scheduled_close(a);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(qn_activity_find_view(a, "vg_eq_title_orlo"), nullptr);
    EXPECT_EQ(qn_activity_find_view(a, "vg_equalizer_orlo"), nullptr);
    EXPECT_EQ(a->eq_page, nullptr);
    // Closed by its own name (as the side menu does before reopening), it takes its title page.
    open();
    ::testing::internal::CaptureStdout();
    qn_activity_close_view(a, "vg_equalizer_orlo");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(qn_activity_find_view(a, "vg_eq_title_orlo"), nullptr);
}

TEST_F(EqualizerScreen, Pictures) {
    for (int32_t theme : {0, 1, 3, 5}) {  // the first theme's own set, the default dark one, both light
        SCOPED_TRACE(theme);
        // A new theme needs a newly built activity, so the old one is closed and freed, and the
        // null makes open() create another.
        if (a) {
            close_all();
            free_activity(a);
            a = nullptr;
        }
        sys_data_set(SYS_DATA_THEME, theme);
        sys_data_set(SYS_DATA_EQ_TYPE, 3);
        sys_data_set_eq_level(3, 1);
        open();
        // Band 4 of preset 3 is 0 dB and the level is 1, so its knob sits one step of 15 pixels
        // above the middle.
        touch(WMT_EV_ACTION_DOWN, band_x(4), kMiddle - 15);  // band 4 selected
        EXPECT_TRUE(shot("equalizer_theme" + std::to_string(theme + 1)));
        touch(WMT_EV_ACTION_UP);
    }
    // The page from the last round, theme 5, is still open here, so the menu picture is taken in
    // that theme.
    tap_title("eq_title_iv_preset");
    EXPECT_TRUE(shot("equalizer_menu"));
    close_dialog("equalizer_menu");
}

}  // namespace
