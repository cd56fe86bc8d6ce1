// The renderer's pixel work: coverage bitmaps blended in the text colour onto the target, the
// LCD variant with a coverage per colour channel, and the underline block. Everything is cut to
// the clip rectangle; a render without target pixels draws nothing.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "quarn/graphics/ft_render.h"

namespace {

// Glyph bitmaps and underlines share one path: clipped cuts their rectangle to a span, and a loop
// walks the pixels left in it. The pixel writers check no bounds themselves, so they rely on the
// clip lying inside the target, as ft2_render_set_clip arranges. Grey coverage goes through a
// writer chosen once per call from the target type, while LCD coverage and underlines have their
// own loops. Colour comes from attr.color or from color_table, depending on the target.
struct span {
    int32_t x0, x1, y0, y1;  // exclusive ends
};

// The rectangle (left, top, width, rows) cut to the clip; empty when x0 >= x1 or y0 >= y1.
span clipped(const ft2_render* r, int32_t left, int32_t top, int32_t width, int32_t rows) {
    return {std::max(left, r->clip_left), std::min(left + width, r->clip_right),
            std::max(top, r->clip_top), std::min(top + rows, r->clip_bottom)};
}

void blend_argb32(ft2_render* r, int32_t x, int32_t y, uint32_t a) {
    auto* p = reinterpret_cast<uint32_t*>(r->pixels + size_t(y) * r->stride + size_t(x) * 4);
    const uint32_t color = uint32_t(r->attr.color);
    // Full coverage stores the colour exactly; the mix below divides by 256, so 255 over 255 would
    // come out as 65025 >> 8 = 254.
    if (a == 255) {
        *p = color;
        return;
    }
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t c = (color >> shift) & 0xFF;
        const uint32_t d = (*p >> shift) & 0xFF;
        out |= (((c * a + d * (255 - a)) >> 8) & 0xFF) << shift;
    }
    *p = out;
}

void blend_rgb565(ft2_render* r, int32_t x, int32_t y, uint32_t a) {
    // Rows are counted as width pixels of two bytes here; stride plays no part.
    auto* p = reinterpret_cast<uint16_t*>(r->pixels) + size_t(y) * r->width + x;
    const uint32_t color = uint32_t(r->attr.color);
    // Each old channel is moved to the top of an 8-bit value, so a 5-bit 31 becomes 248 and mixes
    // on the same scale as the text colour.
    const uint32_t d[3] = {(*p & 0xF800u) >> 8, (*p & 0x07E0u) >> 3, (*p & 0x1Fu) << 3};
    const uint32_t c[3] = {(color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF};
    uint32_t v[3];
    for (int i = 0; i < 3; ++i) v[i] = (c[i] * a + d[i] * (255 - a)) / 255;
    *p = uint16_t(((v[0] << 8) & 0xF800u) | ((v[1] << 3) & 0x07E0u) | ((v[2] >> 3) & 0x1Fu));
}

// Rows are stored bottom first without padding: with height 240, y = 0 lands in stored row 239.
uint8_t* rgb24_pixel(ft2_render* r, int32_t x, int32_t y) {
    return r->pixels + (size_t(r->height - 1 - y) * r->width + x) * 3;
}

void blend_rgb24(ft2_render* r, int32_t x, int32_t y, uint32_t a) {
    // The table entry for this coverage replaces the pixel, whose old value is never read.
    const uint32_t entry = r->color_table[a];
    uint8_t* p = rgb24_pixel(r, x, y);
    p[0] = uint8_t(entry);
    p[1] = uint8_t(entry >> 8);
    p[2] = uint8_t(entry >> 16);
}

using pixel_blend = void (*)(ft2_render*, int32_t, int32_t, uint32_t);

struct target_row {
    int32_t type;
    pixel_blend blend;
};

constexpr target_row kTargets[] = {
    {.type = FT2_TARGET_RGB565, .blend = blend_rgb565},
    {.type = FT2_TARGET_RGB24, .blend = blend_rgb24},
    {.type = FT2_TARGET_ARGB32, .blend = blend_argb32},
};

pixel_blend blend_for(int32_t type) {
    for (const target_row& t : kTargets)
        if (t.type == type) return t.blend;
    return nullptr;
}

}  // namespace

