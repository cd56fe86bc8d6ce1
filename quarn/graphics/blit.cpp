// Image blits onto canvases: the alpha blend of format 0 images, the opaque copy that converts
// the other formats, the dispatch between them and the whole-image conveniences. The two paths
// clip differently on purpose (the blend refuses a destination left of or above the canvas, the
// copy clips it); both clip the source rectangle to the bitmap, so theme images of any size
// never make them read outside their pixels.
#include <cstring>

#include "quarn/graphics/dither.h"
#include "quarn/graphics/draw_image.h"
#include "quarn/graphics/draw_private.h"
#include "quarn/graphics/simd.h"

using namespace qn_draw_detail;

namespace {

// Geometry of one blit after clipping: span x rows pixels from the bitmap at (sx, sy) to the
// canvas at (dx, dy).
struct blit_area {
    int64_t dx;
    int64_t dy;
    int64_t sx;
    int64_t sy;
    int64_t span;
    int64_t rows;
};

// Converts one row of span pixels from a bitmap row into a canvas row.
typedef void (*row_copier)(void* dst, const void* src, int64_t span);

// Four pixels per 16-byte vector: the mask clears the alpha bytes.
typedef uint32_t pixel_quad __attribute__((vector_size(16)));

void copy_32_from_32(void* dst, const void* src, int64_t span) {
    auto* d = static_cast<uint32_t*>(dst);
    auto* s = static_cast<const uint32_t*>(src);
    const pixel_quad mask = {0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu};
    int64_t i = 0;
    for (; i + 4 <= span; i += 4) {
        pixel_quad quad;
        std::memcpy(&quad, s + i, sizeof quad);
        quad &= mask;
        std::memcpy(d + i, &quad, sizeof quad);
    }
    for (; i < span; ++i) d[i] = s[i] & 0x00FFFFFFu;
}
void copy_32_from_565(void* dst, const void* src, int64_t span) {
    auto* d = static_cast<uint32_t*>(dst);
    auto* s = static_cast<const uint16_t*>(src);
    for (int64_t i = 0; i < span; ++i) {
        uint32_t p = s[i];
        d[i] = ((p & 0xF800u) << 8) | ((p & 0x07E0u) << 5) | ((p & 0x001Fu) << 3);
    }
}
void copy_32_from_555(void* dst, const void* src, int64_t span) {
    auto* d = static_cast<uint32_t*>(dst);
    auto* s = static_cast<const uint16_t*>(src);
    for (int64_t i = 0; i < span; ++i) {
        uint32_t p = s[i];
        d[i] = ((p & 0x7C00u) << 9) | ((p & 0x03E0u) << 6) | ((p & 0x001Fu) << 3);
    }
}
void copy_565_from_565(void* dst, const void* src, int64_t span) {
    std::memcpy(dst, src, static_cast<size_t>(span) * 2);
}
// The widening copies through the vector kernels, when the processor has them.
void copy_32_from_565_fast(void* dst, const void* src, int64_t span) {
    auto widen = qn_simd()->widen_565;
    if (widen == nullptr) return copy_32_from_565(dst, src, span);
    widen(static_cast<uint32_t*>(dst), static_cast<const uint16_t*>(src), span);
}
void copy_32_from_555_fast(void* dst, const void* src, int64_t span) {
    auto widen = qn_simd()->widen_555;
    if (widen == nullptr) return copy_32_from_555(dst, src, span);
    widen(static_cast<uint32_t*>(dst), static_cast<const uint16_t*>(src), span);
}

// Opaque copy by [canvas is RGB565][bitmap format]; null: nothing is drawn.
constexpr row_copier kOpaqueCopiers[2][4] = {
    {copy_32_from_32, copy_32_from_32, copy_32_from_565_fast, copy_32_from_555_fast},
    {nullptr, nullptr, copy_565_from_565, nullptr},
};

// Clips the source rectangle to the bitmap. What is cut at the left or top moves the
// destination with it, so every pixel that is still drawn lands where it would have.
void clip_source(const qn_bitmap* b, wmt_rect d, wmt_rect s, int64_t* dx, int64_t* dy, int64_t* dw,
                 int64_t* dh, int64_t* sx, int64_t* sy, int64_t* sw, int64_t* sh) {
    *dx = d.x, *dy = d.y, *dw = d.w, *dh = d.h;
    *sx = s.x, *sy = s.y, *sw = s.w, *sh = s.h;
    if (*sx < 0) {
        *dx -= *sx, *dw += *sx, *sw += *sx, *sx = 0;
    }
    if (*sy < 0) {
        *dy -= *sy, *dh += *sy, *sh += *sy, *sy = 0;
    }
    *sw = std::min<int64_t>(*sw, b->width - *sx);
    *sh = std::min<int64_t>(*sh, b->height - *sy);
}

// Final guard shared by both paths: the area never leaves the canvas or the bitmap. The
// algorithms' own cuts already stay inside for every input they accept.
bool bound_area(const qn_canvas* c, const qn_bitmap* b, blit_area* a) {
    a->span = std::min({a->span, c->width - a->dx, b->width - a->sx});
    a->rows = std::min({a->rows, c->height - a->dy, b->height - a->sy});
    return a->span > 0 && a->rows > 0 && a->dx >= 0 && a->dy >= 0 && a->sx >= 0 && a->sy >= 0;
}

// The byte blend (s x a + d x (255 - a)) >> 8 on all four bytes, two bytes per multiply: each
// 16-bit lane holds at most 255 x 255, so lanes never carry into each other.
uint32_t blit_blend_word(uint32_t s, uint32_t d, uint32_t a) {
    uint32_t na = 255 - a;
    uint32_t even = (((s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * na) >> 8) & 0x00FF00FFu;
    uint32_t odd = (((s >> 8) & 0x00FF00FFu) * a + ((d >> 8) & 0x00FF00FFu) * na) & 0xFF00FF00u;
    return even | odd;
}

void blend_rows_565(qn_canvas* c, const qn_bitmap* b, const blit_area& a) {
    auto* canvas = reinterpret_cast<uint16_t*>(c->pixels);
    auto* image = static_cast<const uint32_t*>(b->pixels);
    auto vector_row = qn_simd()->blend_row_565;
    for (int64_t i = 0; i < a.rows; ++i) {
        uint16_t* d = canvas + (a.dy + i) * c->width + a.dx;
        const uint32_t* s = image + (a.sy + i) * b->width + a.sx;
        if (vector_row != nullptr) {
            vector_row(d, s, a.span);
            continue;
        }
        for (int64_t j = 0; j < a.span; ++j) {
            uint32_t alpha = s[j] >> 24;
            qn_rgb p = qn_rgb565_unpack(d[j]);
            d[j] = qn_rgb565_pack(exact_blend(channel(s[j], 16), p.r, alpha),
                                  exact_blend(channel(s[j], 8), p.g, alpha),
                                  exact_blend(channel(s[j], 0), p.b, alpha));
        }
    }
}

void blend_rows_32(qn_canvas* c, const qn_bitmap* b, const blit_area& a) {
    auto* image = static_cast<const uint32_t*>(b->pixels);
    auto vector_row = qn_simd()->blend_row_32;
    for (int64_t i = 0; i < a.rows; ++i) {
        uint32_t* d = c->pixels + (a.dy + i) * c->width + a.dx;
        const uint32_t* s = image + (a.sy + i) * b->width + a.sx;
        if (vector_row != nullptr) {
            vector_row(d, s, a.span);
            continue;
        }
        for (int64_t j = 0; j < a.span; ++j) {
            uint32_t alpha = s[j] >> 24;
            if (alpha == 255) {
                d[j] = s[j];
            } else if (alpha != 0) {
                d[j] = blit_blend_word(s[j], d[j], alpha);
            }
        }
    }
}

wmt_rect whole_of(const qn_bitmap* b) { return {0, 0, b->width, b->height}; }

}  // namespace

int32_t qn_draw_image_alpha(qn_canvas* canvas, const qn_bitmap* bitmap, const wmt_rect* dst,
                            const wmt_rect* src) {
    if (canvas == nullptr || bitmap == nullptr || dst == nullptr || src == nullptr) {
        return QN_ERR_PARAM;
    }
    if (canvas_bad(canvas) || bitmap_bad(bitmap) || bitmap->format != QN_FORMAT_ARGB8888) {
        return QN_ERR_PARAM;
    }
    if (dst->x < 0 || dst->x >= canvas->width || dst->y < 0 || dst->y >= canvas->height) {
        return QN_ERR_PARAM;
    }
    if (src->x < 0 || src->x >= bitmap->width || src->y < 0 || src->y >= bitmap->height) {
        return QN_ERR_PARAM;
    }
    int64_t dx, dy, dw, dh, sx, sy, sw, sh;
    clip_source(bitmap, *dst, *src, &dx, &dy, &dw, &dh, &sx, &sy, &sw, &sh);
    blit_area a{dx, dy, sx, sy, std::min(dw, sw), std::min(dh, sh)};
    // Both cuts use the source size, not the already limited span.
    if (dx + sw > canvas->width) a.span -= dx + sw - canvas->width;
    if (dy + sh > canvas->height) a.rows -= dy + sh - canvas->height;
    if (!bound_area(canvas, bitmap, &a)) return 0;

    if (canvas->format == QN_FORMAT_RGB565) {
        blend_rows_565(canvas, bitmap, a);
        return 0;
    }
    blend_rows_32(canvas, bitmap, a);
    if (bitmap->dither != 0) {
        return qn_dither_area(canvas->pixels + a.dy * canvas->width + a.dx, canvas->width,
                              static_cast<int32_t>(a.span), static_cast<int32_t>(a.rows));
    }
    return 0;
}

int32_t qn_draw_image_opaque(qn_canvas* canvas, const qn_bitmap* bitmap, const wmt_rect* dst,
                             const wmt_rect* src) {
    if (canvas == nullptr || bitmap == nullptr || dst == nullptr || src == nullptr) {
        return QN_ERR_PARAM;
    }
    if (canvas_bad(canvas) || bitmap_bad(bitmap)) return QN_ERR_PARAM;
    if (src->x >= bitmap->width || src->y >= bitmap->height) return QN_ERR_PARAM;
    if (src->w > bitmap->width || src->h > bitmap->height) return QN_ERR_PARAM;
    if (dst->x > canvas->width || dst->y > canvas->height) return QN_ERR_PARAM;
    if (int64_t{dst->x} + dst->w < 0 || int64_t{dst->y} + dst->h < 0) return QN_ERR_PARAM;

    int64_t dx, dy, dw, dh, sx, sy, sw, sh;
    clip_source(bitmap, *dst, *src, &dx, &dy, &dw, &dh, &sx, &sy, &sw, &sh);
    blit_area a{dx, dy, sx, sy, std::min(dw, sw), std::min(dh, sh)};
    if (dx < 0) {
        a.span += dx;
        a.sx -= dx;
        a.dx = 0;
    }
    if (dy < 0) {
        a.rows += dy;
        a.sy -= dy;
        a.dy = 0;
    }
    if (dx + sw > canvas->width) a.span -= dx + sw - canvas->width;
    if (dy + sh > canvas->height) a.rows -= dy + sh - canvas->height;

    row_copier copy = kOpaqueCopiers[canvas_is_565(canvas) ? 1 : 0][bitmap->format];
    if (copy == nullptr || !bound_area(canvas, bitmap, &a)) return 0;
    int32_t canvas_bpp = canvas_is_565(canvas) ? 2 : 4;
    int32_t bitmap_bpp = qn_bitmap_bytes_per_pixel(bitmap->format);
    auto* canvas_bytes = reinterpret_cast<uint8_t*>(canvas->pixels);
    auto* bitmap_bytes = static_cast<const uint8_t*>(bitmap->pixels);
    for (int64_t i = 0; i < a.rows; ++i) {
        copy(canvas_bytes + ((a.dy + i) * canvas->width + a.dx) * canvas_bpp,
             bitmap_bytes + ((a.sy + i) * bitmap->width + a.sx) * bitmap_bpp, a.span);
    }
    return 0;
}

int32_t qn_draw_image_rect(qn_canvas* canvas, const qn_bitmap* bitmap, const wmt_rect* dst,
                           const wmt_rect* src) {
    if (canvas == nullptr || bitmap == nullptr || dst == nullptr || src == nullptr) {
        return QN_ERR_PARAM;
    }
    if (bitmap->format == QN_FORMAT_ARGB8888) return qn_draw_image_alpha(canvas, bitmap, dst, src);
    return qn_draw_image_opaque(canvas, bitmap, dst, src);
}

int32_t qn_draw_image_at(qn_canvas* canvas, const qn_bitmap* bitmap, const wmt_rect* dst) {
    if (canvas == nullptr || bitmap == nullptr) return QN_ERR_PARAM;
    wmt_rect src = whole_of(bitmap);
    qn_draw_image_rect(canvas, bitmap, dst, &src);
    return 0;
}

int32_t qn_draw_image_origin(qn_canvas* canvas, const qn_bitmap* bitmap) {
    if (canvas == nullptr || bitmap == nullptr) return QN_ERR_PARAM;
    wmt_rect dst{canvas->origin_x, canvas->origin_y, bitmap->width, bitmap->height};
    wmt_rect src = whole_of(bitmap);
    qn_draw_image_rect(canvas, bitmap, &dst, &src);
    return 0;
}

int32_t qn_draw_image_origin_opaque(qn_canvas* canvas, const qn_bitmap* bitmap) {
    if (canvas == nullptr || bitmap == nullptr) return QN_ERR_PARAM;
    wmt_rect dst{canvas->origin_x, canvas->origin_y, bitmap->width, bitmap->height};
    wmt_rect src = whole_of(bitmap);
    return qn_draw_image_opaque(canvas, bitmap, &dst, &src);
}

int32_t qn_draw_image_opaque_at(qn_canvas* canvas, const qn_bitmap* bitmap, int32_t x, int32_t y) {
    if (canvas == nullptr || bitmap == nullptr) return QN_ERR_PARAM;
    wmt_rect dst{x, y, bitmap->width, bitmap->height};
    wmt_rect src = whole_of(bitmap);
    qn_draw_image_opaque(canvas, bitmap, &dst, &src);
    return 0;
}
