// The pull-down menu: its movement (drags, the fling rules, the snap at the scroll end, the tap
// outside the panel, the reset when a page opens) and its toggle table against a fake settings
// side (locks, dialogs, page mirrors, posted messages).
#include <cstring>
#include <string>
#include <vector>

#include "app/pull_menu/pull_menu.h"
#include "quarn/guifonts/guifonts.h"
#include "tests/app/topbar_fixture.h"

namespace {

using namespace topbar_test;

std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
}
int32_t g_locked = 0;    // the item locked on the current output, 0 for none
int32_t g_language = 2;  // the settings' language code: 2 English, 0 simplified Chinese

const qn_pull_menu_services kRecorded = {
    .item_locked = [](int32_t item) { return item == g_locked ? 1 : 0; },
    .output_select_dialog = [](qn_activity*) { calls().push_back("output_select"); },
    .replaygain_dialog = [](qn_activity*) { calls().push_back("replaygain"); },
    .sleep_time_dialog = [](qn_activity*) { calls().push_back("sleep_time"); },
    .usb_mode_dialog = [](qn_activity*) { calls().push_back("usb_mode"); },
    .net_settings_refresh = [](qn_activity*, const char* n) { calls().push_back(n); },
    .play_settings_refresh = [](qn_activity*, const char* n) { calls().push_back(n); },
    .sys_settings_refresh = [](qn_activity*, const char* n) { calls().push_back(n); },
    .wifi_list_refresh = [](qn_activity*) { calls().push_back("wifi_list"); },
    .bt_list_refresh = [](qn_activity*) { calls().push_back("bt_list"); },
    .post_message = [](int32_t code) {
        calls().push_back("post " + std::to_string(code));
        return 0;
    },
    .set_volume_mode = [](int32_t mode) { calls().push_back("mode " + std::to_string(mode)); },
};

int32_t float_word(float f) {
    int32_t w;
    std::memcpy(&w, &f, sizeof w);
    return w;
}

class PullDown : public TopbarTest {
protected:
    void SetUp() override {
        TopbarTest::SetUp();
        calls().clear();
        g_locked = 0;
        qn_pull_menu_set_services(&kRecorded);
        sys_data_set(SYS_DATA_LANGUAGE, g_language);
        before_create();
        open_page();
        a->pull.enabled = 1;
        a->pull.menu = QN_PULL_NONE;
        ::testing::internal::CaptureStdout();
        menu = qn_pull_down_menu_create(a, "orlo_pull_down_menu");
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(menu, nullptr);
        root = a->pull.root[QN_PULL_DOWN];
        ASSERT_NE(root, nullptr);
        rest = a->pull.rest_y[QN_PULL_DOWN];
        open = a->pull.open_y[QN_PULL_DOWN];
    }
    void TearDown() override {
        qn_pull_menu_set_services(nullptr);
        TopbarTest::TearDown();
    }
    virtual void before_create() {}
    wmt_view* bar() {
        const std::string name =
            "vg_topbar##" + std::to_string(menu->view->z + 1);
        return qn_activity_find_view(a, name.c_str());
    }
    void gesture(qn_view_gesture_fn fn, int32_t type, int32_t x = 0, int32_t y = 0, float vy = 0) {
        wmt_event e{};
        e.type = type;
        e.x = x;
        e.y = y;
        e.v[1] = float_word(vy);
        ::testing::internal::CaptureStdout();
        fn(root, menu->view, &e);
        ::testing::internal::GetCapturedStdout();
    }
    void touch_down(int32_t y) {
        a->raw_y = y;
        gesture(root->gestures.down, WMT_EV_ACTION_DOWN);
    }
    void touch_up(int32_t y) {
        a->raw_y = y;
        gesture(root->gestures.up, WMT_EV_ACTION_UP);
    }
    void drag(int32_t dy) { gesture(root->gestures.drag, WMT_EV_GESTURE_DRAG, 0, dy); }
    // The fling, then the end of the timed scroll it started (if any), reached before the
    // scroll's drag steps: the snap alone must bring the menu to its end position.
    void fling(float vy) {
        gesture(root->gestures.fling, WMT_EV_GESTURE_FLING, 0, 0, vy);
        if (wmt_scene_scroll_target(system.scene) != menu->view) return;
        wmt_scene_scroll_abort(system.scene);
        gesture(root->gestures.scroll_end, WMT_EV_SCROLL_END);
    }
    int32_t y() { return menu->view->y; }
    std::string click(const char* word) {
        qn_view* v = qn_layout_find_view(a->layout, (std::string("pull_down_menu_iv_") + word).c_str(),
                                         "imageview");
        EXPECT_NE(v, nullptr) << word;
        calls().clear();
        if (v && v->gestures.click) gesture(v->gestures.click, WMT_EV_GESTURE_CLICK);
        std::string out;
        for (const std::string& c : calls()) out += (out.empty() ? "" : ", ") + c;
        return out;
    }
    int32_t state(const char* word) {
        auto* v = reinterpret_cast<qn_imageview*>(qn_layout_find_view(
            a->layout, (std::string("pull_down_menu_iv_") + word).c_str(), "imageview"));
        return v ? v->state + (v->base.hidden ? 10 : 0) : -1;
    }
    qn_pull_down_menu* menu = nullptr;
    qn_view* root = nullptr;
    int32_t rest = 0, open = 0;
};

