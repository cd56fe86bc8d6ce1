// The ring-sector draw (quadrant pieces, the centre-row rule, blending, refusals, the base
// check's log, clipping to the canvas) and the sub-pixel draw (no shift at whole positions,
// half a pixel mixing the left neighbour, refusals).
#include <gtest/gtest.h>

#include <cmath>

#include "pix_fixture.h"

namespace {

using pix::bitmap_ptr;
using pix::make_bitmap;

qn_sector_desc ring(float a1, float a2, float base = 90.0f) {
    return qn_sector_desc{10, 10, 10.0f, 10.0f, a1, a2, base};
}

// The 21 x 21 white ring image centred on (10, 10) drawn at (dx, dy) of a canvas.
int32_t draw(pix::canvas& c, const qn_bitmap* image, const qn_sector_desc& d, int32_t dx = 0,
             int32_t dy = 0) {
    wmt_rect dst{dx, dy, 0, 0};
    return qn_draw_image_sector(c.get(), image, &dst, &d);
}

bool same_pixels(pix::canvas& a, pix::canvas& b) {
    return std::memcmp(a.c.pixels, b.c.pixels, size_t(a.c.width) * a.c.height * 4) == 0;
}

TEST(Sector, RangeIsCutIntoQuadrantPieces) {
    bitmap_ptr image = make_bitmap(21, 21, QN_FORMAT_ARGB8888, 0xFFFFFFFF);
    pix::canvas whole(21, 21), pieces(21, 21), swapped(21, 21);
    ASSERT_EQ(draw(whole, image.get(), ring(10, 100)), 0);
    draw(pieces, image.get(), ring(10, 90));
    draw(pieces, image.get(), ring(90, 100));
    draw(swapped, image.get(), ring(100, 10));
    EXPECT_TRUE(same_pixels(whole, pieces));
    EXPECT_TRUE(same_pixels(whole, swapped));

    // Twelve o'clock plus 10 degrees: dy = 10 rows up reaches 10 x tan 10 = 1.76 columns right.
    EXPECT_EQ(whole.at(11, 0), 0u);
    EXPECT_EQ(whole.at(12, 0), 0x00FFFFFFu);  // opaque pixels lose their alpha byte
    EXPECT_EQ(whole.at(20, 0), 0x00FFFFFFu);
    EXPECT_EQ(whole.at(20, 11), 0x00FFFFFFu);  // just below three o'clock
    EXPECT_EQ(whole.at(20, 20), 0u);
    for (int y = 0; y < 21; ++y) {
        for (int x = 0; x < 10; ++x) EXPECT_EQ(whole.at(x, y), 0u) << x << "," << y;
    }
}

TEST(Sector, CentreRowTakesTheWholeRowOnlyWhenThePieceReachesTheAxis) {
    bitmap_ptr image = make_bitmap(21, 21, QN_FORMAT_ARGB8888, 0xFFFFFFFF);
    pix::canvas reaching(21, 21), inner(21, 21);
    draw(reaching, image.get(), ring(90, 120));
    draw(inner, image.get(), ring(100, 120));
    for (int x = 10; x < 21; ++x) EXPECT_EQ(reaching.at(x, 10), 0x00FFFFFFu) << x;
    EXPECT_EQ(inner.at(10, 10), 0x00FFFFFFu);
    for (int x = 11; x < 21; ++x) EXPECT_EQ(inner.at(x, 10), 0u) << x;
}

TEST(Sector, BlendsLikeTheFillAndSkipsTransparentPixels) {
    bitmap_ptr image = make_bitmap(21, 21, QN_FORMAT_ARGB8888, 0x80FFFFFF);
    pix::px(image.get(), 15, 5) = 0x00FFFFFF;
    pix::canvas c(21, 21, QN_FORMAT_ARGB8888, 0xFF000000);
    draw(c, image.get(), ring(0, 360));
    EXPECT_EQ(c.at(14, 5), 0x007F7F7Fu);
    EXPECT_EQ(c.at(15, 5), 0xFF000000u);
}

TEST(Sector, RefusalsAndRangesThatDrawNothing) {
    bitmap_ptr image = make_bitmap(21, 21, QN_FORMAT_ARGB8888, 0xFFFFFFFF);
    pix::canvas c(21, 21);
    EXPECT_EQ(draw(c, image.get(), ring(10, 361)), 0);
    EXPECT_EQ(draw(c, image.get(), ring(-30, 0)), 0);
    qn_sector_desc flat = ring(10, 100);
    flat.radius_y = 0.0f;
    EXPECT_EQ(draw(c, image.get(), flat), QN_ERR_PARAM);
    EXPECT_EQ(draw(c, image.get(), ring(10, 100), -1, 0), QN_ERR_PARAM);
    EXPECT_EQ(qn_draw_image_sector(c.get(), image.get(), nullptr, &flat), QN_ERR_PARAM);
    pix::canvas c565(21, 21, QN_FORMAT_RGB565);
    EXPECT_EQ(draw(c565, image.get(), ring(10, 100)), QN_ERR_PARAM);
    EXPECT_EQ(c.count_not(0), 0);

    std::string log = pix::logged([&] { EXPECT_EQ(draw(c, image.get(), ring(10, 100, 180)), 0); });
    EXPECT_EQ(log,
              "(GUI:E)qn_draw_image: param error, 180\n"
              "(GUI:E)qn_draw_image: param error, 180\n");
    EXPECT_EQ(c.count_not(0), 0);
}

TEST(Sector, FromSixOClockAndClippedToTheCanvas) {
    bitmap_ptr image = make_bitmap(21, 21, QN_FORMAT_ARGB8888, 0xFFFFFFFF);
    pix::canvas c(21, 21);
    draw(c, image.get(), ring(0, 90, 270));  // six to nine o'clock: the lower-left quadrant
    EXPECT_EQ(c.at(5, 15), 0x00FFFFFFu);
    EXPECT_EQ(c.at(15, 15), 0u);
    EXPECT_EQ(c.at(5, 5), 0u);

    // Placed partly outside the canvas: what lies on it is drawn as on a large canvas.
    pix::canvas big(40, 40), small(15, 15);
    draw(big, image.get(), ring(0, 360), 5, 5);
    ASSERT_EQ(draw(small, image.get(), ring(0, 360), 5, 5), 0);
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 15; ++x) EXPECT_EQ(small.at(x, y), big.at(x, y)) << x << "," << y;
    }
}

