// The render pass: brings the display up to date for the scene's current screen. Each visible
// piece of a view gets the view's surface updated (a whole redraw, the strips that scrolling
// exposed, the recorded dirty rectangles) and is flushed to the display, split where the
// surface's ring buffer wraps.
#pragma once

#include <cstdint>

#include "quarn/graphics/view.h"
#include "quarn/host/host.h"

struct wmt_scene;

// Render flags.
enum : int32_t {
    WMT_RENDER_SCREEN = 0x1,  // the screen's whole rectangle instead of its dirty region
    WMT_RENDER_WHOLE = 0x2,   // the same, and every visible view redrawn whole
};

// -1 for a null scene, no current screen or a refused frame; else 0.
int32_t wmt_scene_render(wmt_scene* scene, int32_t flags);
// Updates the view's surface and flushes the piece (view-relative) at the blit rectangle's x, y.
// 1, or 0 when no surface could be allocated.
int32_t wmt_view_render_piece(wmt_view* view, intptr_t display, qn_blit_rect* blit,
                              const wmt_rect* piece);
int32_t wmt_view_alloc_surface(wmt_view* view);
// Redraws a content rectangle (clipped in place to the surface's window) through on_draw.
// 0, or -1 when it does not meet the window.
int32_t wmt_view_redraw_rect(wmt_view* view, wmt_rect* rect, intptr_t value);
int32_t wmt_view_blit(intptr_t display, wmt_view* view, const qn_blit_rect* blit,
                      const wmt_rect* content);
// The size a new surface of the view gets: the view's (or its content's) size, one and a half
// times along the scroll axis, and never smaller than the view.
void wmt_view_surface_size(const wmt_view* view, int32_t* width, int32_t* height);
