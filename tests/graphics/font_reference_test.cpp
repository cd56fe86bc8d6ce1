// One picture per script, drawn through the FreeType font with the four built-in faces: every
// text attribute at two sizes, compared with tests/reference/font_<script>.png. Regenerate with
// QN_UPDATE_REFERENCES=1 and look at each picture before keeping it.
#include <gtest/gtest.h>

#include <string>

#include "font_fixture.h"
#include "quarn/graphics/graphics.h"
#include "tests/support/refimage.h"

namespace {

constexpr int32_t kWidth = 360;
constexpr int32_t kHeight = 480;
constexpr uint32_t kBackground = 0xFF1C1D22;
constexpr uint32_t kText = 0xFFF2EFE8;
constexpr uint32_t kAccent = 0xFF5FB3F0;
constexpr uint32_t kGuide = 0xFF454852;
constexpr int32_t kClipRight = 100;

struct script {
    const char* name;
    std::u16string line;
};

// The name serves twice: it picks the reference picture and, without its first five characters,
// names the test case.
const script kScripts[] = {
    {"font_latin", u"Quartz Вальс 42"},
    {"font_cjk", u"音乐播放 中文歌"},
    {"font_hangul", u"음악 재생 노래"},
    {"font_thai", u"เพลงไทย สวัสดี"},
};

struct row {
    int32_t style;
    int32_t spacing;
    uint32_t color;
    bool clipped;
};

// Each row states style, spacing and colour in full, so no row depends on the one before it.
// Adding a row moves everything below it and changes all four pictures.
const row kRows[] = {
    {0, 0, kText, false},
    {QN_FONT_BOLD, 0, kText, false},
    {QN_FONT_ITALIC, 0, kText, false},
    {QN_FONT_BOLD | QN_FONT_ITALIC | QN_FONT_UNDERLINE, 0, kAccent, false},
    {QN_FONT_MONO, 0, kText, false},
    {0, 3, kAccent, false},
    {QN_FONT_WHOLE_GLYPHS, 0, kText, true},
};

class FontReference : public ::testing::TestWithParam<script> {
protected:
    void SetUp() override {
        font_ = font_test::make_font("qn_font_ft2");
        ASSERT_NE(font_, nullptr);
        ASSERT_EQ(font_->ops.open(font_, nullptr, font_test::kLatin, 16, 16), 0);
        for (const char* path : {font_test::kCjk, font_test::kHangul, font_test::kThai})
            ASSERT_EQ(font_->ops.add_font(font_, path, 16, 16), 0);
        // The canvas borrows the target's pixels and owns nothing. The stride is counted in
        // pixels, equal to the width, as the rows have no padding.
        canvas_.pixels = target_.pixels.data();
        canvas_.width = canvas_.stride = kWidth;
        canvas_.height = kHeight;
        font_->ops.set_canvas(font_, &canvas_);
    }
    // TearDown runs before the fixture's members are destroyed, so the font goes while its class
    // is still registered and its canvas and data tree still exist.
    void TearDown() override { qn_class_destroy_object(font_); }

    void guide_column(int32_t x, int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) target_.pixels[size_t(y) * kWidth + x] = kGuide;
    }

    // The end pen is dropped and only a positive count is asked for; where the glyphs landed is
    // left to the picture comparison.
    void draw(int32_t x, int32_t y, const std::u16string& text) {
        int32_t ex = 0, ey = 0;
        EXPECT_GT(font_->ops.draw(font_, x, y, text.data(), int32_t(text.size()), &ex, &ey), 0);
    }

    // The seven attribute rows at one size, from row y; answers the y below them.
    int32_t attribute_rows(const std::u16string& text, int32_t size, int32_t y) {
        font_->ops.set_size(font_, size, size);
        for (const row& r : kRows) {
            font_->ops.set_style(font_, r.style);
            font_->ops.set_spacing(font_, r.spacing);
            font_->ops.set_color(font_, r.color);
            if (r.clipped) {
                // The guide is drawn before the text, so a glyph that reached over the clip edge
                // would show on top of it.
                guide_column(kClipRight, y, y + size + 4);
                font_->ops.set_clip(font_, 0, 0, kClipRight, kHeight);
            }
            draw(8, y, text);
            font_->ops.set_clip(font_, 0, 0, kWidth, kHeight);
            // Seven rows of size + 8 pixels: at size 16 they take 168 pixels, from y 6 to 174; at
            // size 24 they take 224, from 178 to 402, within the canvas height of 480.
            y += size + 8;
        }
        // The last row leaves QN_FONT_WHOLE_GLYPHS set, and rotated() sets only size, colour and
        // rotation, so style and spacing must be put back here.
        font_->ops.set_style(font_, 0);
        font_->ops.set_spacing(font_, 0);
        return y;
    }

    void rotated(const std::u16string& text, int32_t size, int32_t degrees, int32_t x, int32_t y) {
        font_->ops.set_size(font_, size, size);
        font_->ops.set_color(font_, kAccent);
        font_->ops.set_rotation(font_, degrees);
        draw(x, y, text);
        // Back to upright, so that the rotation does not leak into whatever is drawn next.
        font_->ops.set_rotation(font_, 0);
    }

    font_test::data_tree tree_;
    font_test::font_classes classes_;
    font_test::target target_{kWidth, kHeight, kBackground};
    qn_canvas canvas_{};
    qn_font* font_ = nullptr;
};

TEST_P(FontReference, EveryAttributeAtTwoSizes) {
    const script& s = GetParam();
    int32_t y = attribute_rows(s.line, 16, 6);
    attribute_rows(s.line, 24, y + 4);
    rotated(s.line, 16, 90, 300, 300);
    rotated(s.line, 24, 270, 318, 110);
    rotated(s.line, 16, 30, 180, 470);
    EXPECT_TRUE(
        qn_test::matches_reference(s.name, target_.pixels.data(), kWidth, kHeight, kWidth, 4));
}

// Skipping five characters drops "font_", so "font_latin" becomes the case "latin". A new name
// needs that prefix, and the rest may hold only letters, digits and underscores, as GoogleTest
// requires.
INSTANTIATE_TEST_SUITE_P(Scripts, FontReference, ::testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name + 5); });

}  // namespace
