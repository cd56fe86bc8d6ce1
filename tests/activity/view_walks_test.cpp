// The activity's walks over a view tree: the draw order and hidden subtrees, hit bits set by the
// touch walk at touch down (touch rectangles, the bottom and right edges), intercepts and
// consuming children, the gesture handlers bound by name, the tap gate, and the key walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/widgets/widget_fixture.h"

namespace {

using namespace widget_test;

std::vector<std::string> g_calls;

int32_t record_touch(wmt_view*, qn_view* view, wmt_event* event) {
    g_calls.push_back(std::string(view->name) + ":" + std::to_string(event->type));
    return 0;
}

int32_t consume_touch(wmt_view* layer, qn_view* view, wmt_event* event) {
    record_touch(layer, view, event);
    return 1;
}

int32_t intercept_all(qn_view*, wmt_event*) { return 1; }

wmt_event touch(int32_t type, int32_t x, int32_t y) {
    wmt_event e{};
    e.type = type;
    e.x = x;
    e.y = y;
    return e;
}

class Walks : public ::testing::Test {
protected:
    void SetUp() override {
        register_classes();
        g_calls.clear();
        // vg_main "wmt_view" (0,0 360x480) > vg_bar (10,100 200x50) > iv_a (0,0 40x40)
        //                                                            > iv_b (50,0 40x40)
        //                                  > tv_c (0,300 100x20)
        root = make("qn_viewgroup", "vg_main", 0, 0, 360, 480);
        qn_view_set_type(root, "wmt_view");
        bar = make("qn_viewgroup", "vg_bar", 10, 100, 200, 50);
        a = make("qn_imageview", "iv_a", 0, 0, 40, 40);
        b = make("qn_imageview", "iv_b", 50, 0, 40, 40);
        c = make("qn_textview", "tv_c", 0, 300, 100, 20);
        view_add_view(root, bar);
        view_add_view(bar, a);
        view_add_view(bar, b);
        view_add_view(root, c);
        for (qn_view* v : {root, bar, a, b, c}) v->on_touch = record_touch;
        activity.scene = wmt_scene_create("test_scene");
        layer.view->user = &activity;
    }
    void TearDown() override {
        wmt_scene_destroy(activity.scene);
        for (qn_view* v : {c, b, a, bar, root}) destroy(v);
    }
    int32_t walk(wmt_event e) { return qn_activity_walk_touch(&activity, layer.view, root, &e); }
    std::string hits() {
        std::string s;
        for (qn_view* v : {root, bar, a, b, c}) s += char('0' + v->hit);
        return s;
    }

    test_layer layer{"vg_main"};
    qn_activity activity{};
    qn_view *root, *bar, *a, *b, *c;
};

TEST_F(Walks, TouchDownSetsHitBitsAndChildrenHearBeforeParents) {
    walk(touch(WMT_EV_ACTION_DOWN, 65, 110));  // inside iv_b
    EXPECT_EQ(hits(), "11010");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"iv_b:4", "vg_bar:4", "vg_main:4"}));

    // The following gestures reach only the views hit at the down, wherever they land.
    g_calls.clear();
    walk(touch(WMT_EV_ACTION_MOVE, 5, 310));
    EXPECT_EQ(hits(), "11010");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"iv_b:6", "vg_bar:6", "vg_main:6"}));
}

TEST_F(Walks, HitAreaEdges) {
    struct hit_case {
        int32_t x, y;
        const char* hits;
    };
    // iv_a lies at (10,100)-(50,140): the bottom edge line belongs to it, the right one not.
    const hit_case cases[] = {
        {10, 100, "11100"}, {49, 140, "11100"}, {50, 120, "11000"},
        {30, 141, "11000"}, {9, 100, "10000"},
    };
    for (const hit_case& t : cases) {
        walk(touch(WMT_EV_ACTION_DOWN, t.x, t.y));
        EXPECT_EQ(hits(), t.hits) << t.x << "," << t.y;
    }
}

