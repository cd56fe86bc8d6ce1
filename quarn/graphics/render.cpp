// The render pass over ring-buffered surfaces. A surface shows the content window
// (content_x, content_y, width, height); content point (px, py) lies at surface pixel
// ((px - content_x + ring_x) mod width, (py - content_y + ring_y) mod height). Scrolling never
// moves pixels: it moves the window and the ring origin and redraws only what came into view.
//
//        content space                      surface (ring origin at R)
//   +----------------------+            +---------+-----------+
//   | window (content_x/y) |   ---->    | corner  |  bottom   |
//   |   ...                |            +---------R-----------+
//   +----------------------+            | right   |  main     |
//                                       +---------+-----------+
// A rectangle of the window therefore reaches the surface, and the display, as one to four
// parts split where the ring wraps.
#include "quarn/graphics/render.h"

#include "quarn/graphics/pool.h"
#include "quarn/graphics/scene.h"
#include "quarn/guiservices/gui_msg.h"

namespace {

int32_t wrap(int32_t v, int32_t size) {
    // Within one lap the ring origin needs one addition or subtraction; the modulo gives the same.
    v %= size;
    return v < 0 ? v + size : v;
}

void call_on_draw(wmt_view* v, const wmt_rect& dst, const wmt_rect& src, int32_t whole,
                  intptr_t value) {
    if (!v->on_draw) return;
    qn_clip_ctx ctx{};
    ctx.destination = &dst;
    ctx.source = &src;
    ctx.whole = whole;
    ctx.reserved = 0;
    ctx.value = value;
    v->on_draw(v, &ctx);
}

// The surface parts of a rectangle that starts at (a, b) on the unwrapped ring, each with the
// offset of its wrapped position.
struct ring_part {
    wmt_rect unwrapped;
    int32_t x, y;  // wrapped surface position
};

int32_t ring_parts(const wmt_surface* s, int32_t a, int32_t b, int32_t w, int32_t h,
                   ring_part out[4]) {
    wmt_rect parts[4];
    const wmt_rect r{a, b, w, h};
    const int32_t n = wmt_rect_split(parts, &r, s->width, s->height);
    for (int32_t i = 0; i < n; ++i) {
        out[i].unwrapped = parts[i];
        out[i].x = parts[i].x >= s->width ? parts[i].x - s->width : parts[i].x;
        out[i].y = parts[i].y >= s->height ? parts[i].y - s->height : parts[i].y;
    }
    return n;
}

void redraw_whole(wmt_view* v) {
    wmt_surface* s = v->surface;
    s->ring_x = s->ring_y = 0;
    s->content_x = v->scroll_x;
    s->content_y = v->scroll_y;
    const wmt_rect dst{0, 0, s->width, s->height};
    const wmt_rect src{v->scroll_x, v->scroll_y, s->width, s->height};
    call_on_draw(v, dst, src, 1, 0);
    s->valid = src;
}

// Moves the window to follow the scroll origin and redraws what came into it.
void follow_scroll(wmt_view* v) {
    wmt_surface* s = v->surface;
    const wmt_rect shown{v->scroll_x, v->scroll_y, v->w, v->h};
    wmt_rect kept;
    wmt_rect_intersect(&kept, &shown, &s->valid);
    if (kept.x == shown.x && kept.y == shown.y && kept.w == shown.w && kept.h == shown.h) return;

    const int32_t dx = v->scroll_x - s->content_x;
    const int32_t dy = v->scroll_y - s->content_y;
    if (!wmt_rect_is_empty(&kept)) {
        // Scrolling forwards the window starts at the visible content; backwards it ends at the
        // far edge of what stayed valid, so the margin ahead is drawn in advance.
        const wmt_rect next{dx < 0 ? kept.x + kept.w - s->width : v->scroll_x,
                            dy < 0 ? kept.y + kept.h - s->height : v->scroll_y, s->width,
                            s->height};
        s->ring_x = wrap(s->ring_x + next.x - s->content_x, s->width);
        s->ring_y = wrap(s->ring_y + next.y - s->content_y, s->height);
        s->content_x = next.x;
        s->content_y = next.y;
        wmt_rect exposed[4];
        const int32_t n = wmt_rect_subtract(exposed, &next, &kept);
        for (int32_t i = 0; i < n; ++i) wmt_view_redraw_rect(v, &exposed[i], 0);
    } else {
        s->ring_x = s->ring_y = 0;
        s->content_x = dx < 0 ? v->scroll_x + v->w - s->width : v->scroll_x;
        s->content_y = dy < 0 ? v->scroll_y + v->h - s->height : v->scroll_y;
        wmt_rect window{s->content_x, s->content_y, s->width, s->height};
        wmt_view_redraw_rect(v, &window, 0);
    }
    s->valid = {s->content_x, s->content_y, s->width, s->height};
}

void redraw_dirty(wmt_view* v) {
    for (wmt_list* n = v->dirty; n; n = n->next) {
        wmt_rect r = *static_cast<wmt_rect*>(n->item);
        wmt_view_redraw_rect(v, &r, n->value);  // a rectangle outside the window is skipped
    }
    wmt_list_free(v->dirty, 1);
    v->dirty = nullptr;
}

// A surface whose size no longer matches the view (its content size changed) cannot serve it.
void drop_stale_surface(wmt_view* v) {
    if (!v->surface) return;
    int32_t w = 0, h = 0;
    wmt_view_surface_size(v, &w, &h);
    if (w != v->surface->width || h != v->surface->height) wmt_surface_destroy(v->surface);
}

}  // namespace

