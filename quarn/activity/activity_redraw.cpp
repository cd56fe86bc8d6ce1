// The redraw of a layer from its view group's canvases. A canvas is one page of the group's
// content, one group height tall; an area is split into at most 8 pieces that each lie within
// one page, every page's canvas is found (or made and filled by the group's on_refresh), the
// view tree is drawn into it and the piece copied into the layer's surface. Rows outside the
// content take the group's colour.
//
// The fill of a new canvas may run on a worker; the GUI thread then waits for the canvas-ready
// raise of that very canvas, unless the group answers that it redraws the rows once they are
// in. The wait ends when the run stops, and after a few seconds it logs and draws what the
// canvas holds, so a group that never raises cannot freeze the GUI; a raise that comes after
// its wait gave up names a canvas nobody awaits and is dropped, so the next page never passes
// early.
#include <algorithm>

#include "quarn/activity/activity_private.h"

using namespace qn_activity_impl;

namespace {

constexpr uint32_t kWaitSliceMs = 20;
constexpr uint32_t kLateRaiseMs = 1000;

void no_redraw(int32_t line) { qn_log_debug(kTag, "line=%d no redraw\n", line); }

std::atomic_ref<qn_canvas*> awaited(qn_activity* a) {
    return std::atomic_ref<qn_canvas*>(a->awaited_canvas);
}

// Stops awaiting a canvas. When its raise claimed it at the same moment, the signal is (or is
// about to be) set: take it, so it cannot let a later wait pass.
void stop_awaiting(qn_activity* a) {
    if (awaited(a).exchange(nullptr) == nullptr) qn_mutex_lock(a->canvas_ready, kLateRaiseMs);
}

void wait_filled(qn_activity* a, const qn_view* group) {
    const bool verbose = qn_activity_test_log() != 0;
    if (verbose) qn_log_debug(kTag, "waiting canvas is ok...view->name = %s\n", group->name);
    for (uint32_t waited = 0; waited < QN_CANVAS_READY_TIMEOUT_MS; waited += kWaitSliceMs) {
        if (qn_mutex_lock(a->canvas_ready, kWaitSliceMs) == 0) {
            if (verbose) qn_log_debug(kTag, "canvas is ok!\n");
            return;
        }
        if (load_flag(a->exit)) break;
    }
    if (!load_flag(a->exit)) {
        qn_log_error(kTag, "canvas of %s not filled in %u ms; drawn as it is\n", group->name,
                     unsigned(QN_CANVAS_READY_TIMEOUT_MS));
    }
    stop_awaiting(a);
}

uint32_t fill_colour(const qn_layout_viewgroup_node* node) {
    uint32_t colour = node->color;
    const qn_bitmap* bg = node->background_image;
    if (bg && bg->pixels && bg->width > 0 && bg->height > 0 &&
        qn_bitmap_bytes_per_pixel(bg->format) == 4) {
        colour = *static_cast<const uint32_t*>(bg->pixels) & 0xFFFFFFu;
    }
    return colour;
}

void store_piece(qn_draw_piece* pieces, int32_t maximum, const qn_draw_piece& piece) {
    for (int32_t i = 0; i < maximum; ++i) {
        if (!pieces[i].used) {
            pieces[i] = piece;
            return;
        }
    }
}

}  // namespace

// The content height each layer's surface was last drawn for (GUI thread only). A surface keeps
// a margin beyond the view, and rows of that margin drawn while the content was shorter hold
// the group's colour; once the content grows over them they are asked again, else a scroll
// would show them blank. A layer that lost its slot to others only misses that request.
namespace {

struct drawn_extent {
    const wmt_view* layer;
    int32_t bottom;
};
drawn_extent g_drawn[16];
size_t g_next_slot = 0;

}  // namespace

void qn_activity_impl::qn_activity_redraw_grown_rows(wmt_view* layer, const qn_view* group) {
    if (!layer || !group) return;
    const int32_t bottom = std::max(group->content_rect.h, group->rect.h);
    drawn_extent* slot = nullptr;
    for (drawn_extent& d : g_drawn) {
        if (d.layer == layer) slot = &d;
    }
    if (!slot) {
        slot = &g_drawn[g_next_slot];
        g_next_slot = (g_next_slot + 1) % std::size(g_drawn);
        *slot = {layer, bottom};
        return;
    }
    const int32_t before = slot->bottom;
    slot->bottom = bottom;
    if (bottom <= before) return;
    wmt_rect grown = {0, before, std::max(group->content_rect.w, group->rect.w), bottom - before};
    wmt_view_invalidate(layer, &grown, 0);
}

