// Randomised sweep over every drawing call with rectangles out of range, negative origins,
// oversized sources and extreme values. Targets and images are allocated exactly to size, so
// AddressSanitizer reports any access past them; source images must come out unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "pix_fixture.h"

namespace {

// Draws every random choice of a test from one seeded generator: sizes, positions, pixels and
// which call comes next. Each draw advances that generator, so adding, removing or reordering one
// changes all the cases after it. The helpers weight their results towards edges, and the tests
// feed these to the drawing calls mostly without looking at return values or drawn pixels: what
// counts is that memory accesses stay in bounds and source images keep their checksum.
class sweep {
public:
    explicit sweep(uint32_t seed) : rng_(seed) {}

    // Both ends are included, and lo must not exceed hi. The standard leaves the distribution's
    // algorithm open, so the same seed can give other cases with another standard library.
    int32_t any(int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(rng_);
    }
    bool chance(int percent) { return any(0, 99) < percent; }

    // A coordinate for a target of the given size: mostly on it or just off its edges, where the
    // clipping rules differ, sometimes far off, now and then an extreme value.
    int32_t coord(int32_t size) {
        // One draw picks the band: 4% extremes, 41% on the target, 30% within 3 of its edges, 25%
        // further off. For size 40 the last band runs from -83 to 83.
        int32_t pick = any(0, 99);
        if (pick < 4) {
            const int32_t extremes[] = {INT32_MIN,  INT32_MIN + 1, -1000000000,
                                        1000000000, INT32_MAX - 1, INT32_MAX};
            return extremes[any(0, 5)];
        }
        // The max keeps the range valid for a target of size 0, where the only result is 0.
        if (pick < 45) return any(0, std::max(size - 1, 0));
        if (pick < 75) return any(-3, size + 3);
        return any(-2 * size - 3, 2 * size + 3);
    }
    // A width or height: mostly up to the size, often beyond it, sometimes negative or extreme.
    int32_t extent(int32_t size) {
        // The bands are 3% extremes, 52% from 0 to size + 3, 30% from size to 3 * size + 3, and
        // 15% zero or negative. All of them remain valid ranges when size is 0.
        int32_t pick = any(0, 99);
        if (pick < 3) return chance(50) ? INT32_MAX : INT32_MIN;
        if (pick < 55) return any(0, size + 3);
        if (pick < 85) return any(size, 3 * size + 3);
        return any(-size - 3, 0);
    }
    // The braces fix the order of the four draws from left to right, which plain function
    // arguments would not.
    wmt_rect rect(int32_t w, int32_t h) { return {coord(w), coord(h), extent(w), extent(h)}; }
    // Rectangles for calls whose work grows with the size asked for (lines).
    wmt_rect moderate(int32_t w, int32_t h) {
        // Everything scales with the target and nothing is extreme: for w = 40, x is -80 to 80 and
        // the width -40 to 120. Line calls read the last two values as an end point, not as a
        // size.
        return {any(-2 * w, 2 * w), any(-2 * h, 2 * h), any(-w, 3 * w), any(-h, 3 * h)};
    }
    float real(int32_t size) {
        if (chance(3)) {
            // NaN and the infinities have no integer value, and 3.0e9 lies past the 32-bit range,
            // so code that converts to int32_t has to reject or limit them first.
            const float odd[] = {std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY,
                                 3.0e9f, -3.0e9f};
            return odd[any(0, 4)];
        }
        // Steps of a quarter, up to twice the size either way: size 40 gives -80 to 80, and size
        // 90, used for angles, gives -180 to 180.
        return static_cast<float>(any(-8 * size, 8 * size)) / 4.0f;
    }
    uint32_t colour() { return static_cast<uint32_t>(rng_()); }

private:
    std::mt19937 rng_;
};

// Hashes all the bytes that size counts. Multiplying by an odd number loses nothing modulo 2^64,
// so a change to a single byte always changes the result.
uint64_t checksum(const qn_bitmap* b) {
    uint64_t h = 1469598103934665603ull;
    const auto* p = static_cast<const uint8_t*>(b->pixels);
    for (int32_t i = 0; i < b->size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

pix::bitmap_ptr random_bitmap(sweep& s, uint32_t format) {
    // At least 1 x 1, so there is always a pixel to read. The order in which the two sizes are
    // drawn is up to the compiler.
    pix::bitmap_ptr b(qn_bitmap_create(s.any(1, 24), s.any(1, 24), format));
    auto* p = static_cast<uint8_t*>(b->pixels);
    for (int32_t i = 0; i < b->size; ++i) p[i] = static_cast<uint8_t>(s.any(0, 255));
    b->dither = s.chance(30);
    return b;
}

TEST(Sweep, CanvasCallsStayInsideTheirTargets) {
    sweep s(20240611);
    for (int round = 0; round < 1500; ++round) {
        uint32_t format = s.chance(70) ? QN_FORMAT_ARGB8888 : QN_FORMAT_RGB565;
        // Zero is included, so canvases with no pixels at all are drawn on too.
        int32_t w = s.any(0, 40), h = s.any(0, 40);
        pix::canvas c(w, h, format, s.colour());
        c.c.origin_x = s.coord(w);
        c.c.origin_y = s.coord(h);
        // The index of each image equals its format number, which the cases below use to choose
        // formats.
        pix::bitmap_ptr images[4] = {random_bitmap(s, 0), random_bitmap(s, 1), random_bitmap(s, 2),
                                     random_bitmap(s, 3)};
        uint64_t sums[4];
        for (int i = 0; i < 4; ++i) sums[i] = checksum(images[i].get());

        for (int call = 0; call < 40; ++call) {
            // These are drawn for every call, whether or not the chosen case uses them.
            wmt_rect a = s.rect(w, h), b = s.rect(w, h);
            const qn_bitmap* img = images[s.any(0, 3)].get();
            wmt_rect src = s.rect(img->width, img->height);
            switch (s.any(0, 13)) {
            case 0:
                qn_draw_fill_rect(c.get(), s.chance(10) ? nullptr : &a, s.colour());
                break;
            case 1:
                qn_draw_blend_rect(c.get(), &a, &b, s.colour());
                break;
            case 2:
                qn_draw_gradient_rect(c.get(), &a, &b, s.colour(), s.colour());
                break;
            case 3:
                qn_draw_outline_rect(c.get(), s.chance(10) ? nullptr : &a, 7);
                break;
            case 4:
                qn_draw_pixel(c.get(), s.coord(w), s.coord(h), s.colour());
                break;
            case 5: {
                wmt_rect m = s.moderate(w, h);
                // The width runs from -2 to 5, so zero and negative widths are tried as well.
                qn_draw_wide_line(c.get(), 9, {m.x, m.y}, {m.w, m.h}, s.any(-2, 5));
                break;
            }
            case 6:
                qn_draw_image_rect(c.get(), img, &a, &src);
                break;
            case 7:
                // Takes only the format 0 image, while the opaque calls get any of the four.
                qn_draw_image_alpha(c.get(), images[0].get(), &a, &src);
                break;
            case 8:
                qn_draw_image_opaque(c.get(), img, &a, &src);
                break;
            case 9:
                qn_draw_image_at(c.get(), img, &a);
                break;
            case 10:
                qn_draw_image_origin(c.get(), img);
                qn_draw_image_origin_opaque(c.get(), img);
                break;
            case 11:
                qn_draw_image_opaque_at(c.get(), img, s.coord(w), s.coord(h));
                break;
            case 12: {
                qn_float_rect f{s.real(w), s.real(h), s.real(w), s.real(h)};
                qn_draw_image_float(c.get(), images[s.any(0, 1)].get(), &f, &src);
                break;
            }
            default: {
                const qn_bitmap* ring = images[s.any(0, 1)].get();
                // The base angle is limited to 90 and 270. The sector tests show 180 only logging
                // errors and drawing nothing, which would leave the pixel loops untried.
                qn_sector_desc d{
                    s.coord(ring->width), s.coord(ring->height),        5.0f, 5.0f, s.real(90),
                    s.real(90),           s.chance(50) ? 90.0f : 270.0f};
                // Starts at zero or above because a negative x is refused outright, as the sector
                // tests show; one case in five still takes an unrestricted rectangle.
                wmt_rect at{s.any(0, w + 3), s.any(0, h + 3), 0, 0};
                if (s.chance(20)) at = s.rect(w, h);
                qn_draw_image_sector(c.get(), ring, &at, &d);
                break;
            }
            }
        }
        // Checked once after all 40 calls, so a failure names the round but not the call that
        // wrote to the image.
        for (int i = 0; i < 4; ++i) ASSERT_EQ(checksum(images[i].get()), sums[i]) << round;
    }
}

TEST(Sweep, ScalingStaysInsideItsBitmaps) {
    sweep s(77);
    for (int round = 0; round < 1000; ++round) {
        uint32_t format = static_cast<uint32_t>(s.any(0, 3));
        pix::bitmap_ptr src = random_bitmap(s, format);
        // One time in five the target gets the next format, wrapping from 3 to 0, so the two
        // formats then always differ.
        pix::bitmap_ptr dst(
            qn_bitmap_create(s.any(1, 30), s.any(1, 30), s.chance(80) ? format : (format + 1) % 4));
        uint64_t before = checksum(src.get());
        switch (s.any(0, 3)) {
        case 0:
            qn_bitmap_scale(dst.get(), src.get());
            break;
        case 1:
            qn_bitmap_scale_nearest(dst.get(), src.get());
            break;
        case 2:
            qn_bitmap_scale_fit_nearest(dst.get(), src.get());
            break;
        default:
            qn_bitmap_scale_fit(dst.get(), src.get(), s.any(-2, 10));
            break;
        }
        ASSERT_EQ(checksum(src.get()), before);

        // The resampler directly, with padding between destination rows.
        int32_t sw = s.any(1, 40), sh = s.any(1, 40), dw = s.any(1, 40), dh = s.any(1, 40);
        int32_t kind = s.any(1, 3), extra = 4 * s.any(0, 3);
        int32_t bpp = kind == MP_SCALE_KIND_RGB565 ? 2 : 4;
        // Exactly dh rows of pixels plus padding: dw = 10 at 2 bytes with extra = 4 and dh = 3
        // makes 72 bytes. A write past the last row's padding leaves the block.
        std::vector<uint8_t> out(size_t(dh) * (dw * bpp + extra));
        std::vector<uint8_t> row(size_t(sw) * bpp, 0x5A);
        struct mp_image_scaler* sc = mp_image_scaler(sw, sh, dw, dh, kind, out.data(), extra);
        ASSERT_NE(sc, nullptr);
        // Pushes two rows more than the source has; the surplus must not produce output beyond the
        // buffer.
        for (int32_t y = 0; y < sh + 2; ++y) sc->push_row(sc, row.data());
        if (kind != 3) {
            // All destination rows are done, and the two surplus pushes have not moved the count
            // past dh.
            EXPECT_EQ(sc->next_row, dh);
        }
        sc->destroy(sc);
    }
}

struct test_surface {
    wmt_surface s{};
    test_surface(int32_t w, int32_t h) {
        s.width = w;
        s.height = h;
        s.stride = w * 4;
        // An empty surface asks for one byte rather than zero; any other gets exactly its pixels,
        // four bytes each.
        s.pixels = static_cast<uint32_t*>(qn_malloc(size_t(w) * h * 4 + (w * h == 0)));
    }
    ~test_surface() { qn_free(s.pixels); }
};

TEST(Sweep, SurfaceAndClipCallsStayInsideTheSurface) {
    sweep s(4242);
    for (int round = 0; round < 1500; ++round) {
        int32_t w = s.any(0, 40), h = s.any(0, 40);
        test_surface sf(w, h);
        int32_t iw = s.any(1, 24), ih = s.any(1, 24);
        std::vector<uint32_t> image(size_t(iw) * ih, 0x80FF8040);
        // The size is the whole surface while the corner may be anywhere up to w, h, so this area
        // often reaches past the right and bottom edges.
        wmt_rect dst{s.any(0, w), s.any(0, h), w, h};
        wmt_rect source{s.any(-50, 50), s.any(-50, 50), w, h};
        // Clip rectangles and line ends stay within the 32-bit range of the rectangle line clip
        // (its edge and slope arithmetic is 32-bit); the rectangles of the other calls do not.
        wmt_rect clip = s.moderate(w, h);
        qn_clip_ctx ctx{};
        // The context holds pointers to these rectangles, so they must live as long as the calls
        // that use it. Both are set before the init call.
        ctx.destination = &dst;
        ctx.source = &source;
        qn_clip_init(&ctx, &clip, &sf.s);
        for (int call = 0; call < 40; ++call) {
            wmt_rect a = s.rect(w, h), m = s.moderate(w, h);
            // Image regions that lie within the image: the primitives trust their source.
            wmt_rect isrc{s.any(0, iw - 1), s.any(0, ih - 1), 0, 0};
            // Limited to what remains right of x: with iw = 24 and x = 20 the width is at most 4.
            // It may also be 0.
            isrc.w = s.any(0, iw - isrc.x);
            isrc.h = s.any(0, ih - isrc.y);
            // Has the same size as the source region because the surface blend and copy receive
            // only the source corner: a larger size here would ask for pixels outside the image.
            // The position can still be extreme.
            wmt_rect idst{s.coord(w), s.coord(h), isrc.w, isrc.h};
            switch (s.any(0, 12)) {
            case 0:
                qn_clip_pixel(&ctx, s.coord(w), s.coord(h), 1);
                break;
            case 1:
                qn_clip_get_pixel(&ctx, s.coord(w), s.coord(h));
                break;
            case 2:
                qn_clip_line(&ctx, m.x, m.y, m.w, m.h, 2);
                break;
            case 3:
                qn_clip_fill(&ctx, &a, 3, 4);
                break;
            case 4:
                qn_clip_outline(&ctx, &a, 5);
                break;
            case 5:
                // The destination is unrestricted and need not match the source region in size;
                // the last argument is the image's row length in bytes, without padding.
                qn_clip_blit(&ctx, &a, &isrc, image.data(), iw * 4);
                break;
            case 6:
                qn_clip_copy(&ctx, &a, &isrc, image.data(), iw * 4);
                break;
            case 7:
                qn_surface_pixel(&sf.s, s.coord(w), s.coord(h), 6);
                break;
            case 8:
                qn_surface_line(&sf.s, m.x, m.y, m.w, m.h, 7);
                break;
            case 9:
                qn_surface_outline(&sf.s, &a, 8);
                break;
            case 10:
                qn_draw_bordered_rect(&sf.s, &a, 9, 10);
                break;
            case 11:
                qn_surface_blend(&sf.s, &idst, {isrc.x, isrc.y}, image.data(), iw * 4);
                break;
            default:
                qn_surface_copy(&sf.s, &idst, {isrc.x, isrc.y}, image.data(), iw * 4);
                break;
            }
        }
    }
}

}  // namespace
