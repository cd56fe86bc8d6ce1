// The font layer of the e-book engine: a registry of font drivers chosen by file extension,
// 8 open fonts each with a lazily filled table of character widths, and glyph rendering that
// goes through the shared glyph cache when there is one and the size fits its cells.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ebook/ebook_private.h"

namespace {

// Opens fonts and serves two kinds of request: a glyph's bitmap or metrics, and a character's
// advance in pixels. Glyph requests set the size on the driver, then try the shared cache, and the
// driver draws only on a miss or when the cache cannot take the size. Width requests bypass the
// glyph cache and use the font's own byte table. Drivers must be registered before a font opens,
// and an open font has size 0 until font_set_size gives it one.
constexpr int32_t kWidthEntries = 65536;
constexpr uint8_t kNotMeasured = 255;

fontdrv_slot g_drivers[FONTDRV_SLOTS];
font_slot g_fonts[FONT_OPEN_MAX];

// Style and size changes call this, because a stored width holds for one style and size only.
void forget_widths(font_slot* font) { std::memset(font->widths, kNotMeasured, kWidthEntries); }

int32_t driver_render(font_slot* font, char16_t character, glyph_info* glyph) {
    if (!font->driver->ops.render) return -1;
    return font->driver->ops.render(font->handle, character, glyph);
}

void copy_metrics(glyph_info* to, const glyph_info& from) {
    to->width = from.width;
    to->rows = from.rows;
    to->left = from.left;
    to->top = from.top;
    to->advance = from.advance;
}

// Rendering through the shared cache (size at most the cell side).
int32_t render_cached(glyph_cache* cache, font_slot* font, char16_t character, int32_t size,
                      glyph_info* glyph) {
    const int32_t style = font->style;
    // The caller's buffer may be smaller than the square: at size 24 with capacity 400, 400 of the
    // 576 bytes are copied.
    const int32_t bytes = std::min<int32_t>(glyph->capacity, size * size);
    if (glyph_info* hit = glyph_cache_lookup(cache, font, character, size, style)) {
        copy_metrics(glyph, *hit);
        if (glyph->bitmap && hit->bitmap && bytes > 0)
            std::memcpy(glyph->bitmap, hit->bitmap, bytes);
        // The flag goes back only after the copy, since an unguarded cell can be taken for another
        // glyph at once.
        glyph_cache_unlock(cache);
        return 0;
    }
    if (!glyph->bitmap) {
        // A metrics request draws straight into a cache cell, so a later request for the bitmap
        // can hit. The cache flag stays held while the driver draws.
        glyph_info* cell = glyph_cache_reserve(cache, font, character, size, style);
        if (!cell) return -1;
        const int32_t result = driver_render(font, character, cell);
        *glyph = *cell;
        // The structure copy brought the cell's own pixel pointer along; the caller must not keep
        // it once the flag is released.
        glyph->bitmap = nullptr;
        glyph_cache_unlock(cache);
        return result;
    }
    // Here the driver draws into the caller's buffer without the cache flag, and only a successful
    // result is copied into a cell.
    const int32_t result = driver_render(font, character, glyph);
    if (result == 0) glyph_cache_insert(cache, font, glyph, character, size, style);
    return result;
}

}  // namespace

int32_t fontdrv_init(void) {
    ebook::registry_clear(g_drivers);
    for (font_slot& f : g_fonts) f = font_slot{};
    ttf_register();
    return 0;
}

int32_t fontdrv_register(const fontdrv_ops* ops, const char* name) {
    return ebook::registry_add(g_drivers, ops, name);
}

// Open fonts point into the driver table, so close those of this driver first: afterwards their
// operations are null and font_close no longer reaches the driver's close.
int32_t fontdrv_unregister(const char* name) { return ebook::registry_remove(g_drivers, name); }

