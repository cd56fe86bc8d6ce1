// Drawing straight into a graphics-layer view's 32-bit surface from its on_draw callback. The
// clip context operations take the view's content coordinates, drop what lies outside the clip
// rectangle and translate the rest to surface pixels; the surface primitives below them take
// surface pixels. Everything is also cut to the surface itself, so a caller's rectangle can
// never make a primitive write outside the surface's pixels.
#pragma once

#include <cstdint>

#include "quarn/graphics/draw.h"
#include "quarn/graphics/rect.h"
#include "quarn/graphics/surface.h"

// Clip context operations (content coordinates). They answer 0, or -6 for a null context or one
// that qn_clip_init has not completed.
int32_t qn_clip_init(qn_clip_ctx* ctx, const wmt_rect* clip, wmt_surface* target);
int32_t qn_clip_pixel(qn_clip_ctx* ctx, int32_t x, int32_t y, uint32_t colour);
// The surface pixel under a content point inside the clip rectangle, else 0.
uint32_t qn_clip_get_pixel(const qn_clip_ctx* ctx, int32_t x, int32_t y);
int32_t qn_clip_line(qn_clip_ctx* ctx, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                     uint32_t colour);
// qn_draw_bordered_rect over the part of rect inside the clip rectangle.
int32_t qn_clip_fill(qn_clip_ctx* ctx, const wmt_rect* rect, uint32_t border, uint32_t inside);
// Blends (qn_clip_blit) or copies (qn_clip_copy) the part of a 32-bit image region that falls
// inside the clip rectangle: dst is where the src rectangle of the image goes, in content space.
int32_t qn_clip_blit(qn_clip_ctx* ctx, const wmt_rect* dst, const wmt_rect* src,
                     const uint32_t* pixels, int32_t stride_bytes);
int32_t qn_clip_copy(qn_clip_ctx* ctx, const wmt_rect* dst, const wmt_rect* src,
                     const uint32_t* pixels, int32_t stride_bytes);
int32_t qn_clip_outline(qn_clip_ctx* ctx, const wmt_rect* rect, uint32_t colour);
// Marks the end of a callback's drawing; does nothing.
int32_t qn_clip_nop(qn_clip_ctx* ctx);

// Surface primitives (surface pixels). 0, or -6 for a null argument.
int32_t qn_surface_pixel(wmt_surface* surface, int32_t x, int32_t y, uint32_t colour);
// Bresenham line; both end points are plotted, the first column twice.
int32_t qn_surface_line(wmt_surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                        uint32_t colour);
// rect.h rows of rect.w pixels from the source (starting at `from`) to rect's position.
int32_t qn_surface_copy(wmt_surface* surface, const wmt_rect* rect, qn_point from,
                        const uint32_t* pixels, int32_t stride_bytes);
// The same area blended by the source alpha with exact division; the stored alpha byte is 0.
int32_t qn_surface_blend(wmt_surface* surface, const wmt_rect* rect, qn_point from,
                         const uint32_t* pixels, int32_t stride_bytes);
int32_t qn_surface_outline(wmt_surface* surface, const wmt_rect* rect, uint32_t colour);
// Border colour on the first and last rows and columns, inside colour elsewhere; a rect less
// than 16 pixels wide or high takes the inside colour throughout.
int32_t qn_draw_bordered_rect(wmt_surface* surface, const wmt_rect* rect, uint32_t border,
                              uint32_t inside);
