// The pull menus: their movement (drags, the fling rules, the snap at the scroll end, the tap
// outside the panel, the reset when a page opens), the pull-down toggles and the pull-up quick
// buttons, bars, transport buttons and sync against a fake settings side and player (locks,
// dialogs, page mirrors, posted messages and player commands).
#include "app/pull_menu/pull_menu.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/music/music.h"
#include "app/network/network.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/progress_bar.h"
#include "tests/app/topbar_fixture.h"

namespace {

using namespace topbar_test;

// The fakes append one entry per call, in order. Tests compare the joined text as a whole, so an
// extra call or a changed order fails as well as a lost one.
std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
}
int32_t g_locked = 0;    // the item locked on the current output, 0 for none
// Kept outside the fixtures because Pictures must choose it before the base SetUp stores it in the
// settings.
int32_t g_language = 2;  // the settings' language code: 2 English, 0 simplified Chinese

// The player and the output behind the pull-up menu.
struct fake_player {
    int32_t state = 2;  // 0 playing, 1 paused, 2 no track open
    int32_t count = 0;  // songs in the current list
    std::u16string list_key = u"all";
    qn_media_record record{};
    int32_t output = 0;
    qn_dlna_track dlna{};
};
// One player shared by the fakes, which capture nothing and so need a global to read. PullUp
// resets it in SetUp; a test changes its fields to steer what the menu sees.
fake_player& player() {
    static fake_player p;
    return p;
}

void record_call(const std::string& c) { calls().push_back(c); }

// The menus reach dialogs, pages, volume and player through this table, so nothing outside them
// runs. Queries answer from g_locked and player(); commands are only logged, and a settings change
// that a real dialog would make does not happen here.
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
    .post_message =
        [](int32_t code) {
            calls().push_back("post " + std::to_string(code));
            return 0;
        },
    .set_volume_mode = [](int32_t mode) { calls().push_back("mode " + std::to_string(mode)); },
    .output_device = [] { return player().output; },
    .set_volume =
        [](int32_t l, int32_t r) {
            record_call("volume " + std::to_string(l) + " " + std::to_string(r));
            return 0;
        },
    .locked_volume = [](qn_activity*) { return 0; },
    .notice = [](const char* name, qn_activity*,
                 int32_t ms) { record_call(std::string(name) + " " + std::to_string(ms)); },
    .player_state = [] { return player().state; },
    .player_param =
        [](int32_t number, void* out1, void*) {
            // The number decides what out1 points to: one integer, a whole record, or a character
            // array. An unlisted number leaves the output untouched.
            if (number == QN_PLAYER_PARAM_COUNT) *static_cast<int32_t*>(out1) = player().count;
            if (number == QN_PLAYER_PARAM_RECORD) {
                std::memcpy(out1, &player().record, sizeof player().record);
            }
            if (number == QN_PLAYER_PARAM_LIST_KEY) {
                auto* out = static_cast<char16_t*>(out1);
                std::copy(player().list_key.begin(), player().list_key.end(), out);
                // The key is copied without its terminator, so it is added here; the caller's
                // array needs room for the length plus one.
                out[player().list_key.size()] = 0;
            }
        },
    .player_post =
        [](int32_t code, intptr_t value) {
            // Code and value become one entry, so code 6 with value 1 reads "player 6 1".
            record_call("player " + std::to_string(code) + " " + std::to_string(value));
        },
    .dlna_track = [](int32_t) -> const qn_dlna_track* { return &player().dlna; },
};

// The size counts 16-bit units, not bytes, and must match the target array: 260 for names, paths
// and titles, 128 for artists in these tests.
void set_text(char16_t* out, size_t units, const char* text) {
    qn_utf8_to_utf16(text, out, int32_t(units));
}

// A page opens while the menu is being pulled, with the activity's reset hook in place.
void open_page_while_pulled(qn_activity* a, layout_test::data_tree& tree, int32_t menu) {
    // The hook is installed for this one page opening and cleared again before the local table
    // goes out of scope.
    qn_activity_hooks hooks{};
    hooks.pull_menu_reset = qn_pull_menu_reset;
    qn_activity_set_hooks(&hooks);
    // The pulling state is set by hand, so finding it cleared afterwards proves the reset ran.
    a->pull.menu = menu;
    a->pull.state = QN_PULL_PULLING;
    tree.write("layout/theme1/other.view",
               R"({"viewgroup": {"name": "vg_other", "type": "wmt_view", "wmtview_w": 360,
                   "wmtview_h": 480, "w": 360, "h": 480, "zorder": 200, "viewgroup": true},
                   "add_layout": true})");
    ::testing::internal::CaptureStdout();
    qn_theme_open_view(a, "other.view", nullptr, 0);
    ::testing::internal::GetCapturedStdout();
    qn_activity_set_hooks(nullptr);
}

// Entries are separated by a comma and a space, and an empty log gives an empty string, which is
// how tests state that a click did nothing.
std::string joined() {
    std::string out;
    for (const std::string& c : calls()) out += (out.empty() ? "" : ", ") + c;
    return out;
}

// Events carry the fling speed as the float's bit pattern in an integer word. 900.0f travels as
// 0x44610000; a plain conversion to the integer 900 would be read back as a speed close to zero.
int32_t float_word(float f) {
    int32_t w;
    std::memcpy(&w, &f, sizeof w);
    return w;
}

