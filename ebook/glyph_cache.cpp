// The shared cache of glyph bitmaps: square cells of one pixel pool, replaced strictly round
// robin, and a direct index by character holding one cell per character (a character rendered
// for another font, size or style takes the index entry over). The busy flag guards cells and
// index; a lookup hit and a reservation hand the flag to the caller.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ebook/busy_flag.h"
#include "ebook/ebook.h"

namespace {

// Keeps rendered glyphs for reuse under a key of character, font, size and style. A lookup reads
// the index entry and compares the rest of the key; after a miss the caller either reserves a cell
// to draw in or inserts a finished glyph, and both take the next cell in turn. Cells, index and
// pool are allocated together at creation and live until the cache is freed. A successful lookup
// or reservation must be paired with one unlock, or the next call that takes the flag cannot
// proceed.
constexpr int32_t kIndexEntries = 65536;
// Zero is a valid character value, so zeroed memory does not mark a cell as empty; creation writes
// this value into each one.
constexpr char16_t kEmpty = 0xFFFF;

glyph_cache* g_shared = nullptr;

// Takes the next cell for a character (flag held by the caller) and points the index at it.
glyph_cell* take_cell(glyph_cache* cache, font_slot* font, char16_t character, int32_t size,
                      int32_t style) {
    glyph_cell* cell = &cache->cell[cache->next];
    // The index entry is cleared only if it still points here. If 'A' went into cell 3 at size 16
    // and later into cell 7 at size 20, reusing cell 3 must leave the entry for cell 7 alone.
    if (cell->character != kEmpty && cache->index[cell->character] == cell)
        cache->index[cell->character] = nullptr;
    cache->next = (cache->next + 1) % cache->cells;
    cell->character = character;
    cell->font = font;
    cell->size = size;
    cell->style = style;
    cell->glyph = glyph_info{};
    cell->glyph.bitmap = cell->pixels;
    // At side 40 this is 1600; the largest side allowed, 255, gives 65025, which still fits 16
    // bits.
    cell->glyph.capacity = uint16_t(cache->side * cache->side);
    cache->index[character] = cell;
    return cell;
}

}  // namespace

int32_t glyph_cache_init(void) {
    if (!g_shared) g_shared = glyph_cache_create(GLYPH_CACHE_POOL, GLYPH_CACHE_SIDE);
    return 0;
}

int32_t glyph_cache_done(void) {
    if (g_shared) glyph_cache_free(g_shared);
    g_shared = nullptr;
    return 0;
}

glyph_cache* glyph_cache_shared(void) { return g_shared; }

glyph_cache* glyph_cache_create(int32_t pool_bytes, int32_t side) {
    if (side <= 0 || side > 255 || pool_bytes < side * side) return nullptr;
    // The default pool and side give 3145728 / 1600 = 1966 cells, with 128 bytes left over.
    const int32_t cells = pool_bytes / (side * side);
    auto* cache = static_cast<glyph_cache*>(std::calloc(1, sizeof(glyph_cache)));
    if (!cache) return nullptr;
    cache->index = static_cast<glyph_cell**>(std::calloc(kIndexEntries, sizeof(glyph_cell*)));
    cache->cell = static_cast<glyph_cell*>(std::calloc(size_t(cells), sizeof(glyph_cell)));
    cache->pool = static_cast<uint8_t*>(std::calloc(size_t(cells), size_t(side * side)));
    // The holder was zeroed and free accepts null, so one path covers whichever allocation failed.
    if (!cache->index || !cache->cell || !cache->pool) {
        std::free(cache->index);
        std::free(cache->cell);
        std::free(cache->pool);
        std::free(cache);
        return nullptr;
    }
    cache->cells = cells;
    cache->side = side;
    for (int32_t i = 0; i < cells; ++i) {
        cache->cell[i].character = kEmpty;
        cache->cell[i].pixels = cache->pool + size_t(i) * size_t(side * side);
    }
    return cache;
}

void glyph_cache_free(glyph_cache* cache) {
    if (!cache) return;
    // Taking the flag lets a current holder finish. It is not given back, because it lies in the
    // memory released below.
    glyph_cache_lock(cache);
    std::free(cache->cell);
    std::free(cache->pool);
    std::free(cache->index);
    std::free(cache);
}

// Does not take the flag itself. Lookups go by the index, so clearing it is what makes old glyphs
// unreachable; the turn position stays where it was.
void glyph_cache_reset(glyph_cache* cache) {
    if (!cache) return;
    for (int32_t i = 0; i < cache->cells; ++i) cache->cell[i].character = kEmpty;
    std::memset(cache->index, 0, kIndexEntries * sizeof(glyph_cell*));
}

void glyph_cache_lock(glyph_cache* cache) {
    if (cache) ebook::busy_take(cache->busy);
}

void glyph_cache_unlock(glyph_cache* cache) {
    if (cache) ebook::busy_give(cache->busy);
}

glyph_info* glyph_cache_lookup(glyph_cache* cache, font_slot* font, char16_t character,
                               int32_t size, int32_t style) {
    if (!cache) return nullptr;
    glyph_cache_lock(cache);
    glyph_cell* cell = cache->index[character];
    // A hit returns with the flag still held. A character cached at size 16 but asked for at size
    // 20 is a miss, and a miss releases the flag first.
    if (cell && cell->font == font && cell->size == size && cell->style == style)
        return &cell->glyph;
    glyph_cache_unlock(cache);
    return nullptr;
}

glyph_info* glyph_cache_reserve(glyph_cache* cache, font_slot* font, char16_t character,
                                int32_t size, int32_t style) {
    if (!cache || size > cache->side) return nullptr;
    glyph_cache_lock(cache);
    // The metrics start at zero but the pixels are still those of the cell's previous glyph, so
    // the caller must draw before unlocking. A null answer leaves the flag untaken.
    return &take_cell(cache, font, character, size, style)->glyph;
}

int32_t glyph_cache_insert(glyph_cache* cache, font_slot* font, const glyph_info* glyph,
                           char16_t character, int32_t size, int32_t style) {
    if (!cache || !glyph || size > cache->side) return -1;
    glyph_cache_lock(cache);
    glyph_cell* cell = take_cell(cache, font, character, size, style);
    // Bounded by both sides: size 16 with capacity 400 copies 256 bytes. As the size is at most
    // the cell side, the copy fits the cell.
    const int32_t bytes = std::min<int32_t>(size > 0 ? size * size : 0, glyph->capacity);
    if (glyph->bitmap && bytes > 0) std::memcpy(cell->pixels, glyph->bitmap, size_t(bytes));
    // The fields are copied singly so that the cell keeps its own bitmap pointer and capacity.
    cell->glyph.width = glyph->width;
    cell->glyph.rows = glyph->rows;
    cell->glyph.left = glyph->left;
    cell->glyph.top = glyph->top;
    cell->glyph.advance = glyph->advance;
    glyph_cache_unlock(cache);
    return 0;
}