TEST_F(PullDown, RestsAboveTheScreenWithItsOwnStatusBar) {
    EXPECT_LT(rest, -152);
    EXPECT_EQ(open, 0);
    EXPECT_EQ(y(), rest);
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(bar()->y, rest);
    a->drag_axis = 0;
    drag(120);
    EXPECT_EQ(y(), rest + 120);
    EXPECT_EQ(bar()->y, rest + 120);
}

TEST_F(PullDown, FlingsEndExactlyAtOpenOrRest) {
    struct row {
        const char* what;
        int32_t start;  // where the menu stands before the gesture
        int32_t down, up;
        float vy;
        int32_t expected;
    };
    const row rows[] = {
        {"slow, finger 20 -> 200 opens", 1, 20, 200, 100.0f, 0},
        {"slow, finger 200 -> 20 closes", 2, 200, 20, -100.0f, 1},
        {"slow at open does nothing", 0, 200, 20, -100.0f, 0},
        {"fast negative closes whatever the travel", 2, 20, 200, -900.0f, 1},
        {"fast positive opens", 1, 200, 20, 900.0f, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        qn_pull_down_menu_reset(a);
        a->drag_axis = 0;
        if (r.start == 0) drag(open - rest);  // fully open
        if (r.start == 2) drag(150);          // pulled part way
        const int32_t before = y();
        touch_down(r.down);
        touch_up(r.up);
        fling(r.vy);
        const int32_t want = r.expected == 0 ? open : rest;
        EXPECT_EQ(y(), r.start == 0 && r.expected == 0 ? before : want);
        EXPECT_EQ(bar()->y, y());
    }
}

TEST_F(PullDown, TapOutsideThePanelClosesItATapBetweenTogglesDoesNot) {
    a->drag_axis = 0;
    drag(open - rest);
    ASSERT_EQ(y(), open);
    a->raw_x = 180, a->raw_y = 150;  // on the panel between the two rows
    gesture(root->gestures.click, WMT_EV_GESTURE_CLICK);
    EXPECT_EQ(wmt_scene_scroll_target(system.scene), nullptr);
    a->raw_x = 180, a->raw_y = 420;  // below it
    gesture(root->gestures.click, WMT_EV_GESTURE_CLICK);
    EXPECT_EQ(wmt_scene_scroll_target(system.scene), menu->view);
    wmt_scene_scroll_abort(system.scene);
}

TEST_F(PullDown, CreatingAPageReturnsItToRest) {
    a->drag_axis = 0;
    drag(200);
    qn_activity_hooks hooks{};
    hooks.pull_menu_reset = qn_pull_menu_reset;
    qn_activity_set_hooks(&hooks);
    a->pull.menu = QN_PULL_DOWN;
    a->pull.state = QN_PULL_PULLING;
    tree.write("layout/theme1/other.view",
               R"({"viewgroup": {"name": "vg_other", "type": "wmt_view", "wmtview_w": 360,
                   "wmtview_h": 480, "w": 360, "h": 480, "zorder": 200, "viewgroup": true},
                   "add_layout": true})");
    ::testing::internal::CaptureStdout();
    qn_theme_open_view(a, "other.view", nullptr, 0);
    ::testing::internal::GetCapturedStdout();
    qn_activity_set_hooks(nullptr);
    EXPECT_EQ(y(), rest);
    EXPECT_EQ(bar()->y, rest);
    EXPECT_EQ(a->pull.menu, QN_PULL_NONE);
    EXPECT_EQ(a->pull.state, QN_PULL_IDLE);
}

