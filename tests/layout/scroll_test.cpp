// The scroll helpers against the ranges of layout records: the axis decision, the overscroll
// side, two- and three-position snaps, the fling snap, glide or page turn, the vertical drags
// and the free test. Scrolls are read back from the scene's scroller.
#include <string>

#include "quarn/activity/activity.h"
#include "tests/layout/layout_fixture.h"

namespace {

using namespace layout_test;

// Each test calls scroll helpers on real layers and checks the distance, range or state that comes
// out. A layer is tied to its record by name, and to the activity by its user pointer; the helpers
// go from the layer to the activity and on to the layout for the ranges. The activity also
// remembers the axis, the side and the touch position of a gesture, so tests reset these by hand
// between cases. Snaps and flings only start a scroll in the scene, which take_scroll reads and
// cancels, while drags move the layer at once.
constexpr const char* kLayers = R"({
  "viewgroup": {"name": "vg_pager", "scroll_min_x": 0, "scroll_max_x": 360,
                "scroll_min_y": 0, "scroll_max_y": 360, "bd_min_x": 5, "bd_max_x": 360,
                "viewgroup": true},
  "viewgroup": {"name": "vg_list", "scroll_min_y": -100, "scroll_max_y": 0,
                "content_h": 900, "viewgroup": true},
  "viewgroup": {"name": "vg_tabs", "scroll_min_x": -100, "scroll_max_x": 100,
                "scroll_min_y": -50, "scroll_max_y": 0, "viewgroup": true},
  "add_layout": true})";

class Scroll : public ::testing::Test {
protected:
    void SetUp() override {
        register_classes();
        tree.copy_layouts();
        // The file has to be in the tree before the layout is asked to add it below.
        tree.write("layout/theme1/layers.view", kLayers);
        ::testing::internal::CaptureStdout();
        layout = make_layout();
        ASSERT_EQ(qn_layout_add_file(layout.get(), "z:\\layout\\theme1\\layers.view", nullptr), 0);
        ::testing::internal::GetCapturedStdout();

        wmt_init(0);
        scene = wmt_scene_create("main_scene");
        const wmt_rect whole = {0, 0, 360, 480};
        screen = wmt_screen_create(nullptr, &whole);
        wmt_scene_set_screen(scene, screen);
        activity = {};
        activity.layout = layout.get();
        activity.scene = scene;
        pager = add_layer("vg_pager");
        list = add_layer("vg_list");
        tabs = add_layer("vg_tabs");
        stranger = add_layer("vg_stranger");  // a layer without a record
    }
    // The scene and the screen drop their pointers first, so neither is left holding a destroyed
    // layer or screen.
    void TearDown() override {
        wmt_scene_set_screen(scene, nullptr);
        wmt_screen_clear_views(screen);
        for (wmt_view* v : {pager, list, tabs, stranger}) wmt_view_destroy(v);
        wmt_screen_destroy(screen);
        wmt_scene_destroy(scene);
        wmt_deinit(0);
    }
    // The caller owns the layer, as the screen only refers to it. Both scroll flags are set so
    // that one layer serves the horizontal and the vertical cases.
    wmt_view* add_layer(const char* name) {
        wmt_view_desc d{};
        d.name = name;
        d.w = 360;
        d.h = 480;
        d.flags = WMT_VIEW_SCROLL_X | WMT_VIEW_SCROLL_Y;
        d.user = &activity;
        wmt_view* v = wmt_view_create(&d);
        wmt_screen_add_view(screen, v);
        return v;
    }
    // In a drag event x and y carry the change since the last event, not a position.
    static wmt_event drag(int32_t dx, int32_t dy) {
        wmt_event e{};
        e.type = WMT_EV_GESTURE_DRAG;
        e.time = 5000;
        e.x = dx;
        e.y = dy;
        return e;
    }
    // The velocities are floats stored in the event's integer words, so they go through
    // wmt_event_word instead of a plain assignment.
    static wmt_event fling(float vx, float vy = 0) {
        wmt_event e{};
        e.type = WMT_EV_GESTURE_FLING;
        e.time = 5000;
        e.v[0] = wmt_event_word(vx);
        e.v[1] = wmt_event_word(vy);
        return e;
    }
    // The scroll the scene was asked for: (dx, dy), or nothing when none started.
    struct started {
        // When this is false the other fields are left over from an earlier scroll and mean
        // nothing.
        bool any;
        int32_t dx, dy, mode;
    };
    // The distance is the scroller's end minus its start. It is read before the abort, and the
    // target is then cleared so that the next case can't mistake this scroll for its own.
    started take_scroll() {
        wmt_scene_state* st = scene->state;
        started s = {st->scroll_target != nullptr, st->scroller->final_x - st->scroller->start_x,
                     st->scroller->final_y - st->scroller->start_y, st->scroller->mode};
        wmt_scene_scroll_abort(scene);
        st->scroll_target = nullptr;
        return s;
    }

