// The touch road of an activity: scripted host touches through the loop's turns reach the
// handlers screens bound by name in the three passes; the modal rules of an open dialog and of
// a popup menu; a tap on a full-screen popup's backdrop; taps while a scroll animation runs; the
// dark screen's verdict taken afresh at each down; and the stop request a turn turns into the
// power-off message.
#include <csignal>

#include "quarn/input/input.h"
#include "tests/activity/activity_fixture.h"

namespace {

using namespace activity_test;

std::vector<std::string> g_calls;

// The clock stands still during a test: the host's window timer then takes no turn of its own
// between a scripted down and up, however slow a turn is, and no press lasts long enough to
// become a long press or to end a scroll animation.
uint32_t frozen_tick() { return 1000; }

int32_t note(qn_view* view, wmt_view*, wmt_event* e) {
    g_calls.push_back(std::string(view->name) + ":" + std::to_string(e->type));
    return 0;
}

qn_view_handler record(const char* name) {
    qn_view_handler h{};
    std::snprintf(h.name, sizeof h.name, "%s", name);
    h.handlers = {.drag = nullptr,
                  .fling = nullptr,
                  .click = note,
                  .down = note,
                  .long_press = nullptr,
                  .scroll_end = nullptr,
                  .up = note,
                  .move = nullptr};
    return h;
}

class Touch : public ActivityTest {
protected:
    void SetUp() override {
        ActivityTest::SetUp();
        qn_set_tick_source(frozen_tick);
        g_calls.clear();
        a = make_activity();
        ::testing::internal::CaptureStdout();
        ASSERT_EQ(qn_layout_add_file(a->layout, "z:\\layout\\theme1\\touch.view", nullptr), 0);
        layer = qn_activity_create_view(a, nullptr, nullptr);
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(layer, nullptr);
        ASSERT_STREQ(layer->name, "vg_touch");
        qn_activity_attach_view(a, layer);
    }
    void TearDown() override {
        free_activity(a);
        qn_set_tick_source(nullptr);
        ActivityTest::TearDown();
    }
    void bind(std::vector<qn_view_handler> records) {
        ::testing::internal::CaptureStdout();
        qn_activity_bind_handlers(a, records.data(), int32_t(records.size()));
        ::testing::internal::GetCapturedStdout();
    }
    // A tap at (x, y) through the host, then enough turns to deliver it: one may go to the
    // window timer's first tick, one each to the down and the up.
    void tap(int32_t x, int32_t y) {
        qn_null_host_push_mouse(QN_WM_LBUTTONDOWN, x, y);
        qn_null_host_push_mouse(QN_WM_LBUTTONUP, x, y);
        ::testing::internal::CaptureStdout();
        for (int i = 0; i < 4; ++i) qn_activity_turn(a);
        ::testing::internal::GetCapturedStdout();
    }
    void deliver(int32_t type, int32_t x, int32_t y) {
        wmt_event e{};
        e.type = type;
        e.x = x;
        e.y = y;
        qn_activity_on_touch(layer, &e);
    }
    qn_activity* a = nullptr;
    wmt_view* layer = nullptr;
};

TEST_F(Touch, TapsReachHandlersBoundByNameInThreePasses) {
    // A text view, an image view, a nested and a root view group, and a name of nothing.
    bind({record("tv_title"), record("iv_play"), record("vg_row"), record("no_such_view"),
          record("vg_touch")});
    tap(45, 125);  // on iv_play, inside vg_row
    EXPECT_EQ(g_calls, (std::vector<std::string>{"iv_play:4", "vg_row:4", "vg_touch:4",
                                                 "iv_play:5", "vg_row:5", "vg_touch:5",
                                                 "iv_play:7", "vg_row:7", "vg_touch:7"}));
    g_calls.clear();
    tap(100, 125);  // on tv_title
    EXPECT_EQ(g_calls.front(), "tv_title:4");
    EXPECT_EQ(a->touch_ref_x, 0);
    EXPECT_EQ(a->touch_down_x, 100);
}

// Whether the dark screen swallows a touch is decided at each down, also when the host never
// delivered the release of the touch before (its verdict must not carry over).
TEST_F(Touch, EachDownDecidesAfreshWhetherTheDarkScreenSwallowsIt) {
    bind({record("iv_play")});
    auto down_only = [&] {
        qn_null_host_push_mouse(QN_WM_LBUTTONDOWN, 45, 125);
        ::testing::internal::CaptureStdout();
        for (int i = 0; i < 4; ++i) qn_activity_turn(a);
        ::testing::internal::GetCapturedStdout();
    };
    system_if_close_backlight();
    down_only();  // swallowed, and its release is lost
    EXPECT_TRUE(g_calls.empty());
    system_if_open_backlight();
    tap(45, 125);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"iv_play:4", "iv_play:5", "iv_play:7"}));

    g_calls.clear();
    down_only();  // on the lit screen: it acts, and its release is lost
    EXPECT_EQ(g_calls, (std::vector<std::string>{"iv_play:4"}));
    g_calls.clear();
    system_if_close_backlight();
    tap(45, 125);
    EXPECT_TRUE(g_calls.empty());
    system_if_open_backlight();
}

