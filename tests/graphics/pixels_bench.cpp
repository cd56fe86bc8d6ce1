// Fill and blit throughput on a full 360 x 480 canvas, each next to the plain memory operation
// over the same bytes (memset for fills, memcpy for blits) so that the ratio between them can be
// read from one run.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_fixture.h"

namespace {

using bench::kHeight;
using bench::kWidth;

using bench::image;
using bench::target;

// Call this after the timing loop, when the iteration count is final. Both factors are widened
// before multiplying because the product soon outgrows 32 bits: a 360 x 480 frame of 4-byte pixels
// is 691200 bytes, so 3107 passes already exceed 2^31.
void set_bytes(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_Memset32(benchmark::State& state) {
    target t(QN_FORMAT_ARGB8888);
    for (auto _ : state) {
        std::memset(t.pixels.data(), 0x5A, t.bytes());
        // Makes the compiler treat the written pixels as observed, so it cannot drop or merge the
        // stores of successive passes.
        benchmark::ClobberMemory();
    }
    set_bytes(state, t.bytes());
}

void BM_FillOpaque32(benchmark::State& state) {
    target t(QN_FORMAT_ARGB8888);
    for (auto _ : state) {
        qn_draw_fill_rect(&t.canvas, nullptr, 0x00123456);
        benchmark::ClobberMemory();
    }
    set_bytes(state, t.bytes());
}

void BM_FillBlend32(benchmark::State& state) {
    target t(QN_FORMAT_ARGB8888);
    for (auto _ : state) {
        // The top byte is 0x16 here but 0x00 in the opaque fills; the fill call itself is the
        // same.
        qn_draw_fill_rect(&t.canvas, nullptr, 0x16FFFFFF);
        benchmark::ClobberMemory();
    }
    set_bytes(state, t.bytes());
}

void BM_Memset565(benchmark::State& state) {
    target t(QN_FORMAT_RGB565);
    for (auto _ : state) {
        std::memset(t.pixels.data(), 0x5A, t.bytes());
        benchmark::ClobberMemory();
    }
    set_bytes(state, t.bytes());
}

void BM_FillOpaque565(benchmark::State& state) {
    target t(QN_FORMAT_RGB565);
    for (auto _ : state) {
        qn_draw_fill_rect(&t.canvas, nullptr, 0x00123456);
        benchmark::ClobberMemory();
    }
    set_bytes(state, t.bytes());
}

void BM_Memcpy32(benchmark::State& state) {
    target t(QN_FORMAT_ARGB8888);
    image src(QN_FORMAT_XRGB8888);
    for (auto _ : state) {
        // The length comes from the target, so the source bitmap must hold at least as many bytes.
        std::memcpy(t.pixels.data(), src.bitmap->pixels, t.bytes());
        benchmark::ClobberMemory();
    }
    set_bytes(state, t.bytes());
}

// Shared body of the blit benchmarks. The canvas format comes before the bitmap format, and the
// alpha flag picks the drawing call. The rate counts target bytes, as the memcpy baselines do, so
// the figures compare directly.
void blit(benchmark::State& state, uint32_t canvas_format, uint32_t bitmap_format, bool alpha) {
    target t(canvas_format);
    image src(bitmap_format);
    // Passed as both rectangles of the call, so the copy is one to one, with no scaling or offset.
    wmt_rect all{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        if (alpha) {
            qn_draw_image_alpha(&t.canvas, src.bitmap, &all, &all);
        } else {
            qn_draw_image_opaque(&t.canvas, src.bitmap, &all, &all);
        }
        benchmark::ClobberMemory();
    }
    set_bytes(state, t.bytes());
}

void BM_BlitOpaque32(benchmark::State& state) { blit(state, 0, QN_FORMAT_XRGB8888, false); }
void BM_BlitAlpha32(benchmark::State& state) { blit(state, 0, QN_FORMAT_ARGB8888, true); }

void BM_Memcpy565(benchmark::State& state) {
    target t(QN_FORMAT_RGB565);
    image src(QN_FORMAT_RGB565);
    for (auto _ : state) {
        std::memcpy(t.pixels.data(), src.bitmap->pixels, t.bytes());
        benchmark::ClobberMemory();
    }
    set_bytes(state, t.bytes());
}

void BM_BlitOpaque565(benchmark::State& state) { blit(state, 2, QN_FORMAT_RGB565, false); }

}  // namespace

// Benchmarks run in the order they are registered, which prints each memory baseline just ahead of
// the drawing calls it is compared with.
BENCHMARK(BM_Memset32);
BENCHMARK(BM_FillOpaque32);
BENCHMARK(BM_FillBlend32);
BENCHMARK(BM_Memset565);
BENCHMARK(BM_FillOpaque565);
BENCHMARK(BM_Memcpy32);
BENCHMARK(BM_BlitOpaque32);
BENCHMARK(BM_BlitAlpha32);
BENCHMARK(BM_Memcpy565);
BENCHMARK(BM_BlitOpaque565);
