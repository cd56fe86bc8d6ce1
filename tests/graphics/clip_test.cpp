// The clip context (clip edges, translation from content to surface, line clipping, fills,
// image blits) and the surface primitives beneath it, including their cut at the surface edge.
#include <gtest/gtest.h>

#include <vector>

#include "pix_fixture.h"

namespace {

// A surface whose pixels are allocated exactly to size.
struct surface {
    wmt_surface s{};
    surface(int32_t w, int32_t h, uint32_t fill = 0) {
        s.width = w;
        s.height = h;
        s.stride = w * 4;
        s.bits_per_pixel = 32;
        s.pixels = static_cast<uint32_t*>(qn_malloc(size_t(w) * h * 4));
        for (int32_t i = 0; i < w * h; ++i) s.pixels[i] = fill;
    }
    ~surface() { qn_free(s.pixels); }
    uint32_t at(int32_t x, int32_t y) const { return s.pixels[y * s.width + x]; }
    int32_t count(uint32_t value) const {
        int32_t n = 0;
        for (int32_t i = 0; i < s.width * s.height; ++i) n += s.pixels[i] == value;
        return n;
    }
};

// A draw request as the render pass builds it, completed with a clip rectangle.
struct request {
    wmt_rect destination;
    wmt_rect source;
    wmt_rect clip;
    qn_clip_ctx ctx{};
    request(wmt_rect dst, wmt_rect src, wmt_rect clip_rect, wmt_surface* target)
        : destination(dst), source(src), clip(clip_rect) {
        ctx.destination = &destination;
        ctx.source = &source;
        ctx.whole = 0;
        qn_clip_init(&ctx, &clip, target);
    }
};

TEST(ClipContext, PixelsInsideTheClipRectOnly) {
    surface sf(40, 40);
    request rq({0, 0, 40, 40}, {0, 0, 40, 40}, {10, 10, 20, 20}, &sf.s);
    EXPECT_EQ(qn_clip_pixel(&rq.ctx, 10, 10, 1), 0);  // top-left corner is inside
    EXPECT_EQ(qn_clip_pixel(&rq.ctx, 30, 15, 2), 0);  // right edge is outside
    EXPECT_EQ(qn_clip_pixel(&rq.ctx, 15, 30, 3), 0);  // bottom edge is outside
    EXPECT_EQ(sf.at(10, 10), 1u);
    EXPECT_EQ(sf.count(0), 40 * 40 - 1);
    EXPECT_EQ(qn_clip_get_pixel(&rq.ctx, 10, 10), 1u);
    EXPECT_EQ(qn_clip_get_pixel(&rq.ctx, 9, 10), 0u);

    qn_clip_ctx unready{};
    EXPECT_EQ(qn_clip_pixel(&unready, 1, 1, 1), QN_ERR_PARAM);
    EXPECT_EQ(qn_clip_pixel(nullptr, 1, 1, 1), QN_ERR_PARAM);
    EXPECT_EQ(qn_clip_nop(&rq.ctx), 0);
}

TEST(ClipContext, ContentPointsAreTranslatedToTheSurface) {
    surface sf(20, 20);
    // A scroll strip: content rows from 300 redrawn at the top of the surface.
    request rq({0, 0, 20, 20}, {0, 300, 20, 20}, {0, 300, 20, 20}, &sf.s);
    qn_clip_pixel(&rq.ctx, 10, 310, 0xABCDEF);
    EXPECT_EQ(sf.at(10, 10), 0xABCDEFu);
    EXPECT_EQ(qn_clip_get_pixel(&rq.ctx, 10, 310), 0xABCDEFu);
}

TEST(ClipContext, LinesAreClippedFirst) {
    surface sf(20, 20);
    request rq({0, 0, 20, 20}, {0, 0, 20, 20}, {0, 0, 10, 10}, &sf.s);
    EXPECT_EQ(qn_clip_line(&rq.ctx, 12, 0, 18, 9, 7), 0);  // wholly outside
    EXPECT_EQ(sf.count(7), 0);
    qn_clip_line(&rq.ctx, -5, 5, 15, 5, 7);
    EXPECT_EQ(sf.count(7), 10);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(sf.at(x, 5), 7u);
}

TEST(ClipContext, FillsIntersectWithTheClipRect) {
    surface sf(40, 40);
    request rq({0, 0, 40, 40}, {0, 0, 40, 40}, {0, 0, 30, 30}, &sf.s);
    wmt_rect r{10, 10, 30, 30};  // 20 x 20 of it lies inside: framed
    qn_clip_fill(&rq.ctx, &r, 0xFF0000, 0x00FF00);
    EXPECT_EQ(sf.at(10, 10), 0xFF0000u);
    EXPECT_EQ(sf.at(29, 29), 0xFF0000u);
    EXPECT_EQ(sf.at(11, 11), 0x00FF00u);
    EXPECT_EQ(sf.at(30, 30), 0u);
    EXPECT_EQ(sf.count(0xFF0000), 76);

    surface o(40, 40);
    request ro({0, 0, 40, 40}, {0, 0, 40, 40}, {0, 0, 30, 30}, &o.s);
    qn_clip_outline(&ro.ctx, &r, 5);
    EXPECT_EQ(o.count(5), 76);
    wmt_rect away{35, 35, 3, 3};
    EXPECT_EQ(qn_clip_fill(&ro.ctx, &away, 1, 1), 0);
    EXPECT_EQ(o.count(1), 0);
}

TEST(ClipContext, BlitDrawsThePartInsideTheClipRect) {
    std::vector<uint32_t> image(20 * 20);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) image[y * 20 + x] = 0xFF000000u | (y << 8) | x;
    }
    surface sf(50, 30);
    request rq({0, 0, 50, 30}, {0, 0, 50, 30}, {10, 0, 40, 30}, &sf.s);
    wmt_rect dst{5, 0, 20, 20}, src{0, 0, 20, 20};
    ASSERT_EQ(qn_clip_blit(&rq.ctx, &dst, &src, image.data(), 80), 0);
    EXPECT_EQ(sf.at(10, 0), 0x05u);  // opaque: the colour, alpha byte 0
    EXPECT_EQ(sf.at(24, 19), 0x1313u);
    EXPECT_EQ(sf.count(0), 50 * 30 - 15 * 20);

    // The copy keeps the words as they are, alpha included.
    surface cp(50, 30);
    request rc({0, 0, 50, 30}, {0, 0, 50, 30}, {10, 0, 40, 30}, &cp.s);
    qn_clip_copy(&rc.ctx, &dst, &src, image.data(), 80);
    EXPECT_EQ(cp.at(10, 0), 0xFF000005u);

    // A source rectangle smaller than its destination is not read past its own edge, nor one
    // starting before the image's first column.
    surface small(50, 30);
    request rs({0, 0, 50, 30}, {0, 0, 50, 30}, {0, 0, 50, 30}, &small.s);
    wmt_rect wide{0, 0, 30, 20}, part{15, 0, 5, 2}, before{-3, 0, 5, 1};
    qn_clip_blit(&rs.ctx, &wide, &part, image.data(), 80);
    EXPECT_EQ(small.count(0), 50 * 30 - 10);
    qn_clip_blit(&rs.ctx, &wide, &before, image.data(), 80);
    EXPECT_EQ(small.at(3, 0), 0x00u);  // image column 0 lands where the rectangle put it
    EXPECT_EQ(small.at(4, 0), 0x01u);
}

