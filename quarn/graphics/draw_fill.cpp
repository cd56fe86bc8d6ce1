// Rectangle fills on a canvas: the plain fill clipped to the canvas, the size-limited fill of
// highlights and backgrounds with its own clipping rule, and the vertical gradient that shares
// that rule. All of them write rows of plain pixels and allocate nothing.
#include <cstring>

#include "quarn/graphics/draw.h"
#include "quarn/graphics/draw_private.h"
#include "quarn/graphics/simd.h"

using namespace qn_draw_detail;

namespace {

struct area {
    int64_t x;
    int64_t y;
    int64_t w;
    int64_t h;
};

// Opaque fill: the first row is stored pixel by pixel and every further row copies it.
template <typename P>
void fill_opaque(P* base, int64_t stride, const area& a, P value) {
    P* first = base + a.y * stride + a.x;
    for (int64_t i = 0; i < a.w; ++i) first[i] = value;
    for (int64_t y = 1; y < a.h; ++y) {
        std::memcpy(first + y * stride, first, static_cast<size_t>(a.w) * sizeof(P));
    }
}

// A blended channel depends only on the pixel's own value of that channel, so the blend is
// tabulated once per call: 256 entries per channel on a 32-bit canvas, 32 or 64 on RGB565
// (the entries already shifted into place).
void fill_blend_32(qn_canvas* c, const area& a, uint32_t colour, uint32_t alpha) {
    if (auto vector_row = qn_simd()->fill_row_32) {
        for (int64_t y = a.y; y < a.y + a.h; ++y) {
            vector_row(c->pixels + y * c->width + a.x, a.w, colour, alpha);
        }
        return;
    }
    uint32_t red[256], green[256], blue[256];
    for (uint32_t d = 0; d < 256; ++d) {
        red[d] = fill_blend(channel(colour, 16), d, alpha) << 16;
        green[d] = fill_blend(channel(colour, 8), d, alpha) << 8;
        blue[d] = fill_blend(channel(colour, 0), d, alpha);
    }
    for (int64_t y = a.y; y < a.y + a.h; ++y) {
        uint32_t* p = c->pixels + y * c->width + a.x;
        for (int64_t i = 0; i < a.w; ++i) {
            uint32_t d = p[i];
            p[i] = red[channel(d, 16)] | green[channel(d, 8)] | blue[channel(d, 0)];
        }
    }
}

void fill_blend_565(qn_canvas* c, const area& a, uint32_t colour, uint32_t alpha) {
    if (auto vector_row = qn_simd()->fill_row_565) {
        auto* base = reinterpret_cast<uint16_t*>(c->pixels);
        for (int64_t y = a.y; y < a.y + a.h; ++y) {
            vector_row(base + y * c->width + a.x, a.w, colour, alpha);
        }
        return;
    }
    uint16_t red[32], green[64], blue[32];
    for (uint32_t v = 0; v < 64; ++v) {
        // The widened channel values of field value v (low bits zero), packed back alone.
        if (v < 32) red[v] = qn_rgb565_pack(exact_blend(channel(colour, 16), v << 3, alpha), 0, 0);
        green[v] = qn_rgb565_pack(0, exact_blend(channel(colour, 8), v << 2, alpha), 0);
        if (v < 32) blue[v] = qn_rgb565_pack(0, 0, exact_blend(channel(colour, 0), v << 3, alpha));
    }
    auto* base = reinterpret_cast<uint16_t*>(c->pixels);
    for (int64_t y = a.y; y < a.y + a.h; ++y) {
        uint16_t* p = base + y * c->width + a.x;
        for (int64_t i = 0; i < a.w; ++i) {
            uint32_t d = p[i];
            p[i] = static_cast<uint16_t>(red[d >> 11] | green[(d >> 5) & 0x3F] | blue[d & 0x1F]);
        }
    }
}

// Applies the fill pixel rule over an area that lies inside the canvas.
void fill_area(qn_canvas* c, const area& a, uint32_t colour) {
    uint32_t alpha = colour >> 24;
    if (canvas_is_565(c)) {
        if (alpha == 0) {
            fill_opaque(reinterpret_cast<uint16_t*>(c->pixels), c->width, a,
                        qn_color_to_rgb565(colour));
        } else {
            fill_blend_565(c, a, colour, alpha);
        }
    } else if (alpha == 0) {
        fill_opaque(c->pixels, c->width, a, colour);
    } else {
        fill_blend_32(c, a, colour, alpha);
    }
}

// The area of the size-limited fill: the rect's position, the smaller of the two sizes, a
// left/top cut by the negative origin and a right/bottom cut computed from the limit's size
// (so a limit wider than the rect under-draws near the edge). -6 for a bad rect, else 0 with
// the area (possibly empty) in out.
int32_t limited_area(const qn_canvas* c, const wmt_rect* rect, const wmt_rect* limit, area* out) {
    int64_t x = rect->x, y = rect->y;
    if (x > c->width || y > c->height || x + rect->w < 0 || y + rect->h < 0) {
        return QN_ERR_PARAM;
    }
    int64_t span = std::min(rect->w, limit->w);
    int64_t rows = std::min(rect->h, limit->h);
    if (x < 0) span += x;
    if (y < 0) rows += y;
    int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    if (x + limit->w > c->width) span -= x + limit->w - c->width;
    if (y + limit->h > c->height) rows -= y + limit->h - c->height;
    // The cuts above already keep the area inside for every rect that passed the checks; the
    // bounds here only make that independent of the arithmetic.
    span = std::min(span, c->width - x0);
    rows = std::min(rows, c->height - y0);
    *out = {x0, y0, std::max<int64_t>(span, 0), std::max<int64_t>(rows, 0)};
    return 0;
}

}  // namespace

