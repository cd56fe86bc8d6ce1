// The adjust bar: its value and range rules, the number of scale marks, the knob standing on its
// ends, and reference pictures at the minimum, the middle and the maximum.
#include <gtest/gtest.h>

#include "widget_fixture.h"

namespace {

using namespace widget_test;

class AdjustBar : public ::testing::Test {
protected:
    void SetUp() override {
        register_classes();
        bar = make<qn_adjust_bar>("qn_adjust_bar", "ab", 0, 0, 360, 100);
    }
    void TearDown() override { destroy(bar); }
    qn_adjust_bar* bar;
};

TEST_F(AdjustBar, ValueStaysWithinTheRange) {
    EXPECT_EQ(bar->set_value(bar, 100), 0);
    EXPECT_EQ(bar->set_value(bar, 101), -1);
    EXPECT_EQ(bar->value, 100);
    EXPECT_EQ(bar->set_value(bar, -1), -1);
    EXPECT_EQ(bar->set_range(bar, 5, 5), -1);
    EXPECT_EQ(bar->set_range(bar, -10, 10), 0);
    EXPECT_EQ(bar->set_value(nullptr, 0), -1);
}

TEST_F(AdjustBar, TextsAndNameAreCutToTheirFields) {
    std::u16string long_text(300, u'x');
    bar->set_left_text(bar, long_text.c_str());
    EXPECT_EQ(std::u16string(bar->left_text).size(), 259u);
    bar->set_name(bar, "a_name_of_twenty_chars");
    EXPECT_STREQ(bar->name, "a_name_of_twent");
}

TEST_F(AdjustBar, OneHundredAndOneMarksAndAKnobOnItsEnds) {
    bitmap_ptr tick = solid(1, 4, 0xFFFFFFFF);
    bitmap_ptr knob = solid(9, 9, 0xFF00FF00);
    bar->set_tick_image(bar, tick.get());
    canvas_buffer c(360, 480);
    bar->base.on_draw(nullptr, &bar->base, &c.canvas);  // the knob without picture lies apart
    int32_t marks = 0;
    for (int32_t x = 0; x < 360; ++x) marks += c.at(x, 47 + 232) == 0xFFFFFFu;
    EXPECT_EQ(marks, 101);  // range 0..100, step 1, no tick count: 101 marks over 260 pixels
    EXPECT_EQ(c.at(44, 14), 0xFFFFFFu);  // that knob: a white square at (40, y + 10)

    bar->set_knob_image(bar, knob.get());

    EXPECT_EQ(qn_adjust_bar_knob_x(bar, 9), 50 - 4);  // the minimum: left x, whatever the pitch
    bar->set_value(bar, 100);
    EXPECT_EQ(qn_adjust_bar_knob_x(bar, 9), 350 - 4);
    bar->set_value(bar, 50);
    EXPECT_EQ(qn_adjust_bar_knob_x(bar, 9), 50 + 130 - 4);  // 50 x 2.6
}

// A brightness bar of ten steps at the minimum, the middle and the maximum: marks, knob and the
// two end labels with the value in the middle. The bar stands in the screen's band at y 232 (its
// canvas origin, which bounds the labels); label positions chosen so the knob's ends meet the
// scale's.
TEST(AdjustBarPicture, MinimumMiddleMaximum) {
    register_classes();
    data_tree tree;
    real_font font;
    bitmap_ptr tick = picture("tick"), knob = picture("adjust_knob");
    const int32_t values[] = {0, 5, 10};
    const char16_t* middle[] = {u"0", u"5", u"10"};
    std::vector<uint32_t> sheet;
    for (int i = 0; i < 3; ++i) {
        auto* bar = make<qn_adjust_bar>("qn_adjust_bar", "ab", 0, 232, 360, 60);
        bar->set_range(bar, 0, 10);
        bar->set_value(bar, values[i]);
        bar->set_tick_image(bar, tick.get());
        bar->set_knob_image(bar, knob.get());
        bar->set_label_positions(bar, 50, 180, 310, 2);
        bar->set_scale_marks(bar, 50, 40);
        bar->set_knob_y(bar, 33);
        bar->set_left_text(bar, u"Dim");
        bar->set_right_text(bar, u"Bright");
        bar->set_middle_text(bar, middle[i]);
        canvas_buffer c(360, 480);
        c.canvas.origin_y = 232;
        font.attach(&c.canvas);
        bar->base.on_draw(nullptr, &bar->base, &c.canvas);
        // The band the bar draws in: rows 232 .. 291.
        sheet.insert(sheet.end(), c.pixels.begin() + 232 * 360, c.pixels.begin() + 292 * 360);
        destroy(bar);
    }
    for (uint32_t& p : sheet) p |= 0xFF000000u;
    EXPECT_TRUE(qn_test::matches_reference("widgets_adjust_bar", sheet.data(), 360, 180, 360));
}

}  // namespace
