// The vectorised drawing paths against outside libraries doing the same job on the same buffers,
// in one run: the alpha blit and the blended fill against pixman's OVER, the dithered blit and
// the RGB565 widening against pixman's nearest operation, and the 400 x 400 -> 300 x 300 Lanczos
// pass against libswscale's Lanczos (context creation and release included on both sides).
// Each pair is adjacent in the output; the ratio of their times is the figure to read. Our own
// operations run twice: vector:1 with the kernels chosen for this processor, vector:0 with the
// scalar loops (the code as it was before the kernels).
#include <benchmark/benchmark.h>
#include <pixman.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <random>
#include <vector>

#include "bench_fixture.h"
#include "quarn/graphics/simd.h"

namespace {

using bench::kHeight;
using bench::kWidth;

// The benchmarks' canvas with a pixman image over the same memory.
struct target : bench::target {
    pixman_image_t* image;
    explicit target(uint32_t format) : bench::target(format) {
        bool wide = format == QN_FORMAT_ARGB8888;
        image = pixman_image_create_bits(wide ? PIXMAN_x8r8g8b8 : PIXMAN_r5g6b5, kWidth, kHeight,
                                         pixels.data(), kWidth * (wide ? 4 : 2));
    }
    ~target() { pixman_image_unref(image); }
};

// A random bitmap with a pixman image over it.
struct image : bench::image {
    pixman_image_t* view;
    explicit image(uint32_t format) : bench::image(format) {
        bool wide = format <= QN_FORMAT_XRGB8888;
        view = pixman_image_create_bits(wide ? PIXMAN_a8r8g8b8 : PIXMAN_r5g6b5, kWidth, kHeight,
                                        static_cast<uint32_t*>(bitmap->pixels),
                                        kWidth * (wide ? 4 : 2));
    }
    ~image() { pixman_image_unref(view); }
};

const wmt_rect kAll{0, 0, kWidth, kHeight};

// Chooses the kernels for one benchmark by its argument; the automatic choice returns after.
struct kernels {
    explicit kernels(const benchmark::State& state) {
        qn_simd_select(state.range(0) != 0 ? nullptr : "scalar");
    }
    ~kernels() { qn_simd_select(nullptr); }
};

void composite(pixman_op_t op, pixman_image_t* src, pixman_image_t* dst) {
    pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
}

void alpha_blit(benchmark::State& state, uint32_t canvas_format, int32_t dither) {
    kernels chosen(state);
    target t(canvas_format);
    image src(QN_FORMAT_ARGB8888);
    src.bitmap->dither = dither;
    for (auto _ : state) {
        qn_draw_image_alpha(&t.canvas, src.bitmap, &kAll, &kAll);
        benchmark::ClobberMemory();
    }
}

void pixman_over(benchmark::State& state, uint32_t canvas_format) {
    target t(canvas_format);
    image src(QN_FORMAT_ARGB8888);
    for (auto _ : state) {
        composite(PIXMAN_OP_OVER, src.view, t.image);
        benchmark::ClobberMemory();
    }
}

void BM_AlphaBlit32(benchmark::State& state) { alpha_blit(state, QN_FORMAT_ARGB8888, 0); }
void BM_PixmanOver32(benchmark::State& state) { pixman_over(state, QN_FORMAT_ARGB8888); }
void BM_AlphaBlit565(benchmark::State& state) { alpha_blit(state, QN_FORMAT_RGB565, 0); }
void BM_PixmanOver565(benchmark::State& state) { pixman_over(state, QN_FORMAT_RGB565); }
void BM_DitheredBlit32(benchmark::State& state) { alpha_blit(state, QN_FORMAT_ARGB8888, 1); }

void blend_fill(benchmark::State& state, uint32_t canvas_format) {
    kernels chosen(state);
    target t(canvas_format);
    for (auto _ : state) {
        qn_draw_fill_rect(&t.canvas, nullptr, 0x60336699);
        benchmark::ClobberMemory();
    }
}

void pixman_solid_over(benchmark::State& state, uint32_t canvas_format) {
    target t(canvas_format);
    pixman_color_t colour{0x3333, 0x6666, 0x9999, 0x6060};
    pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    for (auto _ : state) {
        composite(PIXMAN_OP_OVER, solid, t.image);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(solid);
}

void BM_BlendFill32(benchmark::State& state) { blend_fill(state, QN_FORMAT_ARGB8888); }
void BM_PixmanSolidOver32(benchmark::State& state) { pixman_solid_over(state, QN_FORMAT_ARGB8888); }
void BM_BlendFill565(benchmark::State& state) { blend_fill(state, QN_FORMAT_RGB565); }
void BM_PixmanSolidOver565(benchmark::State& state) { pixman_solid_over(state, QN_FORMAT_RGB565); }

void BM_Widen565To32(benchmark::State& state) {
    kernels chosen(state);
    target t(QN_FORMAT_ARGB8888);
    image src(QN_FORMAT_RGB565);
    for (auto _ : state) {
        qn_draw_image_opaque(&t.canvas, src.bitmap, &kAll, &kAll);
        benchmark::ClobberMemory();
    }
}

void BM_PixmanSrc565To32(benchmark::State& state) {
    target t(QN_FORMAT_ARGB8888);
    image src(QN_FORMAT_RGB565);
    for (auto _ : state) {
        composite(PIXMAN_OP_SRC, src.view, t.image);
        benchmark::ClobberMemory();
    }
}

constexpr int32_t kScaleFrom = 400;
constexpr int32_t kScaleTo = 300;

std::vector<uint32_t> scale_source() {
    std::vector<uint32_t> pixels(kScaleFrom * kScaleFrom);
    std::mt19937 rng(11);
    for (uint32_t& p : pixels) p = rng() | 0xFF000000u;
    return pixels;
}

void BM_Lanczos400To300(benchmark::State& state) {
    kernels chosen(state);
    std::vector<uint32_t> source = scale_source();
    std::vector<uint32_t> out(kScaleTo * kScaleTo);
    for (auto _ : state) {
        struct mp_image_scaler* s = mp_image_scaler(kScaleFrom, kScaleFrom, kScaleTo, kScaleTo,
                                                    MP_SCALE_KIND_32, out.data(), 0);
        for (int32_t y = 0; y < kScaleFrom; ++y) s->push_row(s, source.data() + y * kScaleFrom);
        s->destroy(s);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_SwscaleLanczos400To300(benchmark::State& state) {
    std::vector<uint32_t> source = scale_source();
    std::vector<uint32_t> out(kScaleTo * kScaleTo);
    for (auto _ : state) {
        SwsContext* ctx =
            sws_getContext(kScaleFrom, kScaleFrom, AV_PIX_FMT_BGRA, kScaleTo, kScaleTo,
                           AV_PIX_FMT_BGRA, SWS_LANCZOS, nullptr, nullptr, nullptr);
        const uint8_t* in_planes[1] = {reinterpret_cast<const uint8_t*>(source.data())};
        const int in_strides[1] = {kScaleFrom * 4};
        uint8_t* out_planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
        const int out_strides[1] = {kScaleTo * 4};
        sws_scale(ctx, in_planes, in_strides, 0, kScaleFrom, out_planes, out_strides);
        sws_freeContext(ctx);
        benchmark::DoNotOptimize(out.data());
    }
}

}  // namespace

BENCHMARK(BM_AlphaBlit32)->ArgName("vector")->Arg(1)->Arg(0);
BENCHMARK(BM_PixmanOver32);
BENCHMARK(BM_AlphaBlit565)->ArgName("vector")->Arg(1)->Arg(0);
BENCHMARK(BM_PixmanOver565);
BENCHMARK(BM_DitheredBlit32)->ArgName("vector")->Arg(1)->Arg(0);
BENCHMARK(BM_BlendFill32)->ArgName("vector")->Arg(1)->Arg(0);
BENCHMARK(BM_PixmanSolidOver32);
BENCHMARK(BM_BlendFill565)->ArgName("vector")->Arg(1)->Arg(0);
BENCHMARK(BM_PixmanSolidOver565);
BENCHMARK(BM_Widen565To32)->ArgName("vector")->Arg(1)->Arg(0);
BENCHMARK(BM_PixmanSrc565To32);
BENCHMARK(BM_Lanczos400To300)->ArgName("vector")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SwscaleLanczos400To300)->Unit(benchmark::kMicrosecond);
