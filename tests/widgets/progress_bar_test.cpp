// The progress bar: touches mapped to values on the horizontal, vertical and ring tracks and
// reported as fractions, the cursor's own handler, the value setter, the naming of the
// sub-views, and reference pictures of each style at 0, half and full.
#include <gtest/gtest.h>

#include "widget_fixture.h"

namespace {

using namespace widget_test;

// Drives a bar by calling the touch handlers of its track and cursor sub-views directly, then
// reads the outcome from the bar's fields and from g_reports. The two callbacks append a letter
// and a fraction to that list, 'c' for a change and 'r' for a release, so a test sees what was
// reported and in which order. The list is global because the callbacks are plain functions with
// no access to the test object, and the first fixture empties it before each test. The second
// fixture places its bars under one root view and draws that tree into a canvas.
std::vector<std::pair<char, float>> g_reports;

void on_change(qn_progress_bar*, float f) { g_reports.push_back({'c', f}); }
void on_release(qn_progress_bar*, float f) { g_reports.push_back({'r', f}); }

wmt_event touch(int32_t type, int32_t x, int32_t y) {
    wmt_event e{};
    e.type = type;
    e.x = x;
    e.y = y;
    return e;
}

class ProgressBar : public ::testing::Test {
protected:
    void SetUp() override {
        register_classes();
        g_reports.clear();
        bar = make<qn_progress_bar>("qn_progress_bar", "pb_test");
        bar->on_change = on_change;
        bar->on_release = on_release;
    }
    void TearDown() override { destroy(bar); }
    // Sets place, style and pictures in one go. The bar gets raw pointers, so the fixture owns the
    // pictures. Its members are destroyed after TearDown, which means the bar is gone before they
    // are.
    void style(int32_t s, wmt_rect r, const char* track, const char* cursor) {
        qn_view_set_rect(&bar->base, &r);
        bar->set_bar_style(bar, s);
        track_img = picture(track);
        cursor_img = picture(cursor);
        bar->set_track_image(bar, track_img.get());
        bar->set_cursor_image(bar, cursor_img.get());
    }
    // Calls the handler with no hit test in between, so a test may pass points outside the bar,
    // such as x = 300 on a bar that ends at 240.
    int32_t on_track(int32_t type, int32_t x, int32_t y) {
        wmt_event e = touch(type, x, y);
        qn_view* v = &bar->progress_view->base;
        return v->on_touch(layer.view, v, &e);
    }
    int32_t on_cursor(int32_t type, int32_t x, int32_t y) {
        wmt_event e = touch(type, x, y);
        qn_view* v = &bar->cursor_view->base;
        return v->on_touch(layer.view, v, &e);
    }
    test_layer layer{"vg_player"};
    qn_progress_bar* bar;
    bitmap_ptr track_img, cursor_img;
};

struct map_case {
    int32_t x, y;
    float value;
};

TEST_F(ProgressBar, HorizontalTouchesMapAlongTheTrack) {
    style(QN_PROGRESS_HORIZON, {20, 100, 220, 44}, "h_track", "knob");
    // pos = x - 20 - (220 - 200), kept within 0 .. 200 - 20.
    const map_case cases[] = {
        {30, 110, 0}, {40, 110, 0}, {130, 110, 90}, {220, 0, 180}, {300, 110, 180}};
    for (const map_case& c : cases) {
        EXPECT_EQ(on_track(WMT_EV_ACTION_DOWN, c.x, c.y), 1);
        EXPECT_FLOAT_EQ(bar->value, c.value) << c.x;
        EXPECT_FLOAT_EQ(bar->range, 180.0f);
        EXPECT_FLOAT_EQ(g_reports.back().second, c.value / 180.0f);
    }
    EXPECT_EQ(bar->dragging, 1);
    EXPECT_EQ(layer.take_dirty().size(), std::size(cases));  // one redraw per touch
    on_track(WMT_EV_ACTION_UP, 300, 110);
    EXPECT_EQ(bar->dragging, 0);
    // The release carries the final fraction: x = 300 is clamped to 180, and 180 / 180 is exactly
    // 1.
    EXPECT_EQ(g_reports.back(), std::make_pair('r', 1.0f));
}

TEST_F(ProgressBar, VerticalTouchesMapDownTheTrack) {
    // These touches go through the cursor's handler, which maps them over the track just as the
    // track's own handler does. y = 190 gives 190 - 100 - 20 = 70, and y = 400 would give 280 but
    // stops at 140.
    style(QN_PROGRESS_VERTICAL, {20, 100, 24, 180}, "v_track", "knob");
    // pos = y - 100 - (180 - 160), kept within 0 .. 160 - 20.
    const map_case cases[] = {{30, 100, 0}, {30, 120, 0}, {30, 190, 70}, {30, 400, 140}};
    for (const map_case& c : cases) {
        on_cursor(WMT_EV_ACTION_MOVE, c.x, c.y);
        EXPECT_FLOAT_EQ(bar->value, c.value) << c.y;
        EXPECT_FLOAT_EQ(bar->range, 140.0f);
    }
}

TEST_F(ProgressBar, RingCursorMapsTheAngleClockwiseFromTenPastTwelve) {
    style(QN_PROGRESS_CIRCLE, {100, 50, 110, 110}, "ring_track", "ring_cursor");
    // The centre is (155, 105).
    const map_case cases[] = {
        {155, 20, 0},     // straight above, right of twelve o'clock: clamped to 0
        {154, 20, 340},   // just left of it: clamped to 340
        {200, 105, 80},   // three o'clock
        {155, 150, 170},  // six o'clock
        {110, 105, 260},  // nine o'clock
    };
    for (const map_case& c : cases) {
        on_cursor(WMT_EV_ACTION_DOWN, c.x, c.y);
        EXPECT_NEAR(bar->value, c.value, 0.01) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(bar->range, 340.0f);
    }
    // The centre itself has no angle: the value stays.
    on_cursor(WMT_EV_ACTION_DOWN, 155, 105);
    EXPECT_NEAR(bar->value, 260, 0.01);
    // The ring's track does not map touches; it reports the value as it stands.
    on_track(WMT_EV_ACTION_DOWN, 200, 105);
    EXPECT_NEAR(bar->value, 260, 0.01);
    EXPECT_NEAR(g_reports.back().second, 260.0f / 340.0f, 1e-6);
}

TEST_F(ProgressBar, ReleaseRulesOfTrackAndCursor) {
    style(QN_PROGRESS_HORIZON, {0, 0, 220, 44}, "h_track", "knob");
    on_cursor(WMT_EV_ACTION_UP, 0, 0);  // the cursor reports a release only after a drag
    EXPECT_TRUE(g_reports.empty());
    on_cursor(WMT_EV_ACTION_DOWN, 110, 10);
    on_cursor(WMT_EV_ACTION_UP, 110, 10);
    // One change from the press and one release.
    EXPECT_EQ(g_reports.size(), 2u);
    EXPECT_EQ(g_reports.back().first, 'r');

    g_reports.clear();
    // The drag above left the value at 110 - 20 = 90. With touches enabled, x = 200 would move it
    // to 180, so an unchanged value proves that the press was ignored.
    bar->touch_enabled = 0;
    const float before = bar->value;
    on_track(WMT_EV_ACTION_DOWN, 200, 10);
    EXPECT_FLOAT_EQ(bar->value, before);
    // Set by hand, so that the release has a drag to end while touches are disabled. The flag must
    // drop even though nothing is reported, or the bar would stay in a drag.
    bar->dragging = 1;
    on_track(WMT_EV_ACTION_UP, 200, 10);
    EXPECT_TRUE(g_reports.empty());
    EXPECT_EQ(bar->dragging, 0);  // cleared in any case
}

TEST_F(ProgressBar, AnEmptyTrackReportsZeroRatherThanNaN) {
    bar->set_bar_style(bar, QN_PROGRESS_HORIZON);  // no pictures: the track is 0 long
    on_track(WMT_EV_ACTION_DOWN, 50, 5);
    ASSERT_FALSE(g_reports.empty());
    // Dividing position by range would be 0 / 0 here. NaN compares unequal to 0, so this check
    // would catch it.
    EXPECT_EQ(g_reports.back().second, 0.0f);
}

TEST_F(ProgressBar, SetValueAcceptsTheRangeButNothingAbove) {
    bar->set_range(bar, 50.0f);
    bar->set_value(bar, 50.0f);
    EXPECT_FLOAT_EQ(bar->get_value(bar), 50.0f);
    // The limit itself is accepted, while a value just past it leaves the stored 50 as it was.
    bar->set_value(bar, 50.1f);
    EXPECT_FLOAT_EQ(bar->get_value(bar), 50.0f);
    EXPECT_FLOAT_EQ(bar->get_value(nullptr), 0.0f);
}

TEST_F(ProgressBar, SubViewsAreNamedAfterTheBarWithinTheirField) {
    bitmap_ptr knob = picture("knob");
    bar->set_cursor_image(bar, knob.get());
    EXPECT_STREQ(bar->progress_view->base.name, "pb_test_iv_progress");
    EXPECT_STREQ(bar->cursor_view->base.type, "qn_view");
    // The cursor view takes its width from the picture, and the knob is 20 wide.
    EXPECT_EQ(bar->cursor_view->base.rect.w, 20);

    // The 63 characters use up the sub-view's name field, so the suffix "_iv_progress" is dropped
    // entirely. Setting the cursor image again is what makes the sub-views take their names from
    // the renamed bar.
    const std::string long_name(63, 'n');
    snprintf(bar->base.name, sizeof bar->base.name, "%s", long_name.c_str());
    bar->set_cursor_image(bar, knob.get());
    EXPECT_EQ(std::string(bar->progress_view->base.name), long_name);  // cut, terminated
    // Setting the image twice must not shift the order of the children: the left label stays at
    // index 3.
    EXPECT_EQ(qn_viewgroup_get_child(&bar->base, 3), &bar->left_label->base);
}

// Three bars of one style at 0, half and full on a dark screen.
class ProgressPictures : public ::testing::Test {
protected:
    void SetUp() override {
        register_classes();
        root = make("qn_viewgroup", "layout_main", 0, 0, 0, 0);
        qn_view_set_bg_color(root, 0x101216);
    }
    void TearDown() override {
        // The bars go before the root they were added to, and the pictures last, when the
        // fixture's members are destroyed.
        for (qn_progress_bar* b : bars) destroy(b);
        destroy(root);
    }
    qn_progress_bar* add(int32_t style, wmt_rect r, float value, const char* track,
                         const char* fill, const char* cursor) {
        auto* b = make<qn_progress_bar>("qn_progress_bar", "pb", r.x, r.y, r.w, r.h);
        b->set_bar_style(b, style);
        b->set_track_image(b, keep(picture(track)));
        b->set_progress_image(b, keep(picture(fill)));
        b->set_cursor_image(b, keep(picture(cursor)));
        b->set_value(b, value);
        view_add_view(root, &b->base);
        bars.push_back(b);
        return b;
    }
    // Takes ownership and returns the raw pointer for the bar. When the vector grows only the
    // owners move, so pointers handed out earlier stay valid.
    qn_bitmap* keep(bitmap_ptr b) {
        pictures.push_back(std::move(b));
        return pictures.back().get();
    }
    ::testing::AssertionResult render(const char* name, int32_t w, int32_t h,
                                      real_font* font = nullptr) {
        // The root was made with no size, so it gets that of the canvas here, and its background
        // then covers the whole picture.
        qn_view_set_rect_xywh(root, 0, 0, w, h);
        canvas_buffer c(w, h);
        if (font) font->attach(&c.canvas);
        draw_tree(root, &c.canvas);
        return c.matches(name);
    }
    qn_view* root;
    std::vector<qn_progress_bar*> bars;
    std::vector<bitmap_ptr> pictures;
};

TEST_F(ProgressPictures, Horizontal) {
    data_tree tree;
    real_font font;
    const char16_t* ends[3][2] = {{u"0:00", u"3:45"}, {u"1:52", u"3:45"}, {u"3:45", u"3:45"}};
    // No range is set, so the default of 100 applies, and the values 0, 50 and 100 are the empty,
    // half and full bar.
    for (int i = 0; i < 3; ++i) {
        qn_progress_bar* b = add(QN_PROGRESS_HORIZON, {20, 12 + i * 52, 220, 44}, i * 50.0f,
                                 "h_track", "h_fill", "knob");
        b->set_label_color(b, 0xA8ABB3);
        b->set_texts(b, ends[i][0], ends[i][1]);
    }
    EXPECT_TRUE(render("widgets_progress_horizontal", 260, 168, &font));
    // The middle bar has value 50 of 100 on a track 200 long, hence a fill of 100.
    EXPECT_EQ(bars[1]->fill, 100);
}

TEST_F(ProgressPictures, Vertical) {
    for (int i = 0; i < 3; ++i) {
        add(QN_PROGRESS_VERTICAL, {24 + i * 48, 16, 24, 180}, i * 50.0f, "v_track", "v_fill",
            "knob");
    }
    // The fill grows upward as the value falls: value 0 shows a full track.
    EXPECT_TRUE(render("widgets_progress_vertical", 168, 212));
    // The fill is the part of the 160 pixel track that the value has not covered: 160 at value 0,
    // and 0 at value 100.
    EXPECT_EQ(bars[0]->fill, 160);
    EXPECT_EQ(bars[2]->fill, 0);
}

TEST_F(ProgressPictures, Ring) {
    for (int i = 0; i < 3; ++i) {
        add(QN_PROGRESS_CIRCLE, {16 + i * 130, 16, 110, 110}, i * 50.0f, "ring_track", "ring_fill",
            "ring_cursor");
    }
    // At 0 the ring draws nothing at all, not even its track.
    EXPECT_TRUE(render("widgets_progress_ring", 402, 142));
}

TEST_F(ProgressPictures, RangeZeroDrawsNoFill) {
    qn_progress_bar* h = add(QN_PROGRESS_HORIZON, {0, 0, 220, 44}, 0, "h_track", "h_fill", "knob");
    qn_progress_bar* v =
        add(QN_PROGRESS_VERTICAL, {0, 50, 24, 180}, 0, "v_track", "v_fill", "knob");
    // With a range of 0 the share to fill would be 0 / 0. The vertical bar is the telling case:
    // value 0 normally fills its whole track, yet here the fill must be 0.
    h->set_range(h, 0.0f);
    v->set_range(v, 0.0f);
    qn_view_set_rect_xywh(root, 0, 0, 240, 240);
    canvas_buffer c(240, 240);
    draw_tree(root, &c.canvas);
    EXPECT_EQ(h->fill, 0);
    EXPECT_EQ(v->fill, 0);
    // The point is the middle of the horizontal bar, which is 220 by 44 and sits at the origin.
    EXPECT_EQ(c.at(110, 22), 0x3A3E46u);  // the empty track's colour, no accent
}

}  // namespace