int32_t qn_draw_fill_rect(qn_canvas* canvas, const wmt_rect* rect, uint32_t colour) {
    if (canvas == nullptr || canvas_bad(canvas)) return QN_ERR_PARAM;
    wmt_rect r = rect != nullptr ? *rect : wmt_rect{0, 0, canvas->width, canvas->height};
    int64_t right = int64_t{r.x} + r.w, bottom = int64_t{r.y} + r.h;
    if (r.x >= canvas->width || r.y >= canvas->height || right < 0 || bottom < 0) {
        return QN_ERR_PARAM;
    }
    int64_t x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    int64_t x1 = std::min<int64_t>(right, canvas->width);
    int64_t y1 = std::min<int64_t>(bottom, canvas->height);
    if (x1 <= x0 || y1 <= y0) return 0;
    fill_area(canvas, {x0, y0, x1 - x0, y1 - y0}, colour);
    return 0;
}

int32_t qn_draw_blend_rect(qn_canvas* canvas, const wmt_rect* rect, const wmt_rect* limit,
                           uint32_t colour) {
    if (canvas == nullptr || rect == nullptr || limit == nullptr || canvas_bad(canvas)) {
        return QN_ERR_PARAM;
    }
    area a;
    if (limited_area(canvas, rect, limit, &a) != 0) return QN_ERR_PARAM;
    if (a.w > 0 && a.h > 0) fill_area(canvas, a, colour);
    return 0;
}

int32_t qn_draw_gradient_rect(qn_canvas* canvas, const wmt_rect* rect, const wmt_rect* limit,
                              uint32_t top, uint32_t bottom) {
    if (canvas == nullptr || rect == nullptr || limit == nullptr || canvas_bad(canvas) ||
        canvas_is_565(canvas)) {
        return QN_ERR_PARAM;
    }
    area a;
    if (limited_area(canvas, rect, limit, &a) != 0) return QN_ERR_PARAM;
    if (a.w <= 0 || a.h <= 0) return 0;

    // 200 steps per channel, alpha included: step i = top + (bottom - top) * i / 200.
    constexpr int kSteps = 200;
    uint32_t steps[kSteps];
    for (int i = 0; i < kSteps; ++i) {
        uint32_t word = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            int32_t t = static_cast<int32_t>(channel(top, shift));
            int32_t b = static_cast<int32_t>(channel(bottom, shift));
            word |= static_cast<uint32_t>(t + (b - t) * i / kSteps) << shift;
        }
        steps[i] = word;
    }
    auto vector_row = qn_simd()->fill_row_32;
    for (int64_t j = 0; j < a.h; ++j) {
        // Rows above content row 200 keep the first step; the table ends at step 199.
        int64_t index = j + rect->y > kSteps ? j + rect->y - kSteps : 0;
        uint32_t colour = steps[clamp64(index, 0, kSteps - 1)];
        uint32_t alpha = colour >> 24;
        uint32_t* p = canvas->pixels + (a.y + j) * canvas->width + a.x;
        if (vector_row != nullptr) {
            vector_row(p, a.w, colour, alpha);
            continue;
        }
        for (int64_t i = 0; i < a.w; ++i) p[i] = fill_pixel32(colour, p[i], alpha);
    }
    return 0;
}