// Drives the pull-down menu by handing events straight to its root view's handlers, with no hit
// testing or gesture recognition in between. Y grows downward: the menu rests at a negative y and
// stands open at 0, so opening takes a positive drag.
class PullDown : public TopbarTest {
protected:
    void SetUp() override {
        TopbarTest::SetUp();
        // The log and the lock are globals and keep their values from one test to the next, so
        // each test clears them before the menu is built.
        calls().clear();
        g_locked = 0;
        qn_pull_menu_set_services(&kRecorded);
        sys_data_set(SYS_DATA_LANGUAGE, g_language);
        // Runs once the language is stored but before the page and menu exist, which is the moment
        // the picture tests need for loading fonts.
        before_create();
        open_page();
        a->pull.enabled = 1;
        a->pull.menu = QN_PULL_NONE;
        ::testing::internal::CaptureStdout();
        menu = qn_pull_down_menu_create(a, "orlo_pull_down_menu");
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(menu, nullptr);
        // Creating the menu registers its root view and both end positions with the activity; the
        // tests read them there instead of assuming numbers.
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
        // The menu's status bar sits one step above it in z and carries that z in its name: a menu
        // at z 300 would have vg_topbar##301.
        const std::string name = "vg_topbar##" + std::to_string(menu->view->z + 1);
        return qn_activity_find_view(a, name.c_str());
    }
    // One event shape serves several gestures: for a drag, y is the distance moved, and for a
    // fling, the second word of v is the vertical speed.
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
        // The finger's position reaches the handler through the activity, not the event, whose y
        // stays 0. A slow fling is judged by comparing the press and release positions recorded
        // this way.
        a->raw_y = y;
        gesture(root->gestures.down, WMT_EV_ACTION_DOWN);
    }
    void touch_up(int32_t y) {
        a->raw_y = y;
        gesture(root->gestures.up, WMT_EV_ACTION_UP);
    }
    // The argument is a distance, so drag(120) from rest ends at rest + 120.
    void drag(int32_t dy) { gesture(root->gestures.drag, WMT_EV_GESTURE_DRAG, 0, dy); }
    // The fling, then the end of the timed scroll it started (if any), reached before the
    // scroll's drag steps: the snap alone must bring the menu to its end position.
    void fling(float vy) {
        gesture(root->gestures.fling, WMT_EV_GESTURE_FLING, 0, 0, vy);
        // If the fling started no scroll, the menu is meant to stay where it is and there is no
        // scroll end to deliver.
        if (wmt_scene_scroll_target(system.scene) != menu->view) return;
        wmt_scene_scroll_abort(system.scene);
        gesture(root->gestures.scroll_end, WMT_EV_SCROLL_END);
    }
    int32_t y() { return menu->view->y; }
    std::string click(const char* word) {
        qn_view* v = qn_layout_find_view(
            a->layout, (std::string("pull_down_menu_iv_") + word).c_str(), "imageview");
        EXPECT_NE(v, nullptr) << word;
        calls().clear();
        // A view without a click handler also yields an empty string, so an empty result alone
        // does not tell an ignored click from an unwired button.
        if (v && v->gestures.click) gesture(v->gestures.click, WMT_EV_GESTURE_CLICK);
        std::string out;
        for (const std::string& c : calls()) out += (out.empty() ? "" : ", ") + c;
        return out;
    }
    int32_t state(const char* word) {
        auto* v = reinterpret_cast<qn_imageview*>(qn_layout_find_view(
            a->layout, (std::string("pull_down_menu_iv_") + word).c_str(), "imageview"));
        // Packs picture and visibility into one number: 1 is shown with picture 1, 11 is hidden
        // with picture 1, 10 is hidden with picture 0, and -1 means no such view.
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
    // The drag handler is called directly, without the steps that would pick an axis, so the test
    // sets the one its vertical drags run on.
    a->drag_axis = 0;
    drag(120);
    EXPECT_EQ(y(), rest + 120);
    // The status bar is a separate view and has to be moved along by the same distance as the
    // menu.
    EXPECT_EQ(bar()->y, rest + 120);
}

