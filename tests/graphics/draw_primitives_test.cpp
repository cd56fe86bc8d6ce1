// Bitmap records and the canvas primitives: fill and blend arithmetic on both targets, the
// clipping rule of each fill, the pixel's one-row lift, the wide line, outline and gradient.
#include <gtest/gtest.h>

#include "pix_fixture.h"

namespace {

// A size is width times height times bytes per pixel: 5 * 3 * 4 = 60 for formats 0 and 1, and 5 *
// 3 * 2 = 30 for 2 and 3. Rows are not padded: 10-byte rows rounded up to 12 would give 36.
TEST(Bitmap, CreateSizesByFormatAndRefusesUnknownFormats) {
    struct row {
        uint32_t format;
        int32_t size;  // for 5 x 3 pixels; -1: no bitmap
    } rows[] = {{0, 60}, {1, 60}, {2, 30}, {3, 30}, {4, -1}, {0xFFFFFFFF, -1}};
    for (const row& r : rows) {
        pix::bitmap_ptr b(qn_bitmap_create(5, 3, r.format));
        // A refused format leaves no record to look at, so the row ends before b is dereferenced.
        if (r.size < 0) {
            EXPECT_EQ(b, nullptr) << r.format;
            continue;
        }
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->size, r.size);
        EXPECT_EQ(b->width, 5);
        EXPECT_EQ(b->height, 3);
        EXPECT_EQ(b->format, r.format);
        EXPECT_EQ(b->dither, 0);
    }
    EXPECT_EQ(qn_bitmap_free(nullptr), 0);
    qn_bitmap_release(nullptr);
    qn_bitmap_release(qn_bitmap_create(2, 2, 0));
}