TEST(SurfacePrimitives, BorderedRectFramesOnlyLargeRects) {
    surface sf(60, 60);
    wmt_rect big{1, 1, 20, 20}, thin{30, 1, 10, 40};
    qn_draw_bordered_rect(&sf.s, &big, 0xFF0000, 0x00FF00);
    qn_draw_bordered_rect(&sf.s, &thin, 0xFF0000, 0x00FF00);
    EXPECT_EQ(sf.count(0xFF0000), 76);
    EXPECT_EQ(sf.count(0x00FF00), 18 * 18 + 10 * 40);
    EXPECT_EQ(sf.at(1, 1), 0xFF0000u);
    EXPECT_EQ(sf.at(2, 2), 0x00FF00u);
    EXPECT_EQ(sf.at(30, 1), 0x00FF00u);
}

TEST(SurfacePrimitives, LinePlotsBothEndsAndOneStepPerColumn) {
    surface h(10, 3);
    qn_surface_line(&h.s, 2, 1, 7, 1, 9);
    EXPECT_EQ(h.count(9), 6);  // x 2..7, the first one twice

    // (0, 0) to (4, 2): the loop plots each column after that column's step.
    surface s(6, 4);
    qn_surface_line(&s.s, 0, 0, 4, 2, 9);
    const int32_t points[][2] = {{0, 0}, {4, 2}, {0, 1}, {1, 1}, {2, 2}, {3, 2}};
    for (const auto& p : points) EXPECT_EQ(s.at(p[0], p[1]), 9u) << p[0] << "," << p[1];
    EXPECT_EQ(s.count(9), 6);

    surface v(3, 10);
    qn_surface_line(&v.s, 1, 8, 1, 2, 9);  // steep, upward
    EXPECT_EQ(v.count(9), 7);
}

TEST(SurfacePrimitives, BlendDividesExactlyAndClearsAlpha) {
    surface sf(2, 1, 0xFF123456);
    const uint32_t src[2] = {0x80FFFFFF, 0x00FFFFFF};
    wmt_rect r{0, 0, 2, 1};
    qn_surface_blend(&sf.s, &r, {0, 0}, src, 8);
    EXPECT_EQ(sf.at(0, 0), 0x008899AAu);  // (255 x 128 + d x 127) / 255 per channel
    EXPECT_EQ(sf.at(1, 0), 0x00123456u);
}

TEST(SurfacePrimitives, RectanglesAreCutAtTheSurfaceEdge) {
    surface sf(20, 20);
    wmt_rect over{-5, -5, 30, 30};
    qn_draw_bordered_rect(&sf.s, &over, 1, 2);
    EXPECT_EQ(sf.count(2), 400);  // the frame lies outside; inside pixels are as before

    surface o(20, 20);
    wmt_rect edge{15, 15, 10, 10};
    qn_surface_outline(&o.s, &edge, 3);
    EXPECT_EQ(o.count(3), 9);

    surface c(4, 2);
    const uint32_t row[5] = {10, 11, 12, 13, 14};
    wmt_rect left{-2, 1, 5, 1};
    qn_surface_copy(&c.s, &left, {0, 0}, row, 20);
    EXPECT_EQ(c.at(0, 1), 12u);
    EXPECT_EQ(c.at(2, 1), 14u);
    EXPECT_EQ(c.at(3, 1), 0u);

    surface l(8, 8);
    qn_surface_line(&l.s, -20, 4, 30, 4, 5);
    qn_surface_pixel(&l.s, 8, 0, 5);
    EXPECT_EQ(l.count(5), 8);
}

}  // namespace
