// The whole touch road on the null host: scripted mouse input through the host poll and the
// scene's dispatch to a view, with a fake clock driving the window timer.
#include <gtest/gtest.h>

#include <vector>

#include "quarn/graphics/graphics.h"

namespace {

uint32_t g_now = 10000;
uint32_t fake_tick() { return g_now; }

std::vector<wmt_event> g_events;
bool g_fling_on_release = false;
int32_t g_dragged = 0;
uint32_t g_scroll_end_time = 0;

int32_t on_event(wmt_view* view, wmt_event* e) {
    if (e->type == WMT_EV_TICK) return 0;
    g_events.push_back(*e);
    if (e->type == WMT_EV_GESTURE_FLING && g_fling_on_release) {
        wmt_fling_params p = {e->time, 0, 0, 0, 0, -100000, 100000, 0.0f,
                              -wmt_event_float(e->v[1])};
        g_dragged = 0;
        wmt_scene_fling(view->screen->scene, view, &p);
    }
    if (e->type == WMT_EV_GESTURE_DRAG && g_fling_on_release) g_dragged += e->y;
    if (e->type == WMT_EV_SCROLL_END) g_scroll_end_time = e->time;
    return 0;
}

int32_t on_draw(wmt_view*, qn_clip_ctx*) { return 0; }

class TouchRoad : public ::testing::Test {
protected:
    void SetUp() override {
        qn_set_tick_source(fake_tick);
        g_now = 10000;
        qn_null_host_clear();
        qn_null_host_set_client_size(720, 960);  // a window stretched to twice the screen
        ASSERT_EQ(qn_window_init(360, 480), 0);
        wmt_init(0);
        scene = wmt_scene_create("main_scene");
        wmt_rect whole = {0, 0, 360, 480};
        screen = wmt_screen_create(nullptr, &whole);
        wmt_view_desc d{};
        d.name = "page";
        d.y = 40;
        d.w = 360;
        d.h = 440;
        d.flags = WMT_VIEW_SCROLL_Y;
        d.on_event = on_event;
        d.on_draw = on_draw;
        view = wmt_view_create(&d);
        wmt_screen_add_view(screen, view);
        wmt_scene_set_screen(scene, screen);
        g_events.clear();
        g_fling_on_release = false;
        g_scroll_end_time = 0;
    }
    void TearDown() override {
        wmt_scene_set_screen(scene, nullptr);
        wmt_screen_clear_views(screen);
        wmt_view_destroy(view);
        wmt_screen_destroy(screen);
        wmt_scene_destroy(scene);
        wmt_deinit(0);
        qn_window_done();
        qn_null_host_set_client_size(360, 480);
        qn_set_tick_source(nullptr);
    }
    // Advances the fake clock in 10 ms steps, running the loop's poll and dispatch each step.
    void run_for(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            g_now += 10;
            turn();
        }
    }
    // Polls until nothing more is waiting at the current time. The loop keeps one event record
    // for its whole run, so a touch end carries the position of the last press or move.
    void turn() {
        while (qn_display_poll_event(&loop_event) == 0) wmt_scene_dispatch_event(scene, &loop_event);
    }
    void mouse(uint32_t message, int32_t client_x, int32_t client_y) {
        qn_null_host_push_mouse(message, client_x, client_y);
        turn();
    }
    std::vector<int32_t> types() {
        std::vector<int32_t> t;
        for (const wmt_event& e : g_events) t.push_back(e.type);
        return t;
    }
    wmt_scene* scene = nullptr;
    wmt_screen* screen = nullptr;
    wmt_view* view = nullptr;
    wmt_event loop_event{};
};

TEST_F(TouchRoad, ATapInTheStretchedWindow) {
    mouse(QN_WM_LBUTTONDOWN, 200, 400);  // screen (100, 200)
    run_for(50);
    mouse(QN_WM_LBUTTONUP, 200, 400);
    ASSERT_EQ(types(), (std::vector<int32_t>{WMT_EV_ACTION_DOWN, WMT_EV_ACTION_UP,
                                             WMT_EV_GESTURE_CLICK}));
    EXPECT_EQ(g_events[0].x, 100);
    EXPECT_EQ(g_events[0].y, 160);  // content coordinates of the view at y 40
    EXPECT_EQ(g_events[1].y, 200);  // the up keeps screen coordinates
    EXPECT_EQ(g_events[2].y, 160);
}

