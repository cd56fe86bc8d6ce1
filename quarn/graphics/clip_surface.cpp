// Surface primitives: pixel, line, row copy and blend, outline and bordered rectangle on the
// 32-bit pixels of a view surface. Rows are stepped by the surface's byte stride rounded down to
// whole words. Every write is cut to the surface's width and height; inside it the results are
// those of the plain primitives.
#include <algorithm>
#include <cstring>

#include "quarn/graphics/clip.h"
#include "quarn/graphics/draw_private.h"

using namespace qn_draw_detail;

namespace {

// Clearing the two low bits turns a stride of 4099 bytes into 4096, so a step from one row to the
// next is whole pixels. The 64-bit result keeps row times step from overflowing.
int64_t row_step(int32_t stride_bytes) { return stride_bytes & ~3; }

// Does no bounds check: y must already be cut to the surface's height.
uint32_t* surface_row(wmt_surface* s, int64_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(s->pixels) +
                                       y * row_step(s->stride));
}

// The image's height is not known here, so the caller must pass a region whose rows and columns
// really exist in the source.
const uint32_t* source_row(const uint32_t* pixels, int32_t stride_bytes, int64_t y) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                             y * row_step(stride_bytes));
}

bool on_surface(const wmt_surface* s, int64_t x, int64_t y) {
    return x >= 0 && y >= 0 && x < s->width && y < s->height;
}

void plot(wmt_surface* s, int64_t x, int64_t y, uint32_t colour) {
    if (on_surface(s, x, y)) surface_row(s, y)[x] = colour;
}

// Columns x0..x1 (excluded) of row y, cut to the surface.
void span(wmt_surface* s, int64_t x0, int64_t x1, int64_t y, uint32_t colour) {
    // The row has to be checked before its address is formed. Columns need no such test: a span
    // wholly off the surface ends up with x0 >= x1 and the loop does not run.
    if (y < 0 || y >= s->height) return;
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, s->width);
    uint32_t* row = surface_row(s, y);
    for (int64_t x = x0; x < x1; ++x) row[x] = colour;
}

// The part of an image area that lies on the surface: rect cut to the surface, with the source
// point moved by what was cut at the left and top.
struct area {
    // The pixel at (x, y) on the surface comes from (sx, sy) in the source.
    int64_t x, y, w, h;
    int64_t sx, sy;
};

// With r->x = -3, r->w = 10 and from.x = 5 on a 100-pixel-wide surface, columns 0 to 6 remain (w =
// 7) and reading starts at source column 8. The sums are 64-bit, so a rect near the int32 limits
// cannot wrap. A zero or negative size gives false.
bool area_on_surface(const wmt_surface* s, const wmt_rect* r, qn_point from, area* out) {
    int64_t x0 = std::max<int64_t>(r->x, 0), y0 = std::max<int64_t>(r->y, 0);
    int64_t x1 = std::min<int64_t>(int64_t{r->x} + r->w, s->width);
    int64_t y1 = std::min<int64_t>(int64_t{r->y} + r->h, s->height);
    *out = {x0, y0, x1 - x0, y1 - y0, from.x + (x0 - r->x), from.y + (y0 - r->y)};
    return out->w > 0 && out->h > 0;
}

// Only the source's alpha counts; the top byte of d is never read.
uint32_t blend_word(uint32_t s, uint32_t d) {
    uint32_t a = s >> 24;
    return rgb_word(exact_blend(channel(s, 16), channel(d, 16), a),
                    exact_blend(channel(s, 8), channel(d, 8), a),
                    exact_blend(channel(s, 0), channel(d, 0), a));
}

bool bad(const wmt_surface* s) { return s == nullptr || s->pixels == nullptr; }

}  // namespace

int32_t qn_surface_pixel(wmt_surface* surface, int32_t x, int32_t y, uint32_t colour) {
    if (bad(surface)) return QN_ERR_PARAM;
    plot(surface, x, y, colour);
    return 0;
}

