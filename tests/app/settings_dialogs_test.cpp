// The setting dialogs opened from the committed layouts under the null host, over a page with a
// status bar: the slider ends and drags, the timer switch, the font size restart rule, the
// colour editor, the clock and date wheels with a fake local clock, and the two shutdown
// countdowns on a fake tick clock.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/keys/keys.h"
#include "app/settings/settings.h"
#include "app/settings_dialogs/services.h"
#include "app/settings_dialogs/settings_dialogs.h"
#include "quarn/activity/view_walks.h"
#include "quarn/graphics/image_ops.h"
#include "quarn/system/timer.h"
#include "tests/app/topbar_fixture.h"
#include "tests/support/wait.h"

namespace {

using namespace topbar_test;

// Counts restarts from the set_start_mode hook and from the restart_main service. It is a global
// because both are plain function pointers, and a lambda turned into one cannot capture.
int32_t g_restarts = 0;
// The local time that the dialogs see. The installed function copies it at each call, so a test
// may change it while a dialog is open.
std::tm g_clock{};

// Opens the dialogs over a real page with counted restarts and a settable clock, and gives the
// tests helpers to find views, send touches, move the fake tick clock and wait for a dialog's
// thread to end.
class SettingsDialogs : public TopbarTest {
protected:
    void SetUp() override {
        TopbarTest::SetUp();
        ASSERT_EQ(qn_touch_dialog_list_create(), 0);
        // The hook table is filled first and set_start_mode replaced afterwards; the other way
        // round the fill could put the real one back.
        qn_dialog_fill_hooks(&hooks);
        hooks.set_start_mode = [](const char*) { ++g_restarts; };
        qn_activity_set_hooks(&hooks);
        g_restarts = 0;
        g_clock = {};
        // 9 March 2024, 14:30:05: years count from 1900 and months from 0. The wheel tests work
        // out their starting rows from these fields.
        g_clock.tm_year = 2024 - 1900;
        g_clock.tm_mon = 2;
        g_clock.tm_mday = 9;
        g_clock.tm_hour = 14;
        g_clock.tm_min = 30;
        g_clock.tm_sec = 5;
        qn_settings_set_local_time([](std::tm* out) { *out = g_clock; });
        sys_data_set(SYS_DATA_THEME, 1);
        open_page();
    }
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        // The dialogs are destroyed before the timers are cleared, the clock function is reset and
        // the base fixture takes down the page.
        qn_touch_dialog_list_destroy();
        ::testing::internal::GetCapturedStdout();
        qn_timer_clear();
        qn_settings_set_local_time(nullptr);
        TopbarTest::TearDown();
    }

    // Runs `open` with its printed log thrown away. Google Test allows one stdout capture at a
    // time, so `open` must not start another.
    qn_touch_dialog* quietly(const std::function<qn_touch_dialog*()>& open) {
        ::testing::internal::CaptureStdout();
        qn_touch_dialog* d = open();
        ::testing::internal::GetCapturedStdout();
        return d;
    }
    template <typename T = qn_view>
    T* view(const char* name, const char* kind) {
        // The cast checks nothing, so T and `kind` must belong together; bar, image and text each
        // pair them correctly. The result has to be tested for null where the view may be absent.
        return reinterpret_cast<T*>(qn_layout_find_view(a->layout, name, kind));
    }
    qn_progress_bar* bar(const char* name) { return view<qn_progress_bar>(name, QN_LAYOUT_KIND_PROGRESS_BAR); }
    qn_imageview* image(const char* name) { return view<qn_imageview>(name, QN_LAYOUT_KIND_IMAGEVIEW); }
    // A missing view and a view without text both give an empty string. Each UTF-16 unit is cut
    // down to one char, so only ASCII texts compare properly.
    std::string text(const char* name) {
        auto* tv = view<qn_textview>(name, QN_LAYOUT_KIND_TEXTVIEW);
        std::string out;
        for (const char16_t* p = tv && tv->text ? tv->text : u""; *p; ++p) out += char(*p);
        return out;
    }
    // A touch event of the walk through the dialog's tree (coordinates in the card).
    int32_t send(qn_touch_dialog* d, int32_t type, int32_t x, int32_t y, float vy = 0) {
        wmt_event e{};
        e.type = type;
        e.time = dev().tick;
        e.x = x;
        e.y = y;
        // v[1] carries the vertical speed, which only the fling events in these tests set; for the
        // others it stays 0.
        e.v[1] = wmt_event_word(vy);
        return qn_activity_walk_touch(a, d->scene_view, d->root, &e);
    }
    // A tap on a named view: down, up and click at its centre.
    void tap(qn_touch_dialog* d, const char* name, const char* kind) {
        qn_view* v = view(name, kind);
        ASSERT_NE(v, nullptr) << name;
        // The view's own rectangle is turned in place into one relative to the dialog's scene
        // view, the coordinates that send expects.
        wmt_rect r = v->rect;
        qn_view_get_abs_rect(d->root, d->scene_view, v, &r);
        const int32_t x = r.x + r.w / 2, y = r.y + r.h / 2;
        ::testing::internal::CaptureStdout();
        for (int32_t type : {int32_t(WMT_EV_ACTION_DOWN), int32_t(WMT_EV_ACTION_UP), int32_t(WMT_EV_GESTURE_CLICK)})
            send(d, type, x, y);
        ::testing::internal::GetCapturedStdout();
    }
    // Waits for the dialog's thread to end and frees it as the loop does: the close's log.
    std::string reap() {
        ::testing::internal::CaptureStdout();
        // Polls every 5 ms of real time until no dialog is left, or until kGuard has passed. The
        // log is returned in either case, so callers judge the outcome by its text.
        qn_test::eventually([&] { return qn_touch_dialog_reap() == 0; },
                            qn_test::kGuard, std::chrono::milliseconds(5));
        return ::testing::internal::GetCapturedStdout();
    }
    std::string close(qn_touch_dialog* d) {
        // The control call only asks for the close. The dialog's thread still has to end before
        // the dialog can be freed, which is why reap follows.
        qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
        return reap();
    }
    // Runs the scene's scroll or fling to its end, one tick each 20 ms of the fake clock.
    void settle() {
        ::testing::internal::CaptureStdout();
        // The limit of 200 steps of 20 ms, 4 seconds of the fake clock, keeps a scroll that never
        // finishes from hanging the test.
        for (int32_t i = 0; i < 200 && !wmt_scene_scroll_finished(system.scene); ++i) {
            dev().tick += 20;
            wmt_event tick{};
            tick.type = WMT_EV_TICK;
            tick.time = dev().tick;
            wmt_scene_dispatch_event(system.scene, &tick);
        }
        // One more tick is sent after the loop, so the scene gets at least one even if the scroll
        // had already finished on entry.
        wmt_event tick{};
        tick.type = WMT_EV_TICK;
        tick.time = dev().tick += 20;
        wmt_scene_dispatch_event(system.scene, &tick);
        ::testing::internal::GetCapturedStdout();
    }
    std::string row_value(int32_t row) {
        // The buffer starts zeroed, so a row that writes nothing reads as an empty string. As in
        // text, only ASCII survives the narrowing.
        char16_t out[33] = {};
        qn_sys_set_row_value(row, out, 33);
        std::string ascii;
        for (char16_t* p = out; *p; ++p) ascii += char(*p);
        return ascii;
    }

