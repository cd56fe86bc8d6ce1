// Screens: the views one layout shows, the screen's dirty region, and the occlusion pass that
// cuts every view visible in a region into the pieces not covered by views of higher z-order.
// Pieces come in the order of the view list and, within a view, in the order of subtraction.
#include "quarn/graphics/pool.h"
#include "quarn/graphics/scene.h"
#include "quarn/graphics/view.h"

namespace {

wmt_rect view_rect(const wmt_view* v) { return {v->x, v->y, v->w, v->h}; }

wmt_rect* copy_rect(const wmt_rect& r) {
    auto* c = static_cast<wmt_rect*>(wmt_malloc(sizeof(wmt_rect)));
    if (c) *c = r;
    return c;
}

// P minus the visible rectangle of u, as a fresh list; false when memory ran out (the new list is
// freed then). The old list is left to the caller.
bool subtract_all(wmt_list* p, const wmt_rect& cover, wmt_list** out) {
    *out = nullptr;
    for (wmt_list* n = p; n; n = n->next) {
        wmt_rect parts[4];
        const int32_t count = wmt_rect_subtract(parts, static_cast<wmt_rect*>(n->item), &cover);
        for (int32_t i = 0; i < count; ++i) {
            wmt_rect* c = copy_rect(parts[i]);
            if (!c || !wmt_list_append(out, c, 0)) {
                wmt_free(c);
                wmt_list_free(*out, 1);
                *out = nullptr;
                return false;
            }
        }
    }
    return true;
}

// The visible rectangles of v: its visible rectangle minus every view of strictly higher z.
// false when memory ran out.
bool uncovered_parts(wmt_view* v, wmt_list* shown, wmt_list** out) {
    *out = nullptr;
    wmt_rect* first = copy_rect(v->visible);
    if (!first || !wmt_list_append(out, first, 0)) {
        wmt_free(first);
        return false;
    }
    for (wmt_list* n = shown; n && *out; n = n->next) {
        auto* u = static_cast<wmt_view*>(n->item);
        if (u->z <= v->z) continue;
        wmt_list* next = nullptr;
        const bool ok = subtract_all(*out, u->visible, &next);
        wmt_list_free(*out, 1);
        *out = next;
        if (!ok) return false;
    }
    return true;
}

// Appends one piece per rectangle to the screen's piece list; false when memory ran out.
bool add_pieces(wmt_screen* s, wmt_view* v, wmt_list* parts) {
    for (wmt_list* n = parts; n; n = n->next) {
        const wmt_rect& r = *static_cast<wmt_rect*>(n->item);
        auto* piece = static_cast<wmt_piece*>(wmt_malloc(sizeof(wmt_piece)));
        if (!piece) return false;
        *piece = wmt_piece{};
        piece->view_rect = {r.x - v->x, r.y - v->y, r.w, r.h};
        piece->screen_rect = {r.x - s->x, r.y - s->y, r.w, r.h};
        piece->view = v;
        if (!wmt_list_append(&s->pieces, piece, 0)) {
            wmt_free(piece);
            return false;
        }
    }
    return true;
}

}  // namespace

wmt_screen* wmt_screen_create(void* owner, const wmt_rect* rect) {
    auto* s = static_cast<wmt_screen*>(wmt_malloc(sizeof(wmt_screen)));
    if (!s) return nullptr;
    *s = wmt_screen{};
    s->owner = owner;
    if (rect) wmt_screen_set_rect(s, rect);
    return s;
}

int32_t wmt_screen_destroy(wmt_screen* screen) {
    wmt_free(screen);
    return 0;
}

int32_t wmt_screen_add_view(wmt_screen* screen, wmt_view* view) {
    if (!screen || !view) return 0;
    wmt_list_append(&screen->views, view, reinterpret_cast<intptr_t>(screen));
    view->screen = screen;
    const wmt_rect r = view_rect(view);
    wmt_screen_add_dirty(screen, &r);
    return 0;
}

int32_t wmt_screen_remove_view(wmt_screen* screen, wmt_view* view) {
    if (!screen || !view) return -1;
    wmt_list* node = wmt_list_find(screen->views, view);
    if (!node) return -1;
    wmt_list_remove(&screen->views, node);
    view->screen = nullptr;
    const wmt_rect r = view_rect(view);
    wmt_screen_add_dirty(screen, &r);
    wmt_event removed{};
    removed.type = WMT_EV_VIEW_REMOVED;
    removed.x = 0;
    wmt_scene_dispatch_event(screen->scene, &removed);
    return 0;
}

int32_t wmt_screen_has_view(wmt_screen* screen, wmt_view* view) {
    if (!screen || !view) return 0;
    return wmt_list_find(screen->views, view) ? 0 : -1;
}

int32_t wmt_screen_clear_views(wmt_screen* screen) {
    if (!screen) return 0;
    wmt_list_free(screen->views, 0);
    screen->views = nullptr;
    return 0;
}

int32_t wmt_screen_set_rect(wmt_screen* screen, const wmt_rect* rect) {
    if (!screen || !rect) return 0;
    screen->x = rect->x;
    screen->y = rect->y;
    screen->w = rect->w;
    screen->h = rect->h;
    screen->dirty = {0, 0, rect->w, rect->h};
    return 0;
}

int32_t wmt_screen_add_dirty(wmt_screen* screen, const wmt_rect* rect) {
    if (!screen || !rect) return 0;
    const wmt_rect area{screen->x, screen->y, screen->w, screen->h};
    wmt_rect clipped;
    if (!wmt_rect_intersect(&clipped, rect, &area)) return 0;
    clipped.x -= screen->x;
    clipped.y -= screen->y;
    wmt_rect_union(&screen->dirty, &screen->dirty, &clipped);
    return 0;
}

wmt_list* wmt_screen_visible_pieces(wmt_screen* screen, const wmt_rect* region) {
    if (!screen || !region) return nullptr;
    screen->region = region;

    wmt_list* shown = nullptr;
    for (wmt_list* n = screen->views; n; n = n->next) {
        auto* v = static_cast<wmt_view*>(n->item);
        const wmt_rect r = view_rect(v);
        if (wmt_rect_intersect(&v->visible, &r, region)) wmt_list_append(&shown, v, 0);
    }

    for (wmt_list* n = shown; n; n = n->next) {
        auto* v = static_cast<wmt_view*>(n->item);
        wmt_list* parts = nullptr;
        const bool ok = uncovered_parts(v, shown, &parts) && add_pieces(screen, v, parts);
        wmt_list_free(parts, 1);
        if (!ok) break;  // out of memory: the views after this one get no pieces
    }

    wmt_list_free(shown, 0);
    wmt_list* pieces = screen->pieces;
    screen->pieces = nullptr;
    screen->region = nullptr;  // the pass is over; the region was the caller's
    return pieces;
}