TEST_F(Walks, TouchRectangleWidensTheHitArea) {
    walk(touch(WMT_EV_ACTION_DOWN, 45, 145));
    EXPECT_EQ(hits(), "11000");
    qn_view_set_touch_xywh(a, 0, 0, 60, 60);
    walk(touch(WMT_EV_ACTION_DOWN, 45, 145));  // below iv_a's own rectangle, inside the wider one
    EXPECT_EQ(hits(), "11100");
}

// A list pulled past its end shows a stretch below its rows: a finger coming down there still
// reaches the layer's own view (the list's gestures), not only where its content lies.
TEST_F(Walks, TheLayersOwnViewTakesATouchOnTheStretchPastItsContent) {
    qn_view_set_type(root, "qn_viewgroup");
    layer.view->scroll_y = 300;  // shows 300..780 of a 480-tall content
    walk(touch(WMT_EV_ACTION_DOWN, 100, 600));
    EXPECT_EQ(hits(), "10000");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"vg_main:4"}));
    layer.view->scroll_y = 0;  // shown as laid out: the same place is off the layer
    walk(touch(WMT_EV_ACTION_DOWN, 100, 600));
    EXPECT_EQ(hits(), "00000");
}

TEST_F(Walks, ConsumingChildAndInterceptingParent) {
    b->on_touch = consume_touch;
    EXPECT_EQ(walk(touch(WMT_EV_ACTION_DOWN, 65, 110)), 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"iv_b:4"}));

    g_calls.clear();
    qn_view_clear_hit(root);  // as the activity does at every touch down
    bar->intercept = intercept_all;
    EXPECT_EQ(walk(touch(WMT_EV_ACTION_DOWN, 65, 110)), 1);
    EXPECT_TRUE(g_calls.empty());  // neither the children nor the group itself
    EXPECT_EQ(hits(), "11000");    // the walk stopped at the group, after its hit test

    EXPECT_EQ(qn_activity_walk_touch(&activity, layer.view, nullptr, nullptr), 1);
}

std::vector<std::string> g_handled;

int32_t handler(const char* what, qn_view* view, int32_t answer) {
    g_handled.push_back(std::string(what) + "@" + view->name);
    return answer;
}

const qn_view_handler kBarHandlers = {
    "vg_bar",
    {
        .drag = [](qn_view* v, wmt_view*, wmt_event*) { return handler("drag", v, 1); },
        .fling = [](qn_view* v, wmt_view*, wmt_event*) { return handler("fling", v, 1); },
        .click = [](qn_view* v, wmt_view*, wmt_event*) { return handler("click", v, 1); },
        .down = [](qn_view* v, wmt_view*, wmt_event*) { return handler("down", v, 1); },
        .long_press = nullptr,
        .scroll_end = [](qn_view* v, wmt_view*, wmt_event*) { return handler("end", v, 1); },
        .up = [](qn_view* v, wmt_view*, wmt_event*) { return handler("up", v, 1); },
        .move = [](qn_view* v, wmt_view*, wmt_event*) { return handler("move", v, 1); },
    },
};

TEST_F(Walks, GestureHandlersBoundByNameAreCalledByEventType) {
    g_handled.clear();
    qn_activity_bind_view(qn_viewgroup_find_child(root, kBarHandlers.name), &kBarHandlers);
    activity.drag_axis = 2;
    activity.dragged = 1;
    layer.view->x = 7;
    layer.view->y = 9;

    EXPECT_EQ(walk(touch(WMT_EV_ACTION_DOWN, 150, 120)), 1);  // on the bar, beside its icons
    EXPECT_EQ(activity.touch_ref_x, 7);  // the down records the layer's place ...
    EXPECT_EQ(activity.touch_ref_y, 9);
    EXPECT_EQ(activity.drag_axis, 0);  // ... and forgets the last drag
    EXPECT_EQ(activity.dragged, 0);

    EXPECT_EQ(walk(touch(WMT_EV_ACTION_MOVE, 160, 121)), 1);
    EXPECT_EQ(bar->move_x, 160);
    for (int32_t type :
         {WMT_EV_GESTURE_DRAG, WMT_EV_GESTURE_FLING, WMT_EV_GESTURE_CLICK, WMT_EV_ACTION_UP}) {
        EXPECT_EQ(walk(touch(type, 160, 121)), 1) << type;
    }
    EXPECT_EQ(walk(touch(WMT_EV_GESTURE_LONG_PRESS, 160, 121)), 0);  // no handler: 0
    activity.dragged = 1;
    EXPECT_EQ(walk(touch(WMT_EV_SCROLL_END, 0, 0)), 1);
    EXPECT_EQ(activity.dragged, 0);  // cleared after a scroll-end handler ran
    EXPECT_EQ(g_handled,
              (std::vector<std::string>{"down@vg_bar", "move@vg_bar", "drag@vg_bar", "fling@vg_bar",
                                        "click@vg_bar", "up@vg_bar", "end@vg_bar"}));
}

