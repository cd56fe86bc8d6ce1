// The sub-pixel image draw: places an image at a position given in fractions of a pixel (the
// cursor that glides along the ring of the progress bar). Each drawn pixel mixes the image pixel
// with its left, upper and upper-left neighbours by the fractional offsets, in single precision
// and truncating at every step, then blends the result onto the canvas by its alpha.
#include <cmath>

#include "quarn/graphics/draw_image.h"
#include "quarn/graphics/draw_private.h"

using namespace qn_draw_detail;

namespace {

bool finite_rect(const qn_float_rect* r) {
    return std::isfinite(r->x) && std::isfinite(r->y) && std::isfinite(r->w) && std::isfinite(r->h);
}

int64_t to_int(float v) { return trunc_sat(v); }

// Bilinear mix of one channel: top and bottom rows first, then the two rows.
uint32_t mix(uint32_t up_left, uint32_t up, uint32_t left, uint32_t here, float fx, float fy) {
    float top = std::trunc(static_cast<float>(up_left) * fx + static_cast<float>(up) * (1.0f - fx));
    float bottom =
        std::trunc(static_cast<float>(left) * fx + static_cast<float>(here) * (1.0f - fx));
    return static_cast<uint32_t>(std::trunc(top * fy + bottom * (1.0f - fy)));
}

}  // namespace

int32_t qn_draw_image_float(qn_canvas* canvas, const qn_bitmap* bitmap, const qn_float_rect* dst,
                            const wmt_rect* src) {
    if (canvas == nullptr || bitmap == nullptr || dst == nullptr || src == nullptr) {
        return QN_ERR_PARAM;
    }
    if (canvas_bad(canvas) || bitmap_bad(bitmap) || !finite_rect(dst)) return QN_ERR_PARAM;
    if (qn_bitmap_bytes_per_pixel(bitmap->format) != 4) return QN_ERR_PARAM;
    if (src->x >= bitmap->width || src->y >= bitmap->height) return QN_ERR_PARAM;
    if (canvas->format != QN_FORMAT_ARGB8888) return QN_ERR_PARAM;
    if (src->w > bitmap->width || src->h > bitmap->height) return QN_ERR_PARAM;
    if (dst->x > canvas->width || dst->y > canvas->height) return QN_ERR_PARAM;
    if (dst->x + dst->w < 0 || dst->y + dst->h < 0) return QN_ERR_PARAM;

    // Clip the source rectangle to the bitmap; a cut at the left or top moves the destination.
    float x = dst->x, y = dst->y, w = dst->w, h = dst->h;
    int64_t sx = src->x, sy = src->y, sw = src->w, sh = src->h;
    if (sx < 0) {
        x -= static_cast<float>(sx), w += static_cast<float>(sx), sw += sx, sx = 0;
    }
    if (sy < 0) {
        y -= static_cast<float>(sy), h += static_cast<float>(sy), sh += sy, sy = 0;
    }
    sw = std::min<int64_t>(sw, bitmap->width - sx);
    sh = std::min<int64_t>(sh, bitmap->height - sy);

    int64_t span = to_int(std::min(w, static_cast<float>(sw)));
    int64_t rows = to_int(std::min(h, static_cast<float>(sh)));
    if (x < 0) {
        sx += to_int(-x);
        span = to_int(static_cast<float>(span) + x);
    }
    if (y < 0) {
        sy += to_int(-y);
        rows = to_int(static_cast<float>(rows) + y);
    }
    int64_t col0 = x > 0 ? to_int(x) : 0, row0 = y > 0 ? to_int(y) : 0;
    if (static_cast<float>(sw) + x > static_cast<float>(canvas->width)) {
        span = to_int(static_cast<float>(span) -
                      (static_cast<float>(sw) + x - static_cast<float>(canvas->width)));
    }
    if (static_cast<float>(sh) + y > static_cast<float>(canvas->height)) {
        rows = to_int(static_cast<float>(rows) -
                      (static_cast<float>(sh) + y - static_cast<float>(canvas->height)));
    }
    span = std::min({span, canvas->width - col0, bitmap->width - sx});
    rows = std::min({rows, canvas->height - row0, bitmap->height - sy});
    if (span <= 0 || rows <= 0) return 0;

    float fx = x - std::floor(x), fy = y - std::floor(y);
    const auto* image = static_cast<const uint32_t*>(bitmap->pixels);
    auto at = [&](int64_t i, int64_t j) -> uint32_t {
        // Neighbours before the region's first row or column are transparent black.
        if (i < 0 || j < 0) return 0;
        return image[(sy + i) * bitmap->width + sx + j];
    };
    for (int64_t i = 0; i < rows; ++i) {
        uint32_t* row = canvas->pixels + (row0 + i) * canvas->width + col0;
        for (int64_t j = 0; j < span; ++j) {
            uint32_t ul = at(i - 1, j - 1), u = at(i - 1, j), l = at(i, j - 1), p = at(i, j);
            uint32_t v[4];
            for (int k = 0; k < 4; ++k) {
                int shift = 8 * k;
                v[k] = mix(channel(ul, shift), channel(u, shift), channel(l, shift),
                           channel(p, shift), fx, fy);
            }
            uint32_t a = v[3], d = row[j];
            uint32_t b = (channel(d, 0) * (255 - a) + v[0] * a) / 255;
            uint32_t g = (channel(d, 8) * (255 - a) + v[1] * a) / 255;
            uint32_t r = (channel(d, 16) * (255 - a) + v[2] * a) / 255;
            row[j] = rgb_word(r, g, b);
        }
    }
    return 0;
}