TEST_F(Touch, ManyTapsDoNotStartRandomTouches) {
    // The random-touch test starts only by taps in an area the player names; none is named
    // here, and every tap still reaches its view as itself.
    bind({record("iv_play")});
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        g_calls.clear();
        tap(45, 125);
        EXPECT_FALSE(qn_monkey_is_active());
        EXPECT_EQ(g_calls, (std::vector<std::string>{"iv_play:4", "iv_play:5", "iv_play:7"}));
    }
}

TEST_F(Touch, BindingStopsAtAViewGroupWithoutAView) {
    // The layout record of a view group whose widget is gone stops all later records.
    auto* node = static_cast<qn_layout_viewgroup_node*>(
        qn_layout_find_node(a->layout, "vg_row", "viewgroup"));
    ASSERT_NE(node, nullptr);
    qn_view* row = node->view;
    node->view = nullptr;
    bind({record("vg_touch"), record("vg_row"), record("iv_play")});
    node->view = row;
    qn_view* root = qn_layout_find_view(a->layout, "vg_touch", "viewgroup");
    qn_view* play = qn_layout_find_view(a->layout, "iv_play", "imageview");
    EXPECT_EQ(root->on_touch, qn_activity_view_event);  // bound before the stop
    EXPECT_NE(play->on_touch, qn_activity_view_event);
}

TEST_F(Touch, AnOpenDialogSwallowsTouchesOnOtherViews) {
    bind({record("iv_play")});
    static int32_t closes = 0;
    closes = 0;
    static qn_activity_hooks hooks{};
    hooks.newest_dialog = [](qn_dialog_facts* out) {
        *out = {"vg_dialog_notice", 0, 0, nullptr};
        return 1;
    };
    hooks.dialog_close = [](void*) { ++closes; };
    qn_activity_set_hooks(&hooks);
    deliver(WMT_EV_ACTION_DOWN, 45, 125);
    deliver(WMT_EV_GESTURE_CLICK, 45, 125);
    EXPECT_TRUE(g_calls.empty());  // neither the down nor the click reached the view
    EXPECT_EQ(closes, 1);          // the click asked the dialog to close
    qn_activity_set_hooks(nullptr);
    deliver(WMT_EV_ACTION_DOWN, 45, 125);
    qn_activity_set_hooks(&hooks);
    deliver(WMT_EV_ACTION_UP, 45, 125);  // an up still reaches the view hit at the down
    EXPECT_EQ(g_calls, (std::vector<std::string>{"iv_play:4", "iv_play:5"}));
}

