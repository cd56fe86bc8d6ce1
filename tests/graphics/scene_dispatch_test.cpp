// Event dispatch: which view receives which event in which coordinates, the render decision and
// its rate limit, and the animations' drags and scroll end.
#include <gtest/gtest.h>

#include <vector>

#include "quarn/graphics/graphics.h"

namespace {

// Feeds hand-made events with explicit times into a scene holding two overlapping views, then
// checks what the views received and how often they were drawn. The fixture's raw() dispatches an
// event, record() stores a copy of each delivery in g_seen, and draw() counts in g_draws. Both
// callbacks are plain functions, so they share their results and switches with the tests through
// globals that SetUp resets before the test body runs. Since time comes from the events alone,
// rate limits and scroll durations can be checked to the millisecond.
struct seen {
    wmt_view* view;
    wmt_event event;
};
std::vector<seen> g_seen;
int g_draws = 0;
bool g_dirty_on_event = false;
wmt_screen* g_switch_to = nullptr;
wmt_scene* g_scene = nullptr;

// Copies the event by value, so the tests can still read it after dispatch has returned and the
// caller's event is gone.
int32_t record(wmt_view* view, wmt_event* event) {
    g_seen.push_back({view, *event});
    // Marks a 4 by 4 patch dirty on every delivery, ticks included, so that each tick has
    // something to render.
    if (g_dirty_on_event) {
        wmt_rect r = {0, 0, 4, 4};
        wmt_view_invalidate(view, &r, 0);
    }
    // Switches screens from inside the dispatch of the release. Clearing the pointer makes it a
    // one-shot, so later releases stay on the new screen.
    if (g_switch_to && event->type == WMT_EV_ACTION_UP) {
        wmt_scene_set_screen(g_scene, g_switch_to);
        g_switch_to = nullptr;
    }
    return 0;
}

int32_t draw(wmt_view*, qn_clip_ctx*) {
    ++g_draws;
    return 0;
}

class Dispatch : public ::testing::Test {
protected:
    // The order matters: make_view adds to the screen, so the screen must exist first, and the
    // records are cleared last so that nothing from the setup is counted.
    void SetUp() override {
        ASSERT_EQ(qn_window_init(360, 480), 0);
        wmt_init(0);
        scene = g_scene = wmt_scene_create("main_scene");
        ASSERT_NE(scene, nullptr);
        wmt_rect whole = {0, 0, 360, 480};
        screen = wmt_screen_create(nullptr, &whole);
        back = make_view("back", 0, 0, 360, 480, 0);
        list = make_view("list", 0, 100, 360, 300, 1);
        // With the list at y 100 and scrolled by 40, a touch at screen y 150 lands on content y
        // 150 - 100 + 40 = 90.
        list->scroll_y = 40;
        wmt_scene_set_screen(scene, screen);
        g_seen.clear();
        g_draws = 0;
        g_dirty_on_event = false;
    }
    // Takes things apart from the outside in: the scene lets go of the screen and the screen of
    // its views before any of them is destroyed.
    void TearDown() override {
        wmt_scene_set_screen(scene, nullptr);
        wmt_screen_clear_views(screen);
        for (wmt_view* v : views) wmt_view_destroy(v);
        wmt_screen_destroy(screen);
        wmt_scene_destroy(scene);
        wmt_deinit(0);
        qn_window_done();
    }
    // Adds the view to the screen and also to views, which TearDown destroys from. A view that a
    // test has removed from the screen is therefore still destroyed, exactly once.
    wmt_view* make_view(const char* name, int32_t x, int32_t y, int32_t w, int32_t h, int32_t z) {
        wmt_view_desc d{};
        d.name = name;
        d.x = x;
        d.y = y;
        d.w = w;
        d.h = h;
        d.z = z;
        d.flags = WMT_VIEW_SCROLL_Y;
        d.on_draw = draw;
        d.on_event = record;
        wmt_view* v = wmt_view_create(&d);
        wmt_screen_add_view(screen, v);
        views.push_back(v);
        return v;
    }
    void raw(int32_t type, uint32_t time, int32_t x = 0, int32_t y = 0) {
        wmt_event e{};
        e.type = type;
        e.time = time;
        e.x = x;
        e.y = y;
        wmt_scene_dispatch_event(scene, &e);
    }
    // Keeps delivery order and drops ticks, which reach the views regardless of touch and would
    // clutter the expected sequences.
    std::vector<int32_t> types_for(wmt_view* v) {
        std::vector<int32_t> t;
        for (const seen& s : g_seen)
            if (s.view == v && s.event.type != WMT_EV_TICK) t.push_back(s.event.type);
        return t;
    }
    wmt_scene* scene = nullptr;
    wmt_screen* screen = nullptr;
    wmt_view* back = nullptr;
    wmt_view* list = nullptr;
    std::vector<wmt_view*> views;
};

TEST_F(Dispatch, ATapGivesDownUpAndClickInTheirCoordinateSpaces) {
    // A null view asks whether a finger rests on any view at all.
    EXPECT_EQ(wmt_scene_touch_held(scene, nullptr), 0);
    raw(WMT_EV_TOUCH, 1000, 50, 150);
    // The finger rests on the list, the view its touch went to, until it lifts.
    EXPECT_EQ(wmt_scene_touch_held(scene, list), 1);
    EXPECT_EQ(wmt_scene_touch_held(scene, nullptr), 1);
    EXPECT_EQ(wmt_scene_touch_held(scene, back), 0);
    raw(WMT_EV_TOUCH_END, 1060, 50, 150);
    EXPECT_EQ(wmt_scene_touch_held(scene, list), 0);
    ASSERT_EQ(types_for(list), (std::vector<int32_t>{WMT_EV_ACTION_DOWN, WMT_EV_ACTION_UP,
                                                     WMT_EV_GESTURE_CLICK}));
    EXPECT_TRUE(types_for(back).empty());
    const wmt_event& down = g_seen[0].event;
    EXPECT_EQ(down.x, 50);
    EXPECT_EQ(down.y, 150 - 100 + 40);  // content coordinates of the scrolled list
    const wmt_event& up = g_seen[1].event;
    EXPECT_EQ(up.x, 50);
    EXPECT_EQ(up.y, 150);  // unchanged
    const wmt_event& click = g_seen[2].event;
    EXPECT_EQ(click.y, 90);
    // The click carries the time of the release, 1060, not of the press at 1000.
    EXPECT_EQ(click.time, 1060u);
}

TEST_F(Dispatch, ATouchAtTheSamePositionDeliversNothing) {
    raw(WMT_EV_TOUCH, 1000, 50, 150);
    size_t after_down = g_seen.size();
    raw(WMT_EV_TOUCH, 1010, 50, 150);
    EXPECT_EQ(g_seen.size(), after_down);
}

TEST_F(Dispatch, TicksReachEveryViewAndTheTopmostViewWinsTheHitTest) {
    raw(WMT_EV_TICK, 500);
    EXPECT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(wmt_scene_hit_test(scene, 10, 10), back);
    // Both views cover this point; the list wins with z 1 over 0.
    EXPECT_EQ(wmt_scene_hit_test(scene, 10, 120), list);
    // The list starts at 100 and is 300 high, so its last row is 399 and 400 already belongs to
    // the view behind.
    EXPECT_EQ(wmt_scene_hit_test(scene, 10, 400), back);  // bottom edge excluded
    EXPECT_EQ(wmt_scene_hit_test(nullptr, 10, 10), nullptr);
}

TEST_F(Dispatch, AFlingReachesTheTargetInContentCoordinatesWithItsVelocity) {
    raw(WMT_EV_TOUCH, 1000, 100, 350);
    // Six moves of 30 pixels every 10 ms make about 3000 pixels per second upwards, well past the
    // -1000 bound checked below.
    for (int i = 1; i <= 6; ++i) raw(WMT_EV_TOUCH, 1000 + i * 10, 100, 350 - i * 30);
    raw(WMT_EV_TOUCH_END, 1070, 100, 170);
    const wmt_event* fling = nullptr;
    for (const seen& s : g_seen)
        if (s.event.type == WMT_EV_GESTURE_FLING) fling = &s.event;
    ASSERT_NE(fling, nullptr);
    EXPECT_EQ(fling->x, 100);
    // The fling reports where the finger went down, 350, and not where it lifted, 170.
    EXPECT_EQ(fling->y, 350 - 100 + 40);
    EXPECT_LT(wmt_event_float(fling->v[1]), -1000.0f);  // upwards, pixels per second
}

// A finger held on the list while another view goes (a scroll bar hiding) goes on with its
// gesture: its moves and its release still reach the list. Only the touched view's own removal
// forgets it.
TEST_F(Dispatch, RemovingAnotherViewKeepsTheGestureAndRemovingTheTouchedOneForgetsIt) {
    wmt_view* extra = make_view("extra", 0, 0, 10, 10, 2);
    raw(WMT_EV_TOUCH, 1000, 50, 350);
    ASSERT_EQ(scene->state->touch_target, list);
    // Set by hand, as no scroll is running, so that the removals below can show whether this
    // target is kept or cleared too.
    scene->state->scroll_target = list;
    EXPECT_EQ(wmt_screen_remove_view(screen, extra), 0);
    EXPECT_EQ(scene->state->touch_target, list);
    EXPECT_EQ(scene->state->touch_screen, screen);
    EXPECT_EQ(scene->state->scroll_target, list);
    EXPECT_EQ(wmt_screen_remove_view(screen, extra), -1);
    // Dropping the earlier records means that the drag and fling found below must have arrived
    // after the removal.
    g_seen.clear();
    for (int i = 1; i <= 6; ++i) raw(WMT_EV_TOUCH, 1000 + i * 10, 50, 350 - i * 30);
    raw(WMT_EV_TOUCH_END, 1070, 50, 170);
    bool dragged = false, flung = false;
    for (const seen& s : g_seen) {
        dragged |= s.view == list && s.event.type == WMT_EV_GESTURE_DRAG;
        flung |= s.view == list && s.event.type == WMT_EV_GESTURE_FLING;
    }
    EXPECT_TRUE(dragged);
    EXPECT_TRUE(flung) << "the release never reached the list";

    raw(WMT_EV_TOUCH, 2000, 50, 350);
    ASSERT_EQ(scene->state->touch_target, list);
    EXPECT_EQ(wmt_screen_remove_view(screen, list), 0);
    EXPECT_EQ(scene->state->touch_target, nullptr);
    EXPECT_EQ(scene->state->touch_screen, nullptr);
    EXPECT_EQ(scene->state->scroll_target, nullptr);
}

TEST_F(Dispatch, RenderRateLimitAndImmediateRenderOnAScreenSwitch) {
    g_dirty_on_event = true;
    // 25 frames per second give a period of 1000 / 25 = 40 ms.
    wmt_scene_set_option(scene, "render_fps", 25);
    raw(WMT_EV_TICK, 1000);
    int after_first = g_draws;
    EXPECT_GT(after_first, 0);
    EXPECT_EQ(scene->state->last_render_time, 1000u);
    raw(WMT_EV_TICK, 1030);  // within the frame period: waits
    EXPECT_EQ(g_draws, after_first);
    EXPECT_EQ(scene->state->render_pending, 1);
    // Exactly 40 ms after the render at 1000: the limit is inclusive, so this tick draws.
    raw(WMT_EV_TICK, 1040);
    EXPECT_GT(g_draws, after_first);
    int before_early = g_draws;
    raw(WMT_EV_TICK, 990);  // earlier than the last render: renders
    EXPECT_GT(g_draws, before_early);
    EXPECT_EQ(scene->state->last_render_time, 990u);

    // A callback that switches the screen renders the new one at once, whatever the period.
    wmt_rect whole = {0, 0, 360, 480};
    wmt_screen* other = wmt_screen_create(nullptr, &whole);
    wmt_view_desc d{};
    d.name = "other";
    d.w = 360;
    d.h = 480;
    d.on_draw = draw;
    wmt_view* v = wmt_view_create(&d);
    wmt_screen_add_view(other, v);
    // Without new dirty patches, and with the touches at 995 and 996 still inside the 40 ms after
    // 990, the extra draws must come from the switch.
    g_dirty_on_event = false;
    raw(WMT_EV_TOUCH, 995, 50, 150);
    g_switch_to = other;
    int before_switch = g_draws;
    raw(WMT_EV_TOUCH_END, 996, 50, 150);
    EXPECT_EQ(scene->screen, other);
    EXPECT_GT(g_draws, before_switch);
    EXPECT_EQ(scene->state->last_render_time, 990u);  // a switch render leaves the bookkeeping
    // The scene has to leave this screen before it is destroyed. Its view was made without
    // make_view, so it is destroyed here and not by TearDown.
    wmt_scene_set_screen(scene, screen);
    wmt_screen_clear_views(other);
    wmt_view_destroy(v);
    wmt_screen_destroy(other);
}

TEST_F(Dispatch, ATimedScrollDragsOnTicksThenEnds) {
    ASSERT_EQ(wmt_scene_scroll_start(scene, list, 0, 0, 90, 300), 0);
    EXPECT_EQ(wmt_scene_scroll_target(scene), list);
    int32_t moved = 0;
    // Runs past the 300 ms duration up to 330, so that a second scroll end or a late drag would be
    // caught.
    for (uint32_t t = 10; t <= 330; t += 10) {
        raw(WMT_EV_TICK, t);
        if (t < 300) {
            EXPECT_EQ(wmt_scene_scroll_finished(scene), 0) << t;
        }
    }
    std::vector<int32_t> list_events = types_for(list);
    ASSERT_FALSE(list_events.empty());
    EXPECT_EQ(list_events.back(), WMT_EV_SCROLL_END);
    int ends = 0;
    for (const seen& s : g_seen) {
        if (s.view != list) continue;
        if (s.event.type == WMT_EV_GESTURE_DRAG) {
            EXPECT_EQ(ends, 0);
            // Each drag carries a step and not a position, so the steps must add up to exactly 90
            // with nothing lost to rounding.
            moved += s.event.y;
        }
        if (s.event.type == WMT_EV_SCROLL_END) {
            ++ends;
            EXPECT_EQ(s.event.scroller, scene->state->scroller);
            EXPECT_EQ(s.event.time, 310u);  // the tick after the one that reached the end
        }
    }
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(moved, 90);
    EXPECT_EQ(wmt_scene_scroll_finished(scene), 1);
    EXPECT_EQ(wmt_scene_scroll_ended(scene), 1);
    EXPECT_EQ(wmt_scene_scroll_target(scene), nullptr);
}

TEST_F(Dispatch, AbortStopsAtOnceWithoutScrollEnd) {
    wmt_scene_scroll_start(scene, list, 0, 0, 90, 300);
    // One tick at 50 of 300 ms puts the scroll midway, with at least one drag delivered before the
    // abort.
    raw(WMT_EV_TICK, 50);
    EXPECT_EQ(wmt_scene_scroll_abort(scene), 0);
    // This tick lies past the planned end, so a scroll that was still running would show up here
    // as further events.
    raw(WMT_EV_TICK, 400);
    EXPECT_EQ(types_for(list).back(), WMT_EV_GESTURE_DRAG);
    EXPECT_EQ(wmt_scene_scroll_finished(scene), 1);
    EXPECT_EQ(wmt_scene_scroll_abort(nullptr), -1);
}

TEST_F(Dispatch, WithoutAScreenScrollStartRefusesButAFlingStarts) {
    wmt_scene_set_screen(scene, nullptr);
    // The refusal must also leave the scroll target unset, as the next line checks.
    EXPECT_EQ(wmt_scene_scroll_start(scene, list, 0, 0, 10, 100), -1);
    EXPECT_EQ(scene->state->scroll_target, nullptr);
    wmt_fling_params p = {0, 0, 0, 0, 0, -1000, 1000, 0.0f, 2000.0f};
    EXPECT_EQ(wmt_scene_fling(scene, list, &p), 0);
    EXPECT_EQ(scene->state->scrolling, 1);
    EXPECT_EQ(wmt_scene_scroll_finished(scene), 0);
    raw(WMT_EV_TOUCH, 10, 5, 5);  // no screen: nothing delivered
    EXPECT_TRUE(g_seen.empty());
    wmt_scene_set_screen(scene, screen);
}

}  // namespace