    data_tree tree;
    layout_ptr layout;
    qn_activity activity{};
    wmt_scene* scene = nullptr;
    wmt_screen* screen = nullptr;
    wmt_view *pager = nullptr, *list = nullptr, *tabs = nullptr, *stranger = nullptr;
};

TEST_F(Scroll, RangesComeFromTheLayersViewGroupRecord) {
    // 99 lies outside the expected results, so a value still at 99 shows that the helper wrote
    // nothing.
    int32_t a = 99, b = 99;
    qn_scroll_get_range_x(&activity, pager, &a, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 360);
    qn_scroll_get_drag_range_y(&activity, list, &a, &b);
    EXPECT_EQ(a, -100);
    EXPECT_EQ(b, 0);
    // These limits are separate from the scroll range: 5 here, where the range starts at 0.
    qn_scroll_get_bd_x(&activity, pager, &a, &b);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 360);
    a = b = 99;
    // Neither a layer without a record nor a missing activity may touch the outputs.
    qn_scroll_get_range_x(&activity, stranger, &a, &b);
    qn_scroll_get_range_y(nullptr, pager, &a, &b);
    EXPECT_EQ(a, 99);
    EXPECT_EQ(b, 99);
}

// The rows fit a comparison of |dy| with the ratio times |dx|. At 0.55 and dx 10 the limit is 5.5,
// so dy 5 is horizontal (axis 1) and dy 6 vertical (axis 2). At ratio 1.0 even dy 9 is horizontal.
TEST_F(Scroll, TheFirstDragDecidesTheAxis) {
    struct row {
        int32_t dx, dy;
        float ratio;
        int32_t axis, out_x, out_y;
    } rows[] = {
        {10, 10, 0.55f, 0, 99, 99},  // diagonal: undecided, nothing written
        {10, 5, 0.55f, 1, 10, 0},    {10, 6, 0.55f, 2, 0, 6}, {0, 7, 0.55f, 2, 0, 7},
        {-10, -5, 0.55f, 1, -10, 0}, {10, 9, 1.0f, 1, 10, 0},
    };
    for (const row& r : rows) {
        // Without this reset the first row's decision would hold for all later rows.
        activity.drag_axis = 0;
        int32_t x = 99, y = 99;
        const wmt_event e = drag(r.dx, r.dy);
        qn_scroll_axis_lock(&activity, &e, &x, &y, r.ratio);
        EXPECT_EQ(activity.drag_axis, r.axis) << r.dx << "," << r.dy;
        EXPECT_EQ(x, r.out_x) << r.dx << "," << r.dy;
        EXPECT_EQ(y, r.out_y) << r.dx << "," << r.dy;
    }
    // Decided, the axis holds for the rest of the gesture; pick passes both deltas.
    activity.drag_axis = 1;
    int32_t x = 0, y = 0;
    // Taken afresh this drag would be vertical, so getting x alone proves that the earlier
    // decision is kept.
    const wmt_event steep = drag(1, 30);
    qn_scroll_axis_lock(&activity, &steep, &x, &y, 0.55f);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 0);
    qn_scroll_axis_pick(&activity, &steep, &x, &y, 0.55f);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 30);
}