void qn_activity_canvas_ready(qn_activity* a, qn_canvas* canvas) {
    if (!a || !canvas) return;
    qn_canvas* expected = canvas;
    if (awaited(a).compare_exchange_strong(expected, nullptr)) {
        qn_mutex_unlock(a->canvas_ready);
    } else {
        qn_log_debug(kTag, "late canvas-ready for %s dropped\n", canvas->name);
    }
}

int32_t qn_activity_split_area(qn_draw_piece* pieces, const qn_draw_request* request,
                               const wmt_rect* clipped, int32_t page, int32_t maximum) {
    if (!pieces || !request || !request->area || !clipped || page <= 0) return 0;
    const wmt_rect& area = *request->area;
    for (int32_t i = 0; i < maximum; ++i) pieces[i] = {};
    const int32_t c = area.y % page;
    const int32_t d = area.h;
    qn_draw_piece p{};
    p.used = 1;
    p.x = clipped->x;
    p.w = clipped->w;
    auto finish = [&](qn_draw_piece q) {
        q.last_row = q.first_row + q.h - 1;
        store_piece(pieces, maximum, q);
    };
    if (c + d > page) {
        const int32_t n = (c + d) / page;
        for (int32_t i = 0; i <= n; ++i) {
            qn_draw_piece q = p;
            if (i == 0) {
                q.y = c;
                q.h = page - c;
                q.first_row = area.y;
            } else {
                q.y = 0;
                q.h = i < n ? page : (c + d) % page;
                q.offset = page * i - c;
                q.first_row = area.y + q.offset;
            }
            if (q.h > 0) finish(q);
        }
    } else if (c < 0) {
        qn_draw_piece above = p;
        above.y = c;
        above.h = -c;
        above.first_row = c;
        above.last_row = 0;
        store_piece(pieces, maximum, above);
        qn_draw_piece rest = p;
        rest.h = d + c;
        finish(rest);
    } else {
        qn_draw_piece q = p;
        q.y = c;
        q.h = d;
        q.first_row = area.y;
        finish(q);
    }
    int32_t used = 0;
    for (int32_t i = 0; i < maximum; ++i) used += pieces[i].used ? 1 : 0;
    return used;
}

void qn_activity_piece_canvas(wmt_view* layer, qn_view* group, const qn_draw_piece* piece,
                              qn_canvas** out) {
    *out = nullptr;
    qn_activity* a = qn_activity_of(layer);
    if (!a || !group || !piece || group->rect.h <= 0) return;
    char name[QN_VIEW_NAME_SIZE + 8];
    std::snprintf(name, sizeof name, "canvas_%s", layer->name);
    qn_canvas_take(&a->canvases, name, piece->first_row, piece->last_row, out);
    if (*out) return;
    const int32_t row = a->gesture_y > 0 ? piece->first_row : piece->last_row;
    const int32_t page = row / group->rect.h;
    qn_canvas_create(&a->canvases, layer, page * group->rect.h, out);
    qn_canvas* canvas = *out;
    if (!canvas) return;
    awaited(a).store(canvas);
    qn_mutex_lock(a->canvas_ready, 0);  // a raise nobody took is not this canvas's
    int32_t filled = 0;
    if (group->on_refresh) {
        filled = group->on_refresh(group, layer, canvas);
    } else {
        qn_log_error(kTag, "no on_refresh function\n");
        qn_activity_canvas_ready(a, canvas);
    }
    if (group->tag == 0 && filled != QN_REFRESH_LATER) {
        wait_filled(a, group);
    } else {
        stop_awaiting(a);
    }
}