TEST_F(Walks, ClicksWaitForTheScrollUnlessTheViewWasDragged) {
    g_handled.clear();
    qn_activity_bind_view(bar, &kBarHandlers);
    walk(touch(WMT_EV_ACTION_DOWN, 150, 120));
    activity.scene->state->scroller->finished = 0;  // a fling animates
    EXPECT_EQ(qn_activity_can_tap(&activity), 0);
    EXPECT_EQ(walk(touch(WMT_EV_GESTURE_CLICK, 150, 120)), 0);
    activity.dragged = 1;
    EXPECT_EQ(qn_activity_can_tap(&activity), 1);
    activity.scene->state->scroller->finished = 1;
    activity.dragged = 0;
    EXPECT_EQ(qn_activity_can_tap(&activity), 1);
    EXPECT_EQ(qn_activity_can_tap(nullptr), 0);
    EXPECT_EQ(g_handled, (std::vector<std::string>{"down@vg_bar"}));
}

TEST_F(Walks, DrawGoesParentsFirstAndSkipsHiddenSubtrees) {
    std::vector<std::string> order;
    static std::vector<std::string>* sink;
    sink = &order;
    auto note = [](wmt_view*, qn_view* v, qn_canvas* cv, const wmt_rect* part) {
        sink->push_back(std::string(v->name) + "@" + std::to_string(cv->origin_x) + "," +
                        std::to_string(cv->origin_y) + " " + std::to_string(part->w) + "x" +
                        std::to_string(part->h));
        return 0;
    };
    for (qn_view* v : {root, bar, a, b, c}) v->on_draw_rect = note;
    canvas_buffer cv(360, 480);
    draw_tree(root, &cv.canvas);
    EXPECT_EQ(order, (std::vector<std::string>{"vg_main@0,0 360x480", "vg_bar@10,100 200x50",
                                               "iv_a@10,100 40x40", "iv_b@60,100 40x40",
                                               "tv_c@0,300 100x20"}));
    order.clear();
    qn_view_set_hidden(bar, 1);
    qn_draw_piece piece = {1, 0, 290, 360, 40, 0, 0, 290, 329};  // rows 290..329 only
    qn_activity_draw_tree(layer.view, &piece, &activity, root, &cv.canvas);
    EXPECT_EQ(order, (std::vector<std::string>{"vg_main@0,0 360x40", "tv_c@0,300 100x20"}));
}

std::vector<std::string> g_keys;

TEST_F(Walks, KeyWalkStopsOnlyInsideAConsumingSubtree) {
    g_keys.clear();
    bar->on_key = [](qn_view* v, const qn_key_event*) {
        g_keys.push_back(v->name);
        return 1;
    };
    for (qn_view* v : {a, b, c}) {
        v->on_key = [](qn_view* v, const qn_key_event*) {
            g_keys.push_back(v->name);
            return 0;
        };
    }
    const qn_key_event key = {0, 1, 0x1};
    EXPECT_EQ(qn_activity_walk_key(&activity, root, &key), 0);  // the last child answered 0
    EXPECT_EQ(g_keys, (std::vector<std::string>{"vg_bar", "tv_c"}));

    const qn_knob_event knob = {0, 0, 49};
    EXPECT_EQ(qn_activity_walk_wheel(&activity, root, &knob), 0);  // nobody takes knob steps
}

}  // namespace