    // A member rather than a local of SetUp, because its address is handed to
    // qn_activity_set_hooks and must stay good through the test.
    qn_activity_hooks hooks{};
};

// ---------------------------------------------------------------------------------------------
// Sliders, switch, font size, colour.

TEST_F(SettingsDialogs, SliderEndsStoreTheRange) {
    const struct {
        qn_touch_dialog* (*show)(void*, qn_activity*);
        const char* base;
        uint32_t item;
        int32_t low, high;
        const char* high_text;
    } rows[] = {
        {qn_settings_bkl_time_dialog_show, "settings_bkl_time", SYS_DATA_BACKLIGHT_TIME, 10, 120, "120"},
        {qn_settings_brightness_dialog_show, "settings_brightness", SYS_DATA_BRIGHTNESS, 1, 100, "100%"},
        {qn_settings_powersave_time_dialog_show, "settings_powersave_time", SYS_DATA_POWERSAVE_TIME, 1, 10, "10"},
    };
    // Both features are switched on before the dialogs open, since a switched-off backlight timer
    // opens with its slider disabled.
    sys_data_set(SYS_DATA_BACKLIGHT_TIMER, 1);
    sys_data_set(SYS_DATA_POWERSAVE, 1);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.base);
        qn_touch_dialog* d = quietly([&] { return r.show(nullptr, a); });
        ASSERT_NE(d, nullptr);
        // Showing a dialog that is already open returns the open one and makes no second.
        EXPECT_EQ(quietly([&] { return r.show(nullptr, a); }), d) << "the open one";
        const std::string pb = std::string(r.base) + "_pb", val = std::string(r.base) + "_tv_val";
        qn_progress_bar* b = bar(pb.c_str());
        ASSERT_NE(b, nullptr);
        ASSERT_NE(b->on_change, nullptr);
        // The bar's callbacks are called directly with a fraction from 0 to 1, where 0 must store
        // the low end and 1 the high end.
        b->on_change(b, 0.0f);
        EXPECT_EQ(sys_data_get(r.item), r.low);
        b->on_release(b, 1.0f);
        EXPECT_EQ(sys_data_get(r.item), r.high);
        EXPECT_EQ(text(val.c_str()), r.high_text);
        // The fraction is scaled to the range and cut to a whole number. For the backlight time,
        // 110 * 0.999 = 109.89 becomes 109, and adding the low end 10 gives 119, one below the
        // top.
        b->on_change(b, 0.999f);
        EXPECT_EQ(sys_data_get(r.item), r.high - 1) << "truncated: the top needs the very end";
        close(d);
    }
}

