// The glyph cache: coverage bitmaps of recently drawn small glyphs with the metrics that place
// them, kept in fixed cells cut from one pool at creation so that a glyph seen before is blitted
// straight from memory. It knows nothing of FreeType; it stores bytes and numbers under a key.
#pragma once

#include <cstdint>

// What a hit hands back. `pixels` holds width x rows coverage bytes, rows packed, and points into
// the entry's own cell: it stays valid until the next ft2_cache_put.
struct ft2_cached_glyph {
    uint8_t width;
    uint8_t rows;
    int32_t left;        // bitmap left edge relative to the pen, pixels
    int32_t top;         // bitmap top edge relative to the pen, pixels, upwards positive
    uint16_t advance_x;  // pen advance in 1/64 pixel (the low 16 bits; read back as signed)
    uint16_t advance_y;
    const uint8_t* pixels;
};

struct ft2_cache_entry {
    uint16_t glyph;    // key: glyph index in its font
    uint16_t size_w;   // key: requested font width in pixels
    uint16_t size_h;   // key: requested font height in pixels
    uint16_t age;      // 1500 when stored or hit, one less at every lookup that misses it
    uint16_t font_id;  // key: load number of the font
    uint32_t variant;  // key: style bits, rotation and spacing (ft2_cache_variant)
    ft2_cached_glyph record;
};

struct ft2_cache {
    int32_t used;
    int32_t capacity;
    int32_t cell_size;  // the largest width and height stored
    ft2_cache_entry* entries;
    uint8_t* pool;  // capacity cells of cell_size x cell_size bytes, entry k owning cell k
};

enum : int32_t { FT2_CACHE_FRESH_AGE = 1500 };

// The part of the key that tells glyphs of one font, glyph and size apart when they are drawn
// differently: emboldened, sheared or monochrome glyphs, rotated glyphs, and advances that carry
// a letter spacing must never be handed out for one another.
uint32_t ft2_cache_variant(int32_t style, int32_t rotation, int32_t spacing);

ft2_cache* ft2_cache_create(int32_t capacity, int32_t cell_size);
void ft2_cache_destroy(ft2_cache* cache);
// 0 and the record on a hit; -1 on a miss, for a null cache or a size above the cell size.
int32_t ft2_cache_get(ft2_cache* cache, uint16_t font_id, uint16_t glyph, int32_t size_w,
                      int32_t size_h, uint32_t variant, ft2_cached_glyph* out);
// Stores the record and a copy of its coverage bytes: 0, or -1 for a null cache, a size above
// the cell size, or a bitmap wider or taller than a cell (such a glyph is drawn uncached).
int32_t ft2_cache_put(ft2_cache* cache, uint16_t font_id, uint16_t glyph, int32_t size_w,
                      int32_t size_h, uint32_t variant, const ft2_cached_glyph* record);
