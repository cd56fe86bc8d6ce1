// A development program for looking at touch in a real window before any screen exists: one
// tall scrolling view of numbered bands that follows a drag and flings with the scene's
// scroller. Closing the window or Ctrl+C ends it. Not part of the player.
#include <cstdio>

#include "quarn/graphics/graphics.h"

namespace {

constexpr int32_t kContentHeight = 4000;
constexpr int32_t kBand = 80;
bool g_quit = false;
bool g_flinging = false;

uint32_t band_colour(int32_t content_y) {
    int32_t band = content_y / kBand;
    uint32_t base = (band % 2) ? 0xFF1D2330u : 0xFF262E3Fu;
    if (content_y % kBand < 2) return 0xFF3A4660u;  // separator line
    // A bar whose length encodes the band number, so motion is easy to follow.
    return base;
}

int32_t on_draw(wmt_view* view, qn_clip_ctx* ctx) {
    const wmt_rect& d = *ctx->destination;
    const wmt_rect& s = *ctx->source;
    wmt_surface* surface = view->surface;
    if (!surface) return -1;
    for (int32_t row = 0; row < d.h; ++row) {
        int32_t cy = s.y + row;
        auto* line = reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(surface->pixels) +
                                                 size_t(d.y + row) * surface->stride);
        int32_t bar = 20 + ((cy / kBand) * 37) % 300;
        for (int32_t col = 0; col < d.w; ++col) {
            int32_t cx = s.x + col;
            uint32_t c = band_colour(cy);
            int32_t in_band = cy % kBand;
            if (in_band >= 30 && in_band < 50 && cx >= 20 && cx < 20 + bar) c = 0xFF4F8DF7u;
            line[d.x + col] = c;
        }
    }
    return 0;
}

int32_t on_event(wmt_view* view, wmt_event* e) {
    wmt_scene* scene = view->screen ? view->screen->scene : nullptr;
    wmt_rect step = {0, 0, 0, 0};
    switch (e->type) {
    case WMT_EV_ACTION_DOWN:
        if (g_flinging) wmt_scene_scroll_abort(scene);
        g_flinging = false;
        break;
    case WMT_EV_GESTURE_DRAG:
        // The finger moves the content with it; the fling's drags step the scroll origin.
        step.y = view->scroll_y + (g_flinging ? e->y : -e->y);
        if (step.y < 0) step.y = 0;
        if (step.y > kContentHeight - view->h) step.y = kContentHeight - view->h;
        wmt_view_set_scroll(view, &step, WMT_GEOM_Y);
        break;
    case WMT_EV_GESTURE_FLING: {
        wmt_fling_params p = {e->time, 0, view->scroll_y, 0, 0, 0, kContentHeight - view->h,
                              0.0f, -wmt_event_float(e->v[1])};
        g_flinging = true;
        wmt_scene_fling(scene, view, &p);
        break;
    }
    case WMT_EV_SCROLL_END:
        g_flinging = false;
        break;
    default:
        break;
    }
    return 0;
}

int32_t on_window_message(void*, uint32_t message, uintptr_t, intptr_t) {
    if (message == QN_WM_CLOSE) g_quit = true;
    return 0;
}

}  // namespace

int main() {
    qn_log_open("stdout");
    if (qn_window_init(360, 480) != 0) {
        std::fprintf(stderr, "touchdemo: no window\n");
        return 1;
    }
    qn_window_set_message_hook(on_window_message);
    wmt_init(0);
    wmt_scene* scene = wmt_scene_create("main_scene");
    wmt_scene_set_option(scene, "render_all", 1);
    wmt_rect whole = {0, 0, 360, 480};
    wmt_screen* screen = wmt_screen_create(nullptr, &whole);
    wmt_view_desc d{};
    d.name = "demo";
    d.w = 360;
    d.h = 480;
    // The surface covers one and a half views; the content is drawn as it scrolls into it.
    d.flags = WMT_VIEW_SCROLL_Y;
    d.on_draw = on_draw;
    d.on_event = on_event;
    wmt_view* view = wmt_view_create(&d);
    wmt_screen_add_view(screen, view);
    wmt_scene_set_screen(scene, screen);
    wmt_scene_render(scene, WMT_RENDER_WHOLE);
    wmt_event event{};
    while (!g_quit && !qn_host_take_stop_request()) {
        if (qn_display_poll_event(&event) == 0) wmt_scene_dispatch_event(scene, &event);
    }
    wmt_scene_set_screen(scene, nullptr);
    wmt_screen_clear_views(screen);
    wmt_view_destroy(view);
    wmt_screen_destroy(screen);
    wmt_scene_destroy(scene);
    wmt_deinit(0);
    qn_window_done();
    qn_log_close();
    return 0;
}