// A popup is what the application registered as one: the framework names no layer itself, so
// a layer it was not told of is a page, and a tap beside it reaches the view under the tap.
TEST_F(Touch, APopupMenuClosesOnAClickOutside) {
    bind({record("iv_play")});
    static std::vector<void*> destroyed;
    destroyed.clear();
    wmt_view_desc d{};
    d.name = static_cast<char*>(qn_malloc(32));
    std::snprintf(const_cast<char*>(d.name), 32, "vg_play_menu_orlo");
    d.w = 100;
    d.h = 100;
    int32_t owner = 0;
    const qn_live_view entry = {wmt_view_create(&d), 0, &owner,
                                [](void* o) { destroyed.push_back(o); }};
    ::testing::internal::CaptureStdout();
    qn_activity_register_view(a, &entry);
    ::testing::internal::GetCapturedStdout();
    qn_activity_set_layers(nullptr);
    deliver(WMT_EV_ACTION_DOWN, 45, 125);
    deliver(WMT_EV_GESTURE_CLICK, 45, 125);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"iv_play:4", "iv_play:7"}));
    EXPECT_TRUE(destroyed.empty());

    static constexpr qn_overlay kRows[] = {{"vg_play_menu_orlo", QN_OVERLAY_POPUP}};
    static constexpr qn_activity_layers kLayers = {.overlays = kRows, .overlay_count = 1};
    qn_activity_set_layers(&kLayers);
    g_calls.clear();
    deliver(WMT_EV_ACTION_DOWN, 45, 125);
    deliver(WMT_EV_GESTURE_CLICK, 45, 125);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(destroyed, std::vector<void*>{&owner});
    qn_activity_set_layers(nullptr);
}

// A popup whose layer fills the screen (its panel over a backdrop): a tap on the backdrop asks
// for its close, a tap on the panel does not.
TEST_F(Touch, ATapOnAPopupsBackdropClosesIt) {
    qn_view_handler root{};
    std::snprintf(root.name, sizeof root.name, "vg_touch");
    root.handlers.click = qn_activity_backdrop_click;
    bind({root});
    struct {
        const char* where;
        int32_t x, y, closes;
    } const cases[] = {{"on the panel", 45, 125, 0},
                       {"on the panel's edge", 339, 160, 0},
                       {"below the panel", 180, 300, 1},
                       {"left of the panel", 10, 125, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        qn_activity_find_live(a, "vg_touch")->close_pending = 0;
        deliver(WMT_EV_ACTION_DOWN, c.x, c.y);
        ::testing::internal::CaptureStdout();
        deliver(WMT_EV_GESTURE_CLICK, c.x, c.y);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(qn_activity_find_live(a, "vg_touch")->close_pending, c.closes);
    }
}

TEST_F(Touch, ClicksDuringAScrollAnimationNeedTheDraggedFlag) {
    bind({record("iv_play")});
    deliver(WMT_EV_ACTION_DOWN, 45, 125);
    wmt_scene_scroll_start(system.scene, layer, qn_get_tick_count(), 0, 200, 5000);
    ASSERT_FALSE(wmt_scene_scroll_finished(system.scene));
    deliver(WMT_EV_GESTURE_FLING, 45, 125);
    EXPECT_EQ(a->fling, 1);
    deliver(WMT_EV_GESTURE_CLICK, 45, 125);
    a->dragged = 1;
    deliver(WMT_EV_GESTURE_CLICK, 45, 125);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"iv_play:4", "iv_play:7"}));
    // A scroll end clears the fling flag, the touch-up record and the overscroll side.
    a->overscroll = -1;
    deliver(WMT_EV_SCROLL_END, 0, 0);
    EXPECT_EQ(a->fling, 0);
    EXPECT_EQ(a->overscroll, 0);
    wmt_scene_scroll_abort(system.scene);
}

TEST_F(Touch, AStopRequestBecomesThePowerOffMessage) {
    qn_messager* queue = qn_gui_queue_create();
    ASSERT_NE(queue, nullptr);
    std::raise(SIGTERM);
    ::testing::internal::CaptureStdout();
    qn_activity_turn(a);
    ::testing::internal::GetCapturedStdout();
    qn_gui_msg msg{};
    ASSERT_EQ(qn_messager_read(queue, &msg, int32_t(sizeof msg)), 0);
    EXPECT_EQ(msg.code, QN_MSG_POWER_OFF);
    qn_gui_queue_destroy();
}

}  // namespace
