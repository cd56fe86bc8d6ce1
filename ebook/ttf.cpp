// The "TTF" font driver: one FreeType library and face per open font, made with the graphics
// engine's set-up (memory from the heap, the file read through the file layer), rendering one
// character at a time into an 8-bit coverage bitmap.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ebook/busy_flag.h"
#include "ebook/ebook.h"
#include "quarn/graphics/ft_render.h"

// Turns a character and a pixel size into metrics and coverage bytes. A font handle owns one
// holder, which in turn owns the FreeType library and face; opening builds them in that order and
// closing takes them down in reverse. Setting a size only records it, and the face is resized at
// the next render that asks for a different one. Driver renders on one font take turns through its
// busy flag, because they share the face and its single glyph slot.
struct ft_holder {
    FT_Library library;
    FT_Memory memory;
    ft2_face_slot face;
    int32_t pixel_size;  // last set on the face, 0 none yet
};

namespace {

// The state behind a driver handle. It starts zeroed, so the size is 0 until ttf_set_size is
// called.
struct ttf_font {
    int32_t reserved;
    int32_t style;
    int32_t size;
    int32_t busy;
    ft_holder* ft;
};

}  // namespace

// Also the clean-up path of ft_face_open, so the face may still be null. The face goes before the
// library, since FreeType needs the library alive to release it.
void ft_face_close(ft_holder* h) {
    if (!h) return;
    if (h->face.face) FT_Done_Face(h->face.face);
    h->face.face = nullptr;
    ft2_library_end(&h->library, &h->memory);
    std::free(h);
}

ft_holder* ft_face_open(const char* path) {
    // Zeroed memory gives a null face and no remembered size, which lets ft_face_close work on a
    // half-built holder.
    auto* h = static_cast<ft_holder*>(std::calloc(1, sizeof(ft_holder)));
    if (!h) return nullptr;
    if (ft2_library_start(&h->library, &h->memory) != 0) {
        std::printf("FT_Init_FreeType error!\n");
        ft_face_close(h);
        return nullptr;
    }
    const int32_t error = ft2_render_open_face(&h->library, &h->face, path, 0);
    if (error) {
        std::printf(error == FT_Err_Unknown_File_Format ? "FT_Err_Unknown_File_Format\n"
                                                        : "Error Type File !\n");
        ft_face_close(h);
        return nullptr;
    }
    return h;
}

void ft_render_char(ft_holder* h, char16_t character, int32_t pixel_size, uint8_t* bitmap,
                    int32_t capacity, glyph_info* metrics, bool copy) {
    FT_Face face = h->face.face;
    if (pixel_size != h->pixel_size) {
        // A width of 0 tells FreeType to use the height for both. The requested size is remembered
        // rather than the raised one, so repeating a negative size does not set the face again.
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::max(pixel_size, 1)));
        h->pixel_size = pixel_size;
    }
    // A character the face lacks maps to glyph index 0, the face's missing-glyph shape, so it
    // still yields metrics.
    FT_Load_Glyph(face, FT_Get_Char_Index(face, character), FT_LOAD_DEFAULT);
    FT_GlyphSlot slot = face->glyph;
    // A glyph loaded from an embedded bitmap strike is already a bitmap; only other formats need
    // rasterising.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP) FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL);
    const FT_Bitmap& b = slot->bitmap;
    metrics->width = int16_t(b.width);
    metrics->rows = int16_t(b.rows);
    metrics->left = int16_t(slot->bitmap_left);
    metrics->top = int16_t(slot->bitmap_top);
    // FreeType gives the advance in 1/64 pixel: 845 becomes 13, the fraction dropped.
    metrics->advance = int16_t(slot->advance.x >> 6);
    if (!copy || !bitmap || !b.buffer) return;
    // The 64-bit product cannot overflow before the capacity limits it. For 12 by 15 pixels and
    // capacity 100, the loop copies eight full rows, 96 bytes, then 4 bytes of the ninth.
    const int32_t bytes = std::min<int64_t>(capacity, int64_t(b.width) * b.rows);
    // Rows of exactly `width` bytes: FreeType's rows may be padded to its pitch.
    for (int32_t y = 0, done = 0; y < int32_t(b.rows) && done < bytes; ++y) {
        const int32_t n = std::min<int32_t>(int32_t(b.width), bytes - done);
        // With width 13 and pitch 16, row 2 is read from offset 32 and written at 26.
        std::memcpy(bitmap + done, b.buffer + int64_t(y) * b.pitch, size_t(n));
        done += n;
    }
}

// Still rasterises the glyph when needed, because width and rows come from the finished bitmap.
void ft_render_char_metrics(ft_holder* h, char16_t character, int32_t pixel_size,
                            glyph_info* metrics) {
    ft_render_char(h, character, pixel_size, nullptr, 0, metrics, false);
}

// The string belongs to the face, so it is valid only until ft_face_close.
const char* ft_face_family(const ft_holder* h) {
    return h && h->face.face ? h->face.face->family_name : nullptr;
}

namespace {

// The size argument is not used; a size reaches the font through ttf_set_size.
void* ttf_open(const char* path, int32_t) {
    auto* font = static_cast<ttf_font*>(std::calloc(1, sizeof(ttf_font)));
    if (!font) return nullptr;
    font->ft = ft_face_open(path);
    if (!font->ft) {
        std::free(font);
        return nullptr;
    }
    return font;
}

int32_t ttf_close(void* handle) {
    auto* font = static_cast<ttf_font*>(handle);
    if (!font) return 0;
    ft_face_close(font->ft);
    std::free(font);
    return 0;
}

int32_t ttf_control(void*, int32_t, int32_t) { return -1; }

// Gives the driver's setters their answer: changing size 16 to 24 returns 16.
int32_t swap_value(int32_t& field, int32_t value) {
    const int32_t old = field;
    field = value;
    return old;
}

int32_t ttf_set_style(void* h, int32_t v) {
    return swap_value(static_cast<ttf_font*>(h)->style, v);
}
int32_t ttf_get_style(void* h) { return static_cast<ttf_font*>(h)->style; }
int32_t ttf_set_size(void* h, int32_t v) { return swap_value(static_cast<ttf_font*>(h)->size, v); }
int32_t ttf_get_size(void* h) { return static_cast<ttf_font*>(h)->size; }

int32_t ttf_render(void* handle, char16_t character, glyph_info* glyph) {
    auto* font = static_cast<ttf_font*>(handle);
    if (!font || !glyph) return -1;
    // Held across the whole render, since each load overwrites the face's glyph slot and may
    // change its pixel size. The metrics path of the glyph cache arrives here with the cache flag
    // already held, so code under this flag must not take that one.
    ebook::busy_take(font->busy);
    if (glyph->bitmap)
        ft_render_char(font->ft, character, font->size, glyph->bitmap, glyph->capacity, glyph,
                       true);
    else
        ft_render_char_metrics(font->ft, character, font->size, glyph);
    ebook::busy_give(font->busy);
    return 0;
}

}  // namespace

const fontdrv_ops ttf_ops = {
    .open = ttf_open,
    .close = ttf_close,
    .control = ttf_control,
    .set_style = ttf_set_style,
    .get_style = ttf_get_style,
    .set_size = ttf_set_size,
    .get_size = ttf_get_size,
    .render = ttf_render,
};

// The registry copies the table into a free slot, so each call adds another entry; fontdrv_init
// clears the slots first. Names ignore case, so a path ending in ".ttf" finds this driver.
int32_t ttf_register(void) { return fontdrv_register(&ttf_ops, "TTF"); }