TEST_F(PullDown, FlingsEndExactlyAtOpenOrRest) {
    struct row {
        const char* what;
        // 0 is fully open, 1 is at rest, 2 is pulled part way.
        int32_t start;  // where the menu stands before the gesture
        int32_t down, up;
        float vy;
        // 0 means the menu ends open, 1 that it ends at rest.
        int32_t expected;
    };
    // At speed 100 the finger's travel decides: 20 to 200 is downward and opens. At speed 900 the
    // sign of the speed decides instead, so the fourth row closes although the finger went from 20
    // to 200.
    const row rows[] = {
        {"slow, finger 20 -> 200 opens", 1, 20, 200, 100.0f, 0},
        {"slow, finger 200 -> 20 closes", 2, 200, 20, -100.0f, 1},
        {"slow at open does nothing", 0, 200, 20, -100.0f, 0},
        {"fast negative closes whatever the travel", 2, 20, 200, -900.0f, 1},
        {"fast positive opens", 1, 200, 20, 900.0f, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Every row starts from rest, which is why start 1 needs no drag of its own.
        qn_pull_down_menu_reset(a);
        a->drag_axis = 0;
        if (r.start == 0) drag(open - rest);  // fully open
        if (r.start == 2) drag(150);          // pulled part way
        const int32_t before = y();
        // The press and release only record finger positions; the menu itself was already placed
        // by the drags above.
        touch_down(r.down);
        touch_up(r.up);
        fling(r.vy);
        const int32_t want = r.expected == 0 ? open : rest;
        // The row that starts open is compared with the position read before the gesture, which
        // states that nothing moved.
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
    // No scroll target means no closing has begun.
    EXPECT_EQ(wmt_scene_scroll_target(system.scene), nullptr);
    a->raw_x = 180, a->raw_y = 420;  // below it
    gesture(root->gestures.click, WMT_EV_GESTURE_CLICK);
    EXPECT_EQ(wmt_scene_scroll_target(system.scene), menu->view);
    // The start of the closing scroll is proof enough, so it is aborted instead of being left
    // running into TearDown.
    wmt_scene_scroll_abort(system.scene);
}

TEST_F(PullDown, CreatingAPageReturnsItToRest) {
    a->drag_axis = 0;
    drag(200);
    open_page_while_pulled(a, tree, QN_PULL_DOWN);
    // The drag of 200 had moved both views, so the menu and its status bar must each be brought
    // back.
    EXPECT_EQ(y(), rest);
    EXPECT_EQ(bar()->y, rest);
    EXPECT_EQ(a->pull.menu, QN_PULL_NONE);
    EXPECT_EQ(a->pull.state, QN_PULL_IDLE);
}

TEST_F(PullDown, TogglesWriteTheirSettingsAndMirrorThePages) {
    // The starting values are mixed so that the clicks below cover switching on (Wi-Fi, DLNA) and
    // switching off (Bluetooth, AirPlay).
    sys_data_set(SYS_DATA_WIFI, 0);
    sys_data_set(SYS_DATA_BLUETOOTH, 1);
    sys_data_set(SYS_DATA_DLNA, 0);
    sys_data_set(SYS_DATA_AIRPLAY, 1);
    EXPECT_EQ(click("wifi"), "wifi_list");
    EXPECT_EQ(sys_data_get(SYS_DATA_WIFI), 1);
    EXPECT_EQ(state("wifi"), 1);
    // The button's background is a separate image and must change together with the icon.
    EXPECT_EQ(state("wifi_bg"), 1);
    EXPECT_EQ(click("bt"), "bt_list");
    EXPECT_EQ(sys_data_get(SYS_DATA_BLUETOOTH), 0);
    // DLNA and AirPlay are announced with a posted message, on or off by the new value, whereas
    // Wi-Fi and Bluetooth refresh their list pages.
    EXPECT_EQ(click("dlna"), "post " + std::to_string(QN_MSG_DLNA_TURN_ON));
    EXPECT_EQ(sys_data_get(SYS_DATA_DLNA), 1);
    EXPECT_EQ(click("airplay"), "post " + std::to_string(QN_MSG_AIRPLAY_TURN_OFF));
    EXPECT_EQ(sys_data_get(SYS_DATA_AIRPLAY), 0);

    sys_data_set(SYS_DATA_USB_MODE, 2);
    // From 2 the first click goes to 1, and further clicks alternate between 0 and 1, so this
    // button does not lead back to 2.
    for (int32_t want : {1, 0, 1}) {
        click("usb");
        EXPECT_EQ(sys_data_get(SYS_DATA_USB_MODE), want);
        EXPECT_EQ(state("usb"), want);
    }

    // Line out on asks first: dialog, menu back to rest, setting unchanged.
    sys_data_set(SYS_DATA_LINE_OUT, 0);
    a->drag_axis = 0;
    // Pulls the menu away from rest first; otherwise the later check that the dialog sent it back
    // would pass without any movement.
    drag(200);
    EXPECT_EQ(click("output"), "output_select");
    EXPECT_EQ(sys_data_get(SYS_DATA_LINE_OUT), 0);
    EXPECT_EQ(y(), rest);
    sys_data_set(SYS_DATA_LINE_OUT, 1);
    // Switching off needs no question: the volume mode is set first, then the settings page's icon
    // is refreshed.
    EXPECT_EQ(click("output"), "mode 0, play_settings_iv_lo");
    EXPECT_EQ(sys_data_get(SYS_DATA_LINE_OUT), 0);
    EXPECT_EQ(state("output"), 0);

    EXPECT_EQ(click("replaygain"), "replaygain");
    EXPECT_EQ(click("sleep"), "sleep_time");
}

TEST_F(PullDown, ALockedGainShowsItsShadeAndIgnoresClicks) {
    sys_data_set(SYS_DATA_GAIN, 1);
    g_locked = SYS_DATA_GAIN;
    // The lock changed after the menu was built, so the item is refreshed by name to pick it up.
    qn_pull_down_menu_refresh_item(a, menu->view, "pull_down_menu_iv_gain");
    EXPECT_EQ(state("gain_shade"), 1);  // shown
    EXPECT_EQ(state("gain"), 11);       // hidden
    // No entry at all: neither the volume mode nor the settings page is touched while the item is
    // locked.
    EXPECT_EQ(click("gain"), "");
    EXPECT_EQ(sys_data_get(SYS_DATA_GAIN), 1);
    g_locked = 0;
    // Once unlocked, the same click takes the gain from 1 to 0, and the shade disappears without a
    // separate refresh.
    EXPECT_EQ(click("gain"), "mode 0, play_settings_iv_gain");
    EXPECT_EQ(state("gain"), 0);
    EXPECT_EQ(state("gain_shade"), 10);
}

TEST_F(PullDown, ReplayGainTrackAndAlbumBothShowOn) {
    for (int32_t value : {0, 1, 2}) {
        sys_data_set(SYS_DATA_REPLAYGAIN, value);
        // The view argument is null here, unlike in the gain test; the icon is found through the
        // activity and still updates.
        qn_pull_down_menu_refresh_item(a, nullptr, "pull_down_menu_iv_replaygain");
        // The setting has three values but the icon two pictures, so 1 and 2 both give state 1.
        EXPECT_EQ(state("replaygain"), value ? 1 : 0) << value;
    }
}

// The menu open over a page, all toggles on except gain (locked on this output) and line out,
// USB in storage mode, as a person sees it in English and in simplified Chinese.
// A menu fixture rendered as a person sees it, in English (language 2) or simplified Chinese (0).
template <class Menu>
class Pictures : public Menu, public ::testing::WithParamInterface<int32_t> {
protected:
    void SetUp() override {
        // Must come before the base SetUp, which copies the language into the settings. The font
        // back ends are registered first as well, since before_create loads the fonts from inside
        // that SetUp.
        g_language = this->GetParam();
        qn_font_log_register();
        qn_font_ft2_register();
        Menu::SetUp();
    }
    void TearDown() override {
        // The menu and its views go first, then the fonts their labels draw with, and the font
        // back ends last.
        Menu::TearDown();
        qn_guimain_free_fonts();
        qn_font_log_unregister();
        qn_font_ft2_unregister();
        // Later fixtures read this global in their own SetUp, so English is put back.
        g_language = 2;
    }
    // The labels' faces follow the language, so the fonts load after the language is set.
    void before_create() override {
        ::testing::internal::CaptureStdout();
        qn_guimain_init_fonts();
        ::testing::internal::GetCapturedStdout();
    }
    ::testing::AssertionResult looks_like(const std::string& name) {
        this->render();
        const uint32_t* px = qn_window_get_front_buffer();
        // Works on a copy because the alpha bytes are overwritten next, and the window's own
        // buffer must stay as it was.
        std::vector<uint32_t> shot(px, px + 360 * 480);
        // Makes every pixel opaque, so leftover alpha values cannot cause a difference that nobody
        // would see on the screen.
        for (uint32_t& p : shot) p |= 0xFF000000u;
        // Each language has its own reference, for instance pull_down_menu_en and
        // pull_down_menu_zh.
        const std::string full = name + (this->GetParam() == 2 ? "_en" : "_zh");
        return qn_test::matches_reference(full, shot.data(), 360, 480, 360, 2, 0);
    }
};

using PullDownPictures = Pictures<PullDown>;

TEST_P(PullDownPictures, Open) {
    for (uint32_t item : {SYS_DATA_WIFI, SYS_DATA_BLUETOOTH, SYS_DATA_DLNA, SYS_DATA_AIRPLAY,
                          SYS_DATA_SPDIF, SYS_DATA_SLEEP_TIMER, SYS_DATA_GAIN}) {
        sys_data_set(item, 1);
    }
    sys_data_set(SYS_DATA_REPLAYGAIN, 2);
    sys_data_set(SYS_DATA_LINE_OUT, 0);
    sys_data_set(SYS_DATA_USB_MODE, 1);
    // The lock has to be in place before the drag, because the refresh on leaving rest is what
    // reads it. Gain is on but locked, so its shade appears.
    g_locked = SYS_DATA_GAIN;
    a->drag_axis = 0;
    drag(open - rest);  // leaving rest refreshes every toggle
    ASSERT_EQ(y(), open);
    EXPECT_TRUE(looks_like("pull_down_menu"));
}

INSTANTIATE_TEST_SUITE_P(Languages, PullDownPictures, ::testing::Values(2, 0));

// ---------------------------------------------------------------------------------------------
// The pull-up menu.

class PullUp : public TopbarTest {
protected:
    void SetUp() override {
        TopbarTest::SetUp();
        calls().clear();
        g_locked = 0;
        // Starts each test with no track open, an empty list and the key "all".
        player() = {};
        qn_pull_menu_set_services(&kRecorded);
        sys_data_set(SYS_DATA_LANGUAGE, g_language);
        // The menu shows its settings as soon as it is created, so they are stored first. The bar
        // test relies on these numbers: ceiling 60, volume 20, brightness 50.
        sys_data_set(SYS_DATA_MAX_VOLUME, 60);
        sys_data_set(SYS_DATA_VOLUME, 20);
        sys_data_set(SYS_DATA_BRIGHTNESS, 50);
        sys_data_set(SYS_DATA_SLEEP_TIMER, 1);
        before_create();
        open_page();
        a->pull.enabled = 1;
        ::testing::internal::CaptureStdout();
        menu = qn_pull_up_menu_create(a, "orlo_pull_up_menu");
        const std::string log = ::testing::internal::GetCapturedStdout();
        // The menu needs a timer for its regular sync; this message in the log would mean it was
        // built without one.
        EXPECT_EQ(log.find("no enough timer to used"), std::string::npos);
        ASSERT_NE(menu, nullptr);
        root = a->pull.root[QN_PULL_UP];
        ASSERT_NE(root, nullptr);
        // This menu rests below the screen, so open is smaller than rest and an opening drag is
        // negative, the reverse of the pull-down menu.
        rest = a->pull.rest_y[QN_PULL_UP];
        open = a->pull.open_y[QN_PULL_UP];
        a->drag_axis = 0;
    }
    void TearDown() override {
        qn_pull_menu_set_services(nullptr);
        TopbarTest::TearDown();
    }
    virtual void before_create() {}
    // Calls one gesture handler directly and returns its result; touch below goes through the
    // view's on_touch instead, which picks the handler itself.
    int32_t run(qn_view_gesture_fn fn, qn_view* view, int32_t type, int32_t y = 0, float vy = 0) {
        wmt_event e{};
        e.type = type;
        e.y = y;
        e.v[1] = float_word(vy);
        ::testing::internal::CaptureStdout();
        const int32_t r = fn(view, menu->view, &e);
        ::testing::internal::GetCapturedStdout();
        return r;
    }
    int32_t touch(qn_view* view, int32_t type, int32_t y = 0) {
        wmt_event e{};
        e.type = type;
        e.y = y;
        ::testing::internal::CaptureStdout();
        const int32_t r = view->on_touch(menu->view, view, &e);
        ::testing::internal::GetCapturedStdout();
        return r;
    }
    void touch_down(int32_t y) {
        a->raw_y = y;
        run(root->gestures.down, root, WMT_EV_ACTION_DOWN);
    }
    void touch_up(int32_t y) {
        a->raw_y = y;
        run(root->gestures.up, root, WMT_EV_ACTION_UP);
    }
    void drag(int32_t dy) { run(root->gestures.drag, root, WMT_EV_GESTURE_DRAG, dy); }
    void fling(float vy) {
        run(root->gestures.fling, root, WMT_EV_GESTURE_FLING, 0, vy);
        if (wmt_scene_scroll_target(system.scene) != menu->view) return;
        wmt_scene_scroll_abort(system.scene);
        run(root->gestures.scroll_end, root, WMT_EV_SCROLL_END);
    }
    void open_fully() {
        // Also used from part way up. After two drags of -20 the plain sum would be open - 40, so
        // the assertion below holds only because the drag handler stops at open.
        drag(open - rest);
        ASSERT_EQ(y(), open);
    }
    int32_t y() { return menu->view->y; }
    // The slot must hold an image view; the cast is not checked, and the same goes for the
    // progress bar helper below.
    qn_imageview* image(int32_t slot) { return reinterpret_cast<qn_imageview*>(menu->views[slot]); }
    qn_progress_bar* bar(int32_t slot) {
        return reinterpret_cast<qn_progress_bar*>(menu->views[slot]);
    }
    std::string title() {
        auto* t = reinterpret_cast<qn_textview*>(menu->views[QN_PULL_UP_TITLE]);
        // Starts as an empty string, so a title that was never set reads as empty.
        char out[256] = "";
        if (const char16_t* text = t->get_text(t)) qn_utf16_to_utf8(text, out, sizeof out);
        return out;
    }
    // A click on a quick button as the touch walk delivers it.
    std::string click(int32_t slot) {
        calls().clear();
        touch(menu->views[slot], WMT_EV_GESTURE_CLICK);
        return joined();
    }
    std::string gesture(int32_t slot, qn_view_gesture_fn qn_view_gestures::*which, int32_t type) {
        calls().clear();
        qn_view* v = menu->views[slot];
        // The member pointer selects which handler of the view to run. A handler that is not set
        // is skipped and gives an empty result, the same as one that does nothing.
        if (v->gestures.*which) run(v->gestures.*which, v, type);
        return joined();
    }
    qn_pull_up_menu* menu = nullptr;
    qn_view* root = nullptr;
    int32_t rest = 0, open = 0;
};

TEST_F(PullUp, RestsBelowTheScreenWithEveryControlAndItsTimer) {
    // The screen is 480 high, so the menu's top edge at 480 puts it wholly out of sight.
    EXPECT_EQ(rest, 480);
    EXPECT_LT(open, rest);
    EXPECT_EQ(y(), rest);
    EXPECT_EQ(menu->open_y, open);
    for (int32_t slot = 0; slot < QN_PULL_UP_SLOTS; ++slot) {
        EXPECT_NE(menu->views[slot], nullptr) << slot;
    }
    EXPECT_EQ(image(QN_PULL_UP_SLEEP)->state, 1);  // the buttons show their settings at once
    // The timer is identified by the menu's address, which keeps it tied to this one menu.
    EXPECT_EQ(qn_timer_exists(reinterpret_cast<intptr_t>(menu)), 1);
    // A second menu on the same activity is refused.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(qn_pull_up_menu_create(a, "orlo_pull_up_menu"), nullptr);
    ::testing::internal::GetCapturedStdout();
    // The id is taken before closing, because the menu must not be read once it has been
    // destroyed.
    const intptr_t id = reinterpret_cast<intptr_t>(menu);
    close_all();
    EXPECT_EQ(qn_timer_exists(id), 0);
    // The activity must drop its pointer too, or it would go on referring to a destroyed view.
    EXPECT_EQ(a->pull.view[QN_PULL_UP], nullptr);
}

TEST_F(PullUp, FlingsEndExactlyAtOpenOrRest) {
    struct row {
        const char* what;
        int32_t start;  // 0 fully open, 2 pulled part way
        int32_t down, up;
        float vy;
        int32_t expected;  // 0 open, 1 rest
    };
    // A higher finger has a smaller y, so 470 to 300 is an upward move and opens. The two fast
    // rows pair a speed with the opposite travel to show that speed wins.
    const row rows[] = {
        {"slow, finger ends higher: opens", 2, 470, 300, -100.0f, 0},
        {"slow, finger ends lower: closes", 2, 300, 470, 100.0f, 1},
        {"slow, finger level: closes", 2, 400, 400, 50.0f, 1},
        {"slow with no press recorded: opens", 2, 0, 0, 50.0f, 0},
        {"slow at open does nothing", 0, 300, 470, 100.0f, 0},
        {"fast upward opens whatever the travel", 2, 300, 470, -900.0f, 0},
        {"fast downward closes", 2, 470, 300, 900.0f, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        qn_pull_up_menu_reset(a);
        if (r.start == 0) open_fully();
        if (r.start == 2) drag(-150);
        // The row with zeros skips both touches. The row before it recorded 400 and 400, which
        // would close the menu, so its expected opening also shows that the earlier press has been
        // forgotten.
        if (r.down) touch_down(r.down);
        if (r.up) touch_up(r.up);
        fling(r.vy);
        // The exact position is compared, so stopping a pixel short of either end fails.
        EXPECT_EQ(y(), r.expected == 0 ? open : rest);
    }
}

TEST_F(PullUp, TapOutsideThePanelClosesItATapOnThePanelDoesNot) {
    open_fully();
    // Both points are measured from open, the panel's upper edge side: 120 below it is on the
    // panel, 40 above it is outside.
    a->raw_x = 180, a->raw_y = open + 120;
    run(root->gestures.click, root, WMT_EV_GESTURE_CLICK);
    EXPECT_EQ(wmt_scene_scroll_target(system.scene), nullptr);
    a->raw_x = 180, a->raw_y = open - 40;  // above it
    run(root->gestures.click, root, WMT_EV_GESTURE_CLICK);
    EXPECT_EQ(wmt_scene_scroll_target(system.scene), menu->view);
    wmt_scene_scroll_abort(system.scene);
}

// The sync shows the player only while the menu stands open, or when the menu comes up from
// below the screen (forced, before it is fully open).
TEST_F(PullUp, SyncRunsOnlyWhileOpenOrForced) {
    player().state = 0;
    set_text(player().record.name, 260, "Blue in Green");
    set_text(player().record.path, 260, "a:\\music\\blue.flac");
    sys_data_set(SYS_DATA_VOLUME, 30);
    // The clock is the test's own: ten steps of 100 make one second, and the timers run after each
    // step so that a due sync gets its chance.
    auto ticks = [] {  // one second of the activity loop's timer tick
        for (int i = 0; i < 10; ++i) {
            dev().tick += 100;
            qn_timer_tick();
        }
    };
    ::testing::internal::CaptureStdout();
    ticks();
    ::testing::internal::GetCapturedStdout();
    // A whole second at rest leaves the title empty, so the timer ran without a sync.
    EXPECT_EQ(title(), "");
    drag(-20);  // from wholly below the screen: forced
    EXPECT_EQ(title(), "Blue in Green");
    // Player state 0, playing, gives picture 1 on the play button; paused gives picture 0 further
    // down.
    EXPECT_EQ(image(QN_PULL_UP_PLAY)->state, 1);
    EXPECT_FLOAT_EQ(bar(QN_PULL_UP_VOLUME)->value, 30.0f);
    EXPECT_TRUE(menu->views[QN_PULL_UP_MUSIC]->hidden);

    set_text(player().record.name, 260, "So What");
    set_text(player().record.path, 260, "a:\\music\\so.flac");
    // The menu already stands at rest - 20, so this drag does not bring it up from below the
    // screen and forces nothing.
    drag(-20);  // still moving: no sync
    ::testing::internal::CaptureStdout();
    ticks();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(title(), "Blue in Green");
    open_fully();
    ::testing::internal::CaptureStdout();
    ticks();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(title(), "So What");

    // On a DLNA list the renderer's texts stand in for the record's.
    player().list_key = u"dlna";
    player().dlna.source = 1;
    set_text(player().dlna.title, 260, "Renderer song");
    player().state = 1;
    // Called directly, so these checks depend on neither the timer nor the clock.
    qn_pull_up_menu_sync(0, menu);
    EXPECT_EQ(title(), "Renderer song");
    EXPECT_EQ(image(QN_PULL_UP_PLAY)->state, 0);

    player().state = 2;
    qn_pull_up_menu_sync(0, menu);
    // With no track open the title is emptied, although the old record is still in the player, and
    // the music view that a track hides comes back.
    EXPECT_EQ(title(), "");
    EXPECT_FALSE(menu->views[QN_PULL_UP_MUSIC]->hidden);
}

TEST_F(PullUp, BarsMapTheirEndsAndAFixedOutputKeepsTheVolume) {
    qn_progress_bar* brightness = bar(QN_PULL_UP_BRIGHTNESS);
    qn_progress_bar* volume = bar(QN_PULL_UP_VOLUME);
    calls().clear();
    // The bars count from the top, so a high setting is a low value. Brightness 50 gives 100 - 50
    // = 50, and volume 20 under a ceiling of 60 gives 60 - 20 = 40.
    EXPECT_FLOAT_EQ(brightness->value, 99.0f - 49.0f);
    EXPECT_FLOAT_EQ(volume->value, 60.0f - 20.0f);
    ::testing::internal::CaptureStdout();
    // The callbacks take a fraction of the track from its top: 0 is full brightness, 100, and 1 is
    // the lowest, which stops at 1 so the setting does not reach 0.
    brightness->on_change(brightness, 0.0f);
    EXPECT_EQ(sys_data_get(SYS_DATA_BRIGHTNESS), 100);
    brightness->on_release(brightness, 1.0f);
    EXPECT_EQ(sys_data_get(SYS_DATA_BRIGHTNESS), 1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(joined(), "sys_settings_tv_brightness_attr, sys_settings_tv_brightness_attr");

    // Touches on the volume bar's track: its top is the ceiling, its bottom silence.
    qn_view* track = &volume->progress_view->base;
    // The touch goes to the inner track view, but its height is measured on the whole bar's
    // rectangle.
    const wmt_rect r = volume->base.rect;
    struct row {
        int32_t output;
        int32_t y;
        int32_t volume;
        const char* calls;
    };
    // The order matters: the second row leaves the volume at 0, so on the fixed output a touch at
    // the top, worth 60 before, must leave 0 and show only the notice.
    const row rows[] = {
        {0, r.y, 60, "volume 60 60"},
        {0, r.y + r.h, 0, "volume 0 0"},
        {1, r.y, 0, "vol_not_adjust_s 1000"},
    };
    for (const row& w : rows) {
        calls().clear();
        player().output = w.output;
        EXPECT_EQ(touch(track, WMT_EV_ACTION_DOWN, w.y), 1);
        // The press and release together must produce a single entry in the log, not one each.
        touch(track, WMT_EV_ACTION_UP, w.y);
        EXPECT_EQ(sys_data_get(SYS_DATA_VOLUME), w.volume) << w.y;
        EXPECT_EQ(joined(), w.calls);
    }
}

TEST_F(PullUp, QuickButtons) {
    sys_data_set(SYS_DATA_BLUETOOTH, 0);
    sys_data_set(SYS_DATA_WIFI, 1);
    sys_data_set(SYS_DATA_AIRPLAY, 0);
    sys_data_set(SYS_DATA_DLNA, 1);
    // The settings were changed behind the menu's back, so it is told to read them again before
    // the clicks.
    qn_pull_up_menu_force_sync(menu);
    EXPECT_EQ(click(QN_PULL_UP_BT), "bt_list");
    EXPECT_EQ(sys_data_get(SYS_DATA_BLUETOOTH), 1);
    EXPECT_EQ(image(QN_PULL_UP_BT)->state, 1);
    // The menu remembers which quick button was used last.
    EXPECT_EQ(menu->last_slot, QN_PULL_UP_BT);
    EXPECT_EQ(click(QN_PULL_UP_WIFI), "wifi_list");
    EXPECT_EQ(sys_data_get(SYS_DATA_WIFI), 0);
    EXPECT_EQ(click(QN_PULL_UP_AIRPLAY), "post " + std::to_string(QN_MSG_AIRPLAY_TURN_ON));
    EXPECT_EQ(click(QN_PULL_UP_DLNA), "post " + std::to_string(QN_MSG_DLNA_TURN_OFF));
    EXPECT_EQ(image(QN_PULL_UP_DLNA)->state, 0);

    // Dialog buttons reset the menu and leave their settings to the dialogs.
    sys_data_set(SYS_DATA_USB_MODE, 2);
    // Lifts the menu so that the check for rest below shows a real return.
    drag(-200);
    EXPECT_EQ(click(QN_PULL_UP_USB), "usb_mode");
    EXPECT_EQ(sys_data_get(SYS_DATA_USB_MODE), 2);
    // This button has a picture for each USB mode, so mode 2 shows as 2.
    EXPECT_EQ(image(QN_PULL_UP_USB)->state, 2);
    EXPECT_EQ(y(), rest);
    EXPECT_EQ(click(QN_PULL_UP_SLEEP), "sleep_time");
    sys_data_set(SYS_DATA_REPLAYGAIN, 2);
    EXPECT_EQ(click(QN_PULL_UP_REPLAYGAIN), "replaygain");
    // Unlike the pull-down icon, which shows 1 for both track and album, this one shows the value
    // itself.
    EXPECT_EQ(image(QN_PULL_UP_REPLAYGAIN)->state, 2);

    // Line out: on asks first, off applies at once.
    sys_data_set(SYS_DATA_LINE_OUT, 0);
    drag(-200);
    EXPECT_EQ(click(QN_PULL_UP_OUTPUT), "output_select");
    EXPECT_EQ(sys_data_get(SYS_DATA_LINE_OUT), 0);
    EXPECT_EQ(y(), rest);
    sys_data_set(SYS_DATA_LINE_OUT, 1);
    EXPECT_EQ(click(QN_PULL_UP_OUTPUT), "mode 0, play_settings_iv_lo");
    EXPECT_EQ(sys_data_get(SYS_DATA_LINE_OUT), 0);
    EXPECT_EQ(image(QN_PULL_UP_OUTPUT)->state, 0);

    // Gain locked on this output: the shade covers it, it shows off and ignores clicks.
    qn_view* shade = qn_layout_find_view(a->layout, "pull_up_menu_iv_gain_shade", "imageview");
    ASSERT_NE(shade, nullptr);
    sys_data_set(SYS_DATA_GAIN, 1);
    g_locked = SYS_DATA_GAIN;
    // The click is ignored as a change but still refreshes the button, which is what brings the
    // shade up without a separate call.
    EXPECT_EQ(click(QN_PULL_UP_GAIN), "");
    EXPECT_EQ(sys_data_get(SYS_DATA_GAIN), 1);
    EXPECT_FALSE(shade->hidden);
    // The picture shows off although the stored gain is still 1; the lock changes the display, not
    // the setting.
    EXPECT_EQ(image(QN_PULL_UP_GAIN)->state, 0);
    g_locked = 0;
    // Unlocked, the click works from the stored 1, not from the off picture, and so switches the
    // gain to 0.
    EXPECT_EQ(click(QN_PULL_UP_GAIN), "mode 0, play_settings_iv_gain");
    EXPECT_EQ(sys_data_get(SYS_DATA_GAIN), 0);
    EXPECT_TRUE(shade->hidden);
}

TEST_F(PullUp, TransportButtons) {
    using G = qn_view_gestures;
    // With no songs in the list the buttons must send the player nothing.
    player().count = 0;
    EXPECT_EQ(gesture(QN_PULL_UP_NEXT, &G::click, WMT_EV_GESTURE_CLICK), "");
    EXPECT_EQ(gesture(QN_PULL_UP_PLAY, &G::click, WMT_EV_GESTURE_CLICK), "");
    player().count = 5;
    EXPECT_EQ(gesture(QN_PULL_UP_NEXT, &G::click, WMT_EV_GESTURE_CLICK), "player 2 65538");
    EXPECT_EQ(gesture(QN_PULL_UP_PREV, &G::click, WMT_EV_GESTURE_CLICK), "player 1 65538");
    // The play button picks its command by the player's state: code 6 while playing, code 5 while
    // paused.
    player().state = 0;
    EXPECT_EQ(gesture(QN_PULL_UP_PLAY, &G::click, WMT_EV_GESTURE_CLICK), "player 6 1");
    player().state = 1;
    EXPECT_EQ(gesture(QN_PULL_UP_PLAY, &G::click, WMT_EV_GESTURE_CLICK), "player 5 0");

    // The pressed picture follows the finger, on at the press and off at the release, apart from
    // the click that sends the command.
    gesture(QN_PULL_UP_PREV, &G::down, WMT_EV_ACTION_DOWN);
    EXPECT_EQ(image(QN_PULL_UP_PREV)->state, 1);
    gesture(QN_PULL_UP_PREV, &G::up, WMT_EV_ACTION_UP);
    EXPECT_EQ(image(QN_PULL_UP_PREV)->state, 0);
    // On a renderer's list the press leaves the picture alone, yet the click still sends the same
    // command as before.
    player().list_key = u"dlna\\renderer";
    gesture(QN_PULL_UP_NEXT, &G::down, WMT_EV_ACTION_DOWN);
    EXPECT_EQ(image(QN_PULL_UP_NEXT)->state, 0);
    EXPECT_EQ(gesture(QN_PULL_UP_NEXT, &G::click, WMT_EV_GESTURE_CLICK), "player 2 65538");
}

TEST_F(PullUp, CreatingAPageReturnsItToRest) {
    // The menu is lifted first, so its return to rest is a real movement.
    drag(-200);
    open_page_while_pulled(a, tree, QN_PULL_UP);
    EXPECT_EQ(y(), rest);
    EXPECT_EQ(a->pull.menu, QN_PULL_NONE);
    EXPECT_EQ(a->pull.state, QN_PULL_IDLE);
}

// The menu open over a page, a track playing, Bluetooth, DLNA and sleep on, gain locked, as a
// person sees it in English and in simplified Chinese.
using PullUpPictures = Pictures<PullUp>;

TEST_P(PullUpPictures, Open) {
    for (uint32_t item : {SYS_DATA_BLUETOOTH, SYS_DATA_DLNA, SYS_DATA_SLEEP_TIMER, SYS_DATA_GAIN}) {
        sys_data_set(item, 1);
    }
    for (uint32_t item :
         {SYS_DATA_WIFI, SYS_DATA_AIRPLAY, SYS_DATA_LINE_OUT, SYS_DATA_REPLAYGAIN}) {
        sys_data_set(item, 0);
    }
    sys_data_set(SYS_DATA_USB_MODE, 1);
    // Gain was switched on above, so the picture shows that a locked item appears off under its
    // shade.
    g_locked = SYS_DATA_GAIN;
    player().state = 0;
    // The track's texts follow the language, so the Chinese picture also covers Chinese characters
    // in the title and artist.
    set_text(player().record.name, 260, GetParam() == 2 ? "Blue in Green" : "青花瓷");
    set_text(player().record.artist, 128, GetParam() == 2 ? "Bill Evans" : "周杰伦");
    set_text(player().record.path, 260, "a:\\music\\a.flac");
    open_fully();
    // No timer tick runs in this test, so the player's state and texts are brought in by hand
    // before the picture is taken.
    qn_pull_up_menu_force_sync(menu);
    EXPECT_TRUE(looks_like("pull_up_menu"));
}

INSTANTIATE_TEST_SUITE_P(Languages, PullUpPictures, ::testing::Values(2, 0));

}  // namespace
