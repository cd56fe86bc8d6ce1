// Helpers shared by the drawing files of the graphics module and by nothing outside it: canvas
// and bitmap sanity checks, the blending formulas, and saturating conversions that keep
// the geometry arithmetic free of overflow.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "quarn/graphics/bitmap.h"

namespace qn_draw_detail {

// A canvas whose record cannot be drawn into safely: no pixels, or a pixel-format word the
// drawing calls do not know (only 0 and 2 exist; the calls disagree on what others would be).
inline bool canvas_bad(const qn_canvas* c) {
    return c->pixels == nullptr || c->width < 0 || c->height < 0 ||
           (c->format != QN_FORMAT_ARGB8888 && c->format != QN_FORMAT_RGB565);
}
inline bool canvas_is_565(const qn_canvas* c) { return c->format != QN_FORMAT_ARGB8888; }

inline bool bitmap_bad(const qn_bitmap* b) {
    return b->pixels == nullptr || b->width < 0 || b->height < 0 || b->format > QN_FORMAT_RGB555;
}

// The fill's 32-bit channel blend: divides by 65536/255 instead of 255, so 255 at alpha 255
// comes out 253. Callers rely on the exact figures.
inline uint32_t fill_blend(uint32_t s, uint32_t d, uint32_t a) {
    return ((s * a + d * (255 - a)) * 255) >> 16;
}
// The exact blend used on RGB565 targets and by the surface and sub-pixel draws.
inline uint32_t exact_blend(uint32_t s, uint32_t d, uint32_t a) {
    return (s * a + d * (255 - a)) / 255;
}
inline uint32_t channel(uint32_t word, int shift) { return (word >> shift) & 0xFFu; }
inline uint32_t rgb_word(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

// Fill pixel rule on a 32-bit pixel for a colour with a non-zero alpha; the alpha byte becomes 0.
inline uint32_t fill_pixel32(uint32_t colour, uint32_t d, uint32_t a) {
    return rgb_word(fill_blend(channel(colour, 16), channel(d, 16), a),
                    fill_blend(channel(colour, 8), channel(d, 8), a),
                    fill_blend(channel(colour, 0), channel(d, 0), a));
}
inline int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return std::min(std::max(v, lo), hi); }

// Truncation toward zero that saturates instead of overflowing; NaN gives 0.
inline int64_t trunc_sat(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.0e15) return INT64_C(9000000000000000);
    if (v <= -9.0e15) return -INT64_C(9000000000000000);
    return static_cast<int64_t>(v);
}

}  // namespace qn_draw_detail
