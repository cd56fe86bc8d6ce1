// What a loop turn does besides the touch road: the playing icon of the tab bar steps at most
// every 150 ms, and not while the bar is slid away, a drag is under way, the player is paused
// or a higher layer covers it, and only then does the loop's idle advisor wake it for the icon;
// the status bars are refreshed through their hook unless the volume dialog is open.
#include "quarn/graphics/gesture.h"
#include "tests/activity/activity_fixture.h"

namespace {

using namespace activity_test;

uint32_t g_now = 1000;
constexpr uint32_t kIconStepMs = 150;
uint32_t fake_tick() { return g_now; }
int32_t g_player_state = 0;
std::vector<qn_view*> g_refreshed;

// The bars of the fixture layouts, as the application registers its own.
constexpr qn_activity_layers kLayers = {.tab_bar = "vg_module_label_orlo",
                                        .tab_bar_playing_icon = "module_label_iv_playing",
                                        .status_bar = "vg_topbar"};

class Loop : public ActivityTest {
protected:
    void SetUp() override {
        ActivityTest::SetUp();
        qn_activity_set_layers(&kLayers);
        for (int i = 0; i < 4; ++i) {
            layout_test::canvas_picture p(20, 20, 0xFF000000u | uint32_t(0x40 * (i + 1)));
            tree.save_picture("quarn/theme1/tab/playing" + std::to_string(i) + ".png", p);
        }
        qn_set_tick_source(fake_tick);
        hooks = {};
        hooks.player_state = [] { return g_player_state; };
        hooks.topbar_refresh = [](qn_view* group) { g_refreshed.push_back(group); };
        qn_activity_set_hooks(&hooks);
        g_player_state = 0;
        g_refreshed.clear();
        a = make_activity();
        ::testing::internal::CaptureStdout();
        qn_layout_add_file(a->layout, "z:\\layout\\theme1\\tabbar.view", nullptr);
        bar = qn_activity_create_view(a, nullptr, nullptr);
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(bar, nullptr);
        icon = reinterpret_cast<qn_imageview*>(
            qn_layout_find_view(a->layout, "module_label_iv_playing", "imageview"));
        ASSERT_NE(icon, nullptr);
        ASSERT_NE(icon->pictures[3], nullptr);
    }
    void TearDown() override {
        free_activity(a);
        qn_activity_set_layers(nullptr);
        qn_set_tick_source(nullptr);
        ActivityTest::TearDown();
    }
    // The frame shown after a step 200 ms later.
    qn_bitmap* step() {
        g_now += 200;
        ::testing::internal::CaptureStdout();
        qn_activity_animate_playing_icon(a);
        ::testing::internal::GetCapturedStdout();
        return icon->image;
    }
    // A layer of the activity at z 40, above the tab bar.
    // The states that hold the icon still but for a higher layer over it: each with how it is
    // taken on and taken back.
    struct still_state {
        const char* what;
        std::function<void()> hold, release;
    };
    std::vector<still_state> held_still() {
        return {
            {"bar slid away", [this] { bar->x = -360; }, [this] { bar->x = 0; }},
            {"drag under way", [this] { a->gesture_type = WMT_EV_GESTURE_DRAG; },
             [this] { a->gesture_type = 0; }},
            {"paused", [] { g_player_state = 1; }, [] { g_player_state = 0; }},
        };
    }
    wmt_view* add_layer(int32_t x, int32_t y, int32_t w, int32_t h) {
        wmt_view_desc d{};
        d.name = static_cast<char*>(qn_malloc(32));
        std::snprintf(const_cast<char*>(d.name), 32, "vg_menu");
        d.x = x;
        d.y = y;
        d.w = w;
        d.h = h;
        d.z = 40;
        const qn_live_view menu = {wmt_view_create(&d), 0, nullptr, nullptr};
        ::testing::internal::CaptureStdout();
        qn_activity_register_view(a, &menu);
        ::testing::internal::GetCapturedStdout();
        return menu.view;
    }
    qn_activity_hooks hooks{};
    qn_activity* a = nullptr;
    wmt_view* bar = nullptr;
    qn_imageview* icon = nullptr;
};

TEST_F(Loop, PlayingIconStepsOnlyWhenFreeToMove) {
    qn_bitmap* shown = step();
    EXPECT_NE(step(), shown);  // playing and free: it moves

    for (const still_state& r : held_still()) {
        SCOPED_TRACE(r.what);
        r.hold();
        shown = icon->image;
        EXPECT_EQ(step(), shown);
        r.release();
        EXPECT_NE(step(), shown);
    }

    // A higher layer over the icon keeps it still; one beside it does not.
    wmt_view* menu = add_layer(280, 380, 80, 60);
    shown = icon->image;
    EXPECT_EQ(step(), shown);
    menu->x = 0;
    EXPECT_NE(step(), shown);
}

// The loop wakes at every tick for the icon's next picture only while the icon is drawn: held
// still (covered, slid away, a drag under way, paused) nothing on screen moves, and the loop may
// sleep until its next timer, as a script's settle finds the screen at rest; so too while a
// finger rests on the screen.
TEST_F(Loop, TheLoopWaitsForTheIconOnlyWhileItIsDrawn) {
    constexpr uint32_t kUntilTick = 7;
    const auto idle = [&] {
        qn_activity_clear_dirty(a);  // the icon's redraw asked by a step
        wmt_scene_render(a->scene, 0);  // and the screen's own changes, as the next tick would
        return qn_activity_idle_ms(a, kUntilTick);
    };
    step();
    g_now += 200;  // the next picture is due
    EXPECT_EQ(idle(), kUntilTick);
    const uint32_t rest = qn_timer_until_due();
    ASSERT_GT(rest, kIconStepMs);
    wmt_view* layer = nullptr;
    std::vector<still_state> rows = {
        {"covered", [&] { layer = add_layer(280, 380, 80, 60); }, [&] { layer->x = 0; }}};
    for (still_state& r : held_still()) rows.push_back(std::move(r));
    for (const still_state& r : rows) {
        SCOPED_TRACE(r.what);
        r.hold();
        EXPECT_EQ(qn_activity_playing_icon_shown(a), 0);
        EXPECT_EQ(idle(), rest);
        r.release();
        EXPECT_EQ(qn_activity_playing_icon_shown(a), 1);
        EXPECT_EQ(idle(), kUntilTick);
    }
    // Drawn, it is asked for again when its 150 ms are up.
    step();
    g_now += 50;
    EXPECT_EQ(idle(), std::min<uint32_t>(rest, 101));

    // A finger resting on the screen moves nothing by itself; a long press still to come does.
    g_player_state = 1;
    wmt_translator* finger = a->scene->translator;
    finger->pressed = 1;
    EXPECT_EQ(idle(), rest);
    finger->detector->deadline = g_now + 400;
    EXPECT_EQ(idle(), kUntilTick);
    finger->detector->deadline = 0;
    finger->pressed = 0;
}

// A step asks the bar to redraw the icon's own place, in the bar's coordinates (the bar lies
// below the top of the screen): its place on screen would name rows under the icon.
// A layer taken off the screen at the end of a turn (a dialog reaped after the turn's draw)
// leaves its place dirty with no render asked for: the loop must not sleep on it, or a script's
// settle would find the screen at rest and take the picture with the layer still on it.
TEST_F(Loop, AScreenLeftDirtyIsDrawnAtTheNextTick) {
    constexpr uint32_t kUntilTick = 7;
    g_player_state = 1;  // the icon held still: nothing else wakes the loop
    ASSERT_EQ(qn_activity_attach_view(a, add_layer(40, 100, 280, 200)), 0);
    qn_activity_clear_dirty(a);
    wmt_scene_render(a->scene, 0);
    const uint32_t rest = qn_timer_until_due();
    ASSERT_GT(rest, kUntilTick);
    EXPECT_EQ(qn_activity_idle_ms(a, kUntilTick), rest);
    ::testing::internal::CaptureStdout();
    qn_activity_detach_view(a, "vg_menu");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(qn_activity_idle_ms(a, kUntilTick), kUntilTick);
    wmt_scene_render(a->scene, 0);
    EXPECT_EQ(qn_activity_idle_ms(a, kUntilTick), rest);
}

TEST_F(Loop, AStepRedrawsTheIconWhereItIs) {
    const qn_view& v = icon->base;
    ASSERT_GT(bar->y, 0);
    ASSERT_GT(v.rect.w, 0);
    g_now += 200;
    ::testing::internal::CaptureStdout();
    qn_activity_animate_playing_icon(a);
    const std::string log = ::testing::internal::GetCapturedStdout();
    char asked[96];
    std::snprintf(asked, sizeof asked, "hv:vg_module_label_orlo,[%d,%d][%d,%d]", v.rect.x, v.rect.y,
                  v.rect.w, v.rect.h);
    EXPECT_NE(log.find(asked), std::string::npos) << log;
}

TEST_F(Loop, IconStepsAtMostEvery150Ms) {
    qn_bitmap* shown = step();
    g_now += 100;
    qn_activity_animate_playing_icon(a);  // 100 ms after the last step
    EXPECT_EQ(icon->image, shown);
}

TEST_F(Loop, StatusBarsRefreshUnlessTheVolumeDialogIsOpen) {
    ::testing::internal::CaptureStdout();
    qn_layout_add_file(a->layout, "z:\\layout\\theme1\\topbar.view", nullptr);
    wmt_view* topbar = qn_activity_create_view(a, nullptr, nullptr);
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(topbar, nullptr);
    qn_view* bg = qn_layout_find_view(a->layout, "vg_topbar_bg", "viewgroup");
    ASSERT_NE(bg, nullptr);
    int32_t owner = 0;
    bg->user_data = &owner;
    qn_activity_refresh_topbars(a);
    EXPECT_EQ(g_refreshed, std::vector<qn_view*>{bg});
    a->volume_dialog = 1;
    qn_activity_refresh_topbars(a);
    EXPECT_EQ(g_refreshed.size(), 1u);
}

// Work asked while a turn draws (a list waking its worker) waits for the turn's end, after the
// frame, and runs once however often it was asked; asked outside a turn it runs at once.
std::vector<std::string> g_steps;
void after_frame() { g_steps.push_back("after"); }

TEST_F(Loop, WorkAskedDuringATurnRunsOnceAtItsEnd) {
    g_steps.clear();
    hooks.dispatch_message = [](qn_activity*) {
        qn_activity_after_turn(after_frame);
        qn_activity_after_turn(after_frame);
        g_steps.push_back("turn");
    };
    qn_activity_set_hooks(&hooks);
    ::testing::internal::CaptureStdout();
    qn_activity_turn(a);
    qn_activity_charge_turn(a);  // no message hook of its own: nothing waits
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_steps, (std::vector<std::string>{"turn", "after"}));
    qn_activity_after_turn(after_frame);
    EXPECT_EQ(g_steps.size(), 3u);
    // A turn inside a turn (a dialog's loop) runs what waited when it ends.
    qn_activity_turn_begin();
    qn_activity_after_turn(after_frame);
    qn_activity_turn_begin();
    qn_activity_turn_end();
    EXPECT_EQ(g_steps.size(), 4u);
    qn_activity_turn_end();
    qn_activity_after_turn(after_frame);
    EXPECT_EQ(g_steps.size(), 5u);
}

}  // namespace