TEST(Bitmap, DecoderFormatOfARequest) {
    const uint32_t in[] = {0, 1, 2, 3, 4, 99};
    // Requests 4 and 99 fall back to format 0 here, whereas qn_bitmap_create answers null for
    // format 4.
    const uint32_t out[] = {0, 1, 2, 3, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(qn_bitmap_format_of(in[i]), out[i]) << in[i];
}

// The blended rows fit (colour * alpha + under * (255 - alpha)) / 257 for a channel, truncated.
// Blue in the last row is (48 * 64 + 192 * 191) / 257 = 39744 / 257 = 154 = 0x9A, where a divisor
// of 256 would give 155.
TEST(Fill, PixelRuleOn32BitCanvas) {
    struct row {
        uint32_t colour;
        uint32_t under;
        uint32_t expected;
    } rows[] = {
        {0x00FF0000, 0x00000000, 0x00FF0000},  // alpha 0 is opaque: the word is stored
        {0x00123456, 0xFF000000, 0x00123456},
        {0xFFFFFFFF, 0x00000000, 0x00FDFDFD},  // 255 at alpha 255 gives 253
        {0x16FFFFFF, 0x00000000, 0x00151515},
        {0x80FF0000, 0xAA0000FF, 0x007F007E},  // the blended alpha byte is 0
        {0x40102030, 0x008040C0, 0x0063379A},
    };
    for (const row& r : rows) {
        pix::canvas c(3, 2, QN_FORMAT_ARGB8888, r.under);
        // A null rect means the whole canvas, so one pixel that differs from the expected word
        // fails the row.
        ASSERT_EQ(qn_draw_fill_rect(c.get(), nullptr, r.colour), 0);
        EXPECT_EQ(c.count_not(r.expected), 0) << std::hex << r.colour << " gave " << c.at(0, 0);
    }
}

// The 565 pixel is widened to 8-bit channels, blended with a divisor of 255 and cut back to 5, 6
// and 5 bits. In the fourth row red is (16 * 64 + 128 * 191) / 255 = 99, and 99 >> 3 = 12 fills
// the top five bits of 0x632D.
TEST(Fill, PixelRuleOnRgb565Canvas) {
    struct row {
        uint32_t colour;
        uint16_t under;
        uint16_t expected;
    } rows[] = {
        {0x00FFFFFF, 0x0000, 0xFFFF}, {0x80FFFFFF, 0x0000, 0x8410},  // 128, 128, 128 packed
        {0xFF00FF00, 0xF800, 0x07E0},  // exact division: full alpha replaces
        {0x40102030, 0x8410, 0x632D},  // 99, 103, 107
        {0x40102030, 0xFFFF, 0xBE38},  // white widens to 248, 252, 248
    };
    for (const row& r : rows) {
        pix::canvas c(4, 3, QN_FORMAT_RGB565, r.under);
        ASSERT_EQ(qn_draw_fill_rect(c.get(), nullptr, r.colour), 0);
        EXPECT_EQ(c.count_not(r.expected), 0) << std::hex << r.colour << " gave " << c.at16(0, 0);
    }
}

TEST(Fill, ClipsToTheCanvasAndRefusesRectsOutsideIt) {
    pix::canvas c(40, 30);
    // Columns and rows -10 to 9 shrink to 0 to 9, a square of 100 pixels whose last one is (9, 9).
    wmt_rect corner{-10, -10, 20, 20};
    ASSERT_EQ(qn_draw_fill_rect(c.get(), &corner, 0x00ABCDEF), 0);
    EXPECT_EQ(c.count_not(0), 100);
    EXPECT_EQ(c.at(9, 9), 0x00ABCDEFu);
    EXPECT_EQ(c.at(10, 9), 0u);

    // A rect is refused when it starts at the canvas width or height, or when it ends before 0, as
    // -6 + 5 = -1 does.
    const wmt_rect refused[] = {{40, 0, 5, 5}, {0, 30, 5, 5}, {-6, 0, 5, 5}, {0, -6, 5, 5}};
    for (const wmt_rect& r : refused) {
        EXPECT_EQ(qn_draw_fill_rect(c.get(), &r, 0x00FFFFFF), QN_ERR_PARAM) << r.x << "," << r.y;
    }
    wmt_rect touching{-5, 0, 5, 5};  // right edge at column 0: nothing to fill
    EXPECT_EQ(qn_draw_fill_rect(c.get(), &touching, 0x00FFFFFF), 0);
    // Still the 100 pixels of the first fill, so neither the refused rects nor the touching one
    // wrote anything.
    EXPECT_EQ(c.count_not(0), 100);
    EXPECT_EQ(qn_draw_fill_rect(nullptr, nullptr, 0), QN_ERR_PARAM);
}

// The overrun at the right and bottom is measured with the limit's size but taken off the smaller
// size. At x 15 a limit of 7 passes the 20 columns by 2, so 3 columns become 1; a limit of 10
// passes them by 5 and nothing is left. At y 1 a limit of 10 passes the 10 rows by 1, so 3 rows
// become 2.
TEST(BlendRect, AreaRules) {
    struct row {
        wmt_rect rect;
        wmt_rect limit;
        int32_t answer;
        wmt_rect drawn;  // w = 0: nothing drawn
    } rows[] = {
        {{2, 1, 5, 3}, {0, 0, 3, 2}, 0, {2, 1, 3, 2}},    // the smaller size wins
        {{2, 1, 5, 3}, {0, 0, 3, 10}, 0, {2, 1, 3, 2}},   // bottom cut by the limit's height
        {{-2, -1, 5, 4}, {0, 0, 5, 4}, 0, {0, 0, 3, 3}},  // cut at the left and top
        {{20, 0, 5, 5}, {0, 0, 5, 5}, 0, {0, 0, 0, 0}},   // x at the width is accepted
        {{21, 0, 5, 5}, {0, 0, 5, 5}, QN_ERR_PARAM, {0, 0, 0, 0}},
        {{0, 11, 5, 5}, {0, 0, 5, 5}, QN_ERR_PARAM, {0, 0, 0, 0}},
        {{-6, 0, 5, 5}, {0, 0, 5, 5}, QN_ERR_PARAM, {0, 0, 0, 0}},
        // The right cut uses the limit's width: a wide limit under-draws near the edge.
        {{15, 0, 3, 2}, {0, 0, 10, 2}, 0, {0, 0, 0, 0}},
        {{15, 0, 3, 2}, {0, 0, 7, 2}, 0, {15, 0, 1, 2}},
    };
    for (const row& r : rows) {
        pix::canvas c(20, 10);
        EXPECT_EQ(qn_draw_blend_rect(c.get(), &r.rect, &r.limit, 0x00FFFFFF), r.answer);
        // The count checks the area, and the two opposite corners check where it lies.
        EXPECT_EQ(c.count_not(0), r.drawn.w * r.drawn.h) << r.rect.x << "," << r.rect.y;
        if (r.drawn.w > 0) {
            EXPECT_EQ(c.at(r.drawn.x, r.drawn.y), 0x00FFFFFFu);
            EXPECT_EQ(c.at(r.drawn.x + r.drawn.w - 1, r.drawn.y + r.drawn.h - 1), 0x00FFFFFFu);
        }
    }
    pix::canvas c(20, 10);
    // This rect lies inside the canvas, so the null argument is what causes the refusal.
    wmt_rect r{0, 0, 1, 1};
    EXPECT_EQ(qn_draw_blend_rect(c.get(), &r, nullptr, 0), QN_ERR_PARAM);
    EXPECT_EQ(qn_draw_blend_rect(c.get(), nullptr, &r, 0), QN_ERR_PARAM);
}

// Row y lands in y - 1, except that row 0 stays at 0, so y 0 and y 1 share a row. Negative
// coordinates succeed without drawing, while x at the width or y at the height is an error.
TEST(Pixel, WritesTheRowAboveTheGivenOne) {
    struct row {
        int32_t x, y;
        int32_t answer;
        int32_t row_written;  // -1: nothing
    } rows[] = {
        {3, 0, 0, 0},
        {3, 1, 0, 0},
        {3, 5, 0, 4},
        {-1, 2, 0, -1},
        {2, -1, 0, -1},
        {8, 2, QN_ERR_PARAM, -1},
        {2, 6, QN_ERR_PARAM, -1},
    };
    for (const row& r : rows) {
        pix::canvas c(8, 6);
        // The colour has alpha 0x12, yet the word must arrive unchanged: a single pixel is stored,
        // not blended.
        EXPECT_EQ(qn_draw_pixel(c.get(), r.x, r.y, 0x12345678), r.answer);
        EXPECT_EQ(c.count_not(0), r.row_written < 0 ? 0 : 1);
        if (r.row_written >= 0) {
            EXPECT_EQ(c.at(r.x, r.row_written), 0x12345678u);
        }
    }
    pix::canvas c565(4, 4, QN_FORMAT_RGB565);
    EXPECT_EQ(qn_draw_pixel(c565.get(), 1, 2, 0x00FF0000), 0);
    EXPECT_EQ(c565.at16(1, 1), 0xF800);
}

TEST(WideLine, ParallelLinesOneRowUpWithoutTheEndPoint) {
    pix::canvas c(32, 12);
    // Ten columns, 10 to 19, times two rows give 20 pixels. Row 5 is lifted to 4 and the second
    // line lies below it.
    qn_draw_wide_line(c.get(), 0x00FF00FF, {10, 5}, {20, 5}, 2);
    EXPECT_EQ(c.count_not(0), 20);
    for (int x = 10; x < 20; ++x) {
        EXPECT_EQ(c.at(x, 4), 0x00FF00FFu);
        EXPECT_EQ(c.at(x, 5), 0x00FF00FFu);
    }
    // A width of 0 and a line whose ends coincide both draw nothing.
    pix::canvas none(32, 12);
    qn_draw_wide_line(none.get(), 0x00FF00FF, {10, 5}, {20, 5}, 0);
    qn_draw_wide_line(none.get(), 0x00FF00FF, {7, 7}, {7, 7}, 3);
    EXPECT_EQ(none.count_not(0), 0);

    // A slanted line steps its minor axis by the error term; a vertical one grows rightward.
    pix::canvas s(10, 10);
    // The columns 0 to 3 take rows 1, 2, 2, 3, which the lift turns into 0, 1, 1, 2. Column 4 is
    // the end point and stays empty.
    qn_draw_wide_line(s.get(), 1, {0, 1}, {4, 3}, 1);
    EXPECT_EQ(s.count_not(0), 4);
    EXPECT_EQ(s.at(0, 0), 1u);
    EXPECT_EQ(s.at(1, 1), 1u);
    EXPECT_EQ(s.at(2, 1), 1u);
    EXPECT_EQ(s.at(3, 2), 1u);
    pix::canvas v(10, 10);
    // Rows 2 to 5 are lifted to 1 to 4, in columns 5 and 6: 8 pixels.
    qn_draw_wide_line(v.get(), 1, {5, 2}, {5, 6}, 2);
    EXPECT_EQ(v.count_not(0), 8);
    EXPECT_EQ(v.at(6, 1), 1u);
    EXPECT_EQ(v.at(6, 4), 1u);
}

TEST(Outline, FrameShiftedByTheOriginAndCutAtTheEdges) {
    struct row {
        wmt_rect rect;
        int32_t origin_x, origin_y;
        int32_t answer;
        // A 4 by 3 frame has 2 * 4 + 2 * 3 - 4 = 10 pixels. At x 8 of 10 the top and bottom keep 2
        // each and the left side adds 1, giving 5. Shifted by (-2, -1), the frame keeps (0, 1),
        // (1, 1) and (1, 0).
        int32_t pixels;
    } rows[] = {
        {{1, 1, 4, 3}, 0, 0, 0, 10},
        {{1, 1, 4, 3}, 2, 0, 0, 10},
        {{8, 0, 5, 3}, 0, 0, 0, 5},    // right column beyond the canvas
        {{0, 0, 4, 3}, -2, -1, 0, 3},  // corner shifted off the top-left: only what is on it
        {{10, 0, 2, 2}, 0, 0, QN_ERR_PARAM, 0},
        {{-4, 0, 4, 2}, 0, 0, QN_ERR_PARAM, 0},
    };
    for (const row& r : rows) {
        pix::canvas c(10, 8);
        c.c.origin_x = r.origin_x;
        c.c.origin_y = r.origin_y;
        EXPECT_EQ(qn_draw_outline_rect(c.get(), &r.rect, 7), r.answer);
        EXPECT_EQ(c.count_not(0), r.pixels) << r.rect.x << "," << r.origin_x;
    }
    pix::canvas c(10, 8);
    c.c.origin_x = 1;
    // A null rect outlines the whole canvas, still moved by the origin, so the corner is at column
    // 1.
    EXPECT_EQ(qn_draw_outline_rect(c.get(), nullptr, 7), 0);
    EXPECT_EQ(c.at(1, 0), 7u);
    EXPECT_EQ(c.at(0, 0), 0u);

    wmt_rect r{5, 5, 2, 2};
    // The rect starts inside the canvas, but 5 + 5 = 10 reaches the width once the origin is
    // added.
    c.c.origin_x = 5;
    std::string log = pix::logged([&] { EXPECT_EQ(qn_draw_outline_rect(c.get(), &r, 7), -6); });
    EXPECT_EQ(log, "(GUI:E)qn_draw_base: Be careful x out of range.\n");
    // With the x origin back at 0, only y is out of range: 5 + 3 = 8 is the height.
    c.c.origin_x = 0;
    c.c.origin_y = 3;
    log = pix::logged([&] { EXPECT_EQ(qn_draw_outline_rect(c.get(), &r, 7), -6); });
    EXPECT_EQ(log, "(GUI:E)qn_draw_base: Be careful y out of range.\n");

    pix::canvas c565(4, 4, QN_FORMAT_RGB565);
    EXPECT_EQ(qn_draw_outline_rect(c565.get(), nullptr, 7), QN_ERR_PARAM);
}

TEST(Gradient, StepsFollowTheContentRowAndStopAtTheLastStep) {
    pix::canvas c(1, 420);
    wmt_rect area{0, 0, 1, 420};
    ASSERT_EQ(qn_draw_gradient_rect(c.get(), &area, &area, 0xFF000000, 0xFFC80000), 0);
    // Red runs 0..200 over 200 steps; row j uses step j - 200 once past row 200.
    const int32_t row[] = {0, 200, 300, 399, 419};
    // The end colours have alpha 255, and the values fit the 32-bit fill arithmetic: step 100 is
    // stored as 100 * 255 / 257 = 99 and step 199 as 197. Row 419 would be step 219 but stays at
    // 199.
    const uint32_t red[] = {0, 0, 99, 197, 197};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c.at(0, row[i]), red[i] << 16) << row[i];

    pix::canvas c565(4, 4, QN_FORMAT_RGB565);
    wmt_rect small{0, 0, 4, 4};
    EXPECT_EQ(qn_draw_gradient_rect(c565.get(), &small, &small, 0, 0), QN_ERR_PARAM);
}

}  // namespace