void wmt_view_surface_size(const wmt_view* v, int32_t* width, int32_t* height) {
    const bool content = (v->flags & WMT_VIEW_CONTENT_SIZE) != 0;
    int32_t w = content ? v->content_w : v->w;
    int32_t h = content ? v->content_h : v->h;
    if (v->flags & WMT_VIEW_SCROLL_X) {
        w = int32_t(int64_t(w) * 3 / 2);
    } else if (v->flags & WMT_VIEW_SCROLL_Y) {
        h = int32_t(int64_t(h) * 3 / 2);
    }
    // Content smaller than the view would leave the view's far part outside the surface, and the
    // flush would read beyond its pixels.
    if (w < v->w) w = v->w;
    if (h < v->h) h = v->h;
    *width = w;
    *height = h;
}

int32_t wmt_view_alloc_surface(wmt_view* view) {
    if (!view) return -1;
    int32_t w = 0, h = 0;
    wmt_view_surface_size(view, &w, &h);
    return wmt_surface_create(&view->surface, w, h, view->flags);
}

int32_t wmt_view_redraw_rect(wmt_view* view, wmt_rect* rect, intptr_t value) {
    if (!view || !view->surface || !rect) return -1;
    const wmt_surface* s = view->surface;
    const wmt_rect window{s->content_x, s->content_y, s->width, s->height};
    if (!wmt_rect_intersect(rect, rect, &window)) return -1;
    const int32_t a = rect->x - s->content_x + s->ring_x;
    const int32_t b = rect->y - s->content_y + s->ring_y;
    ring_part parts[4];
    const int32_t n = ring_parts(s, a, b, rect->w, rect->h, parts);
    for (int32_t i = 0; i < n; ++i) {
        const wmt_rect& u = parts[i].unwrapped;
        const wmt_rect src{u.x - a + rect->x, u.y - b + rect->y, u.w, u.h};
        const wmt_rect dst{parts[i].x, parts[i].y, u.w, u.h};
        call_on_draw(view, dst, src, 0, value);
    }
    return 0;
}

int32_t wmt_view_blit(intptr_t display, wmt_view* view, const qn_blit_rect* blit,
                      const wmt_rect* content) {
    if (!view || !view->surface || !blit || !content) return 0;
    const wmt_surface* s = view->surface;
    const int32_t a = content->x - s->content_x + s->ring_x;
    const int32_t b = content->y - s->content_y + s->ring_y;
    ring_part parts[4];
    const int32_t n = ring_parts(s, a, b, content->w, content->h, parts);
    const auto* device = static_cast<const uint8_t*>(s->device_address);
    for (int32_t i = 0; i < n; ++i) {
        const wmt_rect& u = parts[i].unwrapped;
        qn_blit_rect record{};
        record.x = u.x - a + blit->x;
        record.y = u.y - b + blit->y;
        record.width = u.w;
        record.height = u.h;
        record.pixels = device + int64_t(parts[i].y) * s->stride + int64_t(parts[i].x) * 4;
        record.stride = s->stride;
        qn_display_flush(display, 1, &record);
    }
    return 0;
}

int32_t wmt_view_render_piece(wmt_view* view, intptr_t display, qn_blit_rect* blit,
                              const wmt_rect* piece) {
    const wmt_rect content{piece->x + view->scroll_x, piece->y + view->scroll_y, piece->w,
                           piece->h};
    blit->width = piece->w;
    blit->height = piece->h;

    bool whole = (view->flags & WMT_VIEW_REDRAW_WHOLE) != 0;
    view->flags &= ~uint32_t(WMT_VIEW_REDRAW_WHOLE);
    drop_stale_surface(view);
    if (!view->surface) {
        if (wmt_view_alloc_surface(view) != 0) {
            // Nothing to draw into: the dirty rectangles are dropped and the display keeps its
            // old pixels; the next render tries again with a whole redraw.
            wmt_list_free(view->dirty, 1);
            view->dirty = nullptr;
            return 0;
        }
        whole = true;
    }

    if (whole) {
        redraw_whole(view);
    } else {
        follow_scroll(view);
    }
    redraw_dirty(view);
    wmt_surface_stamp(view->surface);
    wmt_view_blit(display, view, blit, &content);
    return 1;
}

int32_t wmt_scene_render(wmt_scene* scene, int32_t flags) {
    qn_gui_thread_check("wmt_scene_render");
    if (!scene || !scene->screen) return -1;
    wmt_screen* s = scene->screen;
    wmt_rect region{s->x + s->dirty.x, s->y + s->dirty.y, s->dirty.w, s->dirty.h};
    if (qn_display_sync(scene->display, 1, 0, 0) != 0) return -1;
    if (flags & (WMT_RENDER_SCREEN | WMT_RENDER_WHOLE)) region = {s->x, s->y, s->w, s->h};

    wmt_list* pieces = wmt_screen_visible_pieces(s, &region);
    for (wmt_list* n = pieces; n; n = n->next) {
        auto* p = static_cast<wmt_piece*>(n->item);
        qn_blit_rect blit{};
        blit.x = p->screen_rect.x;
        blit.y = p->screen_rect.y;
        if (flags & WMT_RENDER_WHOLE) p->view->flags |= WMT_VIEW_REDRAW_WHOLE;
        wmt_view_render_piece(p->view, scene->display, &blit, &p->view_rect);
    }
    wmt_list_free(pieces, 1);  // frees every piece with its node

    qn_display_sync(scene->display, 2, 0, 0);
    s->dirty = {0, 0, 0, 0};
    return 0;
}