TEST_F(SettingsDialogs, BrightnessDragStoresEveryValuePassedAndTheListShowsTheLast) {
    // Opened as the system settings list's brightness row opens it.
    qn_settings_dialogs_install();
    ::testing::internal::CaptureStdout();
    // Row 2 is the brightness row. The action returns no dialog here, so the test looks it up by
    // name.
    qn_sys_set_row_action(a, 2);
    ::testing::internal::GetCapturedStdout();
    qn_touch_dialog* d = nullptr;
    ASSERT_EQ(qn_touch_dialog_find("settings_brightness", &d), 1);
    qn_progress_bar* b = bar("settings_brightness_pb");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->left_rect.y, b->base.rect.h * 4 / 5) << "labels placed by hand outside theme 0";
    EXPECT_EQ(b->label_size, 16);
    for (int32_t step = 1; step <= 20; ++step) {
        // Each step moves the bar by 1/40, and every value on the way must be stored, not just the
        // last. Step 10 gives 99 * 0.25 = 24.75, cut to 24, plus 1 is 25; step 20 gives 49.5, so
        // 50.
        b->on_change(b, float(step) / 40);
        EXPECT_EQ(sys_data_get(SYS_DATA_BRIGHTNESS), int32_t(99.0f * (float(step) / 40)) + 1) << step;
    }
    EXPECT_EQ(text("settings_brightness_tv_val"), "50%");
    close(d);
    // The list row is read after the close and must show the last value dragged to, without a
    // separate confirmation.
    EXPECT_EQ(row_value(2), "50%");
}

TEST_F(SettingsDialogs, BacklightTimerOffDisablesTheSliderUntilTheSwitchIsTapped) {
    sys_data_set(SYS_DATA_BACKLIGHT_TIMER, 0);
    sys_data_set(SYS_DATA_BACKLIGHT_TIME, 30);
    qn_touch_dialog* d = quietly([&] { return qn_settings_bkl_time_dialog_show(nullptr, a); });
    ASSERT_NE(d, nullptr);
    qn_progress_bar* b = bar("settings_bkl_time_pb");
    ASSERT_NE(b, nullptr);
    auto* node = static_cast<qn_layout_progress_node*>(
        qn_layout_find_node(a->layout, "settings_bkl_time_pb", QN_LAYOUT_KIND_PROGRESS_BAR));
    ASSERT_NE(node, nullptr);
    // The node keeps a second set of pictures right after the first QN_LAYOUT_IMAGES entries. In
    // that set entry 2 is the progress picture of a disabled slider and entry 0 that of an enabled
    // one.
    qn_bitmap** focus = node->images + QN_LAYOUT_IMAGES;
    EXPECT_EQ(b->touch_enabled, 0);
    EXPECT_EQ(b->progress_image, focus[2]);
    // For this switch state 1 is the off picture and 0 the on picture, the reverse of the stored
    // setting. The colour editor's switch uses 1 for on.
    EXPECT_EQ(image("settings_bkl_time_iv_type")->state, 1);
    // The bar counts from the low end of the range, so a stored 30 sits at 30 - 10 = 20.
    EXPECT_EQ(b->get_value(b), 20.0f);
    EXPECT_EQ(text("settings_bkl_time_tv_val"), "30");

    // The tap goes to the label, not the switch picture: the label has to work the switch as well.
    // The slider must come alive at once, without reopening the dialog.
    tap(d, "settings_bkl_time_tv_type", QN_LAYOUT_KIND_TEXTVIEW);
    EXPECT_EQ(sys_data_get(SYS_DATA_BACKLIGHT_TIMER), 1);
    EXPECT_EQ(b->touch_enabled, 1);
    EXPECT_EQ(b->progress_image, focus[0]);
    EXPECT_EQ(image("settings_bkl_time_iv_type")->state, 0);
    close(d);
    EXPECT_EQ(row_value(3), "30s");
}