void ft2_render_blit(ft2_render* render, int32_t rows, int32_t width, int32_t pitch,
                     const uint8_t* coverage, int32_t left, int32_t top) {
    if (!render || !render->pixels || !coverage) return;
    pixel_blend blend = blend_for(render->target_type);
    if (!blend) return;
    const span s = clipped(render, left, top, width, rows);
    for (int32_t y = s.y0; y < s.y1; ++y) {
        // The index is relative to the uncut top and left, so a glyph at left = -3 with the clip
        // at 0 starts with its fourth coverage byte.
        const uint8_t* row = coverage + size_t(y - top) * pitch;
        for (int32_t x = s.x0; x < s.x1; ++x) {
            const uint32_t a = row[x - left];
            // Skipping zero coverage keeps the background, which blend_rgb24 would otherwise
            // overwrite with entry 0.
            if (a != 0) blend(render, x, y, a);
        }
    }
}

void ft2_render_blit_lcd(ft2_render* render, int32_t rows, int32_t width, int32_t pitch,
                         const uint8_t* coverage, int32_t left, int32_t top) {
    // Only 32-bit targets take subpixel coverage.
    if (!render || !render->pixels || !coverage || render->target_type != FT2_TARGET_ARGB32) return;
    const span s = clipped(render, left, top, width / 3, rows);
    const uint32_t color = uint32_t(render->attr.color);
    for (int32_t y = s.y0; y < s.y1; ++y) {
        const uint8_t* row = coverage + size_t(y - top) * pitch;
        for (int32_t x = s.x0; x < s.x1; ++x) {
            auto* p = reinterpret_cast<uint32_t*>(render->pixels + size_t(y) * render->stride +
                                                  size_t(x) * 4);
            const uint8_t* c = row + size_t(x - left) * 3;
            uint32_t out = 0;
            for (int i = 0; i < 3; ++i) {
                const int shift = 16 - 8 * i;  // red, green, blue
                const uint32_t sc = (color >> shift) & 0xFF;
                const uint32_t dc = (*p >> shift) & 0xFF;
                // The two weights add up to 255, so the sum is at most 65025 and its product with
                // 255, 16581375, still fits 32 bits.
                out |= (((sc * c[i] + dc * (255u - c[i])) * 255u >> 16) & 0xFF) << shift;
            }
            *p = out;
        }
    }
}

void ft2_render_underline(ft2_render* render, FT_Face face, int64_t x0, int64_t y0, int64_t x1,
                          int64_t y1) {
    if (!render || !render->pixels || !face || !face->size) return;
    const int64_t ppem = face->size->metrics.y_ppem;
    int32_t position = 0;
    int32_t thickness = 64;
    if (face->units_per_EM != 0) {
        // Font units become 1/64 pixel: -100 at 16 ppem and 1000 units per EM gives -102, below
        // the baseline.
        position = int16_t(face->underline_position * ppem * 64 / face->units_per_EM);
        thickness = int16_t(face->underline_thickness * ppem * 64 / face->units_per_EM);
    } else {
        position = int32_t(-(ppem * 64) / 4);
    }
    // Only a level line is drawn; a run whose pen changed height gets none.
    if (y0 != y1 || x0 == x1 || thickness == 0) return;
    const int64_t h64 = int64_t{render->height} * 64;
    const int32_t col0 = int32_t((std::min(x0, x1) + 32) >> 6);
    const int32_t col1 = int32_t((std::max(x0, x1) + 32) >> 6);
    // Subtracting from h64 turns upward y into rows from the top, and adding 32 rounds to the
    // nearest. With height 100, y0 = 3200, position -102 and thickness 51, row0 is 3309 >> 6 = 51
    // and row1 is 52.
    const int32_t row0 = int32_t((h64 - y0 - position - thickness / 2 + 32) >> 6);
    int32_t row1 = int32_t((h64 + thickness / 2 - y0 - position + 32) >> 6);
    // A thin line can round to no rows at all, so at least one is kept.
    if (row1 <= row0) row1 = row0 + 1;
    const span s = clipped(render, col0, row0, col1 - col0, row1 - row0);
    for (int32_t y = s.y0; y < s.y1; ++y) {
        for (int32_t x = s.x0; x < s.x1; ++x) {
            if (render->target_type == FT2_TARGET_ARGB32) {
                *reinterpret_cast<uint32_t*>(render->pixels + size_t(y) * render->stride +
                                             size_t(x) * 4) = uint32_t(render->attr.color);
            } else if (render->target_type == FT2_TARGET_RGB565) {
                reinterpret_cast<uint16_t*>(render->pixels)[size_t(y) * render->width + x] =
                    uint16_t(render->color_table[255]);
            } else {
                blend_rgb24(render, x, y, 255);
            }
        }
    }
}
