// Image draws onto canvases: the blits that put a source rectangle of a bitmap at a destination
// rectangle (format 0 blended by its alpha, the other formats converted and copied opaque, with
// the optional dither after a blend), the resampling calls between bitmaps, and the ring-sector
// and sub-pixel draws of the circular progress bar. Answers are 0 or -6 for a bad parameter; no
// call writes outside its canvas or reads outside its bitmap.
#pragma once

#include <cstdint>

#include "quarn/graphics/bitmap.h"
#include "quarn/graphics/draw.h"
#include "quarn/graphics/rect.h"

// By the bitmap's format: 0 through qn_draw_image_alpha, others through qn_draw_image_opaque.
int32_t qn_draw_image_rect(qn_canvas* canvas, const qn_bitmap* bitmap, const wmt_rect* dst,
                           const wmt_rect* src);
// Alpha-blends a format 0 region; a destination left of or above the canvas is refused.
int32_t qn_draw_image_alpha(qn_canvas* canvas, const qn_bitmap* bitmap, const wmt_rect* dst,
                            const wmt_rect* src);
// Copies a region opaque, converting the pixel format; a negative destination is clipped.
int32_t qn_draw_image_opaque(qn_canvas* canvas, const qn_bitmap* bitmap, const wmt_rect* dst,
                             const wmt_rect* src);
// The whole bitmap into dst through qn_draw_image_rect; 0 whatever the inner answer.
int32_t qn_draw_image_at(qn_canvas* canvas, const qn_bitmap* bitmap, const wmt_rect* dst);
// The whole bitmap at the canvas origin through qn_draw_image_rect; 0 whatever the inner answer.
int32_t qn_draw_image_origin(qn_canvas* canvas, const qn_bitmap* bitmap);
// The whole bitmap at the canvas origin through qn_draw_image_opaque; its answer.
int32_t qn_draw_image_origin_opaque(qn_canvas* canvas, const qn_bitmap* bitmap);
// The whole bitmap at (x, y) through qn_draw_image_opaque; 0.
int32_t qn_draw_image_opaque_at(qn_canvas* canvas, const qn_bitmap* bitmap, int32_t x, int32_t y);

// Lanczos-resamples source into target's size; nothing happens when the formats differ.
void qn_bitmap_scale(qn_bitmap* target, const qn_bitmap* source);
// Nearest-neighbour resampling of 32-bit pixels into the whole target; answers the target (the
// source when the source is empty).
const qn_bitmap* qn_bitmap_scale_nearest(qn_bitmap* target, const qn_bitmap* source);
// Nearest-neighbour, keeping the aspect ratio, centred; pixels outside the image stay.
void qn_bitmap_scale_fit_nearest(qn_bitmap* target, const qn_bitmap* source);
// Lanczos, keeping the aspect ratio, placed by the alignment code (0 to 8).
void qn_bitmap_scale_fit(qn_bitmap* target, const qn_bitmap* source, int32_t alignment);

// The part of a ring image between two angles about a centre.
struct qn_sector_desc {
    int32_t centre_x;  // image pixels
    int32_t centre_y;
    float radius_x;  // must be above 0
    float radius_y;  // must be above 0
    float angle1;    // degrees
    float angle2;
    float base;  // 90: clockwise from twelve o'clock; 270: from six o'clock
};

// A position and size in fractions of a pixel.
struct qn_float_rect {
    float x;
    float y;
    float w;
    float h;
};

// Draws the image pixels lying in the sector at dst's x and y; 0, or -6.
int32_t qn_draw_image_sector(qn_canvas* canvas, const qn_bitmap* bitmap, const wmt_rect* dst,
                             const qn_sector_desc* sector);
// Draws the region shifted by the fractional part of dst's position, blended by its alpha.
int32_t qn_draw_image_float(qn_canvas* canvas, const qn_bitmap* bitmap, const qn_float_rect* dst,
                            const wmt_rect* src);
