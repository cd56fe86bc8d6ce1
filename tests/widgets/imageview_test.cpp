// The image view (its setters, the focus picture, the offset into the bitmap, the layout's
// pictures selected by index) and the image button in its normal and pressed look.
#include <gtest/gtest.h>

#include "widget_fixture.h"

namespace {

using namespace widget_test;

// A bitmap whose pixel at column c of row r holds r * 1000 + c (opaque).
bitmap_ptr numbered(int32_t w, int32_t h) {
    // Each value names its source pixel, so 3059 is row 3, column 59; this stays unambiguous while
    // the width is at most 1000.
    bitmap_ptr b(qn_bitmap_create(w, h, QN_FORMAT_XRGB8888));
    auto* p = static_cast<uint32_t*>(b->pixels);
    for (int32_t r = 0; r < h; ++r) {
        for (int32_t c = 0; c < w; ++c) p[r * w + c] = uint32_t(r * 1000 + c);
    }
    return b;
}

// The pictures belong to locals of each test, which are gone before TearDown destroys the view, so
// the view only borrows them.
class ImageView : public ::testing::Test {
protected:
    void SetUp() override {
        register_classes();
        // At 50 by 4 the view is narrower than the 100-pixel bitmaps used below, so a test can
        // tell which columns were chosen and where drawing stops.
        view = make<qn_imageview>("qn_imageview", "iv_test", 0, 0, 50, 4);
    }
    void TearDown() override { destroy(view); }
    qn_imageview* view;
};

TEST_F(ImageView, SettersMarkChangedOnlyOnADifference) {
    bitmap_ptr b = solid(2, 2, 0xFF000000);
    struct step {
        std::function<void()> call;
        int32_t changed;
    };
    // The steps share one view and run in order: the second set_image expects 0 only because the
    // first already stored that bitmap, and the other zeros repeat the value the view starts with.
    const step steps[] = {
        {[&] { view->set_image(view, b.get()); }, 1},
        {[&] { view->set_image(view, b.get()); }, 0},
        {[&] { view->set_focus(view, 0); }, 0},
        {[&] { view->set_focus(view, 1); }, 1},
        {[&] { view->set_offset(view, 0, 0); }, 0},
        {[&] { view->set_offset(view, 0, 3); }, 1},
        {[&] { view->set_focus_image(view, nullptr); }, 0},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        // Cleared before each call, or a 1 left by an earlier step would hide a setter that marks
        // nothing.
        view->base.changed = 0;
        steps[i].call();
        EXPECT_EQ(view->base.changed, steps[i].changed) << "step " << i;
    }
}

TEST_F(ImageView, OffsetSelectsTheColumnsShown) {
    bitmap_ptr b = numbered(100, 4);
    view->set_image(view, b.get());
    view->set_offset(view, 10, 0);
    canvas_buffer c(60, 4);
    qn_imageview_draw(nullptr, &view->base, &c.canvas);
    EXPECT_EQ(c.at(0, 0), 10u);
    // Canvas column 49 plus the offset of 10 is source column 59, and row 3 adds 3000.
    EXPECT_EQ(c.at(49, 3), 3059u);
    EXPECT_EQ(c.at(50, 0), 0u);  // the view is 50 wide
}

TEST_F(ImageView, PartDrawNeverStartsLeftOfTheBitmap) {
    bitmap_ptr b = numbered(100, 4);
    view->set_image(view, b.get());
    canvas_buffer c(60, 4);
    c.canvas.origin_x = 20;
    const wmt_rect left_of_origin = {5, 0, 10, 4};
    qn_imageview_draw_rect(nullptr, &view->base, &c.canvas, &left_of_origin);
    EXPECT_EQ(c.at(5, 0), 0u);  // source column 0, not -15
    // Only the source start is held at 0; the target stays at column 5, so column 14 shows source
    // column 14 - 5 = 9, and row 1 adds 1000.
    EXPECT_EQ(c.at(14, 1), 1009u);
}

// On a canvas of a later page the rectangle's content rows are taken from the canvas's first row.
TEST_F(ImageView, PartDrawOnALaterPageLandsOnItsRows) {
    bitmap_ptr b = numbered(100, 4);
    view->set_image(view, b.get());
    canvas_buffer c(60, 4);
    c.canvas.first_row = 480;
    // Content rows 481 and 482 less the first row 480 land on canvas rows 1 and 2, and they also
    // read bitmap rows 1 and 2. Canvas rows 0 and 3 must stay untouched.
    const wmt_rect rows = {5, 481, 10, 2};
    qn_imageview_draw_rect(nullptr, &view->base, &c.canvas, &rows);
    EXPECT_EQ(c.at(5, 1), 1005u);
    EXPECT_EQ(c.at(14, 2), 2014u);
    EXPECT_EQ(c.at(5, 0), 0u);
    EXPECT_EQ(c.at(5, 3), 0u);
}

// The background is blue and the normal image red, so falling back to the image in the focus state
// would show up as 0xFF0000.
TEST_F(ImageView, FocusWithoutFocusPictureShowsOnlyTheBackground) {
    bitmap_ptr bg = solid(50, 4, 0xFF0000FF);
    bitmap_ptr image = solid(50, 4, 0xFFFF0000);
    qn_view_set_background(&view->base, bg.get());
    view->set_image(view, image.get());
    view->set_focus(view, 1);
    canvas_buffer c(50, 4);
    qn_imageview_draw(nullptr, &view->base, &c.canvas);
    EXPECT_EQ(c.at(10, 1), 0x0000FFu);
}

TEST_F(ImageView, LayoutPicturesAreSelectedByIndex) {
    // One pixel each is enough, since the test compares only pointers and never draws.
    bitmap_ptr p0 = solid(1, 1, 0xFF000001), p1 = solid(1, 1, 0xFF000002);
    bitmap_ptr f1 = solid(1, 1, 0xFF000012);
    qn_bitmap* pictures[] = {p0.get(), p1.get()};
    qn_bitmap* focus[] = {nullptr, f1.get()};
    EXPECT_EQ(view->set_pictures(view, pictures, focus, 2), 2);

    EXPECT_EQ(view->select(view, 1), 0);
    EXPECT_EQ(view->image, p1.get());
    EXPECT_EQ(view->focus_image, f1.get());
    EXPECT_EQ(view->get_state(view), 1);

    // Going back to 0 has to clear the focus picture that index 1 set; otherwise picture 0 would
    // be paired with a stale f1.
    EXPECT_EQ(view->select(view, 0), 0);
    EXPECT_EQ(view->image, p0.get());
    EXPECT_EQ(view->focus_image, nullptr);  // the element gives no focus picture there

    // An index beyond the two pictures given is still accepted and kept as the state; it only
    // leaves the image null.
    EXPECT_EQ(view->select(view, 5), 0);  // no picture at 5: nothing shown
    EXPECT_EQ(view->image, nullptr);
    EXPECT_EQ(view->get_state(view), 5);

    // A refused index changes nothing, so the state is still the 5 from the last accepted call.
    EXPECT_EQ(view->select(view, 8), -1);
    EXPECT_EQ(view->select(view, -1), -1);
    EXPECT_EQ(view->get_state(view), 5);
}

// Two buttons on a dark screen, each a plate with a centred label: the normal plate, and the
// accent-tinted pressed plate a touch down selects.
TEST(ImageButton, ReferenceInBothStates) {
    register_classes();
    data_tree tree;
    real_font font;
    bitmap_ptr plate = picture("plate"), pressed = picture("plate_pressed");
    qn_view* root = make("qn_viewgroup", "layout_main", 0, 0, 280, 72);
    qn_view_set_bg_color(root, 0x101216);
    qn_imagebutton* buttons[2];
    for (int i = 0; i < 2; ++i) {
        // The buttons start at x 14 and 148 and are 120 wide, which leaves a gap of 14 between
        // them and ends the second at 268 of the root's 280.
        buttons[i] =
            make<qn_imagebutton>("qn_imagebutton", i ? "ib_b" : "ib_a", 14 + i * 134, 14, 120, 44);
        ASSERT_NE(buttons[i], nullptr);
        view_add_view(root, &buttons[i]->base);
        buttons[i]->set_images(buttons[i], plate.get(), pressed.get());
        buttons[i]->set_text(buttons[i], i ? u"Pressed" : u"Play");
        buttons[i]->text_view->set_font_color(buttons[i]->text_view, 0xF0F0EE);
    }
    wmt_event down{};
    down.type = WMT_EV_ACTION_DOWN;
    // The handler is called directly, without dispatch through the root. The button shows its
    // press through the focus state of its inner image view, which is what the next check reads.
    buttons[1]->base.on_touch(nullptr, &buttons[1]->base, &down);
    EXPECT_EQ(buttons[1]->image_view->focus, 1);

    canvas_buffer c(280, 72);
    font.attach(&c.canvas);
    draw_tree(root, &c.canvas);
    EXPECT_TRUE(c.matches("widgets_imagebutton"));

    // Sent only after the picture is compared, because lifting the finger takes the focus away and
    // the reference needs one button still pressed.
    wmt_event up{};
    up.type = WMT_EV_ACTION_UP;
    buttons[1]->base.on_touch(nullptr, &buttons[1]->base, &up);
    EXPECT_EQ(buttons[1]->image_view->focus, 0);
    for (qn_imagebutton* b : buttons) destroy(b);
    destroy(root);
}

// The first check after the destroy expects 0, so this test relies on no other button being alive,
// including any made by earlier tests.
TEST(ImageButton, UnregisterIsRefusedWhileButtonsLive) {
    register_classes();
    qn_imagebutton* b = make<qn_imagebutton>("qn_imagebutton", "ib");
    testing::internal::CaptureStdout();
    EXPECT_EQ(qn_imagebutton_unregister(), -5);
    EXPECT_EQ(qn_imageview_unregister(), -5);  // its own image view lives too
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Can't unload 1."), std::string::npos);
    destroy(b);
    EXPECT_EQ(qn_imagebutton_unregister(), 0);
    // Registration is shared by the whole process, so the class is put back for tests that run
    // later. The image view's unregister was refused and needs no such step.
    qn_imagebutton_register();
}

}  // namespace
