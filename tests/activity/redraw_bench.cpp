// Redrawing a full-screen view group from its filled canvases (split, canvas look-up, the
// tree's draw into the page, the row copy into the surface) against the baseline of a plain
// copy of the 360x480 frame, in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "quarn/activity/activity.h"

namespace {

int32_t g_live = 0;

// Fills the canvas with one opaque colour and reports it ready before returning, so a redraw has
// no worker to wait for.
int32_t filled(qn_view*, wmt_view* layer, qn_canvas* canvas) {
    qn_draw_fill_rect(canvas, nullptr, 0xFF336699u);
    qn_ui_canvas_ready(layer, canvas);
    return 0;
}

// An activity record with one full-screen layer over one view group, canvases filled once.
struct bench_activity {
    qn_activity* a = nullptr;
    qn_view* group = nullptr;
    wmt_view* layer = nullptr;
    wmt_screen* screen = nullptr;

    bench_activity() {
        // The last argument 0 keeps a QN_HOST that is already set in the environment; null is just
        // the default.
        setenv("QN_HOST", "null", 0);
        qn_window_init(360, 480);
        wmt_init(0);
        qn_viewgroup_register();
        // Describes a class that adds nothing to qn_activity: the size is that of the parent, and
        // there is no constructor or destructor of its own.
        static const qn_class_desc kClass = {.name = "bench_activity",
                                             .parent = "qn_activity",
                                             .kind = QN_CLASS_ACTIVITY,
                                             .size = int32_t(sizeof(qn_activity)),
                                             .live = &g_live,
                                             .reserved = 0,
                                             .construct = nullptr,
                                             .destruct = nullptr};
        qn_class_register(&kClass);
        a = static_cast<qn_activity*>(qn_class_create_object(QN_CLASS_ACTIVITY, "bench_activity"));
        a->scene = wmt_scene_create("main_scene");
        qn_activity_on_create(a, nullptr);  // no layout file: the group is made by hand
        group = static_cast<qn_view*>(qn_class_create_object(QN_CLASS_VIEW, "qn_viewgroup"));
        std::strcpy(group->name, "vg_bench");
        qn_view_set_rect_xywh(group, 0, 0, 360, 480);
        group->on_refresh = filled;
        // The callbacks below are lambdas without captures, so they reach the group through this
        // static. It is assigned on each construction because the benchmark library may call the
        // benchmark function several times, while kOps is initialised once.
        static qn_view* s_group = nullptr;
        s_group = group;
        // A minimal canvas owner: the lock calls just report 0, and find_group ignores the name
        // and answers with the bench group at 360x480.
        static const qn_canvas_owner_ops kOps = {
            .lock = [](void*) { return 0; },
            .unlock = [](void*) { return 0; },
            .find_group =
                [](void*, const char*, void** g, int32_t* w, int32_t* h) {
                    *g = s_group;
                    *w = 360;
                    *h = 480;
                    return 0;
                },
            .dropped = nullptr,
            .font = [](void*) -> qn_font* { return nullptr; },
        };
        a->canvases.ops = &kOps;
        const wmt_rect full{0, 0, 360, 480};
        screen = wmt_screen_create(nullptr, &full);
        wmt_view_desc d{};
        d.name = "vg_bench";
        d.w = 360;
        d.h = 480;
        // Converted to qn_ui_frame first, so the layer's user pointer refers to that part of the
        // activity and not simply to its start.
        d.user = static_cast<qn_ui_frame*>(a);
        layer = wmt_view_create(&d);
        wmt_screen_add_view(screen, layer);
        wmt_scene_set_screen(a->scene, screen);
        wmt_scene_render(a->scene, 0);  // gives the layer its surface
    }
    // Takes things apart from the outside in: the screen leaves the scene and the layer leaves the
    // screen before either is destroyed. The scene goes while the activity that holds its pointer
    // still exists, and the window closes last.
    ~bench_activity() {
        wmt_scene_set_screen(a->scene, nullptr);
        wmt_screen_remove_view(screen, layer);
        wmt_view_destroy(layer);
        wmt_screen_destroy(screen);
        qn_class_destroy_object(group);
        wmt_scene_destroy(a->scene);
        qn_activity_destroy(a);
        qn_class_destroy_object(a);
        wmt_deinit(0);
        qn_window_done();
    }
};

void BM_FrameCopyBaseline(benchmark::State& state) {
    // Both buffers are written before the timed loop, so first-touch memory costs stay out of it.
    // Each turn then copies 360 * 480 * 4 = 691200 bytes.
    std::vector<uint32_t> from(360 * 480, 0xFF336699u), to(360 * 480);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        // Together with the clobber below, this keeps the compiler from dropping a copy whose
        // result is not read.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameCopyBaseline);

void BM_RedrawFromFilledCanvases(benchmark::State& state) {
    bench_activity b;
    // Source and destination are the same full frame, so a turn covers as many pixels as the
    // baseline copy and the two times can be compared.
    const wmt_rect dst{0, 0, 360, 480};
    const wmt_rect area{0, 0, 360, 480};
    const qn_draw_request request{&dst, &area};
    qn_activity_redraw_area(b.layer, b.group, 0, &request);  // fills the page once
    for (auto _ : state) {
        qn_activity_redraw_area(b.layer, b.group, 0, &request);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RedrawFromFilledCanvases);

}  // namespace
