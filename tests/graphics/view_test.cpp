// Views and screens: creation, invalidation, geometry and scroll with clamping, occlusion by
// higher z-order, removal, and a resize after the view got its surface.
#include <gtest/gtest.h>

#include <vector>

#include "quarn/graphics/graphics.h"

namespace {

// Compares all four fields, so two empty rectangles at different positions differ. The checks for
// an untouched screen rely on that: they expect exactly {0,0,0,0}, the value clean() writes.
bool same(const wmt_rect& a, const wmt_rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

::testing::AssertionResult rect_is(const wmt_rect& actual, const wmt_rect& expected) {
    if (same(actual, expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << "," << actual.y << "," << actual.w << "," << actual.h
           << ") instead of (" << expected.x << "," << expected.y << "," << expected.w << ","
           << expected.h << ")";
}

// Gives each test a fresh 360 x 480 screen. Views made through add() are detached and destroyed in
// TearDown; a view made directly with wmt_view_create belongs to the test, which must destroy it
// itself.
class Views : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(wmt_init(0), 0);
        const wmt_rect full{0, 0, 360, 480};
        screen = wmt_screen_create(const_cast<char*>("layout"), &full);
        ASSERT_NE(screen, nullptr);
    }
    void TearDown() override {
        for (wmt_view* v : views) {
            // A test may have removed the view already. Removal clears v->screen and a second
            // removal returns -1, so only views still attached are taken off, and each from the
            // screen it names.
            if (v->screen) wmt_screen_remove_view(v->screen, v);
            wmt_view_destroy(v);
        }
        // The screen goes last, because the loop above still takes views off it.
        wmt_screen_destroy(screen);
    }
    // Builds a view from a rectangle and puts it on the fixture's screen. The scroll origin stays
    // zero, and the content size counts only if flags has WMT_VIEW_CONTENT_SIZE. Adding marks the
    // screen dirty, so a test that checks the dirty rectangle afterwards calls clean() first.
    wmt_view* add(wmt_rect r, int32_t z = 0, uint32_t flags = 0, int32_t content_w = 0,
                  int32_t content_h = 0) {
        wmt_view_desc d{};
        d.name = "v";
        d.x = r.x;
        d.y = r.y;
        d.w = r.w;
        d.h = r.h;
        d.z = z;
        d.flags = flags;
        d.content_w = content_w;
        d.content_h = content_h;
        wmt_view* v = wmt_view_create(&d);
        views.push_back(v);
        wmt_screen_add_view(screen, v);
        return v;
    }
    // Creating the screen and adding views leave marks in screen->dirty. Emptying it lets the next
    // check see only what the following calls marked.
    void clean() { screen->dirty = {0, 0, 0, 0}; }

    wmt_screen* screen = nullptr;
    // Views that TearDown will destroy. A test that destroys one of them itself must take it out
    // of here, or it would be destroyed twice.
    std::vector<wmt_view*> views;
};

TEST_F(Views, CreateCopiesScrollAndContentOnlyWithTheirFlags) {
    wmt_view_desc d{};
    d.name = "vg_a";
    d.w = 10;
    d.h = 10;
    d.scroll_x = 5;
    d.scroll_y = 6;
    d.content_w = 70;
    d.content_h = 80;
    // Only vertical scrolling is on, so scroll_y 6 is taken and scroll_x 5 dropped. Without
    // WMT_VIEW_CONTENT_SIZE the content height 80 is ignored too.
    d.flags = WMT_VIEW_SCROLL_Y;
    wmt_view* v = wmt_view_create(&d);
    EXPECT_EQ(v->scroll_x, 0);
    EXPECT_EQ(v->scroll_y, 6);
    EXPECT_EQ(v->content_h, 0);
    EXPECT_EQ(v->screen, nullptr);
    EXPECT_EQ(v->surface, nullptr);
    wmt_view_destroy(v);
    // The opposite choice on the same description: x is now taken, y dropped, and both content
    // sizes are copied.
    d.flags = WMT_VIEW_SCROLL_X | WMT_VIEW_CONTENT_SIZE;
    v = wmt_view_create(&d);
    EXPECT_EQ(v->scroll_x, 5);
    EXPECT_EQ(v->scroll_y, 0);
    EXPECT_EQ(v->content_w, 70);
    EXPECT_EQ(v->content_h, 80);
    wmt_view_destroy(v);
}

TEST_F(Views, AddingMarksTheViewDirty) {
    EXPECT_TRUE(rect_is(screen->dirty, {0, 0, 360, 480}));  // a new screen is wholly dirty
    clean();
    wmt_view* v = add({10, 20, 30, 40});
    EXPECT_EQ(v->screen, screen);
    // The value of the view's list node holds the owning screen's address as an integer.
    EXPECT_EQ(screen->views->value, reinterpret_cast<intptr_t>(screen));
    EXPECT_TRUE(rect_is(screen->dirty, {10, 20, 30, 40}));
    // The result is not a yes/no flag: a view that is on the screen gives 0. A null view gives 0
    // as well, here while the screen has a view.
    EXPECT_EQ(wmt_screen_has_view(screen, v), 0);
    EXPECT_EQ(wmt_screen_has_view(screen, nullptr), 0);
}

TEST_F(Views, InvalidateRecordsContentRectAndMarksSceneRect) {
    wmt_view* v = add({0, 40, 360, 200}, 0, WMT_VIEW_SCROLL_X | WMT_VIEW_SCROLL_Y);
    const wmt_rect origin{0, 100, 0, 0};
    // With both scroll flags and no clamping the origin becomes y = 100, so content row 100 is
    // shown at the view's top edge, scene row 40.
    wmt_view_set_scroll(v, &origin, WMT_GEOM_X | WMT_GEOM_Y);
    clean();

    // Without a surface nothing is recorded and nothing marked.
    const wmt_rect r{0, 120, 360, 20};
    EXPECT_EQ(wmt_view_invalidate(v, &r, 7), 0);
    EXPECT_EQ(v->dirty, nullptr);
    EXPECT_TRUE(rect_is(screen->dirty, {0, 0, 0, 0}));

    ASSERT_EQ(wmt_view_alloc_surface(v), 0);
    EXPECT_EQ(wmt_view_invalidate(v, &r, 7), 0);
    ASSERT_NE(v->dirty, nullptr);
    // The recorded rectangle stays in content coordinates, unshifted by the scroll origin, and the
    // third argument travels with it as the node's value.
    EXPECT_TRUE(rect_is(*static_cast<wmt_rect*>(v->dirty->item), r));
    EXPECT_EQ(v->dirty->value, 7);
    // From content to scene: 120 - 100 (scroll) + 40 (view's y) = 60. Width and height are
    // unchanged because the area lies inside the view.
    EXPECT_TRUE(rect_is(screen->dirty, {0, 60, 360, 20}));

    // Without a rectangle: the whole-redraw flag and the view's rectangle.
    clean();
    EXPECT_EQ(wmt_view_invalidate(v, nullptr, 0), 0);
    EXPECT_TRUE(v->flags & WMT_VIEW_REDRAW_WHOLE);
    EXPECT_TRUE(rect_is(screen->dirty, {0, 40, 360, 200}));
}

TEST_F(Views, ScrollClampedToTheContent) {
    const uint32_t flags = WMT_VIEW_SCROLL_Y | WMT_VIEW_CONTENT_SIZE | WMT_VIEW_CLAMP_SCROLL;
    wmt_view* v = add({0, 0, 360, 100}, 0, flags, 360, 300);
    struct step {
        int32_t y;
        int32_t expected;
    } steps[] = {{250, 200}, {-5, 0}, {120, 120}};
    for (const auto& s : steps) {
        const wmt_rect p{0, s.y, 0, 0};
        EXPECT_EQ(wmt_view_set_scroll(v, &p, WMT_GEOM_Y), 0);
        EXPECT_EQ(v->scroll_y, s.expected) << s.y;
    }
    // Relative, through the geometry call.
    const wmt_rect by{0, 500, 0, 0};
    // WMT_GEOM_SCROLL turns the rectangle into a scroll origin, and RELATIVE adds it to the
    // present one: 120 + 500 = 620, clamped to 200.
    wmt_view_set_geometry(v, &by, 0, WMT_GEOM_SCROLL | WMT_GEOM_RELATIVE | WMT_GEOM_Y);
    EXPECT_EQ(v->scroll_y, 200);
    // The same origin again marks nothing.
    clean();
    // Now 500 is absolute, but it clamps to the 200 already set. The comparison is therefore with
    // the clamped origin, not with the requested one.
    EXPECT_EQ(wmt_view_set_scroll(v, &by, WMT_GEOM_Y), 0);
    EXPECT_TRUE(rect_is(screen->dirty, {0, 0, 0, 0}));

    // Content smaller than the view: the origin becomes negative.
    wmt_view* small = add({0, 0, 360, 100}, 0, flags, 360, 60);
    const wmt_rect top{0, 0, 0, 0};
    wmt_view_set_scroll(small, &top, WMT_GEOM_Y);
    // The limit is 60 - 100 = -40, and it wins over the 0 that was asked for.
    EXPECT_EQ(small->scroll_y, -40);
}

TEST_F(Views, ScrollWithoutContentFollowsTheScrollFlags) {
    wmt_view* v = add({0, 0, 100, 100}, 0, WMT_VIEW_SCROLL_Y);
    clean();
    const wmt_rect p{30, 40, 0, 0};
    // The call succeeds although x is not scrollable: x 30 is dropped without an error and y 40 is
    // taken. A changed origin marks the whole view.
    EXPECT_EQ(wmt_view_set_scroll(v, &p, WMT_GEOM_X | WMT_GEOM_Y), 0);
    EXPECT_EQ(v->scroll_x, 0);
    EXPECT_EQ(v->scroll_y, 40);
    EXPECT_TRUE(rect_is(screen->dirty, {0, 0, 100, 100}));
}

TEST_F(Views, RelativeMoveMarksOldAndNewArea) {
    wmt_view* v = add({10, 10, 50, 50});
    clean();
    const wmt_rect by{5, -5, 0, 0};
    EXPECT_EQ(wmt_view_set_geometry(v, &by, 0, WMT_GEOM_RELATIVE | WMT_GEOM_X | WMT_GEOM_Y), 0);
    EXPECT_EQ(v->x, 15);
    EXPECT_EQ(v->y, 5);
    // The mark is the bounding box of both places: x from 10 to 65 and y from 5 to 60, which gives
    // 55 x 55.
    EXPECT_TRUE(rect_is(screen->dirty, {10, 5, 55, 55}));
    const wmt_rect z{0, 0, 0, 0};
    // The z-order comes from the separate argument; the mask selects it and leaves the zero
    // rectangle unused.
    wmt_view_set_geometry(v, &z, 9, WMT_GEOM_Z);
    EXPECT_EQ(v->z, 9);
}

TEST_F(Views, OperationsNeedAScreen) {
    wmt_view_desc d{};
    d.w = d.h = 10;
    wmt_view* v = wmt_view_create(&d);
    const wmt_rect r{1, 2, 3, 4};
    EXPECT_EQ(wmt_view_set_geometry(v, &r, 0, WMT_GEOM_X), -1);
    EXPECT_EQ(wmt_view_set_scroll(v, &r, WMT_GEOM_Y), -1);
    // The refused call left the view's position as it was.
    EXPECT_EQ(v->x, 0);
    EXPECT_EQ(wmt_screen_remove_view(screen, v), -1);  // not on the screen
    wmt_view_destroy(v);
}

TEST_F(Views, ResizeDropsASurfaceOfTheWrongSize) {
    wmt_view* v = add({0, 0, 100, 100}, 0, WMT_VIEW_SCROLL_Y);
    ASSERT_EQ(wmt_view_alloc_surface(v), 0);
    // A scrolling view gets a surface half as long again as the view along its scroll axis: 100
    // becomes 150.
    EXPECT_EQ(v->surface->height, 150);
    const wmt_rect moved{20, 30, 0, 0};
    wmt_view_set_geometry(v, &moved, 0, WMT_GEOM_X | WMT_GEOM_Y);
    EXPECT_NE(v->surface, nullptr);  // a move keeps it
    const wmt_rect taller{0, 0, 0, 200};
    // Only the height is selected, so the zeros in the rectangle do not move or narrow the view.
    // Height 200 needs a surface of 300, the old one has 150 and is dropped; a new one comes only
    // with the next wmt_view_alloc_surface.
    wmt_view_set_geometry(v, &taller, 0, WMT_GEOM_H);
    EXPECT_EQ(v->surface, nullptr);
    ASSERT_EQ(wmt_view_alloc_surface(v), 0);
    EXPECT_EQ(v->surface->height, 300);
}

TEST_F(Views, SurfaceSizeFollowsScrollAxisAndCoversTheView) {
    // The scroll axis is stretched by half: 480 gives 720. With both flags only the width grows,
    // 360 to 540. With a content size that size is stretched instead, rounded down: 1001 gives
    // 1501. Content 20 would give 30, so the view's 480 is used.
    struct size_case {
        uint32_t flags;
        int32_t content_w, content_h;
        int32_t w, h;
    } cases[] = {
        {0, 0, 0, 360, 480},
        {WMT_VIEW_SCROLL_Y, 0, 0, 360, 720},
        {WMT_VIEW_SCROLL_X | WMT_VIEW_SCROLL_Y, 0, 0, 540, 480},
        {WMT_VIEW_SCROLL_Y | WMT_VIEW_CONTENT_SIZE, 360, 1001, 360, 1501},
        // Content smaller than the view still gives a surface that covers the view.
        {WMT_VIEW_SCROLL_Y | WMT_VIEW_CONTENT_SIZE, 360, 20, 360, 480},
    };
    for (const auto& c : cases) {
        wmt_view_desc d{};
        d.w = 360;
        d.h = 480;
        d.flags = c.flags;
        d.content_w = c.content_w;
        d.content_h = c.content_h;
        wmt_view* v = wmt_view_create(&d);
        int32_t w = 0, h = 0;
        wmt_view_surface_size(v, &w, &h);
        EXPECT_EQ(w, c.w) << c.flags << " " << c.content_h;
        EXPECT_EQ(h, c.h) << c.flags << " " << c.content_h;
        wmt_view_destroy(v);
    }
}

struct piece_view {
    wmt_view* view;
    wmt_rect screen_rect;
};

// Copies view and screen rectangle out of the list before freeing it, so the checks never touch
// freed pieces. The order of the list is kept, since the tests compare by index.
std::vector<piece_view> take_pieces(wmt_screen* s, wmt_rect region) {
    std::vector<piece_view> out;
    wmt_list* pieces = wmt_screen_visible_pieces(s, &region);
    for (wmt_list* n = pieces; n; n = n->next) {
        auto* p = static_cast<wmt_piece*>(n->item);
        out.push_back({p->view, p->screen_rect});
    }
    wmt_list_free(pieces, 1);
    return out;
}

TEST_F(Views, OcclusionByStrictlyHigherZ) {
    wmt_view* back = add({0, 0, 100, 100}, 0);
    wmt_view* front = add({10, 10, 30, 30}, 1);
    auto p = take_pieces(screen, {0, 0, 360, 480});
    ASSERT_EQ(p.size(), 5u);
    // The back view is cut around the front one, which covers 10 to 40 on both axes: a full-width
    // strip above, the parts left and right of it, and a strip below. Together with the uncut
    // front view that makes five pieces.
    const wmt_rect expected[] = {
        {0, 0, 100, 10}, {0, 10, 10, 30}, {40, 10, 60, 30}, {0, 40, 100, 60}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p[i].view, back);
        EXPECT_TRUE(rect_is(p[i].screen_rect, expected[i]));
    }
    EXPECT_EQ(p[4].view, front);

    // Within a region only what lies inside it.
    p = take_pieces(screen, {50, 50, 10, 10});
    ASSERT_EQ(p.size(), 1u);
    EXPECT_TRUE(rect_is(p[0].screen_rect, {50, 50, 10, 10}));

    // Wholly covered: no pieces. Equal z-order covers nothing.
    wmt_view* hidden = add({12, 12, 5, 5}, 0);
    // Also lies inside the front view but has the same z-order 1, so it stays whole, as one piece.
    wmt_view* peer = add({20, 20, 10, 10}, 1);
    p = take_pieces(screen, {0, 0, 360, 480});
    int hidden_pieces = 0, peer_pieces = 0;
    for (const auto& pv : p) {
        hidden_pieces += pv.view == hidden;
        peer_pieces += pv.view == peer;
    }
    EXPECT_EQ(hidden_pieces, 0);
    EXPECT_EQ(peer_pieces, 1);
}

TEST_F(Views, PiecesAreRelativeToViewAndScreen) {
    const wmt_rect at{20, 30, 200, 300};
    // The screen shows the scene from (20, 30), so a view at (50, 60) lands at (30, 30) on it. The
    // view rectangle counts from the view's own corner and starts at (0, 0).
    wmt_screen_set_rect(screen, &at);
    wmt_view* v = add({50, 60, 10, 10});
    wmt_rect region{0, 0, 1000, 1000};
    wmt_list* pieces = wmt_screen_visible_pieces(screen, &region);
    ASSERT_NE(pieces, nullptr);
    auto* p = static_cast<wmt_piece*>(pieces->item);
    EXPECT_EQ(p->view, v);
    EXPECT_TRUE(rect_is(p->view_rect, {0, 0, 10, 10}));
    EXPECT_TRUE(rect_is(p->screen_rect, {30, 30, 10, 10}));
    wmt_list_free(pieces, 1);
}

TEST_F(Views, RemovalTellsTheScene) {
    wmt_scene* scene = wmt_scene_create("main_scene");
    ASSERT_NE(scene, nullptr);
    // Removal can only reach the scene's gesture targets through this link, so it must exist
    // before the views are removed.
    wmt_scene_set_screen(scene, screen);
    wmt_view* a = add({0, 0, 10, 10});
    wmt_view* b = add({0, 0, 10, 10});
    wmt_view* c = add({0, 0, 10, 10});
    wmt_scene_state* st = scene->state;
    // The gesture is written straight into the scene's state instead of being produced by touch
    // input.
    st->touch_target = a;
    st->touch_screen = screen;
    st->scroll_target = b;
    clean();
    EXPECT_EQ(wmt_screen_remove_view(screen, c), 0);
    EXPECT_EQ(c->screen, nullptr);
    EXPECT_TRUE(rect_is(screen->dirty, {0, 0, 10, 10}));
    // Another view went: the gesture on a goes on.
    EXPECT_EQ(st->touch_target, a);
    EXPECT_EQ(st->touch_screen, screen);
    EXPECT_EQ(st->scroll_target, b);  // still on the touch screen
    EXPECT_EQ(wmt_screen_remove_view(screen, c), -1);

    // Keeps the screen from running empty when b and a are removed below; with no view left the
    // targets would not be cleared.
    wmt_view* d = add({0, 0, 10, 10});
    EXPECT_EQ(wmt_screen_remove_view(screen, b), 0);
    EXPECT_EQ(st->scroll_target, nullptr);  // it left the touch screen
    EXPECT_EQ(st->touch_target, a);
    EXPECT_EQ(wmt_screen_remove_view(screen, a), 0);
    EXPECT_EQ(st->touch_target, nullptr);  // the touched view itself went
    EXPECT_EQ(st->touch_screen, nullptr);
    EXPECT_EQ(wmt_screen_remove_view(screen, d), 0);
    a = add({0, 0, 10, 10});

    // Once the touch screen has no views left the targets stay as they are.
    st->touch_target = a;
    st->touch_screen = screen;
    EXPECT_EQ(wmt_screen_remove_view(screen, a), 0);
    EXPECT_EQ(screen->views, nullptr);
    // Only the pointer is compared. The view itself is still alive, because TearDown destroys it
    // later.
    EXPECT_EQ(st->touch_target, a);
    // The screen belongs to the fixture and is used again in TearDown, so it is detached before
    // the scene goes.
    wmt_scene_set_screen(scene, nullptr);
    wmt_scene_destroy(scene);
}

TEST_F(Views, DestroyFreesRecordedRectangles) {
    wmt_view* v = add({0, 0, 50, 50});
    // Needed for this test to check anything: without a surface an invalidation records no
    // rectangle.
    ASSERT_EQ(wmt_view_alloc_surface(v), 0);
    const wmt_rect r{1, 1, 5, 5};
    wmt_view_invalidate(v, &r, 0);
    wmt_view_invalidate(v, &r, 0);
    // Checked by the leak sanitizer at exit.
    wmt_screen_remove_view(screen, v);
    wmt_view_destroy(v);
    // The view is already destroyed, so TearDown must not find it again.
    views.clear();
}

}  // namespace