int32_t qn_surface_line(wmt_surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                        uint32_t colour) {
    if (bad(surface)) return QN_ERR_PARAM;
    // Widened because the difference of two int32 coordinates may not fit in 32 bits.
    int64_t ax = x0, ay = y0, bx = x1, by = y1;
    int64_t dx = std::abs(bx - ax), dy = std::abs(by - ay);
    plot(surface, ax, ay, colour);
    if (dx == 0 && dy == 0) return 0;
    plot(surface, bx, by, colour);
    bool steep = dx < dy;
    // Swapping the axes makes x the longer one, so each step moves one column and at most one row;
    // the plots in the loop swap back.
    if (steep) {
        std::swap(ax, ay);
        std::swap(bx, by);
        std::swap(dx, dy);
    }
    // For a level line sy is -1 but unused: dy is 0, so e stays negative. dx is at least 1 here,
    // so x does reach bx.
    int64_t sx = bx > ax ? 1 : -1, sy = by > ay ? 1 : -1;
    int64_t x = ax, y = ay, e = 2 * dy - dx;
    // The error is tested before plotting, so y can move in the first column already: (0,0) to
    // (4,2) plots (0,1), (1,1), (2,2), (3,2) here, besides the two end points above.
    while (x != bx) {
        if (e < 0) {
            e += 2 * dy;
        } else {
            y += sy;
            e += 2 * (dy - dx);
        }
        if (steep) {
            plot(surface, y, x, colour);
        } else {
            plot(surface, x, y, colour);
        }
        x += sx;
    }
    return 0;
}

int32_t qn_surface_copy(wmt_surface* surface, const wmt_rect* rect, qn_point from,
                        const uint32_t* pixels, int32_t stride_bytes) {
    if (bad(surface) || rect == nullptr || pixels == nullptr) return QN_ERR_PARAM;
    area a;
    if (!area_on_surface(surface, rect, from, &a)) return 0;
    for (int64_t i = 0; i < a.h; ++i) {
        // Goes row by row because the strides may differ. The memcpy requires that source and
        // destination do not overlap.
        std::memcpy(surface_row(surface, a.y + i) + a.x,
                    source_row(pixels, stride_bytes, a.sy + i) + a.sx,
                    static_cast<size_t>(a.w) * 4);
    }
    return 0;
}

int32_t qn_surface_blend(wmt_surface* surface, const wmt_rect* rect, qn_point from,
                         const uint32_t* pixels, int32_t stride_bytes) {
    if (bad(surface) || rect == nullptr || pixels == nullptr) return QN_ERR_PARAM;
    area a;
    if (!area_on_surface(surface, rect, from, &a)) return 0;
    for (int64_t i = 0; i < a.h; ++i) {
        uint32_t* d = surface_row(surface, a.y + i) + a.x;
        const uint32_t* s = source_row(pixels, stride_bytes, a.sy + i) + a.sx;
        for (int64_t j = 0; j < a.w; ++j) d[j] = blend_word(s[j], d[j]);
    }
    return 0;
}

int32_t qn_surface_outline(wmt_surface* surface, const wmt_rect* rect, uint32_t colour) {
    if (bad(surface) || rect == nullptr) return QN_ERR_PARAM;
    if (rect->w <= 0 || rect->h <= 0) return 0;
    int64_t x0 = rect->x, y0 = rect->y;
    // Last column and row, included: x = 10 with w = 5 gives 14. The span calls exclude their end,
    // hence x1 + 1.
    int64_t x1 = x0 + rect->w - 1, y1 = y0 + rect->h - 1;
    span(surface, x0, x1 + 1, y0, colour);
    span(surface, x0, x1 + 1, y1, colour);
    for (int64_t y = std::max<int64_t>(y0, 0); y <= std::min<int64_t>(y1, surface->height - 1);
         ++y) {
        plot(surface, x0, y, colour);
        plot(surface, x1, y, colour);
    }
    return 0;
}

int32_t qn_draw_bordered_rect(wmt_surface* surface, const wmt_rect* rect, uint32_t border,
                              uint32_t inside) {
    if (bad(surface) || rect == nullptr) return QN_ERR_PARAM;
    if (rect->w <= 0 || rect->h <= 0) return 0;
    // Small rectangles (buttons, knobs) get no frame.
    bool framed = rect->w >= 16 && rect->h >= 16;
    int64_t x0 = rect->x, y0 = rect->y;
    int64_t x1 = x0 + rect->w, y1 = y0 + rect->h;  // excluded
    for (int64_t y = std::max<int64_t>(y0, 0); y < std::min<int64_t>(y1, surface->height); ++y) {
        // Compared with the uncut y0 and y1, so a rect cut by the surface's edge shows no border
        // along the cut.
        if (framed && (y == y0 || y == y1 - 1)) {
            span(surface, x0, x1, y, border);
            continue;
        }
        span(surface, x0, x1, y, inside);
        // Must follow the inside span, which covers the full width and would overwrite the side
        // columns.
        if (framed) {
            plot(surface, x0, y, border);
            plot(surface, x1 - 1, y, border);
        }
    }
    return 0;
}
