// Graphics-layer views: creation, invalidation into dirty rectangles, moving, resizing and
// scrolling. Every change unites the affected scene-space area into the screen's dirty region;
// the render pass later consumes the dirty list and the whole-redraw flag.
#include "quarn/graphics/view.h"

#include "quarn/graphics/pool.h"
#include "quarn/graphics/render.h"
#include "quarn/guiservices/gui_msg.h"

namespace {

wmt_rect view_rect(const wmt_view* v) { return {v->x, v->y, v->w, v->h}; }

// A resized view whose surface no longer has the size it would be allocated with loses the
// surface: the render pass assumes the surface covers the view, and an old, smaller surface
// would be read and written outside its pixels. The next render allocates and redraws whole.
void drop_mismatched_surface(wmt_view* v) {
    if (!v->surface) return;
    int32_t w = 0, h = 0;
    wmt_view_surface_size(v, &w, &h);
    if (w != v->surface->width || h != v->surface->height) wmt_surface_destroy(v->surface);
}

void apply(int32_t* field, int32_t value, bool relative) {
    *field = relative ? *field + value : value;
}

}  // namespace

wmt_view* wmt_view_create(const wmt_view_desc* d) {
    if (!d) return nullptr;
    auto* v = static_cast<wmt_view*>(wmt_malloc(sizeof(wmt_view)));
    if (!v) return nullptr;
    *v = wmt_view{};
    v->name = d->name;
    v->x = d->x;
    v->y = d->y;
    v->w = d->w;
    v->h = d->h;
    v->z = d->z;
    v->flags = d->flags;
    v->scroll_x = (d->flags & WMT_VIEW_SCROLL_X) ? d->scroll_x : 0;
    v->scroll_y = (d->flags & WMT_VIEW_SCROLL_Y) ? d->scroll_y : 0;
    if (d->flags & WMT_VIEW_CONTENT_SIZE) {
        v->content_w = d->content_w;
        v->content_h = d->content_h;
    }
    v->on_draw = d->on_draw;
    v->on_event = d->on_event;
    v->user = d->user;
    return v;
}

int32_t wmt_view_destroy(wmt_view* view) {
    qn_gui_thread_check("wmt_view_destroy");
    if (!view) return 0;
    wmt_surface_destroy(view->surface);
    // Rectangles still recorded for the view die with it.
    wmt_list_free(view->dirty, 1);
    wmt_free(view);
    return 0;
}

int32_t wmt_view_invalidate(wmt_view* view, const wmt_rect* rect, intptr_t value) {
    qn_gui_thread_check("wmt_view_invalidate");
    if (!view || !view->surface) return 0;  // drawn whole at its first render anyway
    wmt_rect scene_rect;
    if (rect) {
        auto* copy = static_cast<wmt_rect*>(wmt_malloc(sizeof(wmt_rect)));
        if (!copy) return -1;
        *copy = *rect;
        if (!wmt_list_append(&view->dirty, copy, value)) wmt_free(copy);
        scene_rect = {rect->x + view->x - view->scroll_x, rect->y + view->y - view->scroll_y,
                      rect->w, rect->h};
    } else {
        view->flags |= WMT_VIEW_REDRAW_WHOLE;
        scene_rect = view_rect(view);
    }
    if (view->screen) wmt_screen_add_dirty(view->screen, &scene_rect);
    return 0;
}

int32_t wmt_view_set_geometry(wmt_view* view, const wmt_rect* r, int32_t z, uint32_t flags) {
    qn_gui_thread_check("wmt_view_set_geometry");
    if (!view || !r || !view->screen) return -1;
    if (flags & WMT_GEOM_SCROLL) return wmt_view_set_scroll(view, r, flags);

    const wmt_rect old = view_rect(view);
    const bool rel = (flags & WMT_GEOM_RELATIVE) != 0;
    if (flags & WMT_GEOM_X) apply(&view->x, r->x, rel);
    if (flags & WMT_GEOM_Y) apply(&view->y, r->y, rel);
    if (flags & WMT_GEOM_W) apply(&view->w, r->w, rel);
    if (flags & WMT_GEOM_H) apply(&view->h, r->h, rel);
    if (flags & WMT_GEOM_Z) apply(&view->z, z, rel);
    if (view->w != old.w || view->h != old.h) drop_mismatched_surface(view);

    wmt_rect both;
    const wmt_rect now = view_rect(view);
    wmt_rect_union(&both, &old, &now);
    wmt_screen_add_dirty(view->screen, &both);
    return 0;
}

int32_t wmt_view_set_scroll(wmt_view* view, const wmt_rect* p, uint32_t flags) {
    qn_gui_thread_check("wmt_view_set_scroll");
    if (!view || !p || !view->screen) return -1;
    const bool rel = (flags & WMT_GEOM_RELATIVE) != 0;
    int32_t a = view->scroll_x, b = view->scroll_y;
    if (flags & WMT_GEOM_X) apply(&a, p->x, rel);
    if (flags & WMT_GEOM_Y) apply(&b, p->y, rel);

    if (view->flags & WMT_VIEW_CONTENT_SIZE) {
        if (view->flags & WMT_VIEW_CLAMP_SCROLL) {
            // Raised to 0 first, then lowered: a content smaller than the view gives a negative
            // origin, which keeps such content aligned with the view's far edge.
            if (a < 0) a = 0;
            if (a > view->content_w - view->w) a = view->content_w - view->w;
            if (b < 0) b = 0;
            if (b > view->content_h - view->h) b = view->content_h - view->h;
        }
        if (a == view->scroll_x && b == view->scroll_y) return 0;
        view->scroll_x = a;
        view->scroll_y = b;
    } else {
        if (view->flags & WMT_VIEW_SCROLL_Y) view->scroll_y = b;
        if (view->flags & WMT_VIEW_SCROLL_X) view->scroll_x = a;
    }
    const wmt_rect r = view_rect(view);
    wmt_screen_add_dirty(view->screen, &r);
    return 0;
}
