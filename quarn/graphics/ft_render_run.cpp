// Measuring and drawing a run of 16-bit characters. The pen moves in 1/64 pixel with y upwards
// from the target's bottom row, FreeType's convention; the baseline lies 0.83125 x the height
// below the y handed in. Every character takes the first face that has it (else an installed
// font that has it, else the last face's missing-glyph shape), then either the cached bitmap or a freshly loaded glyph:
//
//   character -> face -> cache hit ? blit cached bitmap
//                                  : load -> embolden / shear -> rotate -> place at pen
//                                         -> rasterise -> cache (grey) -> blit
//
// Measuring walks the same road without touching a pixel, so both answer the same end pen.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include "quarn/graphics/ft_render.h"

namespace {

enum class outcome { advanced, skipped, stop };

struct run {
    ft2_render* r;
    bool drawing;
    int64_t pen_x;
    int64_t pen_y;
    int32_t rotation;
    uint32_t variant;
};

// Whether a glyph with this advance would pass the clip's right edge where the run must end.
bool ends_run(const run& s, int64_t advance_x) {
    return (s.r->attr.style & QN_FONT_WHOLE_GLYPHS) && s.rotation == 0 &&
           s.pen_x + advance_x > int64_t{s.r->clip_right} * 64;
}

// The first face that has the character, then an installed font that has it; the last face
// with glyph 0 (its missing-glyph box) when none has it.
const ft2_face_slot& pick_face(ft2_render* r, const char16_t* text, int32_t position,
                               uint32_t* glyph) {
    for (int32_t i = 0; i < r->loaded; ++i) {
        *glyph = ft2_render_glyph_index(&r->slots[i], text, position);
        if (*glyph != 0) return r->slots[i];
    }
    if (const ft2_face_slot* fallback = ft2_render_fallback(r, text[position], glyph))
        return *fallback;
    *glyph = 0;
    return r->slots[r->loaded - 1];
}

int32_t target_row(const ft2_render* r, int64_t y_up) { return int32_t(r->height - y_up); }

outcome use_cached(run& s, const ft2_cached_glyph& g) {
    // The cached advance carries its sign in 16 bits: rotated text moves left and down too.
    const int64_t advance_x = int16_t(g.advance_x);
    const int64_t advance_y = int16_t(g.advance_y);
    if (ends_run(s, advance_x)) return outcome::stop;
    if (s.drawing) {
        ft2_render_blit(s.r, g.rows, g.width, g.width, g.pixels, int32_t(s.pen_x >> 6) + g.left,
                        target_row(s.r, (s.pen_y >> 6) + g.top));
    }
    s.pen_x += advance_x;
    s.pen_y += advance_y;
    return outcome::advanced;
}

void shear_outline(FT_Outline* outline) {
    for (int i = 0; i < outline->n_points; ++i) {
        FT_Vector& p = outline->points[i];
        p.x += (p.y + 2) >> 2;
    }
}

// Monochrome coverage widened to one byte a pixel, every set pixel full: false when the
// conversion fails.
bool draw_mono(run& s, FT_GlyphSlot gs) {
    FT_Bitmap wide;
    FT_Bitmap_Init(&wide);
    if (FT_Bitmap_Convert(s.r->library, &gs->bitmap, &wide, 1) != 0) {
        FT_Bitmap_Done(s.r->library, &wide);
        return false;
    }
    const size_t bytes = size_t(wide.rows) * size_t(wide.pitch < 0 ? -wide.pitch : wide.pitch);
    for (size_t i = 0; i < bytes; ++i)
        if (wide.buffer[i]) wide.buffer[i] = 255;
    if (s.drawing && wide.pitch > 0) {
        ft2_render_blit(s.r, int32_t(wide.rows), int32_t(wide.width), wide.pitch, wide.buffer,
                        gs->bitmap_left, target_row(s.r, gs->bitmap_top));
    }
    FT_Bitmap_Done(s.r->library, &wide);
    return true;
}

void cache_grey(run& s, const ft2_face_slot& slot, uint32_t glyph, FT_GlyphSlot gs,
                const FT_Vector& advance) {
    const FT_Bitmap& b = gs->bitmap;
    // Only packed bitmaps that fit the record's 8-bit sizes can be stored.
    if (b.pitch != int(b.width) || b.width > 255 || b.rows > 255) return;
    ft2_cached_glyph g;
    g.width = uint8_t(b.width);
    g.rows = uint8_t(b.rows);
    g.left = gs->bitmap_left - int32_t(s.pen_x >> 6);
    g.top = gs->bitmap_top - int32_t(s.pen_y >> 6);
    g.advance_x = uint16_t(advance.x);
    g.advance_y = uint16_t(advance.y);
    g.pixels = b.buffer;
    ft2_cache_put(s.r->cache, uint16_t(slot.font_id), uint16_t(glyph), s.r->attr.width,
                  s.r->attr.height, s.variant, &g);
}

outcome load_and_draw(run& s, const ft2_face_slot& slot, uint32_t glyph) {
    ft2_render* r = s.r;
    const int32_t style = r->attr.style;
    FT_Int32 flags = FT_LOAD_IGNORE_TRANSFORM;
    if (r->attr.size_mode < 0) flags |= FT_LOAD_NO_BITMAP;
    if (FT_Load_Glyph(slot.face, glyph, flags) != 0) return outcome::skipped;
    FT_GlyphSlot gs = slot.face->glyph;
    if (FT_GlyphSlot_Own_Bitmap(gs) != 0) return outcome::skipped;
    const bool outline = gs->format == FT_GLYPH_FORMAT_OUTLINE;
    if (style & QN_FONT_BOLD) FT_GlyphSlot_Embolden(gs);
    if ((style & QN_FONT_ITALIC) && outline) shear_outline(&gs->outline);
    FT_Vector advance = gs->advance;
    advance.x += FT_Pos(r->attr.spacing) * 64;
    if (s.rotation != 0) {
        FT_Matrix m = {r->matrix[0], r->matrix[1], r->matrix[2], r->matrix[3]};
        if (outline) FT_Outline_Transform(&gs->outline, &m);
        FT_Vector_Transform(&advance, &m);
    }
    if (outline) FT_Outline_Translate(&gs->outline, FT_Pos(s.pen_x), FT_Pos(s.pen_y));
    if (ends_run(s, advance.x)) return outcome::stop;
    if (gs->format == FT_GLYPH_FORMAT_BITMAP) {
        gs->bitmap_left += int32_t(s.pen_x >> 6);
        gs->bitmap_top += int32_t(s.pen_y >> 6);
    } else {
        const FT_Render_Mode mode =
            (style & QN_FONT_MONO) ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
        if (FT_Render_Glyph(gs, mode) != 0 || gs->format != FT_GLYPH_FORMAT_BITMAP)
            return outcome::skipped;
    }
    ++r->glyph_loads;
    const FT_Bitmap& b = gs->bitmap;
    if (b.pixel_mode == FT_PIXEL_MODE_MONO && b.width > 0 && b.rows > 0) {
        if (!draw_mono(s, gs)) return outcome::skipped;
    } else if (b.pixel_mode == FT_PIXEL_MODE_GRAY) {
        cache_grey(s, slot, glyph, gs, advance);
        if (s.drawing && b.pitch > 0) {
            ft2_render_blit(r, int32_t(b.rows), int32_t(b.width), b.pitch, b.buffer,
                            gs->bitmap_left, target_row(r, gs->bitmap_top));
        }
    } else if (b.pixel_mode == FT_PIXEL_MODE_LCD && s.drawing && b.pitch > 0) {
        ft2_render_blit_lcd(r, int32_t(b.rows), int32_t(b.width), b.pitch, b.buffer,
                            gs->bitmap_left, target_row(r, gs->bitmap_top));
    }
    s.pen_x += advance.x;
    s.pen_y += advance.y;
    return outcome::advanced;
}

int32_t walk(ft2_render* r, const char16_t* text, int32_t count, int32_t* x, int32_t* y,
             bool drawing) {
    if (!r || !text || !x || !y) return -1;
    if (count <= 0) return 0;
    if (!r->library || r->loaded <= 0 || !r->slots[0].face) return -2;
    // 53.2 / 64 of the height, truncated: 851 for a 16-pixel font.
    const int64_t base = int64_t{r->attr.height} * 532 / 10;
    run s = {.r = r,
             .drawing = drawing,
             .pen_x = int64_t{*x} * 64,
             .pen_y = (int64_t{r->height} - *y) * 64 - base,
             .rotation = r->attr.rotation,
             .variant = ft2_cache_variant(r->attr.style, r->attr.rotation, r->attr.spacing)};
    const int64_t start_x = s.pen_x;
    const int64_t start_y = s.pen_y;
    int32_t done = 0;
    for (; done < count; ++done) {
        if (drawing && s.rotation == 0 && s.pen_x > int64_t{r->clip_right} * 64) break;
        uint32_t glyph = 0;
        const ft2_face_slot& slot = pick_face(r, text, done, &glyph);
        ft2_cached_glyph cached;
        const outcome o = ft2_cache_get(r->cache, uint16_t(slot.font_id), uint16_t(glyph),
                                        r->attr.width, r->attr.height, s.variant, &cached) == 0
                              ? use_cached(s, cached)
                              : load_and_draw(s, slot, glyph);
        if (o == outcome::stop) break;
    }
    if (drawing && (r->attr.style & QN_FONT_UNDERLINE))
        ft2_render_underline(r, r->slots[0].face, start_x, start_y, s.pen_x, s.pen_y);
    *x = int32_t(s.pen_x >> 6);
    *y = int32_t(r->height - ((s.pen_y + base) >> 6));
    return done;
}

}  // namespace

int32_t ft2_render_measure(ft2_render* render, const char16_t* text, int32_t count, int32_t* x,
                           int32_t* y) {
    return walk(render, text, count, x, y, false);
}

int32_t ft2_render_draw(ft2_render* render, const char16_t* text, int32_t count, int32_t* x,
                        int32_t* y) {
    return walk(render, text, count, x, y, true);
}