font_slot* font_open(const char* path, int32_t size) {
    if (!path || size == 0) return nullptr;
    font_slot* font = nullptr;
    for (font_slot& f : g_fonts) {
        if (!f.driver) {
            font = &f;
            break;
        }
    }
    if (!font) return nullptr;
    // A path without a usable extension yields a null name, which matches no driver.
    fontdrv_slot* driver = ebook::registry_find(g_drivers, ebook::path_extension(path));
    if (!driver || !driver->ops.open) return nullptr;
    // The width table is allocated before the driver opens the file, so a failed allocation leaves
    // no driver handle to close.
    auto* widths = static_cast<uint8_t*>(std::malloc(kWidthEntries));
    if (!widths) return nullptr;
    void* handle = driver->ops.open(path, size);
    if (!handle) {
        std::free(widths);
        return nullptr;
    }
    *font = font_slot{.driver = driver, .handle = handle, .widths = widths, .style = 0, .size = 0};
    forget_widths(font);
    return font;
}

int32_t font_close(font_slot* font) {
    if (!font || !font->driver) return -1;
    if (font->driver->ops.close) font->driver->ops.close(font->handle);
    std::free(font->widths);
    *font = font_slot{};
    return 0;
}

int32_t font_control(font_slot* font, int32_t a, int32_t b) {
    if (!font || !font->driver || !font->driver->ops.control) return -1;
    return font->driver->ops.control(font->handle, a, b);
}

int32_t font_set_style(font_slot* font, int32_t value) {
    if (!font || !font->driver) return -1;
    font->style = uint8_t(value);
    forget_widths(font);
    // Without a set_style operation the answer is -1, yet the slot has already taken the new
    // style, which is also part of the glyph cache key.
    return font->driver->ops.set_style ? font->driver->ops.set_style(font->handle, value) : -1;
}

int32_t font_get_style(font_slot* font) { return font && font->driver ? font->style : -1; }

int32_t font_set_size(font_slot* font, int32_t pixels) {
    if (!font || !font->driver) return -1;
    forget_widths(font);
    font->size = uint8_t(pixels);
    return font->driver->ops.set_size ? font->driver->ops.set_size(font->handle, pixels) : -1;
}

int32_t font_get_size(font_slot* font) { return font && font->driver ? font->size : -1; }

int32_t font_render_glyph(font_slot* font, char16_t character, glyph_info* glyph) {
    if (!font) return -1;
    return font_render_glyph_at(font, character, font->size, glyph);
}

int32_t font_render_glyph_at(font_slot* font, char16_t character, int32_t size, glyph_info* glyph) {
    if (!font || !font->driver || !glyph) return -1;
    // The size goes to the driver and not to font->size. The cache key uses the same argument, so
    // a glyph drawn after a miss is filed under the size it was drawn at.
    if (font->driver->ops.set_size) font->driver->ops.set_size(font->handle, size);
    glyph_cache* cache = glyph_cache_shared();
    if (cache && size <= cache->side) return render_cached(cache, font, character, size, glyph);
    if (glyph->bitmap) return driver_render(font, character, glyph);
    // Metrics only: the driver still needs somewhere to draw.
    const int32_t bytes = size > 0 ? size * size : 0;
    // The extra byte keeps the request above zero for size 0. Size 300 allocates 90001 bytes,
    // while the 16-bit capacity is capped at 65535.
    auto* scratch = static_cast<uint8_t*>(std::calloc(size_t(bytes) + 1, 1));
    if (!scratch) return -1;
    glyph->bitmap = scratch;
    glyph->capacity = uint16_t(std::min(bytes, 0xFFFF));
    const int32_t result = driver_render(font, character, glyph);
    glyph->bitmap = nullptr;
    std::free(scratch);
    return result;
}

int32_t font_char_width(font_slot* font, char16_t character) {
    if (!font || !font->driver) return -1;
    uint8_t& entry = font->widths[character];
    if (entry == kNotMeasured) {
        // The null bitmap asks for metrics only. If the driver fails, the font's size is stored as
        // the width instead.
        glyph_info glyph{};
        entry = driver_render(font, character, &glyph) == 0 ? uint8_t(glyph.advance) : font->size;
    }
    return entry;
}
