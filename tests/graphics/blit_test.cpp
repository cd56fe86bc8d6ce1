// Image blits and bitmap scaling: the alpha blend's byte arithmetic on both targets, the opaque
// conversions, the two different clipping rules, the clip of the source rectangle to the
// bitmap, the dither after a blend, and the nearest and fitted resampling calls.
#include <gtest/gtest.h>

#include "pix_fixture.h"

namespace {

using pix::bitmap_ptr;
using pix::make_bitmap;

// The 255 x 255 product shifted right by 8 is 254, so plain blend arithmetic would darken an
// opaque pixel by one. The third row therefore pins that alpha 0xFF stores the image word
// unchanged. In the first row each colour channel becomes (255 x 128) >> 8 = 127, or 0x7F.
TEST(AlphaBlit, BlendsEachPixelByItsAlpha) {
    struct row {
        uint32_t image;
        uint32_t under;
        uint32_t expected;
    } rows[] = {
        {0x80FFFFFF, 0x00000000, 0x407F7F7F},  // alpha byte too: (128 x 128) >> 8
        {0x00FFFFFF, 0x11223344, 0x11223344},  // transparent leaves the canvas
        {0xFF102030, 0x11223344, 0xFF102030},  // opaque stores the word, alpha included
    };
    for (const row& r : rows) {
        // The single pixel goes to (1, 1) of a 2 x 2 canvas, so the check of (0, 0) catches a blit
        // that ignores the destination offset.
        pix::canvas c(2, 2, QN_FORMAT_ARGB8888, r.under);
        bitmap_ptr b = make_bitmap(1, 1, QN_FORMAT_ARGB8888, r.image);
        wmt_rect dst{1, 1, 1, 1}, src{0, 0, 1, 1};
        ASSERT_EQ(qn_draw_image_rect(c.get(), b.get(), &dst, &src), 0);
        EXPECT_EQ(c.at(1, 1), r.expected) << std::hex << r.image;
        EXPECT_EQ(c.at(0, 0), r.under);
    }
    // The RGB565 target rounds differently from the 32-bit one. The same half-transparent white
    // gives 128 per channel here, packed as 16, 32, 16 = 0x8410; the 127 of the 32-bit path would
    // pack to 0x7BEF.
    pix::canvas c565(2, 1, QN_FORMAT_RGB565, 0);
    bitmap_ptr b = make_bitmap(2, 1, QN_FORMAT_ARGB8888, 0x80FFFFFF);
    wmt_rect dst{0, 0, 2, 1}, src{0, 0, 2, 1};
    ASSERT_EQ(qn_draw_image_alpha(c565.get(), b.get(), &dst, &src), 0);
    EXPECT_EQ(c565.at16(0, 0), 0x8410);  // 128, 128, 128 before packing
    EXPECT_EQ(c565.at16(1, 0), 0x8410);
}

TEST(OpaqueBlit, ConvertsByCanvasAndBitmapFormat) {
    struct row {
        uint32_t canvas_format;
        uint32_t bitmap_format;
        uint32_t image;
        uint32_t expected;
    } rows[] = {
        {0, 1, 0x80123456, 0x00123456},  // through qn_draw_image_rect: alpha byte cleared
        {0, 2, 0xF81F, 0x00F800F8},     {0, 2, 0x07E0, 0x0000FC00}, {0, 3, 0x7C1F, 0x00F800F8},
        {0, 3, 0x03E0, 0x0000F800},     {2, 2, 0x1234, 0x1234},  // word for word
        {2, 3, 0x7C1F, 0xAAAA},                                  // nothing drawn
        {2, 1, 0x00FFFFFF, 0xAAAA},
    };
    for (const row& r : rows) {
        pix::canvas c(3, 2, r.canvas_format, 0xAAAA);
        bitmap_ptr b = make_bitmap(2, 2, r.bitmap_format, r.image);
        wmt_rect dst{1, 0, 2, 2}, src{0, 0, 2, 2};
        // The answer is 0 even for the pairs that draw nothing, so a caller cannot tell an
        // unsupported conversion from a finished one by the return value.
        ASSERT_EQ(qn_draw_image_rect(c.get(), b.get(), &dst, &src), 0);
        // (2, 1) is the last pixel of the destination, so a blit that stops a row or column early
        // fails here; (0, 0) lies outside it.
        uint32_t got = r.canvas_format == 0 ? c.at(2, 1) : c.at16(2, 1);
        EXPECT_EQ(got, r.expected) << r.canvas_format << "/" << r.bitmap_format;
        EXPECT_EQ(r.canvas_format == 0 ? c.at(0, 0) : c.at16(0, 0), 0xAAAAu);
    }
}

TEST(Blits, NegativeDestinationIsRefusedByTheBlendAndClippedByTheCopy) {
    bitmap_ptr b = make_bitmap(3, 1, QN_FORMAT_ARGB8888, 0);
    pix::px(b.get(), 0, 0) = 0xFF0000A1;
    pix::px(b.get(), 1, 0) = 0xFF0000B2;
    pix::px(b.get(), 2, 0) = 0xFF0000C3;
    wmt_rect dst{-1, 0, 3, 1}, src{0, 0, 3, 1};

    pix::canvas blended(4, 1);
    EXPECT_EQ(qn_draw_image_alpha(blended.get(), b.get(), &dst, &src), QN_ERR_PARAM);
    EXPECT_EQ(blended.count_not(0), 0);

    pix::canvas copied(4, 1);
    EXPECT_EQ(qn_draw_image_opaque(copied.get(), b.get(), &dst, &src), 0);
    // Source column 0 falls at x = -1 and is dropped, so column 1 opens the row. The copy also
    // clears the alpha byte: 0xFF0000B2 is stored as 0xB2.
    EXPECT_EQ(copied.at(0, 0), 0xB2u);
    EXPECT_EQ(copied.at(1, 0), 0xC3u);
    EXPECT_EQ(copied.at(2, 0), 0u);
}

TEST(Blits, SourceRectangleIsClippedToTheBitmap) {
    bitmap_ptr b = make_bitmap(3, 2, QN_FORMAT_ARGB8888, 0);
    for (int x = 0; x < 3; ++x) {
        pix::px(b.get(), x, 0) = 0xFF000010u + x;
        pix::px(b.get(), x, 1) = 0xFF000020u + x;
    }
    // Beyond the right and bottom edges: only the bitmap's own pixels are drawn.
    pix::canvas c(8, 8);
    // Starting at (1, 1), the 3 x 2 bitmap has two columns and one row left, so the 6 x 6 request
    // shrinks to two pixels.
    wmt_rect dst{0, 0, 8, 8}, src{1, 1, 6, 6};
    EXPECT_EQ(qn_draw_image_alpha(c.get(), b.get(), &dst, &src), 0);
    EXPECT_EQ(c.count_not(0), 2);
    EXPECT_EQ(c.at(0, 0), 0xFF000021u);
    EXPECT_EQ(c.at(1, 0), 0xFF000022u);

    // A negative source origin: the cut part moves the destination, so pixels land where the
    // rectangle put them.
    pix::canvas o(5, 3);
    // Source columns -1, 0 and 1 are meant for canvas columns 0, 1 and 2. Column -1 does not
    // exist, so canvas column 0 stays empty and two columns of two rows are drawn.
    wmt_rect odst{0, 0, 3, 2}, osrc{-1, 0, 3, 2};
    EXPECT_EQ(qn_draw_image_opaque(o.get(), b.get(), &odst, &osrc), 0);
    EXPECT_EQ(o.at(0, 0), 0u);
    EXPECT_EQ(o.at(1, 0), 0x10u);
    EXPECT_EQ(o.at(2, 1), 0x21u);
    EXPECT_EQ(o.count_not(0), 4);
}

// The two edges follow different rules: a source origin equal to the bitmap's width is an error,
// while a destination origin equal to the canvas size succeeds without drawing. The image is
// white, so a stray write from a refused call would show in the pixel count.
TEST(OpaqueBlit, RefusesBadParameters) {
    pix::canvas c(4, 4);
    bitmap_ptr b = make_bitmap(2, 2, QN_FORMAT_XRGB8888, 0x00FFFFFF);
    struct row {
        wmt_rect dst;
        wmt_rect src;
        int32_t answer;
    } rows[] = {
        {{0, 0, 2, 2}, {2, 0, 1, 1}, QN_ERR_PARAM},   // source x at the width
        {{0, 0, 2, 2}, {0, 0, 3, 2}, QN_ERR_PARAM},   // source wider than the bitmap
        {{5, 0, 2, 2}, {0, 0, 2, 2}, QN_ERR_PARAM},   // beyond the canvas
        {{0, -3, 2, 2}, {0, 0, 2, 2}, QN_ERR_PARAM},  // wholly above it
        {{4, 4, 2, 2}, {0, 0, 2, 2}, 0},              // at the edge: accepted, nothing drawn
    };
    for (const row& r : rows) {
        EXPECT_EQ(qn_draw_image_opaque(c.get(), b.get(), &r.dst, &r.src), r.answer);
    }
    EXPECT_EQ(c.count_not(0), 0);
    // Format 3 is accepted as a bitmap format by the opaque conversions but refused as a canvas
    // format.
    c.c.format = 3;
    wmt_rect all{0, 0, 2, 2};
    EXPECT_EQ(qn_draw_image_opaque(c.get(), b.get(), &all, &all), QN_ERR_PARAM);
    EXPECT_EQ(qn_draw_image_rect(nullptr, b.get(), &all, &all), QN_ERR_PARAM);
    EXPECT_EQ(qn_draw_image_rect(c.get(), b.get(), nullptr, &all), QN_ERR_PARAM);
}

TEST(Blits, WholeImageCalls) {
    bitmap_ptr b = make_bitmap(2, 2, QN_FORMAT_ARGB8888, 0xFF445566);
    pix::canvas c(5, 5);
    c.c.origin_x = 3;
    c.c.origin_y = 1;
    EXPECT_EQ(qn_draw_image_origin(c.get(), b.get()), 0);
    EXPECT_EQ(c.at(3, 1), 0xFF445566u);
    EXPECT_EQ(c.at(4, 2), 0xFF445566u);
    EXPECT_EQ(c.count_not(0), 4);

    pix::canvas o(5, 5);
    // At (-1, 4) the left column and the bottom row of the 2 x 2 image fall off the canvas,
    // leaving one pixel.
    EXPECT_EQ(qn_draw_image_opaque_at(o.get(), b.get(), -1, 4), 0);
    EXPECT_EQ(o.count_not(0), 1);
    EXPECT_EQ(o.at(0, 4), 0x00445566u);
    o.c.origin_x = 6;  // beyond the canvas: the opaque path's own answer
    EXPECT_EQ(qn_draw_image_origin_opaque(o.get(), b.get()), QN_ERR_PARAM);

    wmt_rect refused{-1, 0, 2, 2};  // the inner alpha blit refuses; the call still answers 0
    EXPECT_EQ(qn_draw_image_at(c.get(), b.get(), &refused), 0);
    EXPECT_EQ(qn_draw_image_at(c.get(), nullptr, &refused), QN_ERR_PARAM);
    EXPECT_EQ(qn_draw_image_origin(nullptr, b.get()), QN_ERR_PARAM);
}

TEST(Dither, SpreadsTheDroppedBitsOverTheDrawnArea) {
    // Opaque red 7, green 3, blue 7: every bit of it is dropped by RGB565.
    bitmap_ptr b = make_bitmap(2, 2, QN_FORMAT_ARGB8888, 0xFF070307);
    wmt_rect dst{1, 1, 2, 2}, src{0, 0, 2, 2};

    pix::canvas plain(4, 4, QN_FORMAT_ARGB8888, 0x00ABCDEF);
    ASSERT_EQ(qn_draw_image_alpha(plain.get(), b.get(), &dst, &src), 0);
    EXPECT_EQ(plain.at(1, 1), 0xFF070307u);
    EXPECT_EQ(plain.at(2, 1), 0xFF070307u);

    b->dither = 1;
    pix::canvas c(4, 4, QN_FORMAT_ARGB8888, 0x00ABCDEF);
    ASSERT_EQ(qn_draw_image_alpha(c.get(), b.get(), &dst, &src), 0);
    // The first pixel receives no error and keeps its full value: the dither passes on the bits
    // RGB565 would drop but does not remove them from the 32-bit canvas.
    EXPECT_EQ(c.at(1, 1), 0xFF070307u);
    // Red is 7 + (7 x 7) / 16 = 10 and green is 3 + (3 x 7) / 16 = 4, with fractions cut off.
    EXPECT_EQ(c.at(2, 1), 0xFF0A040Au);  // 7/16 of the first pixel's error
    EXPECT_EQ(c.at(1, 2), 0xFF090309u);  // 5/16 and 3/16 from the row above
    // Shares are summed before the division. For red, 1/16 of error 7, 5/16 of error 2 and 7/16 of
    // error 1 make (7 + 10 + 7) / 16 = 1, so 7 becomes 8. Dividing each share on its own would add
    // nothing.
    EXPECT_EQ(c.at(2, 2), 0xFF080408u);
    EXPECT_EQ(c.count_not(0x00ABCDEF), 4);  // nothing outside the drawn area

    // On an RGB565 canvas the request is ignored.
    pix::canvas c565(4, 4, QN_FORMAT_RGB565, 0);
    ASSERT_EQ(qn_draw_image_alpha(c565.get(), b.get(), &dst, &src), 0);
    // With the dither applied, this pixel would be 0x0A040A and pack to 0x0821 instead of 0.
    EXPECT_EQ(c565.at16(2, 1), 0x0000);
}

TEST(Dither, AreasLargerThanTheScreenAreServed) {
    bitmap_ptr b = make_bitmap(400, 500, QN_FORMAT_ARGB8888, 0xFF070307);
    b->dither = 1;
    pix::canvas c(400, 500);
    wmt_rect all{0, 0, 400, 500};
    ASSERT_EQ(qn_draw_image_alpha(c.get(), b.get(), &all, &all), 0);
    // In the first row error arrives only from the left, so the second pixel matches the one in
    // the small dither test. The opaque alpha byte makes each drawn pixel nonzero, so the count
    // below proves the whole area was covered.
    EXPECT_EQ(c.at(1, 0), 0xFF0A040Au);
    EXPECT_EQ(c.count_not(0), 400 * 500);
}

TEST(Scale, FormatsMustMatch) {
    bitmap_ptr src = make_bitmap(4, 4, QN_FORMAT_ARGB8888, 0xFFFFFFFF);
    bitmap_ptr dst = make_bitmap(2, 2, QN_FORMAT_RGB565, 0x1234);
    // The destination is the evidence here: with differing formats its four pixels must keep their
    // old value.
    qn_bitmap_scale(dst.get(), src.get());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(static_cast<uint16_t*>(dst->pixels)[i], 0x1234);

    bitmap_ptr src565 = make_bitmap(6, 6, QN_FORMAT_RGB565, 0x8410);
    bitmap_ptr dst565 = make_bitmap(3, 2, QN_FORMAT_RGB565, 0);
    qn_bitmap_scale(dst565.get(), src565.get());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(static_cast<uint16_t*>(dst565->pixels)[i], 0x8410);

    bitmap_ptr grey = make_bitmap(5, 3, QN_FORMAT_ARGB8888, 0x00808080);
    bitmap_ptr big = make_bitmap(8, 7, QN_FORMAT_ARGB8888, 0);
    // A uniform image stays uniform under averaging, so the check does not depend on the filter.
    // The source alpha is 0 and the result's is 0xFF: this call makes its output opaque.
    qn_bitmap_scale(big.get(), grey.get());
    for (int i = 0; i < 56; ++i) EXPECT_EQ(static_cast<uint32_t*>(big->pixels)[i], 0xFF808080u);
}

TEST(Scale, NearestPicksBySixteenDotSixteenSteps) {
    bitmap_ptr src = make_bitmap(2, 2, QN_FORMAT_ARGB8888, 0);
    pix::px(src.get(), 0, 0) = 1, pix::px(src.get(), 1, 0) = 2;
    pix::px(src.get(), 0, 1) = 3, pix::px(src.get(), 1, 1) = 4;
    bitmap_ptr big = make_bitmap(4, 4, QN_FORMAT_ARGB8888, 0);
    // The step is (2 << 16) / 4 = 0x8000, so target columns 0 to 3 sit at 0, 0.5, 1 and 1.5 and
    // read source columns 0, 0, 1, 1. Unlike qn_bitmap_scale, the words are copied unchanged,
    // alpha included.
    EXPECT_EQ(qn_bitmap_scale_nearest(big.get(), src.get()), big.get());
    const uint32_t expected[16] = {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<uint32_t*>(big->pixels)[i], expected[i]);

    bitmap_ptr small = make_bitmap(1, 1, QN_FORMAT_ARGB8888, 0);
    // Sampling starts at the corner, not at the centre of the step: reducing 4 x 4 to one pixel
    // takes the top-left value 1, where the centre would give 4.
    EXPECT_EQ(qn_bitmap_scale_nearest(small.get(), big.get()), small.get());
    EXPECT_EQ(pix::px(small.get(), 0, 0), 1u);

    bitmap_ptr empty = make_bitmap(0, 3, QN_FORMAT_ARGB8888, 0);
    // A zero-width target would make the step a division by zero, and a zero-width source has no
    // pixel to read. Both cases still answer the destination.
    EXPECT_EQ(qn_bitmap_scale_nearest(empty.get(), src.get()), empty.get());
    EXPECT_EQ(qn_bitmap_scale_nearest(src.get(), empty.get()), empty.get());
}

TEST(Scale, FitNearestCentresAndKeepsTheRest) {
    bitmap_ptr src = make_bitmap(4, 2, QN_FORMAT_ARGB8888, 0x00FF0000);
    bitmap_ptr dst = make_bitmap(4, 4, QN_FORMAT_ARGB8888, 7);
    // The 4 x 2 image already fills the width, so its scale is 1 and it starts at row (4 - 2) / 2
    // = 1. Rows 0 and 3 keep the old 7, and the image's zero alpha survives.
    qn_bitmap_scale_fit_nearest(dst.get(), src.get());
    for (int y = 0; y < 4; ++y) {
        uint32_t want = y == 1 || y == 2 ? 0x00FF0000u : 7u;
        for (int x = 0; x < 4; ++x) EXPECT_EQ(pix::px(dst.get(), x, y), want) << x << "," << y;
    }
}

TEST(Scale, FitPlacesTheImageByAlignment) {
    bitmap_ptr src = make_bitmap(2, 2, QN_FORMAT_ARGB8888, 0x00336699);
    struct row {
        int32_t alignment;
        int32_t first_row;  // the 4 x 4 image in a 4 x 8 target
    } rows[] = {{0, 0}, {1, 2}, {2, 4}, {3, 0}, {4, 4}, {7, 2}, {8, 4}, {9, 0}, {-1, 0}};
    // The smaller ratio wins: 4 / 2 = 2 across against 8 / 2 = 4 down, giving a 4 x 4 image with
    // four spare rows. It starts at row 0, 2 or 4 for top, middle or bottom; the values 9 and -1
    // place it like 0.
    for (const row& r : rows) {
        bitmap_ptr dst = make_bitmap(4, 8, QN_FORMAT_ARGB8888, 7);
        qn_bitmap_scale_fit(dst.get(), src.get(), r.alignment);
        for (int y = 0; y < 8; ++y) {
            bool inside = y >= r.first_row && y < r.first_row + 4;
            EXPECT_EQ(pix::px(dst.get(), 3, y), inside ? 0xFF336699u : 7u)
                << "alignment " << r.alignment << " row " << y;
        }
    }
    // A tall image in a wide target is placed horizontally: 2 x 4 fitted into 8 x 4.
    bitmap_ptr tall = make_bitmap(1, 2, QN_FORMAT_ARGB8888, 0x00112233);
    bitmap_ptr wide = make_bitmap(8, 4, QN_FORMAT_ARGB8888, 7);
    // The height limits the scale to 4 / 2 = 2, leaving 8 - 2 = 6 spare columns. Alignment 6 puts
    // them all on the left, so the image covers columns 6 and 7.
    qn_bitmap_scale_fit(wide.get(), tall.get(), 6);
    EXPECT_EQ(pix::px(wide.get(), 5, 0), 7u);
    EXPECT_EQ(pix::px(wide.get(), 6, 0), 0xFF112233u);
    EXPECT_EQ(pix::px(wide.get(), 7, 3), 0xFF112233u);
}

}  // namespace
