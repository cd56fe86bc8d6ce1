// The engine's one graphics memory pool, laid over the display's region, and the view surfaces
// carved from it. Surfaces carry a use stamp; when a new surface does not fit, the least recently
// stamped one is destroyed (its view's surface field is the block's owner slot and becomes null,
// so the view is drawn whole at its next render) and the allocation is tried again.
#include <cstddef>
#include <cstdio>

#include "quarn/graphics/pool.h"
#include "quarn/graphics/surface.h"
#include "quarn/graphics/view.h"

namespace {

struct mem_state {
    wmt_pool pool{};
    uint8_t* region = nullptr;
    uint8_t* physical = nullptr;
    uint32_t region_size = 0;
    uint32_t next_stamp = 1;
};
mem_state g_mem;

uint32_t take_stamp() { return g_mem.next_stamp++; }

struct lru_pick {
    wmt_surface* surface = nullptr;
    uint32_t stamp = 0xFFFFFFFFu;
};

int32_t pick_oldest(void*, uint32_t, void* owner, void* user) {
    if (!owner) return 0;
    auto* pick = static_cast<lru_pick*>(user);
    wmt_surface* s = *static_cast<wmt_surface**>(owner);
    // Strictly smaller: on equal stamps the block at the lower address stays chosen.
    if (s && s->stamp < pick->stamp) {
        pick->surface = s;
        pick->stamp = s->stamp;
    }
    return 0;
}

int32_t dump_block(void* payload, uint32_t size, void* owner, void* user) {
    const char* name = "???";
    if (owner) {
        // The owner slot is a view's surface field.
        auto* view =
            reinterpret_cast<wmt_view*>(static_cast<uint8_t*>(owner) - offsetof(wmt_view, surface));
        name = view->name ? view->name : "";
    }
    std::printf("[%08X:%s] %d bytes.\n", uint32_t(reinterpret_cast<uintptr_t>(payload)), name,
                int32_t(size));
    *static_cast<int64_t*>(user) += size;
    return 0;
}

}  // namespace

wmt_pool* wmt_mem_pool(void) { return &g_mem.pool; }

int32_t wmt_mem_init(intptr_t display) {
    void* address = nullptr;
    void* physical = nullptr;
    const int32_t size = qn_display_get_framebuffer(display, 0, &address, &physical);
    if (size < 256 || !address) {
        g_mem = mem_state{};
        return -1;
    }
    g_mem.region = static_cast<uint8_t*>(address);
    g_mem.physical = static_cast<uint8_t*>(physical ? physical : address);
    g_mem.region_size = uint32_t(size);
    g_mem.next_stamp = 1;
    wmt_pool_init(&g_mem.pool, address, uint32_t(size), WMT_POOL_GRANULARITY);
    return 0;
}

int32_t wmt_mem_deinit(intptr_t) {
    wmt_pool_release(&g_mem.pool);
    return 0;
}

int32_t wmt_mem_evict(void) {
    lru_pick pick;
    wmt_pool_foreach_used(&g_mem.pool, pick_oldest, &pick);
    if (!pick.surface) return -1;
    std::printf("K");
    std::fflush(stdout);
    wmt_surface_destroy(pick.surface);
    return 0;
}

int32_t wmt_mem_dump(void) {
    std::printf("=======================================\n");
    int64_t total = 0;
    wmt_pool_foreach_used(&g_mem.pool, dump_block, &total);
    std::printf("Total %d bytes used, about %dKB.\n", int32_t(total),
                int32_t((total + 1023) / 1024));
    return 0;
}

int32_t wmt_surface_create(wmt_surface** slot, int32_t width, int32_t height, uint32_t flags) {
    if (!slot) return -1;
    // A surface without pixels, or one too large to describe, can never be served; refuse it
    // before evicting anything for it.
    const int64_t bytes = int64_t(width) * 4 * int64_t(height);
    if (width <= 0 || height <= 0 || bytes > int64_t(UINT32_MAX)) return -2;

    void* pixels = wmt_pool_alloc(&g_mem.pool, uint32_t(bytes));
    while (!pixels && wmt_mem_evict() == 0) pixels = wmt_pool_alloc(&g_mem.pool, uint32_t(bytes));
    if (!pixels) return -2;

    auto* s = static_cast<wmt_surface*>(wmt_malloc(sizeof(wmt_surface)));
    if (!s) {
        wmt_pool_free(&g_mem.pool, pixels);
        return -3;
    }
    *s = wmt_surface{};
    s->pixels = static_cast<uint32_t*>(pixels);
    s->device_address = g_mem.physical + (static_cast<uint8_t*>(pixels) - g_mem.region);
    s->width = width;
    s->height = height;
    s->valid = {0, 0, 0, 0};
    s->stride = width * 4;
    s->bits_per_pixel = 32;
    s->flags = flags;
    s->stamp = take_stamp();
    *slot = s;
    wmt_pool_set_owner(pixels, slot);
    return 0;
}

int32_t wmt_surface_stamp(wmt_surface* surface) {
    if (!surface) return -1;
    surface->stamp = take_stamp();
    return 0;
}

int32_t wmt_surface_destroy(wmt_surface* surface) {
    if (!surface) return 0;
    auto** slot = static_cast<wmt_surface**>(wmt_pool_get_owner(surface->pixels));
    wmt_pool_free(&g_mem.pool, surface->pixels);
    wmt_free(surface);
    if (slot) *slot = nullptr;
    return 0;
}