TEST(FloatDraw, WholePositionsCopyBlendedByAlpha) {
    bitmap_ptr image = make_bitmap(3, 2, QN_FORMAT_ARGB8888, 0xFF204060);
    pix::px(image.get(), 1, 1) = 0x80FF0000;
    pix::canvas c(40, 40, QN_FORMAT_ARGB8888, 0xAA000000);
    qn_float_rect dst{10.0f, 20.0f, 40.0f, 40.0f};
    wmt_rect src{0, 0, 3, 2};
    ASSERT_EQ(qn_draw_image_float(c.get(), image.get(), &dst, &src), 0);
    EXPECT_EQ(c.at(10, 20), 0x00204060u);
    EXPECT_EQ(c.at(12, 21), 0x00204060u);
    EXPECT_EQ(c.at(11, 21), 0x00800000u);  // 255 x 128 / 255
    EXPECT_EQ(c.count_not(0xAA000000), 6);
}

TEST(FloatDraw, HalfPixelMixesTheLeftNeighbour) {
    bitmap_ptr image = make_bitmap(2, 1, QN_FORMAT_ARGB8888, 0xFFFFFFFF);
    pix::canvas c(40, 40);
    qn_float_rect dst{10.5f, 20.0f, 40.0f, 40.0f};
    wmt_rect src{0, 0, 2, 1};
    ASSERT_EQ(qn_draw_image_float(c.get(), image.get(), &dst, &src), 0);
    // The first column mixes with transparent black: 127 in every channel, drawn at alpha 127.
    EXPECT_EQ(c.at(10, 20), 0x003F3F3Fu);
    EXPECT_EQ(c.at(11, 20), 0x00FFFFFFu);
    EXPECT_EQ(c.count_not(0), 2);
}

TEST(FloatDraw, RefusesBadParameters) {
    bitmap_ptr image = make_bitmap(2, 2, QN_FORMAT_ARGB8888, 0xFFFFFFFF);
    pix::canvas c(10, 10);
    struct row {
        qn_float_rect dst;
        wmt_rect src;
    } rows[] = {
        {{0, 0, 2, 2}, {2, 0, 1, 1}},      // source x at the bitmap width
        {{0, 0, 2, 2}, {0, 0, 3, 2}},      // source wider than the bitmap
        {{10.5f, 0, 2, 2}, {0, 0, 2, 2}},  // beyond the canvas
        {{-3, 0, 2, 2}, {0, 0, 2, 2}},     // wholly left of it
        {{0, 0, NAN, 2}, {0, 0, 2, 2}},
    };
    for (const row& r : rows) {
        EXPECT_EQ(qn_draw_image_float(c.get(), image.get(), &r.dst, &r.src), QN_ERR_PARAM);
    }
    EXPECT_EQ(c.count_not(0), 0);
    pix::canvas c565(10, 10, QN_FORMAT_RGB565);
    qn_float_rect dst{0, 0, 2, 2};
    wmt_rect src{0, 0, 2, 2};
    EXPECT_EQ(qn_draw_image_float(c565.get(), image.get(), &dst, &src), QN_ERR_PARAM);
}

}  // namespace
