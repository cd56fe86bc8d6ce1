// The view base: redraw requests turned into dirty rectangles of a layer (the top view below
// "layout_main", several views of one name, the screen switched off), and the setters whose
// edge cases owners rely on.
#include <gtest/gtest.h>

#include "quarn/device/device_private.h"
#include "widget_fixture.h"

namespace {

using namespace widget_test;

// Builds a small tree of nested views and checks what the base functions do to their flags and to
// the layer's list of dirty rectangles. A test calls a request or a setter, then reads the flags
// and take_dirty, which hands over the rectangles gathered so far and empties the list. The places
// in the tree differ from one another, so a sum in a result shows which ancestors were counted.
// The backlight state is shared between tests, so TearDown switches it on again, then destroys the
// views with children before parents.
class ViewBase : public ::testing::Test {
protected:
    void SetUp() override {
        register_classes();
        // layout_main (0,0) > vg_page (20,30) > vg_row (5,7) > iv_icon (3,4 10x12)
        //                                     > tv_title (40,2 100x20)
        root = make("qn_viewgroup", "layout_main", 0, 0, 360, 480);
        page = make("qn_viewgroup", "vg_page", 20, 30, 300, 400);
        row = make("qn_viewgroup", "vg_row", 5, 7, 280, 40);
        icon = make("qn_imageview", "iv_icon", 3, 4, 10, 12);
        title = make("qn_textview", "tv_title", 40, 2, 100, 20);
        view_add_view(root, page);
        view_add_view(page, row);
        view_add_view(row, icon);
        view_add_view(row, title);
    }
    void TearDown() override {
        qn_device_host_state().backlight_on = 1;
        for (qn_view* v : {title, icon, row, page, root}) destroy(v);
    }
    test_layer layer{"vg_page"};
    qn_view *root, *page, *row, *icon, *title;
};

TEST_F(ViewBase, InvalidateAddsThePositionsBelowTheTopView) {
    EXPECT_EQ(qn_view_invalidate(layer.view, icon), icon);
    // vg_page is the top view: its own place is not added, those of vg_row and iv_icon are.
    EXPECT_EQ(layer.take_dirty(), (std::vector<wmt_rect>{{8, 11, 10, 12}}));
    EXPECT_EQ(icon->dirty, 1);

    qn_view_invalidate(layer.view, page);  // a direct child of layout_main
    EXPECT_EQ(layer.take_dirty(), (std::vector<wmt_rect>{{0, 0, 300, 400}}));
}

TEST_F(ViewBase, EveryViewOfTheNameUnderTheTopViewIsRequested) {
    // Shares the icon's name but hangs directly below the page, so its place is (50, 60) with no
    // row added.
    qn_view* twin = make("qn_imageview", "iv_icon", 50, 60, 10, 12);
    view_add_view(page, twin);
    qn_view_invalidate(layer.view, twin);
    // Both get the request, each with its own place and the size of the view asked for.
    EXPECT_EQ(layer.take_dirty(), (std::vector<wmt_rect>{{8, 11, 10, 12}, {50, 60, 10, 12}}));
    // TearDown does not know this view, so it is detached and destroyed here while the page still
    // exists.
    qn_viewgroup_remove_child(page, twin);
    destroy(twin);
}

TEST_F(ViewBase, ATreeWithoutLayoutMainIsInvalidatedRelativeToItsRoot) {
    qn_viewgroup_remove_child(root, page);
    // Cleared by hand so that the way up from the title ends at the page. The page then counts as
    // the root and its place is left out: 5 + 40 = 45 and 7 + 2 = 9.
    page->parent = nullptr;
    qn_view_invalidate(layer.view, title);
    EXPECT_EQ(layer.take_dirty(), (std::vector<wmt_rect>{{45, 9, 100, 20}}));
}

TEST_F(ViewBase, NothingIsRequestedWhileTheScreenIsOff) {
    qn_device_host_state().backlight_on = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(qn_view_invalidate(layer.view, icon), nullptr);
    EXPECT_EQ(qn_view_invalidate_self(icon), nullptr);
    // Returns 0 just as with the screen on, so the return value does not tell whether a request
    // was made. The silent output and the empty list do.
    EXPECT_EQ(qn_view_invalidate_rect(layer.view, &icon->rect, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(icon->dirty, 0);
    EXPECT_TRUE(layer.take_dirty().empty());
}

TEST_F(ViewBase, InvalidateRectLogsTheLayerAndTheRectangle) {
    testing::internal::CaptureStdout();
    const wmt_rect r = {1, 2, 3, 4};
    EXPECT_EQ(qn_view_invalidate_rect(layer.view, &r, 0), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("hv:vg_page,[1,2][3,4]"),
              std::string::npos);
}

// This call is given no layer. With no activity running there is none to send a rectangle to, but
// the view still keeps its mark and is returned.
TEST_F(ViewBase, InvalidateSelfWithoutARunningActivityOnlyMarksDirty) {
    EXPECT_EQ(qn_view_invalidate_self(title), title);
    EXPECT_EQ(title->dirty, 1);
    EXPECT_TRUE(layer.take_dirty().empty());
}

TEST_F(ViewBase, SetRectMarksChangedOnlyWhenAValueDiffers) {
    // Making the view and adding it to the tree may have set the flag, so it is cleared before the
    // comparison starts.
    icon->changed = 0;
    EXPECT_EQ(qn_view_set_rect_xywh(icon, 3, 4, 10, 12), 0);
    EXPECT_EQ(icon->changed, 0);
    EXPECT_EQ(qn_view_set_rect_xywh(icon, 3, 4, 10, 13), 0);
    EXPECT_EQ(icon->changed, 1);
    EXPECT_EQ(qn_view_set_rect_xywh(nullptr, 0, 0, 0, 0), -1);
    EXPECT_EQ(qn_view_set_rect(icon, nullptr), -1);
}

TEST_F(ViewBase, HitStates) {
    struct row_case {
        int32_t set;
        int32_t get1;
        int32_t get2;
    };
    for (const row_case& c :
         {row_case{1, 1, 0}, row_case{2, 0, 2}, row_case{3, 0, 0}, row_case{0, 0, 0}}) {
        // A query answers the state it asks for if that state is stored, and 0 otherwise. States 1
        // and 2 can be read back, while a stored 3 answers 0 even to a query for 3.
        qn_view_set_hit(icon, c.set);
        EXPECT_EQ(qn_view_get_hit(icon, 1), c.get1) << c.set;
        EXPECT_EQ(qn_view_get_hit(icon, 2), c.get2) << c.set;
        EXPECT_EQ(qn_view_get_hit(icon, 3), 0);
    }
    qn_view_set_hit(root, 1);
    qn_view_set_hit(title, 1);
    qn_view_clear_hit(page);
    EXPECT_EQ(root->hit, 1);  // only the subtree is cleared
    EXPECT_EQ(title->hit, 0);
}

TEST_F(ViewBase, SettersKeepWhatTheyRefuse) {
    int owner = 0;
    qn_view_set_user_data(icon, &owner);
    // A null pointer is refused rather than taken as a request to clear, so the earlier owner
    // stays.
    qn_view_set_user_data(icon, nullptr);
    EXPECT_EQ(qn_view_get_user_data(icon), &owner);

    // The type is cut to 15 characters, and the stored text is what the call returns.
    EXPECT_STREQ(qn_view_set_type(icon, "a_type_longer_than_fifteen"), "a_type_longer_t");

    icon->changed = 0;
    // The low byte of 0x100 is 0, which equals the current state, so the view is not marked
    // changed either.
    qn_view_set_hidden(icon, 0x100);  // only the low byte is stored
    EXPECT_EQ(icon->hidden, 0);
    EXPECT_EQ(icon->changed, 0);
    qn_view_set_hidden(icon, 1);
    EXPECT_EQ(icon->changed, 1);

    testing::internal::CaptureStdout();
    EXPECT_EQ(qn_view_set_background(icon, nullptr), -1);
    EXPECT_EQ(qn_view_set_bg_color(nullptr, 1), -1);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("qn_view_set_background param error"), std::string::npos);
    EXPECT_NE(log.find("qn_view_set_bg_color param error"), std::string::npos);
}

TEST_F(ViewBase, AbsoluteRectBelowARoot) {
    wmt_rect out = {-1, -1, -1, -1};
    qn_view_get_abs_rect(root, layer.view, title, &out);
    // The places of page, row and title add up: 20 + 5 + 40 = 65 and 30 + 7 + 2 = 39. The root
    // adds nothing, as it lies at (0, 0).
    EXPECT_EQ(out, (wmt_rect{65, 39, 100, 20}));

    qn_view* stranger = make("qn_imageview", "iv_stranger", 1, 1, 1, 1);
    // The stranger is not in the tree, so the output must keep these values. A caller has to fill
    // the rectangle beforehand to notice a failed search.
    out = {-1, -1, -1, -1};
    qn_view_get_abs_rect(root, layer.view, stranger, &out);
    EXPECT_EQ(out, (wmt_rect{-1, -1, -1, -1}));
    destroy(stranger);
}

TEST_F(ViewBase, TreeMarksReachEveryDescendant) {
    root->changed = 0;  // adding the children marked it
    qn_view_mark_changed_tree(page);
    qn_view_mark_dirty_tree(page);
    for (qn_view* v : {page, row, icon, title}) {
        EXPECT_EQ(v->changed, 1);
        EXPECT_EQ(v->dirty, 1);
    }
    qn_view_clear_dirty_tree(page);
    for (qn_view* v : {page, row, icon, title}) EXPECT_EQ(v->dirty, 0);
    // Marks travel down from the page and not up to its parent.
    EXPECT_EQ(root->changed, 0);
}

TEST(ViewRect, IntersectionCases) {
    struct row_case {
        wmt_rect a, b;
        int32_t hit;
        wmt_rect out;
    };
    const row_case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, 1, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, 0, {0, 0, 0, 0}},  // touching edges do not meet
        {{0, 0, 10, 10}, {0, 10, 5, 5}, 0, {0, 0, 0, 0}},
        {{0, 0, -5, 10}, {0, 0, 10, 10}, 0, {0, 0, 0, 0}},
    };
    for (const row_case& c : cases) {
        // Filled with nines to show that a miss writes zeros instead of leaving the output as it
        // was.
        wmt_rect out = {9, 9, 9, 9};
        EXPECT_EQ(qn_view_rect_intersect(&out, &c.a, &c.b), c.hit);
        EXPECT_EQ(out, c.out);
    }
}

}  // namespace