// The side depends on where the layer is and which way it is dragged. States 1 and -2 raise the
// minimum to 0, state -1 lowers the maximum to 0. A layer already outside the range, at 150 or
// -150, leaves both limits and the state alone.
TEST_F(Scroll, OverscrollKeepsADragOnOneSideOfTheRestPosition) {
    struct row {
        int32_t x, dx, state, min, max;
    } rows[] = {
        {20, -3, -2, 0, 100}, {-20, -3, -1, -100, 0}, {0, -3, -1, -100, 0},     {20, 3, 1, 0, 100},
        {0, 3, 1, 0, 100},    {150, 3, 0, -100, 100}, {-150, -3, 0, -100, 100},
    };
    for (const row& r : rows) {
        activity.overscroll = 0;
        tabs->x = r.x;
        // The limits are both input and output: they come in as the full range and may come back
        // narrowed.
        int32_t min = -100, max = 100;
        EXPECT_EQ(qn_scroll_overscroll(nullptr, tabs, r.dx, &min, &max), 0);
        EXPECT_EQ(activity.overscroll, r.state) << r.x << " " << r.dx;
        EXPECT_EQ(min, r.min) << r.x << " " << r.dx;
        EXPECT_EQ(max, r.max) << r.x << " " << r.dx;
    }
    // Once decided the side stays, whatever the drag does next.
    activity.overscroll = 0;
    tabs->x = 20;
    int32_t min = -100, max = 100;
    qn_scroll_overscroll(nullptr, tabs, -3, &min, &max);
    // The first call has already raised the minimum to 0, so the range is filled in again to show
    // that the second call narrows it by itself.
    min = -100;
    max = 100;
    tabs->x = -40;
    qn_scroll_overscroll(nullptr, tabs, 8, &min, &max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 100);
    EXPECT_EQ(qn_scroll_overscroll(nullptr, nullptr, 1, &min, &max), -1);
    EXPECT_EQ(qn_scroll_overscroll(nullptr, tabs, 1, nullptr, &max), -1);
    // Last in the test, because it cuts the layer off from its activity. The helper then reports
    // success, unlike for a null layer or limit.
    tabs->user = nullptr;
    EXPECT_EQ(qn_scroll_overscroll(nullptr, tabs, 1, &min, &max), 0);
}