TEST_F(PullDown, TogglesWriteTheirSettingsAndMirrorThePages) {
    sys_data_set(SYS_DATA_WIFI, 0);
    sys_data_set(SYS_DATA_BLUETOOTH, 1);
    sys_data_set(SYS_DATA_DLNA, 0);
    sys_data_set(SYS_DATA_AIRPLAY, 1);
    EXPECT_EQ(click("wifi"), "wifi_list");
    EXPECT_EQ(sys_data_get(SYS_DATA_WIFI), 1);
    EXPECT_EQ(state("wifi"), 1);
    EXPECT_EQ(state("wifi_bg"), 1);
    EXPECT_EQ(click("bt"), "bt_list");
    EXPECT_EQ(sys_data_get(SYS_DATA_BLUETOOTH), 0);
    EXPECT_EQ(click("dlna"), "post " + std::to_string(QN_MSG_DLNA_TURN_ON));
    EXPECT_EQ(sys_data_get(SYS_DATA_DLNA), 1);
    EXPECT_EQ(click("airplay"), "post " + std::to_string(QN_MSG_AIRPLAY_TURN_OFF));
    EXPECT_EQ(sys_data_get(SYS_DATA_AIRPLAY), 0);

    sys_data_set(SYS_DATA_USB_MODE, 2);
    for (int32_t want : {1, 0, 1}) {
        click("usb");
        EXPECT_EQ(sys_data_get(SYS_DATA_USB_MODE), want);
        EXPECT_EQ(state("usb"), want);
    }

    // Line out on asks first: dialog, menu back to rest, setting unchanged.
    sys_data_set(SYS_DATA_LINE_OUT, 0);
    a->drag_axis = 0;
    drag(200);
    EXPECT_EQ(click("output"), "output_select");
    EXPECT_EQ(sys_data_get(SYS_DATA_LINE_OUT), 0);
    EXPECT_EQ(y(), rest);
    sys_data_set(SYS_DATA_LINE_OUT, 1);
    EXPECT_EQ(click("output"), "mode 0, play_settings_iv_lo");
    EXPECT_EQ(sys_data_get(SYS_DATA_LINE_OUT), 0);
    EXPECT_EQ(state("output"), 0);

    EXPECT_EQ(click("replaygain"), "replaygain");
    EXPECT_EQ(click("sleep"), "sleep_time");
}

TEST_F(PullDown, ALockedGainShowsItsShadeAndIgnoresClicks) {
    sys_data_set(SYS_DATA_GAIN, 1);
    g_locked = SYS_DATA_GAIN;
    qn_pull_down_menu_refresh_item(a, menu->view, "pull_down_menu_iv_gain");
    EXPECT_EQ(state("gain_shade"), 1);  // shown
    EXPECT_EQ(state("gain"), 11);       // hidden
    EXPECT_EQ(click("gain"), "");
    EXPECT_EQ(sys_data_get(SYS_DATA_GAIN), 1);
    g_locked = 0;
    EXPECT_EQ(click("gain"), "mode 0, play_settings_iv_gain");
    EXPECT_EQ(state("gain"), 0);
    EXPECT_EQ(state("gain_shade"), 10);
}

TEST_F(PullDown, ReplayGainTrackAndAlbumBothShowOn) {
    for (int32_t value : {0, 1, 2}) {
        sys_data_set(SYS_DATA_REPLAYGAIN, value);
        qn_pull_down_menu_refresh_item(a, nullptr, "pull_down_menu_iv_replaygain");
        EXPECT_EQ(state("replaygain"), value ? 1 : 0) << value;
    }
}

// The menu open over a page, all toggles on except gain (locked on this output) and line out,
// USB in storage mode, as a person sees it in English and in simplified Chinese.
class PullDownPictures : public PullDown, public ::testing::WithParamInterface<int32_t> {
protected:
    void SetUp() override {
        g_language = GetParam();
        qn_font_log_register();
        qn_font_ft2_register();
        PullDown::SetUp();
    }
    void TearDown() override {
        PullDown::TearDown();
        qn_guimain_free_fonts();
        qn_font_log_unregister();
        qn_font_ft2_unregister();
        g_language = 2;
    }
    // The labels' faces follow the language, so the fonts load after the language is set.
    void before_create() override {
        ::testing::internal::CaptureStdout();
        qn_guimain_init_fonts();
        ::testing::internal::GetCapturedStdout();
    }
};

TEST_P(PullDownPictures, Open) {
    for (uint32_t item : {SYS_DATA_WIFI, SYS_DATA_BLUETOOTH, SYS_DATA_DLNA, SYS_DATA_AIRPLAY,
                          SYS_DATA_SPDIF, SYS_DATA_SLEEP_TIMER, SYS_DATA_GAIN}) {
        sys_data_set(item, 1);
    }
    sys_data_set(SYS_DATA_REPLAYGAIN, 2);
    sys_data_set(SYS_DATA_LINE_OUT, 0);
    sys_data_set(SYS_DATA_USB_MODE, 1);
    g_locked = SYS_DATA_GAIN;
    a->drag_axis = 0;
    drag(open - rest);  // leaving rest refreshes every toggle
    ASSERT_EQ(y(), open);
    render();
    const uint32_t* px = qn_window_get_front_buffer();
    std::vector<uint32_t> shot(px, px + 360 * 480);
    for (uint32_t& p : shot) p |= 0xFF000000u;
    const char* name = GetParam() == 2 ? "pull_down_menu_en" : "pull_down_menu_zh";
    EXPECT_TRUE(qn_test::matches_reference(name, shot.data(), 360, 480, 360, 2, 0));
}

INSTANTIATE_TEST_SUITE_P(Languages, PullDownPictures, ::testing::Values(2, 0));

}  // namespace
