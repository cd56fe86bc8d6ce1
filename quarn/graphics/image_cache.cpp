// A small cache of decoded bitmaps keyed by name: 35 buckets chosen by the caller (the name's
// hash modulo 35), at most 35 entries in all, the least recently used one evicted first. Entries
// hold copies; a hit answers a new copy that the caller owns.
#include <cstring>
#include <list>
#include <mutex>

#include "quarn/graphics/image_ops.h"

namespace {

constexpr size_t kNameMax = 259;

struct cache_entry {
    char name[kNameMax + 1];
    int32_t bucket;
    qn_bitmap* bitmap;
};

struct image_cache {
    std::mutex lock;  // guards everything below
    std::list<cache_entry*> buckets[QN_IMAGE_CACHE_SIZE];
    std::list<cache_entry*> usage;  // least recently used first
};

image_cache& cache() {
    static image_cache c;
    return c;
}

qn_bitmap* copy_bitmap(const qn_bitmap* src) {
    qn_bitmap* b = qn_bitmap_create(src->width, src->height, src->format);
    if (b == nullptr) return nullptr;
    if (src->pixels != nullptr && b->pixels != nullptr) {
        size_t bytes =
            static_cast<size_t>(src->width) * src->height * qn_bitmap_bytes_per_pixel(src->format);
        memcpy(b->pixels, src->pixels, bytes);
    }
    return b;
}

void drop(image_cache& c, cache_entry* e) {
    c.buckets[e->bucket].remove(e);
    c.usage.remove(e);
    qn_bitmap_free(e->bitmap);
    delete e;
}

bool valid_bucket(int32_t bucket) { return bucket >= 0 && bucket < QN_IMAGE_CACHE_SIZE; }

}  // namespace

int32_t qn_image_cache_put(int32_t bucket, const char* name, const qn_bitmap* bitmap) {
    if (!valid_bucket(bucket) || name == nullptr || bitmap == nullptr) return -1;
    image_cache& c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    if (c.usage.size() >= static_cast<size_t>(QN_IMAGE_CACHE_SIZE)) drop(c, c.usage.front());
    auto* e = new (std::nothrow) cache_entry{};
    if (e == nullptr) return -1;
    e->bitmap = copy_bitmap(bitmap);
    if (e->bitmap == nullptr) {
        delete e;
        return -1;
    }
    strncpy(e->name, name, kNameMax);
    e->bucket = bucket;
    c.buckets[bucket].push_back(e);
    c.usage.push_back(e);
    return 0;
}

qn_bitmap* qn_image_cache_get(int32_t bucket, const char* name) {
    if (!valid_bucket(bucket) || name == nullptr) return nullptr;
    image_cache& c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    for (cache_entry* e : c.buckets[bucket]) {
        if (strcmp(e->name, name) != 0) continue;
        c.usage.remove(e);
        c.usage.push_back(e);
        return copy_bitmap(e->bitmap);
    }
    return nullptr;
}

void qn_image_cache_clear(void) {
    image_cache& c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    while (!c.usage.empty()) drop(c, c.usage.front());
}
