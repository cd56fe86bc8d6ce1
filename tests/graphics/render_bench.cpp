// Cost of the render pass against the display flush it ends in. The baseline is one full-screen
// flush with its flip; against it: a full-screen render that redraws a 360x480 view whole, and
// one step of a full-height view scrolling by a row (mostly a flush, now and then a strip).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "quarn/graphics/graphics.h"

namespace {

int32_t fill(wmt_view* v, qn_clip_ctx* ctx) {
    const wmt_rect& d = *ctx->destination;
    const uint32_t colour = 0xFF000000u | uint32_t(ctx->source->y * 2654435761u >> 8);
    for (int32_t j = 0; j < d.h; ++j) {
        uint32_t* row = v->surface->pixels + (d.y + j) * v->surface->width + d.x;
        std::fill(row, row + d.w, colour + uint32_t(j));
    }
    return 0;
}

struct bench_scene {
    wmt_scene* scene = nullptr;
    wmt_screen* screen = nullptr;
    wmt_view* view = nullptr;

    explicit bench_scene(uint32_t flags) {
        setenv("QN_HOST", "null", 0);
        qn_window_init(360, 480);
        wmt_init(0);
        scene = wmt_scene_create("main_scene");
        const wmt_rect full{0, 0, 360, 480};
        screen = wmt_screen_create(nullptr, &full);
        wmt_scene_set_screen(scene, screen);
        wmt_view_desc d{};
        d.name = "vg_bench";
        d.w = 360;
        d.h = 480;
        d.flags = flags;
        d.on_draw = fill;
        view = wmt_view_create(&d);
        wmt_screen_add_view(screen, view);
        wmt_scene_render(scene, 0);
    }
    ~bench_scene() {
        wmt_screen_remove_view(screen, view);
        wmt_view_destroy(view);
        wmt_scene_set_screen(scene, nullptr);
        wmt_screen_destroy(screen);
        wmt_scene_destroy(scene);
        wmt_deinit(0);
        qn_window_done();
    }
};

void BM_FlushBaseline(benchmark::State& state) {
    bench_scene s(0);
    std::vector<uint32_t> pixels(360 * 480, 0xFF336699u);
    qn_blit_rect r{};
    r.width = 360;
    r.height = 480;
    r.pixels = pixels.data();
    r.stride = 360 * 4;
    for (auto _ : state) qn_display_flush(0, 1, &r);
}
BENCHMARK(BM_FlushBaseline);

void BM_FullScreenRender(benchmark::State& state) {
    bench_scene s(0);
    for (auto _ : state) wmt_scene_render(s.scene, WMT_RENDER_WHOLE);
}
BENCHMARK(BM_FullScreenRender);

void BM_ScrollOneRow(benchmark::State& state) {
    bench_scene s(WMT_VIEW_SCROLL_Y);
    const wmt_rect step{0, 1, 0, 0};
    for (auto _ : state) {
        wmt_view_set_scroll(s.view, &step, WMT_GEOM_RELATIVE | WMT_GEOM_Y);
        wmt_scene_render(s.scene, 0);
    }
}
BENCHMARK(BM_ScrollOneRow);

}  // namespace