TEST_F(SettingsDialogs, FontSizeRestartsOnlyWhenClosedOnANewSize) {
    // The index in this array is also the stored font size: 0 small, 1 middle, 2 big. The taps in
    // the rows below rely on that.
    const char* groups[] = {"settings_font_size_vg_small", "settings_font_size_vg_middle",
                            "settings_font_size_vg_big"};
    // Each row starts at size 1. Taps {2, 1} end where they began and must not restart, while {0}
    // ends on a new size and must restart once.
    const struct {
        const char* what;
        std::vector<int32_t> taps;
        int32_t restarts;
    } rows[] = {
        {"nothing", {}, 0}, {"the same", {1}, 0}, {"another and back", {2, 1}, 0}, {"another", {0}, 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        sys_data_set(SYS_DATA_FONT_SIZE, 1);
        g_restarts = 0;
        qn_touch_dialog* d = quietly([&] { return qn_settings_font_size_dialog_show(nullptr, a); });
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(image("settings_font_size_iv_middle_select")->state, 1);
        for (int32_t t : r.taps) {
            tap(d, groups[t], QN_LAYOUT_KIND_VIEWGROUP);
            EXPECT_EQ(sys_data_get(SYS_DATA_FONT_SIZE), t) << "stored at once";
        }
        if (!r.taps.empty()) {
            EXPECT_EQ(image("settings_font_size_iv_small_select")->state, r.taps.back() == 0 ? 1 : 0);
        }
        // This area is what confirms the choice. The restart is decided here by comparing the size
        // at the end with the one at the opening, not by counting taps.
        tap(d, "settings_font_size_vg_back", QN_LAYOUT_KIND_VIEWGROUP);
        reap();
        EXPECT_EQ(g_restarts, r.restarts);
    }
}

// Builds an opaque ARGB word with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. The
// colour comes from qn_hsl_to_rgb, so the tests check which values were painted, not the
// conversion.
uint32_t hsl(int32_t h, int32_t s, int32_t l) {
    int32_t r = 0, g = 0, b = 0;
    qn_hsl_to_rgb(h, s, l, &r, &g, &b);
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Reads one 32-bit word per pixel and takes rows to be exactly `width` pixels long, so it is only
// for ARGB8888 pictures; the caller must check the format.
uint32_t pixel(const qn_bitmap* b, int32_t x, int32_t y) {
    return static_cast<const uint32_t*>(b->pixels)[y * b->width + x];
}

TEST_F(SettingsDialogs, ColourSwatchesWaitForTheTintAndTheBackgroundStoresAChange) {
    sys_data_set(SYS_DATA_COLOR, 0);
    sys_data_set(SYS_DATA_COLOR_HUE, 10);
    sys_data_set(SYS_DATA_COLOR_SATURATION, 20);
    qn_touch_dialog* d = quietly([&] { return qn_settings_color_dialog_show(nullptr, a); });
    ASSERT_NE(d, nullptr);
    qn_progress_bar* hue = bar("settings_color_pb");
    qn_progress_bar* sat = bar("settings_color_brightness_pb");
    ASSERT_TRUE(hue && sat);
    EXPECT_EQ(hue->touch_enabled, 0);
    EXPECT_EQ(text("settings_color_tv_attr"), "10");
    // The preview: swatch fills and the two ramps, on the 32-bit pictures.
    const qn_bitmap* swatch = image("settings_color_iv_color_1")->image;
    ASSERT_NE(swatch, nullptr);
    ASSERT_EQ(swatch->format, QN_FORMAT_ARGB8888);
    EXPECT_EQ(pixel(swatch, 0, 0), hsl(232, 207, 102));
    const qn_bitmap* ramp = hue->track_image;
    ASSERT_EQ(ramp->format, QN_FORMAT_ARGB8888);
    // The hue ramp runs from left to right over 240 steps at full saturation. At the middle column
    // of a picture 200 wide the hue would be 100 * 240 / 200 = 120.
    EXPECT_EQ(pixel(ramp, ramp->width / 2, ramp->height - 1), hsl(ramp->width / 2 * 240 / ramp->width, 240, 128));
    EXPECT_EQ(pixel(sat->track_image, 0, 0), hsl(10, 0, 128));

    // With the tint off a swatch tap must be ignored, so the hue text keeps the stored 10.
    tap(d, "settings_color_iv_color_2", QN_LAYOUT_KIND_IMAGEVIEW);
    EXPECT_EQ(text("settings_color_tv_attr"), "10") << "the tint is off";
    tap(d, "settings_color_iv_type", QN_LAYOUT_KIND_IMAGEVIEW);
    EXPECT_EQ(image("settings_color_iv_type")->state, 1);
    EXPECT_EQ(hue->touch_enabled, 1);
    // Switch and swatches change only the open editor. The settings are written when the
    // confirming area is tapped, so the stored value is still 0 here.
    EXPECT_EQ(sys_data_get(SYS_DATA_COLOR), 0) << "nothing stored while editing";
    tap(d, "settings_color_iv_color_2", QN_LAYOUT_KIND_IMAGEVIEW);
    // Swatch 2 stands for hue 28 and saturation 209. One tap has to move both texts, the hue bar
    // and the saturation ramp together.
    EXPECT_EQ(text("settings_color_tv_attr"), "28");
    EXPECT_EQ(text("settings_color_brightness_tv_attr"), "209");
    EXPECT_EQ(hue->get_value(hue), 28.0f);
    EXPECT_EQ(pixel(sat->track_image, 0, 0), hsl(28, 0, 128));
    tap(d, "settings_color_vg_back", QN_LAYOUT_KIND_VIEWGROUP);
    reap();
    // Confirming stores the switch, the hue and the saturation together and causes a single
    // restart.
    EXPECT_EQ(sys_data_get(SYS_DATA_COLOR), 1);
    EXPECT_EQ(sys_data_get(SYS_DATA_COLOR_HUE), 28);
    EXPECT_EQ(sys_data_get(SYS_DATA_COLOR_SATURATION), 209);
    EXPECT_EQ(g_restarts, 1);

    // Opened again and closed without a change: nothing is stored, nothing restarts.
    d = quietly([&] { return qn_settings_color_dialog_show(nullptr, a); });
    ASSERT_NE(d, nullptr);
    // Half of the bar is 239 * 0.5 = 119.5, cut to 119.
    bar("settings_color_pb")->on_change(bar("settings_color_pb"), 0.5f);
    EXPECT_EQ(text("settings_color_tv_attr"), "119");
    // Goes back to the stored hue 28. The extra 0.001 gives 28.239 before the cut, so rounding in
    // the float division cannot drop it to 27. The editor then closes on unchanged values, and the
    // restart count stays at 1.
    bar("settings_color_pb")->on_change(bar("settings_color_pb"), 28.0f / 239 + 0.001f);
    tap(d, "settings_color_vg_back", QN_LAYOUT_KIND_VIEWGROUP);
    reap();
    EXPECT_EQ(g_restarts, 1);
}

// The pickers apply a choice only by their Done area: Back leaves the choice unapplied, as a tap
// beside the picker does, and nothing restarts.
TEST_F(SettingsDialogs, BackAndATapBesideLeaveAPickerUnapplied) {
    // Static, so the table outlives the call that registers its address. Together with the
    // fixture's hook it makes a restart by either route count in g_restarts.
    static const qn_settings_dialogs_services kCounted = {.restart_main = [] { ++g_restarts; }};
    qn_settings_dialogs_set_services(&kCounted);
    // One picker with the taps that make a choice in it. `layer` is the view whose absence proves
    // that the picker closed, and `items` are the settings compared before and after.
    struct picked {
        const char* what;
        const char* layer;
        qn_touch_dialog* (*show)(void*, qn_activity*);
        std::vector<std::pair<const char*, const char*>> taps;  // view, layout kind
        std::vector<uint32_t> items;  // the settings that must stay as they were
    };
    const picked pickers[] = {
        {"font size", "vg_dialog_settings_font_size", qn_settings_font_size_dialog_show,
         {{"settings_font_size_vg_big", QN_LAYOUT_KIND_VIEWGROUP}}, {SYS_DATA_FONT_SIZE}},
        {"colour", "vg_dialog_settings_color", qn_settings_color_dialog_show,
         {{"settings_color_iv_type", QN_LAYOUT_KIND_IMAGEVIEW},
          {"settings_color_iv_color_2", QN_LAYOUT_KIND_IMAGEVIEW}},
         {SYS_DATA_COLOR, SYS_DATA_COLOR_HUE, SYS_DATA_COLOR_SATURATION}},
        {"theme", "vg_dialog_settings_theme", qn_settings_theme_dialog_show,
         {{"settings_theme_vg_3", QN_LAYOUT_KIND_VIEWGROUP}}, {SYS_DATA_THEME}},
    };
    for (const picked& p : pickers) {
        for (const bool by_back : {true, false}) {
            SCOPED_TRACE(std::string(p.what) + (by_back ? ", Back" : ", a tap beside"));
            // The settings are put back for every round so that each tap is a real change. The
            // theme is not reset here; it still has the 1 from SetUp, and the picker must leave it
            // so.
            sys_data_set(SYS_DATA_FONT_SIZE, 1);
            sys_data_set(SYS_DATA_COLOR, 0);
            sys_data_set(SYS_DATA_COLOR_HUE, 10);
            sys_data_set(SYS_DATA_COLOR_SATURATION, 20);
            g_restarts = 0;
            // Taken before the picker opens, because the font size is already stored on the tap;
            // closing without confirming has to put the old value back.
            std::vector<intptr_t> before;
            for (uint32_t item : p.items) before.push_back(sys_data_get(item));
            qn_touch_dialog* d = quietly([&] { return p.show(nullptr, a); });
            ASSERT_NE(d, nullptr);
            for (const auto& [name, kind] : p.taps) tap(d, name, kind);
            if (by_back) {
                ::testing::internal::CaptureStdout();
                EXPECT_EQ(qn_back_key(a), 1) << "Back answers the picker";
                ::testing::internal::GetCapturedStdout();
                reap();
            } else {
                close(d);  // what the touch rule does for a tap beside a dialog
            }
            EXPECT_EQ(qn_activity_find_view(a, p.layer), nullptr) << "the picker closed";
            std::vector<intptr_t> after;
            for (uint32_t item : p.items) after.push_back(sys_data_get(item));
            EXPECT_EQ(after, before) << "the choice was applied";
            EXPECT_EQ(g_restarts, 0);
        }
    }
    // The service table is registered globally, so it is dropped here to keep it out of the tests
    // that follow.
    qn_settings_dialogs_set_services(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Wheels.

TEST(Wheels, SnapDeltaAndMonthLengths) {
    // Rows are 30 high and there are 24 of them. The drag subtracts the delta: from 435, between
    // rows 14 and 15, forward gives 435 + 15 = 450 and backward 435 - 15 = 420. An offset already
    // on a row needs no move.
    const struct {
        int32_t forward, offset, delta;
    } snaps[] = {{1, 435, -15}, {0, 435, 15}, {1, 420, 0}, {0, 0, 0}, {1, 1, -29}, {0, 689, 29}};  // subtracted by the drag
    for (const auto& s : snaps) {
        SCOPED_TRACE(s.offset);
        EXPECT_EQ(qn_wheel_snap_delta(-30, 24, s.forward, s.offset), s.delta) << s.forward;
    }
    // Months count from 0, so 1 is February. 2000 is a leap year because 400 divides it, and 2100
    // is not because only 100 does. Month 12 lies outside the year and gets 30 days.
    const struct {
        int32_t year, month, days;
    } months[] = {{2020, 1, 29}, {2021, 1, 28}, {2000, 1, 29}, {2100, 1, 28}, {2024, 0, 31},
                  {2024, 3, 30}, {2024, 10, 30}, {2024, 11, 31}, {2024, 12, 30}};
    for (const auto& m : months) {
        qn_date_set_state s{};
        qn_date_set_days_in_month(&s, m.year, m.month);
        EXPECT_EQ(s.day_count, m.days) << m.year << "-" << m.month;
    }
}

TEST_F(SettingsDialogs, HourWheelStopsAtItsEndsAndSettlesByDirection) {
    qn_touch_dialog* d = quietly([&] { return qn_settings_clock_set_dialog_show(nullptr, a); });
    ASSERT_NE(d, nullptr);
    auto* s = reinterpret_cast<qn_clock_set_state*>(d->user);
    ASSERT_NE(s, nullptr);
    // An offset is the row number times 30: hour 14 is 420 and minute 30 is 900.
    EXPECT_EQ(s->hour_offset, 14 * 30);
    EXPECT_EQ(s->minute_offset, 30 * 30);
    qn_view* hour = view("settings_clock_set_iv_hour", QN_LAYOUT_KIND_IMAGEVIEW);
    wmt_rect r = hour->rect;
    qn_view_get_abs_rect(d->root, d->scene_view, hour, &r);
    const int32_t x = r.x + r.w / 2, y = r.y + r.h / 2;
    // Plays a whole gesture on the hour wheel: down, the moves, a release with a speed, and then
    // the fake clock until the wheel rests.
    auto drag = [&](std::vector<int32_t> moves, float release_speed) {
        ::testing::internal::CaptureStdout();
        send(d, WMT_EV_ACTION_DOWN, x, y);
        // In a drag event y carries a movement, not a position. A negative one moves the wheel to
        // later hours.
        for (int32_t dy : moves) send(d, WMT_EV_GESTURE_DRAG, 0, dy);
        send(d, WMT_EV_GESTURE_FLING, x, y, release_speed);
        ::testing::internal::GetCapturedStdout();
        settle();
    };
    // 5000 is far beyond the 690 of hour 23, so the offset must stop there and not wrap around;
    // the next drag checks the same at 0.
    drag({-30, -5000}, 0);
    EXPECT_EQ(s->hour_offset, 23 * 30) << "dragged up past the end";
    drag({30, 6000}, 0);
    EXPECT_EQ(s->hour_offset, 0);
    const struct {
        const char* what;
        std::vector<int32_t> moves;
        int32_t hour;
    } slow[] = {{"upward", {-10, -5}, 15}, {"downward", {10, 5}, 14}};
    for (const auto& m : slow) {
        SCOPED_TRACE(m.what);
        // Both cases stop between rows 14 and 15 but come from different sides. The release speed
        // is the same 100 in both, so the row must be chosen by the direction of the drag.
        s->hour_offset = m.moves[0] < 0 ? 14 * 30 : 15 * 30;
        drag(m.moves, 100.0f);
        EXPECT_EQ(s->hour_offset, m.hour * 30);
    }
    // The wheel still stands on row 14 from the last case. How far the fling runs is left open; it
    // must pass that row and end exactly on another.
    drag({-20}, -2500.0f);  // a fling settles on a row too
    EXPECT_EQ(s->hour_offset % 30, 0);
    EXPECT_GT(s->hour_offset, 14 * 30);
    close(d);
}

TEST_F(SettingsDialogs, ClockSetConfirmsOrCancels) {
    for (const char* button : {"settings_clock_set_tv_no", "settings_clock_set_tv_yes"}) {
        SCOPED_TRACE(button);
        qn_touch_dialog* d = quietly([&] { return qn_settings_clock_set_dialog_show(nullptr, a); });
        ASSERT_NE(d, nullptr);
        auto* s = reinterpret_cast<qn_clock_set_state*>(d->user);
        // The offsets are written straight into the dialog's state, rows 7 and 5, so the confirmed
        // text has to be 07:05 with the seconds at 00.
        s->hour_offset = 7 * 30;
        s->minute_offset = 5 * 30;
        tap(d, button, QN_LAYOUT_KIND_TEXTVIEW);
        const std::string log = reap();
        const bool yes = std::string(button).ends_with("yes");
        EXPECT_EQ(log.find("time = date -s 07:05:00") != std::string::npos, yes) << log;
        // Equal first and last positions mean that the text appears at most once. For the cancel
        // button both are npos, which passes as well.
        EXPECT_EQ(log.find("time = "), log.rfind("time = ")) << "one text";
    }
}

TEST_F(SettingsDialogs, DateWheelsFollowTheMonthAndConfirmDateThenTime) {
    // The 31st is chosen because April and February lack it, so the day wheel has to give way when
    // the month changes.
    g_clock.tm_mon = 0;  // 31 January 2024
    g_clock.tm_mday = 31;
    qn_touch_dialog* d = quietly([&] { return qn_date_set_dialog_show(nullptr, a); });
    ASSERT_NE(d, nullptr);
    auto* s = reinterpret_cast<qn_date_set_state*>(d->user);
    ASSERT_NE(s, nullptr);
    // The year wheel begins at 2018, so 2024 is row 6. Days count from 1, so day 31 is row 30.
    EXPECT_EQ(s->year_offset, 6 * 30);
    EXPECT_EQ(s->day_count, 31);
    EXPECT_EQ(s->day_offset, 30 * 30);
    qn_view* month = view("date_set_iv_month", QN_LAYOUT_KIND_IMAGEVIEW);
    wmt_rect r = month->rect;
    qn_view_get_abs_rect(d->root, d->scene_view, month, &r);
    // Drags the month wheel by whole rows, a positive count going to later months. With 0 the
    // wheel stays put, but the gesture still makes the dialog work out the length of the month
    // again.
    auto move_month = [&](int32_t rows) {
        ::testing::internal::CaptureStdout();
        send(d, WMT_EV_ACTION_DOWN, r.x + r.w / 2, r.y + r.h / 2);
        send(d, WMT_EV_GESTURE_DRAG, 0, -30 * rows);
        send(d, WMT_EV_GESTURE_FLING, r.x, r.y, 0.0f);
        ::testing::internal::GetCapturedStdout();
        settle();
    };
    move_month(3);  // April: 30 days
    EXPECT_EQ(s->month_offset, 3 * 30);
    EXPECT_EQ(s->day_count, 30);
    // Day 31 does not exist in April, so the wheel is pulled back from row 30 to its last row, 29.
    EXPECT_EQ(s->day_offset, 29 * 30);
    const struct {
        int32_t year;
        int32_t days;
    } februaries[] = {{2020, 29}, {2021, 28}};
    for (const auto& f : februaries) {
        // Year and month are set directly, 2020 being row 2 and February row 1, and the empty
        // gesture applies them. The day falls to the 29th in 2020 and then to the 28th in 2021.
        s->year_offset = (f.year - 2018) * 30;
        s->month_offset = 30;
        move_month(0);
        EXPECT_EQ(s->day_count, f.days) << f.year;
        EXPECT_EQ(s->day_offset, (f.days - 1) * 30);
    }
    // The 9th of March 2024.
    s->year_offset = 6 * 30;
    s->month_offset = 2 * 30;
    s->day_offset = 8 * 30;
    // The clock changes while the dialog is open. Finding 21:04:59 in the log shows that the time
    // is read on confirming, not on opening.
    g_clock.tm_hour = 21;
    g_clock.tm_min = 4;
    g_clock.tm_sec = 59;
    tap(d, "date_set_tv_yes", QN_LAYOUT_KIND_TEXTVIEW);
    const std::string log = reap();
    const size_t date = log.find("time = date -s 2024-03-09\n"), time = log.find("time = date -s 21:04:59\n");
    EXPECT_NE(date, std::string::npos) << log;
    EXPECT_NE(time, std::string::npos) << log;
    // The order matters: `date -s` with a date alone puts the time to midnight, so the time has to
    // be set after it.
    EXPECT_LT(date, time);
}

TEST_F(SettingsDialogs, TwentyFourHourChoiceRedrawsTheStatusBarClockAtOnce) {
    qn_topbar* tb = attach(page);
    ASSERT_NE(tb, nullptr);
    sys_data_set(SYS_DATA_CLOCK_24H, 0);
    qn_touch_dialog* d = quietly([&] { return qn_settings_clock_dialog_show(nullptr, a); });
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(image("settings_clock_iv_12h_select")->state, 1);
    // The clock's cache entry must hold a drawn value first; otherwise the -1 expected after the
    // tap would prove nothing.
    EXPECT_NE(tb->cache[7], -1);
    tap(d, "settings_clock_vg_24h", QN_LAYOUT_KIND_VIEWGROUP);
    EXPECT_EQ(sys_data_get(SYS_DATA_CLOCK_24H), 1);
    EXPECT_EQ(tb->cache[7], -1) << "the clock is drawn anew before the dialog closes";
    EXPECT_EQ(image("settings_clock_iv_12h_select")->state, 0);
    EXPECT_EQ(image("settings_clock_iv_24h_select")->state, 1);
    close(d);
}

// ---------------------------------------------------------------------------------------------
// Countdowns.

class Countdowns : public SettingsDialogs {
protected:
    // One second of the fake clock: the dialog's thread counts, the GUI timer shows it.
    void second() {
        // The period is 1000 ms, so 1001 makes exactly one period due.
        dev().tick += 1001;
        // The clock stands still during the wait, so the dialogs' threads must note exactly this
        // tick. Only then is the GUI timer run, or the view could still show the old count.
        const uint32_t now = dev().tick;
        EXPECT_TRUE(qn_test::eventually([now] { return periods_ran_at(now); }))
            << "a dialog's thread never ran its period";
        ::testing::internal::CaptureStdout();
        // Five timer rounds add 50 ms, too little for another period, and the short real sleeps
        // give the threads time to run.
        for (int32_t i = 0; i < 5; ++i) {
            dev().tick += 10;
            qn_timer_tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::testing::internal::GetCapturedStdout();
    }
    // Every open dialog with a period has run it at `now` (its thread notes the tick after the
    // callback).
    static bool periods_ran_at(uint32_t now) {
        qn_list* l = qn_touch_dialog_list_get();
        for (int32_t k = 0; l && k < qn_list_get_count(l); ++k) {
            auto* d = *static_cast<qn_touch_dialog**>(qn_list_get(l, k));
            // Dialogs without a period or with a thread told to quit would never note the tick, so
            // they are passed over to keep the wait from failing.
            if (!d || !d->on_period || d->thread.quit.load()) continue;
            // The dialog's own thread writes last_period_tick, so it is read under the dialog's
            // lock.
            qn_mutex_lock(d->lock, QN_WAIT_FOREVER);
            const uint32_t last = d->last_period_tick;
            qn_mutex_unlock(d->lock);
            if (last != now) return false;
        }
        return true;
    }
    qn_touch_dialog* open_power_save() {
        return quietly([&] { return static_cast<qn_touch_dialog*>(qn_power_save_shutdown_timer_dialog_show(nullptr, a)); });
    }
};

TEST_F(Countdowns, CountsTenToOneThenPowersOff) {
    qn_touch_dialog* d = open_power_save();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->period, 1000);
    EXPECT_EQ(d->keep_open, 1);
    // Asking again while the countdown is open returns the same dialog, and the count starts at 10
    // only once.
    EXPECT_EQ(open_power_save(), d) << "no second countdown";
    EXPECT_EQ(text("save_timer_tv_time"), "10");
    for (int32_t shown = 9; shown >= 1; --shown) {
        second();
        EXPECT_EQ(text("save_timer_tv_time"), std::to_string(shown));
    }
    EXPECT_EQ(qn_touch_dialog_reap(), 1) << "still open at 1";
    // The last second is stepped by hand, without second(), because this period ends the dialog
    // instead of showing another number.
    dev().tick += 1001;
    const std::string log = reap();
    // Off as the dialog goes: the count's last second was the power-off's pause.
    EXPECT_NE(log.find("qn_power_off at once"), std::string::npos) << log;
}

TEST_F(Countdowns, ButtonsLogTheirTouchesPowerOffNowOrCancel) {
    // The sure button is tried at once with the count at 10, the cancel button after nine seconds
    // with the count at 1, the last moment at which it can still stop the power-off.
    const struct {
        const char* button;
        int32_t seconds;
        bool off;
    } rows[] = {{"save_timer_tv_sure", 0, true}, {"save_timer_tv_cancel", 9, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.button);
        qn_touch_dialog* d = open_power_save();
        ASSERT_NE(d, nullptr);
        for (int32_t i = 0; i < r.seconds; ++i) second();
        // A tap outside the buttons changes nothing.
        tap(d, "save_timer_tv_label", QN_LAYOUT_KIND_TEXTVIEW);
        EXPECT_EQ(qn_touch_dialog_reap(), 1);
        qn_view* v = view(r.button, QN_LAYOUT_KIND_TEXTVIEW);
        wmt_rect rect = v->rect;
        qn_view_get_abs_rect(d->root, d->scene_view, v, &rect);
        ::testing::internal::CaptureStdout();
        send(d, WMT_EV_ACTION_DOWN, rect.x + 1, rect.y + 1);
        send(d, WMT_EV_GESTURE_CLICK, rect.x + 1, rect.y + 1);
        const std::string touches = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(touches.find("qn_power_save_shutdown_timer_dialog"), std::string::npos) << touches;
        EXPECT_NE(touches.find("on_touch  7  ("), std::string::npos) << touches;
        // No close is requested here: the click alone must end the dialog, and the log tells
        // whether it powered off.
        const std::string log = reap();
        EXPECT_EQ(log.find("qn_power_off at once") != std::string::npos, r.off) << log;
    }
}

TEST_F(Countdowns, BothKindsRunTogetherOnTheirOwnCounts) {
    qn_touch_dialog* save = open_power_save();
    // Two seconds bring the first count to 8 before the second dialog opens at 10. One shared
    // second later they must show 7 and 9.
    second();
    second();
    auto* sleep = quietly([&] { return static_cast<qn_touch_dialog*>(qn_sleep_shutdown_timer_dialog_show(nullptr, a)); });
    ASSERT_TRUE(save && sleep && save != sleep);
    second();
    EXPECT_EQ(text("save_timer_tv_time"), "7");
    EXPECT_EQ(text("sleep_timer_tv_time"), "9");
    // Closing one countdown from outside must not power off, and the other has to go on from its
    // own count, 7 to 6.
    qn_touch_dialog_control(sleep, QN_DIALOG_CTRL_CLOSE);
    EXPECT_EQ(reap().find("qn_power_off"), std::string::npos);
    second();
    EXPECT_EQ(text("save_timer_tv_time"), "6");
    close(save);
}

}  // namespace
