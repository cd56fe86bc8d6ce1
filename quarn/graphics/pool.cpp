// First-fit block pool. Every block is a 32-byte header followed by its payload; the blocks tile
// the pool without gaps, so walking header to header visits all of them:
//
//   base                                                             base + size
//   | hdr | payload (used) | hdr | payload (free, 0xEEEEEEEE) | hdr | payload |
//
// A request takes a free block only when 32 bytes are left over for the header of the free rest,
// so a free block is never handed out whole.
#include "quarn/graphics/pool.h"

#include <cstdio>

#include "quarn/host/host.h"

namespace {

constexpr uint32_t kHeader = sizeof(wmt_pool_block);

wmt_pool_block* first_block(const wmt_pool* pool) {
    return reinterpret_cast<wmt_pool_block*>(pool->base);
}

uint8_t* payload_of(wmt_pool_block* h) { return reinterpret_cast<uint8_t*>(h) + kHeader; }

wmt_pool_block* header_of(void* payload) {
    return reinterpret_cast<wmt_pool_block*>(static_cast<uint8_t*>(payload) - kHeader);
}

void write_header(wmt_pool_block* h, uint32_t magic, uint32_t size) {
    wmt_pool_fill(reinterpret_cast<uint32_t*>(h), 0, kHeader / 4);
    h->magic = magic;
    h->size = size;
    h->owner = nullptr;
}

void fill_header(wmt_pool_block* h, uint32_t value) {
    wmt_pool_fill(reinterpret_cast<uint32_t*>(h), value, kHeader / 4);
}

// Reports every word of a payload about to be handed out that no longer holds the free pattern:
// something wrote into memory nobody owned.
void check_and_fill(uint8_t* payload, uint32_t size) {
    auto* words = reinterpret_cast<uint32_t*>(payload);
    for (uint32_t i = 0; i < size / 4; ++i) {
        if (words[i] != WMT_POOL_FILL_FREE) {
            std::printf("Bad data at [%08X] %08X.\n",
                        uint32_t(reinterpret_cast<uintptr_t>(&words[i])), words[i]);
        }
        words[i] = WMT_POOL_FILL_NEW;
    }
}

}  // namespace

void wmt_pool_fill(uint32_t* words, uint32_t value, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) words[i] = value;
}

int32_t wmt_pool_init(wmt_pool* pool, void* base, uint32_t size, uint32_t granularity) {
    if (!pool) return -1;
    auto addr = reinterpret_cast<uintptr_t>(base);
    const uint32_t skew = uint32_t((32 - (addr & 31)) & 31);
    addr += skew;
    size = size > skew ? size - skew : 0;
    size &= ~31u;
    pool->base = reinterpret_cast<uint8_t*>(addr);
    pool->granularity = granularity ? granularity : WMT_POOL_GRANULARITY;
    if (size < kHeader || !base) {
        pool->size = 0;  // too small for even one header: an empty pool that serves nothing
        return 0;
    }
    pool->size = size;
    wmt_pool_fill(reinterpret_cast<uint32_t*>(pool->base), WMT_POOL_FILL_FREE, size / 4);
    write_header(first_block(pool), WMT_POOL_MAGIC_FREE, size - kHeader);
    return 0;
}

wmt_pool_block* wmt_pool_next(const wmt_pool* pool, wmt_pool_block* header) {
    if (!pool || !header) return nullptr;
    const uint64_t next =
        uint64_t(reinterpret_cast<uint8_t*>(header) - pool->base) + kHeader + header->size;
    if (next >= pool->size) return nullptr;
    return reinterpret_cast<wmt_pool_block*>(pool->base + next);
}

