// Canvas drawing primitives: the rectangle fill with optional translucency, the size-limited fill
// (pressed highlights, text backgrounds), the gradient and outline rectangles, the canvas pixel
// and the wide line. Colours are 0xAARRGGBB words; in the fills an alpha of 0 means opaque.
// Every call answers 0, or -6 for a bad parameter, and never writes outside its canvas.
#pragma once

#include <cstdint>

#include "quarn/graphics/bitmap.h"
#include "quarn/graphics/rect.h"

#define QN_ERR_PARAM (-6)

struct qn_point {
    int32_t x;
    int32_t y;
};

// Fills rect (null: the whole canvas) clipped to the canvas.
int32_t qn_draw_fill_rect(qn_canvas* canvas, const wmt_rect* rect, uint32_t colour);
// Fills the area at rect's position whose size is limited by limit's width and height.
int32_t qn_draw_blend_rect(qn_canvas* canvas, const wmt_rect* rect, const wmt_rect* limit,
                           uint32_t colour);
// Stores one colour word at (x, y - 1) (row 0 for y = 0): callers address the row below the one
// written, and the wide line inherits that one-row lift.
int32_t qn_draw_pixel(qn_canvas* canvas, int32_t x, int32_t y, uint32_t colour);
// Draws `width` parallel one-pixel lines; horizontal lines grow downward, others to the right.
void qn_draw_wide_line(qn_canvas* canvas, uint32_t colour, qn_point from, qn_point to,
                       int32_t width);
// A one-pixel frame of rect (null: the whole canvas) shifted by the canvas origin; 32-bit only.
int32_t qn_draw_outline_rect(qn_canvas* canvas, const wmt_rect* rect, uint32_t colour);
// A vertical gradient from top to bottom colour over the area of qn_draw_blend_rect; 32-bit only.
int32_t qn_draw_gradient_rect(qn_canvas* canvas, const wmt_rect* rect, const wmt_rect* limit,
                              uint32_t top, uint32_t bottom);
