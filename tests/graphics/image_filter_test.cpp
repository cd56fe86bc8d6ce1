// The bitmap filters: brightness, the three-box blur with its dithered RGB565 output, the HSL
// conversions and the theme tint, and the image cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quarn/graphics/graphics.h"

namespace {

// Runs the bitmap filters on small synthetic pictures whose results can be worked out by hand,
// then tests the image cache and the image hooks. Most tests fill an owned_bitmap with one colour,
// call the filter and compare raw pixel words; the bitmap is freed at scope end. The blur writes
// into a second bitmap, while brightness and tint change theirs in place. The cache is shared by
// the whole process, so its test clears it before and after.
struct owned_bitmap {
    qn_bitmap* b;
    owned_bitmap(int32_t w, int32_t h, uint32_t format, uint32_t fill = 0)
        : b(qn_bitmap_create(w, h, format)) {
        for (int32_t i = 0; i < w * h; ++i) {
            // Formats numbered 2 and up are filled as 16-bit pixels, keeping only the low half of
            // `fill`; those below take whole 32-bit words. The loop treats the pixels as one run
            // with no padding between rows.
            if (format >= 2) {
                px16()[i] = uint16_t(fill);
            } else {
                px32()[i] = fill;
            }
        }
    }
    ~owned_bitmap() { qn_bitmap_free(b); }
    uint32_t* px32() { return static_cast<uint32_t*>(b->pixels); }
    uint16_t* px16() { return static_cast<uint16_t*>(b->pixels); }
};

TEST(Brightness, ScalesFormats0And2Only) {
    owned_bitmap argb(2, 1, QN_FORMAT_ARGB8888, 0xFF808080);
    qn_bitmap_scale_brightness(argb.b, 0.618f);
    // 128 * 0.618 = 79.1, cut to 79, which is 0x4F.
    EXPECT_EQ(argb.px32()[0], 0xFF4F4F4Fu);  // 128 -> 79, alpha kept
    owned_bitmap rgb565(1, 1, QN_FORMAT_RGB565, 0xFFFF);
    qn_bitmap_scale_brightness(rgb565.b, 0.5f);
    // 248, 252, 248 -> 124, 126, 124, packed back.
    EXPECT_EQ(rgb565.px16()[0], (124u >> 3) << 11 | (126u >> 2) << 5 | (124u >> 3));
    owned_bitmap xrgb(1, 1, QN_FORMAT_XRGB8888, 0xFF808080);
    owned_bitmap rgb555(1, 1, QN_FORMAT_RGB555, 0x7FFF);
    qn_bitmap_scale_brightness(xrgb.b, 0.5f);
    qn_bitmap_scale_brightness(rgb555.b, 0.5f);
    // The XRGB and RGB555 pixels must come back bit for bit as they were filled.
    EXPECT_EQ(xrgb.px32()[0], 0xFF808080u);
    EXPECT_EQ(rgb555.px16()[0], 0x7FFFu);
    // A factor above 1 saturates instead of spilling into the next channel.
    owned_bitmap bright(1, 1, QN_FORMAT_ARGB8888, 0x00C01080);
    qn_bitmap_scale_brightness(bright.b, 2.0f);
    // Doubled, 0xC0 is 384 and 0x80 is 256, both held at 255, while 0x10 becomes 0x20. The alpha
    // byte stays 0.
    EXPECT_EQ(bright.px32()[0], 0x00FF20FFu);
}

TEST(Blur, BoxSizesApproximateTheGaussian) {
    int32_t sizes[3];
    qn_blur_box_sizes(40.0f, sizes);
    // A box of radius r is 2r + 1 wide. Box variances (w * w - 1) / 12 add up: 520 + 520 + 546.7 =
    // 1586.7, close to the 40 * 40 = 1600 of the Gaussian.
    EXPECT_EQ(sizes[0], 79);  // radii 39, 39, 40
    EXPECT_EQ(sizes[1], 79);
    EXPECT_EQ(sizes[2], 81);
    qn_blur_box_sizes(0.0f, sizes);
    // Three boxes of width 1, which change nothing.
    EXPECT_EQ(sizes[0] + sizes[1] + sizes[2], 3);
}

TEST(Blur, UniformPicturesStayUniformAtAnySize) {
    // Sizes below, at and above the largest box: edge values extend, nothing is read outside.
    for (int32_t size : {1, 3, 81, 120}) {
        owned_bitmap src(size, size / 2 + 1, QN_FORMAT_ARGB8888, 0xFF646464);
        // The odd fill value makes any pixel the blur failed to write stand out.
        owned_bitmap dst(size, size / 2 + 1, QN_FORMAT_ARGB8888, 0xDEADBEEF);
        ASSERT_EQ(qn_bitmap_blur(dst.b, src.b, 40.0f, 0.5f, 0), 0);
        for (int32_t i = 0; i < dst.b->width * dst.b->height; ++i) {
            // 0x64 is 100, halved to 50 = 0x32. The source's alpha of 0xFF is not carried over.
            ASSERT_EQ(dst.px32()[i], 0x00323232u) << size;  // factor 0.5, alpha byte 0
        }
    }
}

TEST(Blur, StepEdgeBecomesAMonotoneRamp) {
    owned_bitmap src(200, 20, QN_FORMAT_ARGB8888);
    for (int32_t y = 0; y < 20; ++y) {
        // Black up to column 99, white from column 100, the same in each row.
        for (int32_t x = 0; x < 200; ++x) src.px32()[y * 200 + x] = x < 100 ? 0 : 0xFFFFFF;
    }
    owned_bitmap dst(200, 20, QN_FORMAT_ARGB8888);
    ASSERT_EQ(qn_bitmap_blur(dst.b, src.b, 5.0f, 1.0f, 0), 0);
    for (int32_t y = 0; y < 20; ++y) {
        const uint32_t* row = dst.px32() + y * 200;
        // The outer columns lie about 100 pixels from the step, beyond the reach of this blur, so
        // they keep their pure values.
        EXPECT_EQ(row[0], 0u);
        EXPECT_EQ(row[199], 0x00FFFFFFu);
        for (int32_t x = 1; x < 200; ++x) ASSERT_GE(row[x] & 0xFF, row[x - 1] & 0xFF);
        // Columns 99 and 100 mirror each other across the step, so their values should add up to
        // 255; a blur shifted sideways would break this.
        EXPECT_NEAR(double(row[99] & 0xFF) + double(row[100] & 0xFF), 255.0, 2.0);
    }
}

TEST(Blur, Rgb565OutputWithAndWithoutDither) {
    owned_bitmap src(64, 64, QN_FORMAT_ARGB8888, 0xFF646464);  // 100: not a 5-bit level
    owned_bitmap plain(64, 64, QN_FORMAT_RGB565);
    owned_bitmap dithered(64, 64, QN_FORMAT_RGB565);
    ASSERT_EQ(qn_bitmap_blur(plain.b, src.b, 3.0f, 1.0f, 0), 0);
    ASSERT_EQ(qn_bitmap_blur(dithered.b, src.b, 3.0f, 1.0f, 1), 0);
    double sum = 0;
    for (int32_t i = 0; i < 64 * 64; ++i) {
        // 100 >> 3 = 12 stands for 96 in red and blue, while green's 100 >> 2 = 25 keeps 100
        // exactly.
        ASSERT_EQ(plain.px16()[i], (12u << 11) | (25u << 5) | 12u);  // 96, 100, 96
        // Takes the 5-bit red field back to the 8-bit scale. An average of 100 needs levels 96 and
        // 104 in about equal shares.
        sum += (dithered.px16()[i] >> 11) * 8.0;
    }
    EXPECT_NEAR(sum / (64 * 64), 100.0, 1.0);  // the dropped bits come back on average
}

TEST(Blur, RefusesMismatchedTargetsUntouched) {
    owned_bitmap src(10, 10, QN_FORMAT_ARGB8888, 0xFFFFFFFF);
    // Only the width differs from the source. The fill value lets the next check see that nothing
    // was written.
    owned_bitmap small(5, 10, QN_FORMAT_ARGB8888, 0x12345678);
    EXPECT_EQ(qn_bitmap_blur(small.b, src.b, 2.0f, 1.0f, 0), -1);
    EXPECT_EQ(small.px32()[0], 0x12345678u);
    EXPECT_EQ(qn_bitmap_blur(nullptr, src.b, 2.0f, 1.0f, 0), -1);
}

TEST(Hsl, ConversionsOnThe240Scale) {
    // Hue, saturation and lightness all run to 240: red is at hue 0, yellow 40, green 80, blue
    // 160, and pure colours have lightness 120.
    const struct {
        int32_t h, s, l, r, g, b;
    } cases[] = {
        {0, 240, 120, 255, 0, 0},   {160, 0, 240, 255, 255, 255}, {80, 240, 120, 0, 255, 0},
        {160, 240, 120, 0, 0, 255}, {0, 0, 0, 0, 0, 0},           {40, 240, 120, 255, 255, 0},
    };
    for (const auto& c : cases) {
        int32_t r, g, b;
        qn_hsl_to_rgb(c.h, c.s, c.l, &r, &g, &b);
        EXPECT_EQ(r, c.r) << c.h << "," << c.s << "," << c.l;
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
        int32_t h, s, l;
        qn_rgb_to_hsl(c.r, c.g, c.b, &h, &s, &l);
        EXPECT_EQ(l, c.l);
        if (c.s != 0) {
            EXPECT_EQ(h, c.h);
            EXPECT_EQ(s, c.s);
        } else {
            // Greys have no hue, and the conversion reports 160 for them whatever hue they were
            // made from; black enters with hue 0, so its hue cannot be compared with the case.
            EXPECT_EQ(h, 160);
            EXPECT_EQ(s, 0);
        }
    }
    // Any colour survives the round trip to within the scale's rounding.
    for (int32_t r = 0; r < 256; r += 15) {
        for (int32_t g = 0; g < 256; g += 15) {
            for (int32_t b = 0; b < 256; b += 15) {
                int32_t h, s, l, r2, g2, b2;
                qn_rgb_to_hsl(r, g, b, &h, &s, &l);
                qn_hsl_to_rgb(h, s, l, &r2, &g2, &b2);
                // A channel can sweep all 255 levels within 40 hue steps, so one step is worth
                // about 6 levels.
                ASSERT_NEAR(r2, r, 6) << r << "," << g << "," << b;
                ASSERT_NEAR(g2, g, 6) << r << "," << g << "," << b;
                ASSERT_NEAR(b2, b, 6) << r << "," << g << "," << b;
            }
        }
    }
}

TEST(Hsl, TintKeepsLightnessAndAlpha) {
    owned_bitmap argb(2, 1, QN_FORMAT_ARGB8888);
    argb.px32()[0] = 0x80808080;  // mid grey, alpha 0x80
    argb.px32()[1] = 0x00FFFFFF;
    qn_bitmap_adjust_hsl(argb.b, 80, 240);
    // Grey 128 has lightness 128 * 240 / 255, about 120, which at hue 80 and full saturation is
    // pure green. Alpha 0x80 stays.
    EXPECT_EQ(argb.px32()[0], 0x8000FF00u);
    EXPECT_EQ(argb.px32()[1], 0x00FFFFFFu);  // lightness 240 is white whatever the hue
    owned_bitmap rgb565(1, 1, QN_FORMAT_RGB565, qn_rgb565_pack(128, 128, 128));
    qn_bitmap_adjust_hsl(rgb565.b, 80, 240);
    EXPECT_EQ(rgb565.px16()[0], 0x07E0u);
    owned_bitmap other(1, 1, QN_FORMAT_RGB555, 0x1234);
    qn_bitmap_adjust_hsl(other.b, 80, 240);
    EXPECT_EQ(other.px16()[0], 0x1234u);
    // Settings beyond the scale cannot push channels out of their bits.
    owned_bitmap wild(1, 1, QN_FORMAT_ARGB8888, 0xFF808080);
    qn_bitmap_adjust_hsl(wild.b, 1000, 1000);
    // The resulting colour is left open; only the alpha byte is checked, as a red value over 255
    // would spill into it.
    EXPECT_EQ(wild.px32()[0] >> 24, 0xFFu);
}

TEST(ImageCache, KeepsCopiesAndEvictsTheLeastRecentlyUsed) {
    qn_image_cache_clear();
    owned_bitmap pic(2, 2, QN_FORMAT_ARGB8888, 0xFF010203);
    // The caller works out the bucket, and valid numbers are 0 to 34.
    auto bucket = [](const std::string& name) { return qn_str_hash(name.c_str()) % 35; };
    for (int i = 0; i < 35; ++i) {
        std::string name = "img" + std::to_string(i);
        // The same bitmap is altered for each put, so the cache must hold copies. Reading 0 back
        // for img0 below, when `pic` holds 34, proves it.
        pic.px32()[0] = uint32_t(i);
        ASSERT_EQ(qn_image_cache_put(bucket(name), name.c_str(), pic.b), 0);
    }
    // Touch img0, then add one more: img1 is now the least recently used.
    qn_bitmap* hit = qn_image_cache_get(bucket("img0"), "img0");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(static_cast<uint32_t*>(hit->pixels)[0], 0u);
    EXPECT_EQ(hit->width, 2);
    // A bitmap returned by a lookup belongs to the caller, who frees it.
    qn_bitmap_free(hit);
    ASSERT_EQ(qn_image_cache_put(bucket("extra"), "extra", pic.b), 0);
    // The 36th picture pushes one out, so the limit of 35 counts the whole cache and not each
    // bucket.
    EXPECT_EQ(qn_image_cache_get(bucket("img1"), "img1"), nullptr);
    for (const char* name : {"img0", "img2", "img34", "extra"}) {
        hit = qn_image_cache_get(bucket(name), name);
        EXPECT_NE(hit, nullptr) << name;
        qn_bitmap_free(hit);
    }
    // Names are matched with regard to case.
    EXPECT_EQ(qn_image_cache_get(bucket("IMG0"), "IMG0"), nullptr);
    // 35 is one past the last bucket and -1 one before the first; both are refused.
    EXPECT_EQ(qn_image_cache_put(35, "x", pic.b), -1);
    EXPECT_EQ(qn_image_cache_get(-1, "x"), nullptr);
    qn_image_cache_clear();
}

TEST(ImageOps, Hooks) {
    EXPECT_EQ(qn_image_ops_init(), 0);
    qn_image_ops_tick();
    qn_image_ops_done();
    // The value passed in comes back unchanged.
    EXPECT_EQ(qn_image_ops_pass(42), 42);
}

}  // namespace
