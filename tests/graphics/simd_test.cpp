// The vector kernels against the scalar loops: every target compiled in that this processor
// supports draws the same seeded random cases as the scalar code (sizes 1 to 97, odd strides,
// unaligned starts, rectangles cut at every edge, alphas 0, 1, 254 and 255, both canvas formats,
// both resampler kinds), and every output byte must be equal. Pixel blocks are allocated exactly
// to size, so the sanitizers catch a kernel reading or writing past a row's end.
#include "quarn/graphics/simd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pix_fixture.h"

namespace {

// Restores the automatic choice when a test ends.
struct target_guard {
    ~target_guard() { qn_simd_select(nullptr); }
};

std::vector<std::string> vector_targets() {
    const char* names[8];
    int32_t n = qn_simd_targets(names, 8);
    std::vector<std::string> out;
    for (int32_t i = 0; i < n && i < 8; ++i) {
        if (std::strcmp(names[i], "scalar") != 0) out.emplace_back(names[i]);
    }
    return out;
}

// Random words whose alpha byte is often one of the edge values.
uint32_t random_pixel(std::mt19937& rng) {
    static const uint32_t kAlphas[] = {0, 1, 254, 255};
    uint32_t p = rng();
    if (rng() % 4 != 0) p = (p & 0x00FFFFFFu) | kAlphas[rng() % 4] << 24;
    return p;
}

int32_t random_in(std::mt19937& rng, int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(rng() % static_cast<uint32_t>(hi - lo + 1));
}

// A rectangle that may start before, inside or past a w x h area and end anywhere around it.
wmt_rect random_rect(std::mt19937& rng, int32_t w, int32_t h) {
    return {random_in(rng, -3, w + 1), random_in(rng, -3, h + 1), random_in(rng, 0, w + 4),
            random_in(rng, 0, h + 4)};
}

void fill_random(void* pixels, size_t bytes, std::mt19937& rng) {
    auto* p = static_cast<uint8_t*>(pixels);
    for (size_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(rng());
}

size_t canvas_bytes(const qn_canvas* c) {
    return size_t(c->width) * size_t(c->height) * (c->format == QN_FORMAT_ARGB8888 ? 4 : 2);
}

// Runs `draw` on a scalar copy and on a copy per vector target of the same canvas, and compares.
template <typename Draw>
void expect_same(pix::canvas& start, const std::vector<std::string>& targets, Draw draw,
                 const std::string& what) {
    size_t bytes = canvas_bytes(start.get());
    pix::canvas reference(start.c.width, start.c.height, start.c.format);
    std::memcpy(reference.c.pixels, start.c.pixels, bytes);
    ASSERT_TRUE(qn_simd_select("scalar"));
    int32_t scalar_result = draw(reference.get());
    for (const std::string& t : targets) {
        pix::canvas vec(start.c.width, start.c.height, start.c.format);
        std::memcpy(vec.c.pixels, start.c.pixels, bytes);
        ASSERT_TRUE(qn_simd_select(t.c_str()));
        EXPECT_EQ(draw(vec.get()), scalar_result) << t << " " << what;
        ASSERT_EQ(std::memcmp(vec.c.pixels, reference.c.pixels, bytes), 0) << t << " " << what;
    }
}

TEST(VectorKernels, ChoiceAndOverride) {
    target_guard guard;
    const char* names[8];
    int32_t n = qn_simd_targets(names, 8);
    ASSERT_GE(n, 1);
    EXPECT_STREQ(names[0], "scalar");
    EXPECT_TRUE(qn_simd_select("scalar"));
    EXPECT_STREQ(qn_simd()->name, "scalar");
    EXPECT_EQ(qn_simd()->blend_row_32, nullptr);
    EXPECT_FALSE(qn_simd_select("no-such-target"));
    EXPECT_TRUE(qn_simd_select(nullptr));
    // The automatic choice is the widest supported target, listed right after the scalar code.
    EXPECT_STREQ(qn_simd()->name, names[n > 1 ? 1 : 0]);
}

// Random blits: canvas and bitmap of random sizes and pixels, the formats alternating case by
// case, rectangles cut at any edge; every third case draws the whole bitmap from inside the canvas.
template <typename Blit>
void check_blits(uint32_t seed, const uint32_t (&canvas_formats)[2],
                 const uint32_t (&bitmap_formats)[2], Blit blit, const char* what) {
    std::vector<std::string> targets = vector_targets();
    std::mt19937 rng(seed);
    for (int32_t i = 0; i < 400; ++i) {
        int32_t cw = random_in(rng, 1, 97), ch = random_in(rng, 1, 9);
        int32_t bw = random_in(rng, 1, 97), bh = random_in(rng, 1, 9);
        pix::canvas c(cw, ch, canvas_formats[i % 2]);
        fill_random(c.c.pixels, canvas_bytes(c.get()), rng);
        uint32_t bitmap_format = bitmap_formats[(i / 2) % 2];
        pix::bitmap_ptr b = pix::make_bitmap(bw, bh, bitmap_format, 0);
        if (bitmap_format == QN_FORMAT_ARGB8888) {
            for (int32_t k = 0; k < bw * bh; ++k)
                pix::px(b.get(), k % bw, k / bw) = random_pixel(rng);
        } else {
            fill_random(b->pixels, size_t(b->size), rng);
        }
        b->dither = static_cast<int32_t>(rng() % 2);
        wmt_rect dst = random_rect(rng, cw, ch), src = random_rect(rng, bw, bh);
        if (i % 3 == 0) {
            dst = {random_in(rng, 0, cw - 1), random_in(rng, 0, ch - 1), bw, bh};
            src = {0, 0, bw, bh};
        }
        expect_same(
            c, targets, [&](qn_canvas* cv) { return blit(cv, b.get(), &dst, &src); },
            std::string(what) + " " + std::to_string(i));
    }
}

TEST(VectorKernels, AlphaBlitsMatchTheScalarCode) {
    target_guard guard;
    check_blits(20261214, {QN_FORMAT_ARGB8888, QN_FORMAT_RGB565},
                {QN_FORMAT_ARGB8888, QN_FORMAT_ARGB8888}, qn_draw_image_alpha, "blend");
}

TEST(VectorKernels, OpaqueWideningMatchesTheScalarCode) {
    target_guard guard;
    check_blits(565555, {QN_FORMAT_ARGB8888, QN_FORMAT_ARGB8888},
                {QN_FORMAT_RGB565, QN_FORMAT_RGB555}, qn_draw_image_opaque, "widen");
}

TEST(VectorKernels, BlendedFillsMatchTheScalarCode) {
    target_guard guard;
    std::vector<std::string> targets = vector_targets();
    std::mt19937 rng(253);
    for (int32_t i = 0; i < 400; ++i) {
        uint32_t format = i % 2 == 0 ? QN_FORMAT_ARGB8888 : QN_FORMAT_RGB565;
        int32_t cw = random_in(rng, 1, 97), ch = random_in(rng, 1, 9);
        pix::canvas c(cw, ch, format);
        fill_random(c.c.pixels, canvas_bytes(c.get()), rng);
        uint32_t colour = random_pixel(rng);
        wmt_rect rect = random_rect(rng, cw, ch), limit = random_rect(rng, cw, ch);
        std::string what = "fill " + std::to_string(i);
        expect_same(
            c, targets, [&](qn_canvas* cv) { return qn_draw_fill_rect(cv, &rect, colour); }, what);
        expect_same(
            c, targets,
            [&](qn_canvas* cv) { return qn_draw_blend_rect(cv, &rect, &limit, colour); }, what);
        if (format == QN_FORMAT_ARGB8888) {
            uint32_t bottom = random_pixel(rng);
            expect_same(
                c, targets,
                [&](qn_canvas* cv) {
                    return qn_draw_gradient_rect(cv, &rect, &limit, colour, bottom);
                },
                what);
        }
    }
}

// The resampler writes into a buffer of destination rows with `extra` bytes after each.
std::vector<uint8_t> resample(int32_t kind, int32_t sw, int32_t sh, int32_t dw, int32_t dh,
                              int32_t extra, const std::vector<uint8_t>& source) {
    int32_t bpp = kind == MP_SCALE_KIND_RGB565 ? 2 : 4;
    std::vector<uint8_t> out(size_t(dh) * (size_t(dw) * bpp + extra), 0xA5);
    struct mp_image_scaler* s = mp_image_scaler(sw, sh, dw, dh, kind, out.data(), extra);
    if (s == nullptr) return {};
    // Each row is pushed from its own exactly sized block.
    for (int32_t y = 0; y < sh; ++y) {
        std::vector<uint8_t> row(source.begin() + size_t(y) * sw * bpp,
                                 source.begin() + size_t(y + 1) * sw * bpp);
        s->push_row(s, row.data());
    }
    s->destroy(s);
    return out;
}

TEST(VectorKernels, ResamplerMatchesTheScalarCode) {
    target_guard guard;
    std::vector<std::string> targets = vector_targets();
    std::mt19937 rng(400300);
    for (int32_t i = 0; i < 240; ++i) {
        int32_t kind = i % 2 == 0 ? MP_SCALE_KIND_32 : MP_SCALE_KIND_RGB565;
        int32_t sw = random_in(rng, 1, 97), sh = random_in(rng, 1, 40);
        int32_t dw = random_in(rng, 1, 97), dh = random_in(rng, 1, 40);
        if (i % 8 == 1) dw = random_in(rng, 1, 3);  // strong reductions: wide windows
        int32_t extra = random_in(rng, 0, 3) * 4;   // rows stay aligned to their pixels
        std::vector<uint8_t> source(size_t(sw) * sh * (kind == MP_SCALE_KIND_RGB565 ? 2 : 4));
        fill_random(source.data(), source.size(), rng);
        if (i % 5 == 0) {
            // Flat areas of extreme values push the negative lobes past the channel range.
            for (size_t k = 0; k < source.size(); ++k) source[k] = (k / 37) % 2 ? 0xFF : 0x00;
        }
        ASSERT_TRUE(qn_simd_select("scalar"));
        std::vector<uint8_t> reference = resample(kind, sw, sh, dw, dh, extra, source);
        ASSERT_FALSE(reference.empty());
        for (const std::string& t : targets) {
            ASSERT_TRUE(qn_simd_select(t.c_str()));
            EXPECT_EQ(resample(kind, sw, sh, dw, dh, extra, source), reference)
                << t << " case " << i << ": " << sw << "x" << sh << " -> " << dw << "x" << dh;
        }
    }
}

// Reductions far beyond a hundred times overflow the kernels' 32-bit lanes; the scaler must
// notice and keep the scalar passes there.
TEST(VectorKernels, ExtremeReductionsStayExact) {
    target_guard guard;
    std::vector<std::string> targets = vector_targets();
    const int32_t sw = 3000, sh = 2;
    std::vector<uint8_t> source(size_t(sw) * sh * 4, 0xFF);
    ASSERT_TRUE(qn_simd_select("scalar"));
    std::vector<uint8_t> reference = resample(MP_SCALE_KIND_32, sw, sh, 2, 1, 0, source);
    for (const std::string& t : targets) {
        ASSERT_TRUE(qn_simd_select(t.c_str()));
        EXPECT_EQ(resample(MP_SCALE_KIND_32, sw, sh, 2, 1, 0, source), reference) << t;
    }
}

}  // namespace