void qn_activity_copy_piece(wmt_view* layer, qn_canvas* canvas, const qn_draw_request* request,
                            const qn_draw_piece* piece, const wmt_rect* clipped) {
    if (!layer || !canvas || !request || !piece || !clipped) return;
    const wmt_rect& dst0 = *request->destination;
    const wmt_rect& area = *request->area;
    // The source is kept inside the canvas: a piece never reads beyond the page's rows.
    const wmt_rect source = {piece->x, piece->y, piece->w, piece->h};
    const wmt_rect page = {0, 0, canvas->width, canvas->height};
    wmt_rect src;
    if (!wmt_rect_intersect(&src, &source, &page)) return;
    const wmt_rect dst = {dst0.x + clipped->x - area.x + (src.x - source.x),
                          dst0.y + clipped->y + piece->offset - area.y + (src.y - source.y),
                          src.w, src.h};
    qn_log_debug(kTag, "%d wv:%s,[%d,%d][%d,%d]\n", __LINE__, layer->name, src.x, src.y, src.w,
                 src.h);
    const qn_point from = {src.x, src.y};
    qn_surface_copy_rect(layer->surface, &dst, &from, canvas->pixels, canvas->width * 4);
}

void qn_activity_redraw_area(wmt_view* layer, qn_view* group, uint32_t colour,
                             const qn_draw_request* request) {
    qn_activity* a = qn_activity_of(layer);
    if (!layer || !request || !request->area || !request->destination || !a || !group) {
        no_redraw(__LINE__);
        return;
    }
    const wmt_rect& area = *request->area;
    const wmt_rect& dst = *request->destination;
    const wmt_rect whole = {0, 0, std::max(group->content_rect.w, group->rect.w),
                            std::max(group->content_rect.h, group->rect.h)};
    qn_activity_redraw_grown_rows(layer, group);
    wmt_rect clipped;
    if (!wmt_rect_intersect(&clipped, &area, &whole)) {
        if (qn_activity_test_log()) no_redraw(__LINE__);
        qn_draw_bordered_rect(layer->surface, &dst, colour, colour);
    } else {
        // Rows below the content take the colour too: made into pieces they would create and
        // fill canvases of pages that do not exist, evicting the pages that do.
        wmt_rect inside = area;
        const int32_t content_bottom = clipped.y + clipped.h;
        if (area.y + area.h > content_bottom) {
            const int32_t below = area.y + area.h - content_bottom;
            const wmt_rect fill = {dst.x, dst.y + area.h - below, dst.w, below};
            qn_draw_bordered_rect(layer->surface, &fill, colour, colour);
            inside.h -= below;
        }
        const qn_draw_request within = {request->destination, &inside};
        request = &within;
        qn_draw_piece pieces[QN_REDRAW_MAX_PIECES];
        qn_activity_split_area(pieces, request, &clipped, group->rect.h, QN_REDRAW_MAX_PIECES);
        for (const qn_draw_piece& p : pieces) {
            if (!p.used) continue;
            if (p.y < 0) {
                const wmt_rect fill = {dst.x + p.x - area.x, dst.y + p.y - area.y, p.w, p.h};
                qn_draw_bordered_rect(layer->surface, &fill, colour, colour);
                continue;
            }
            qn_canvas* canvas = nullptr;
            qn_activity_piece_canvas(layer, group, &p, &canvas);
            if (!canvas) continue;
            // The tree is drawn with the origin at the group's own place in the canvas: a
            // page further down starts above the canvas, so each view lands on its rows.
            qn_canvas band = *canvas;
            band.origin_y -= canvas->first_row;
            qn_activity_draw_tree(layer, &p, a, group, &band);
            qn_activity_copy_piece(layer, canvas, request, &p, &clipped);
        }
    }
    if (group->on_redraw) group->on_redraw(layer, group);
}

int32_t qn_activity_on_draw(wmt_view* layer, qn_clip_ctx* ctx) {
    if (!layer) {
        no_redraw(__LINE__);
        return -1;
    }
    if (!ctx || !ctx->source || !ctx->destination) {
        if (qn_activity_test_log()) no_redraw(__LINE__);
        return -1;
    }
    qn_activity* a = qn_activity_of(layer);
    qn_view* group = group_of(a, layer->name);
    qn_layout_viewgroup_node* node = group_node(a, layer->name);
    if (!group || !node) {
        no_redraw(__LINE__);
        return -1;
    }
    const qn_draw_request request = {ctx->destination, ctx->source};
    qn_activity_redraw_area(layer, group, fill_colour(node), &request);
    return 0;
}