// The pager's range is 0 to 360. Horizontally with 512, the nearer end wins: 200 goes on by 160,
// but 150 goes back by 150 although it too had moved forward from 100. Vertically the direction
// wins: 100 reached from 50 goes to 360, far from the nearer 0. With three positions a middle of 0
// means halfway, so 100 moves by 80 to 180, and a middle of 120 makes that 20.
TEST_F(Scroll, SnapsToTwoOrThreePositions) {
    struct row {
        const char* what;
        int32_t axis, x, y, ref_x, ref_y, fraction, middle;  // middle < 0: snap2
        int32_t dx, dy;
    } rows[] = {
        {"h nearer: forward", 1, 200, 0, 100, 0, 512, -1, 160, 0},
        {"h nearer: back", 1, 150, 0, 100, 0, 512, -1, -150, 0},
        {"h travel forward", 1, 20, 0, 0, 0, 1, -1, 340, 0},
        {"v follows travel down", 2, 0, 100, 0, 50, 512, -1, 0, 260},
        {"v follows travel up", 2, 0, 300, 0, 350, 512, -1, 0, -300},
        {"h three: first gap", 1, 100, 0, 0, 0, 512, 0, 80, 0},
        {"h three: second gap", 1, 300, 0, 0, 0, 512, 0, 60, 0},
        {"h three: middle given", 1, 100, 0, 0, 0, 512, 120, 20, 0},
        {"v three: caller's fraction", 2, 0, 100, 0, 0, 512, 0, 0, 80},
        {"at a position: nothing", 1, 0, 0, 50, 0, 512, -1, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        pager->x = r.x;
        pager->y = r.y;
        activity.touch_ref_x = r.ref_x;
        activity.touch_ref_y = r.ref_y;
        // No velocity, so only the positions can decide the snap.
        const wmt_event up = fling(0);
        if (r.middle < 0) {
            qn_scroll_snap2(pager, &up, r.fraction, r.axis, 300);
        } else {
            qn_scroll_snap3(pager, &up, r.fraction, r.axis, r.middle, 300);
        }
        const started s = take_scroll();
        // A row with both distances 0 expects no scroll at all, and the distances are then not
        // compared.
        EXPECT_EQ(s.any, r.dx != 0 || r.dy != 0);
        if (s.any) {
            EXPECT_EQ(s.dx, r.dx);
            EXPECT_EQ(s.dy, r.dy);
        }
    }
}

// The distance is the current scroll minus the target, so it has the opposite sign: 100 - 360 =
// -260 turns the page, 100 - 0 = 100 goes back. A fling of -400 turns, while -300.5 is still too
// slow and the nearer end is taken, as it is for 200 with 250, which gives -160.
TEST_F(Scroll, FlingSnapTurnsToThePageTheFlingPointsAt) {
    struct row {
        int32_t scroll_x;
        float vx;
        int32_t dx;
    } rows[] = {
        {100, -400, -260}, {100, 250, 100}, {200, 250, -160}, {100, 301, 100}, {100, -300.5f, 100}};
    for (const row& r : rows) {
        pager->scroll_x = r.scroll_x;
        const wmt_event e = fling(r.vx);
        qn_scroll_fling_snap(pager, &e, 0, 1, 300);
        const started s = take_scroll();
        EXPECT_TRUE(s.any);
        EXPECT_EQ(s.dx, r.dx) << r.scroll_x << " " << r.vx;
    }
}

// At 150 the scroller glides, at 250 it moves a whole page of 360 in the direction of the fling.
// Each result is taken before the next fling, so no scroll is read twice.
TEST_F(Scroll, ASlowFlingGlidesAndAFastOneTurnsThePage) {
    const wmt_event slow = fling(-150);
    EXPECT_EQ(qn_scroll_fling(nullptr, pager, &slow, 300), 0);
    started s = take_scroll();
    EXPECT_TRUE(s.any);
    EXPECT_EQ(s.mode, 1);  // a fling of the scroller

    const wmt_event fast = fling(-250);
    EXPECT_EQ(qn_scroll_fling(nullptr, pager, &fast, 300), 0);
    s = take_scroll();
    EXPECT_EQ(s.mode, 0);
    EXPECT_EQ(s.dx, -360);
    const wmt_event right = fling(250);
    qn_scroll_fling(nullptr, pager, &right, 300);
    EXPECT_EQ(take_scroll().dx, 360);
    EXPECT_EQ(qn_scroll_fling(nullptr, nullptr, &fast, 300), -1);
}

TEST_F(Scroll, DragsMoveTheLayerWithinItsRange) {
    tabs->y = -40;
    // From -40 the drag asks for -70, but the range ends at -50. The result is the movement really
    // made, -10.
    EXPECT_EQ(qn_scroll_drag_y(tabs, nullptr, -30), -10);
    EXPECT_EQ(tabs->y, -50);
    EXPECT_EQ(activity.dragged, 1);

    // Lets the next drag choose its axis again; 25 across and 3 down makes it horizontal.
    activity.drag_axis = 0;
    tabs->x = 90;
    wmt_event e = drag(25, 3);
    EXPECT_EQ(qn_scroll_drag_x(nullptr, tabs, &e), 0);
    // 90 + 25 = 115 is held at the maximum of 100.
    EXPECT_EQ(tabs->x, 100);
    // The drag also leaves the range it used in the activity.
    EXPECT_EQ(activity.scroll_min_x, -100);
    EXPECT_EQ(activity.scroll_max_x, 100);
    e = drag(-300, 0);
    qn_scroll_drag_x(nullptr, tabs, &e);
    // 100 - 300 = -200 is held at the minimum of -100.
    EXPECT_EQ(tabs->x, -100);
}

// A downward drag lowers scroll_y. The change is clamped first and divided afterwards, dropping
// the fraction: from -90 a drag of 30 is cut to -10 and gives -3, and from 560 a drag of -40 is
// cut to 20 and gives 6.
TEST_F(Scroll, ElasticScrollFollowsAtAThirdBeyondTheContent) {
    qn_view* group = qn_layout_find_view(layout.get(), "vg_list", "viewgroup");
    ASSERT_NE(group, nullptr);
    struct row {
        int32_t scroll_y, dy, no_elastic, applied;
    } rows[] = {
        {-10, 30, 0, -10},  // above the content: a third of the clamped change
        {-10, 30, 1, -30},  // no elastic: all of it
        {100, 30, 0, -30},  // within the content
        {100, -30, 0, 30},  // within the content, the other way
        {-90, 30, 0, -3},   // clamped at the range's top (-100), then a third
        {560, -40, 0, 6},   // beyond the bottom (900 - 480); clamped at 580, then a third
    };
    for (const row& r : rows) {
        list->scroll_y = r.scroll_y;
        EXPECT_EQ(qn_scroll_drag_y_elastic(list, group, r.dy, r.no_elastic), r.applied)
            << r.scroll_y << " " << r.dy;
        // The layer has to move by exactly the amount returned.
        EXPECT_EQ(list->scroll_y, r.scroll_y + r.applied);
    }
    EXPECT_EQ(qn_scroll_drag_y_elastic(list, nullptr, 3, 0), -1);
}

// With no scroll running a layer is free. Once the list scrolls, the pager is not, but the list
// itself still is. A null layer is never free.
TEST_F(Scroll, AViewIsFreeUnlessAnotherOneScrolls) {
    EXPECT_EQ(qn_scroll_is_free(nullptr), 0);
    EXPECT_EQ(qn_scroll_is_free(pager), 1);
    wmt_scene_scroll_start(scene, list, 5000, 0, 10, 300);
    EXPECT_EQ(qn_scroll_is_free(pager), 0);
    EXPECT_EQ(qn_scroll_is_free(list), 1);
    // The result isn't needed; the call cancels the scroll so that the list is no longer the
    // scene's target when TearDown destroys it.
    take_scroll();
}

}  // namespace
