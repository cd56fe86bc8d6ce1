// View surfaces: the cached 32-bit pixels of one graphics-layer view, kept as a ring buffer over
// a window of the view's content, and the draw request the render pass hands to a view's
// on_draw (completed into a clip context by the surface drawing calls).
#pragma once

#include <cstdint>

#include "quarn/graphics/rect.h"

struct wmt_surface {
    uint32_t* pixels;      // pool payload: width x height 32-bit pixels
    void* device_address;  // the pixels as the display sees them
    intptr_t reserved;
    int32_t ring_x;  // surface pixel at which the content origin (content_x, content_y) lies
    int32_t ring_y;
    int32_t content_x;
    int32_t content_y;
    int32_t width;
    int32_t height;
    wmt_rect valid;  // content rectangle whose pixels are current
    int32_t stride;  // bytes per row
    int32_t bits_per_pixel;
    uint32_t flags;  // the view's flags at creation
    uint32_t stamp;  // a later stamp means a more recent use
};

// What on_draw receives. The render pass fills the first five fields; the callback completes
// clip and target (qn_clip_init) before drawing. A content point (x, y) lies on the surface at
// (x + destination->x - source->x, y + destination->y - source->y).
struct qn_clip_ctx {
    const wmt_rect* destination;  // the area on the surface, in surface pixels
    const wmt_rect* source;       // the same area in the view's content coordinates
    int32_t whole;                // 1 when the whole surface is redrawn
    int32_t reserved;
    intptr_t value;  // the value recorded with the dirty rectangle; 0 for whole and scroll redraws
    const wmt_rect* clip;  // content-space rectangle outside which nothing is drawn
    wmt_surface* target;
};

// Creates a surface of width x height pixels from the graphics memory pool, evicting the least
// recently used surfaces while the pool is full, and stores it in *slot (which the pool records
// as the owner). 0, -1 null slot, -2 no pool memory, -3 no descriptor.
int32_t wmt_surface_create(wmt_surface** slot, int32_t width, int32_t height, uint32_t flags);
// Marks the surface as the most recently used. 0, -1 for null.
int32_t wmt_surface_stamp(wmt_surface* surface);
// Frees the pixels and the descriptor and clears the owner slot. 0, also for null.
int32_t wmt_surface_destroy(wmt_surface* surface);