TEST_F(TouchRoad, AHoldGivesALongPressOnTheTick) {
    mouse(QN_WM_LBUTTONDOWN, 200, 400);
    uint32_t down = g_now;
    run_for(500);
    const wmt_event* long_press = nullptr;
    for (const wmt_event& e : g_events)
        if (e.type == WMT_EV_GESTURE_LONG_PRESS) long_press = &e;
    ASSERT_NE(long_press, nullptr);
    EXPECT_GE(long_press->time - down, 400u);
    EXPECT_LT(long_press->time - down, 420u);
    EXPECT_EQ(long_press->y, 160);
    mouse(QN_WM_LBUTTONUP, 200, 400);
    for (const wmt_event& e : g_events) EXPECT_NE(e.type, WMT_EV_GESTURE_CLICK);
}

TEST_F(TouchRoad, ADragFollowsTheFingerAndAFlingGivesTheWorkedDistance) {
    g_fling_on_release = true;
    mouse(QN_WM_LBUTTONDOWN, 200, 800);
    int32_t y = 800;
    for (int i = 0; i < 25; ++i) {  // 10 screen pixels every 10 ms: 1000 px/s upwards
        g_now += 10;
        y -= 20;
        mouse(QN_WM_MOUSEMOVE, 200, y);
    }
    int32_t finger = 0;
    for (const wmt_event& e : g_events)
        if (e.type == WMT_EV_GESTURE_DRAG) finger += e.y;
    EXPECT_LE(finger, -240);  // the slop may hold back the first step
    EXPECT_GE(finger, -250);
    mouse(QN_WM_LBUTTONUP, 200, y);
    const wmt_event* fling = nullptr;
    for (const wmt_event& e : g_events)
        if (e.type == WMT_EV_GESTURE_FLING) fling = &e;
    ASSERT_NE(fling, nullptr);
    EXPECT_NEAR(wmt_event_float(fling->v[1]), -1000.0f, 1.0f);
    uint32_t start = g_now;
    run_for(700);
    EXPECT_EQ(g_dragged, 194);
    ASSERT_NE(g_scroll_end_time, 0u);
    // The fling lasts 555 ms at most; it ends as soon as it sits on its final position, and the
    // scroll end comes on the tick after that.
    EXPECT_GE(g_scroll_end_time - start, 450u);
    EXPECT_LE(g_scroll_end_time - start, 575u);
}

}  // namespace

namespace {

int32_t g_presents = 0;

class Frames : public TouchRoad {
protected:
    void SetUp() override {
        TouchRoad::SetUp();
        g_presents = 0;
        qn_null_host_set_present_hook([](const uint32_t*, int32_t, int32_t) { ++g_presents; });
    }
    void TearDown() override {
        qn_null_host_set_present_hook(nullptr);
        TouchRoad::TearDown();
    }
};

// A view hidden under another keeps its whole-redraw mark until it shows again; the mark alone
// must not make frames. Every render shows one frame however many surface parts it copies, and
// once the drag and its fling are over the ticks show nothing.
TEST_F(Frames, NothingMovingShowsNoFrames) {
    wmt_view_desc d{};
    d.name = "under";
    d.y = 100;
    d.w = 100;
    d.h = 100;
    d.on_event = on_event;
    d.on_draw = on_draw;
    d.z = 1;
    wmt_view* under = wmt_view_create(&d);
    wmt_screen_add_view(screen, under);
    wmt_view_invalidate(view, nullptr, 0);
    run_for(50);  // drawn once on top, then sent under the page
    const wmt_rect none = {0, 0, 0, 0};
    wmt_view_set_geometry(under, &none, -1, WMT_GEOM_Z);
    run_for(50);
    g_presents = 0;
    wmt_view_invalidate(under, nullptr, 0);
    wmt_view_invalidate(view, nullptr, 0);
    run_for(50);
    EXPECT_EQ(g_presents, 1) << "one frame for the visible view's redraw";

    g_fling_on_release = true;
    mouse(QN_WM_LBUTTONDOWN, 200, 800);
    for (int32_t i = 1; i <= 9; ++i) {
        g_now += 16;
        mouse(QN_WM_MOUSEMOVE, 200, 800 - 60 * i);
        wmt_view_invalidate(view, nullptr, 0);
    }
    mouse(QN_WM_LBUTTONUP, 200, 260);
    EXPECT_GT(g_presents, 1);
    for (int32_t i = 0; i < 1000 && !wmt_scene_scroll_finished(scene); ++i) run_for(10);
    ASSERT_NE(wmt_scene_scroll_finished(scene), 0);
    run_for(20);
    g_presents = 0;
    run_for(60 * 16);
    EXPECT_EQ(g_presents, 0);
    wmt_screen_remove_view(screen, under);
    wmt_view_destroy(under);
}

}  // namespace