void* wmt_pool_alloc(wmt_pool* pool, uint32_t n) {
    if (!pool || !pool->base || pool->size == 0 || n == 0) return nullptr;
    const uint64_t g = pool->granularity;
    const uint64_t r = (uint64_t(n) + g - 1) & ~(g - 1);
    if (r + kHeader > pool->size) return nullptr;
    for (wmt_pool_block* h = first_block(pool); h; h = wmt_pool_next(pool, h)) {
        if (h->magic != WMT_POOL_MAGIC_FREE || uint64_t(h->size) < r + kHeader) continue;
        const uint32_t rest = h->size - uint32_t(r) - kHeader;
        write_header(h, WMT_POOL_MAGIC_USED, uint32_t(r));
        write_header(reinterpret_cast<wmt_pool_block*>(payload_of(h) + r), WMT_POOL_MAGIC_FREE,
                     rest);
        check_and_fill(payload_of(h), uint32_t(r));
        return payload_of(h);
    }
    return nullptr;
}

int32_t wmt_pool_free(wmt_pool* pool, void* payload) {
    if (!pool || !payload) return -1;
    auto* p = static_cast<uint8_t*>(payload);
    if (!pool->base || p < pool->base + kHeader || p >= pool->base + pool->size) return -2;
    if (reinterpret_cast<uintptr_t>(p) & 31) return -3;
    // Find the block by walking, so that a pointer into the middle of a payload is never taken
    // for a header; the walk also yields the predecessor for merging.
    wmt_pool_block* prev = nullptr;
    wmt_pool_block* h = first_block(pool);
    while (h && payload_of(h) != p) {
        prev = h;
        h = wmt_pool_next(pool, h);
    }
    if (!h || h->magic != WMT_POOL_MAGIC_USED) return -4;

    wmt_pool_fill(reinterpret_cast<uint32_t*>(p), WMT_POOL_FILL_FREE, h->size / 4);
    h->magic = WMT_POOL_MAGIC_FREE;
    h->owner = nullptr;
    wmt_pool_block* next = wmt_pool_next(pool, h);
    if (next && next->magic == WMT_POOL_MAGIC_FREE) {
        h->size += next->size + kHeader;
        fill_header(next, WMT_POOL_FILL_FREE);
    }
    if (prev && prev->magic == WMT_POOL_MAGIC_FREE) {
        prev->size += h->size + kHeader;
        fill_header(h, WMT_POOL_FILL_FREE);
    }
    return 0;
}

int32_t wmt_pool_foreach_used(wmt_pool* pool, wmt_pool_fn fn, void* user) {
    if (!pool || !fn || !pool->base || pool->size == 0) return 0;
    for (wmt_pool_block* h = first_block(pool); h;) {
        wmt_pool_block* next = wmt_pool_next(pool, h);  // the callback may free the block
        if (h->magic == WMT_POOL_MAGIC_USED) {
            if (int32_t r = fn(payload_of(h), h->size, h->owner, user)) return r;
        }
        h = next;
    }
    return 0;
}

int32_t wmt_pool_reset(wmt_pool* pool, wmt_pool_fn fn, void* user) {
    if (!pool) return 0;
    if (fn) {
        if (int32_t r = wmt_pool_foreach_used(pool, fn, user)) return r;
    }
    if (!pool->base || pool->size == 0) return 0;
    wmt_pool_fill(reinterpret_cast<uint32_t*>(pool->base), WMT_POOL_FILL_FREE, pool->size / 4);
    write_header(first_block(pool), WMT_POOL_MAGIC_FREE, pool->size - kHeader);
    return 0;
}

int32_t wmt_pool_set_owner(void* payload, void* slot) {
    if (!payload) return -1;
    if (reinterpret_cast<uintptr_t>(payload) & 31) return -2;
    wmt_pool_block* h = header_of(payload);
    if (h->magic != WMT_POOL_MAGIC_USED) return -3;
    h->owner = slot;
    return 0;
}

void* wmt_pool_get_owner(void* payload) {
    if (!payload || (reinterpret_cast<uintptr_t>(payload) & 31)) return nullptr;
    wmt_pool_block* h = header_of(payload);
    return h->magic == WMT_POOL_MAGIC_USED ? h->owner : nullptr;
}

int32_t wmt_pool_release(wmt_pool*) { return 0; }

void* wmt_malloc(size_t size) { return qn_malloc(size); }

void wmt_free(void* block) { qn_free(block); }
