// The glyph cache: a linear table of entries aged by lookups, each owning one fixed cell of the
// pool. A hit refreshes its entry; a full cache replaces the entry asked for least recently
// (the smallest age, the first in array order among equals). Nothing is allocated after creation.
#include "quarn/graphics/glyph_cache.h"

#include <cstring>

#include "quarn/host/host.h"

namespace {

constexpr const char* kTag = "ft2_cache";

// Style flags that change a glyph's pixels or advance (bold, italic, monochrome).
constexpr int32_t kStyleBold = 0x01;
constexpr int32_t kStyleItalic = 0x02;
constexpr int32_t kStyleMono = 0x40;

bool size_fits(const ft2_cache* cache, int32_t size_w, int32_t size_h) {
    return size_w >= 0 && size_h >= 0 && size_w <= cache->cell_size && size_h <= cache->cell_size;
}

bool key_equal(const ft2_cache_entry& e, uint16_t font_id, uint16_t glyph, int32_t size_w,
               int32_t size_h, uint32_t variant) {
    return e.font_id == font_id && e.glyph == glyph && e.size_w == size_w && e.size_h == size_h &&
           e.variant == variant;
}

void age_entry(ft2_cache_entry* e) {
    if (e->age > 0) --e->age;
}

uint8_t* cell_of(ft2_cache* cache, int32_t index) {
    return cache->pool + size_t(index) * size_t(cache->cell_size) * size_t(cache->cell_size);
}

int32_t entry_to_replace(const ft2_cache* cache) {
    if (cache->used < cache->capacity) return cache->used;
    int32_t best = 0;
    for (int32_t i = 1; i < cache->used; ++i)
        if (cache->entries[i].age < cache->entries[best].age) best = i;
    return best;
}

}  // namespace

uint32_t ft2_cache_variant(int32_t style, int32_t rotation, int32_t spacing) {
    uint32_t bits =
        uint32_t(style & (kStyleBold | kStyleItalic)) | ((style & kStyleMono) ? 4u : 0u);
    return bits | (uint32_t(rotation & 0x1FF) << 3) | (uint32_t(uint16_t(int16_t(spacing))) << 16);
}

ft2_cache* ft2_cache_create(int32_t capacity, int32_t cell_size) {
    if (capacity <= 0 || cell_size <= 0) {
        qn_log_debug(kTag, "param error\n");
        return nullptr;
    }
    auto* cache = static_cast<ft2_cache*>(qn_malloc(sizeof(ft2_cache)));
    if (!cache) {
        qn_log_debug(kTag, "malloc ft2_cache error\n");
        return nullptr;
    }
    const size_t entries_bytes = size_t(capacity) * sizeof(ft2_cache_entry);
    cache->entries = static_cast<ft2_cache_entry*>(qn_malloc(entries_bytes));
    if (!cache->entries) {
        qn_log_debug(kTag, "malloc ft2_cache item_list error\n");
        qn_free(cache);
        return nullptr;
    }
    const size_t pool_bytes = size_t(capacity) * size_t(cell_size) * size_t(cell_size);
    cache->pool = static_cast<uint8_t*>(qn_malloc(pool_bytes));
    if (!cache->pool) {
        qn_log_debug(kTag, "malloc ft2_cache data error\n");
        qn_free(cache->entries);
        qn_free(cache);
        return nullptr;
    }
    std::memset(cache->entries, 0, entries_bytes);
    std::memset(cache->pool, 0, pool_bytes);
    cache->used = 0;
    cache->capacity = capacity;
    cache->cell_size = cell_size;
    return cache;
}

void ft2_cache_destroy(ft2_cache* cache) {
    if (!cache) return;
    qn_free(cache->pool);
    qn_free(cache->entries);
    qn_free(cache);
}

int32_t ft2_cache_get(ft2_cache* cache, uint16_t font_id, uint16_t glyph, int32_t size_w,
                      int32_t size_h, uint32_t variant, ft2_cached_glyph* out) {
    if (!cache || !out || !size_fits(cache, size_w, size_h)) return -1;
    for (int32_t i = 0; i < cache->used; ++i) {
        ft2_cache_entry& e = cache->entries[i];
        if (!key_equal(e, font_id, glyph, size_w, size_h, variant)) {
            age_entry(&e);
            continue;
        }
        *out = e.record;
        out->pixels = cell_of(cache, i);
        e.age = FT2_CACHE_FRESH_AGE;
        for (int32_t k = i + 1; k < cache->used; ++k) age_entry(&cache->entries[k]);
        return 0;
    }
    return -1;
}

int32_t ft2_cache_put(ft2_cache* cache, uint16_t font_id, uint16_t glyph, int32_t size_w,
                      int32_t size_h, uint32_t variant, const ft2_cached_glyph* record) {
    if (!cache || !record || !size_fits(cache, size_w, size_h)) return -1;
    // The size key is the requested size, not the bitmap's: a bold or tall glyph can be larger
    // than a cell, and copying it would run into the next entry's pixels.
    if (record->width > cache->cell_size || record->rows > cache->cell_size) return -1;
    const size_t bytes = size_t(record->width) * record->rows;
    if (bytes > 0 && !record->pixels) return -1;
    const int32_t index = entry_to_replace(cache);
    if (index == cache->used) ++cache->used;
    ft2_cache_entry& e = cache->entries[index];
    e.glyph = glyph;
    e.size_w = uint16_t(size_w);
    e.size_h = uint16_t(size_h);
    e.age = FT2_CACHE_FRESH_AGE;
    e.font_id = font_id;
    e.variant = variant;
    e.record = *record;
    uint8_t* cell = cell_of(cache, index);
    if (bytes > 0) std::memcpy(cell, record->pixels, bytes);
    e.record.pixels = cell;
    return 0;
}
