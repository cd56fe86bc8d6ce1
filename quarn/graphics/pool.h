// The graphics memory pool: view surfaces live in one region that the display hands out, carved
// into first-fit blocks behind 32-byte headers (payloads stay 32-byte aligned). Free memory holds
// a fill pattern so that stray writes are reported when the memory is next handed out. When a
// surface does not fit, the least recently used one is evicted and the allocation retried.
// Engine records (views, screens, list nodes, descriptors) come from the heap via wmt_malloc.
#pragma once

#include <cstddef>
#include <cstdint>

#define WMT_POOL_MAGIC_FREE 0x46464646u
#define WMT_POOL_MAGIC_USED 0x55555555u
#define WMT_POOL_FILL_FREE 0xEEEEEEEEu
#define WMT_POOL_FILL_NEW 0xCDCDCDCDu
#define WMT_POOL_GRANULARITY 256u

struct wmt_pool {
    uint8_t* base;  // the first block header, 32-byte aligned
    uint32_t size;  // bytes, a multiple of 32
    uint32_t granularity;
};

// The header in front of every block, in the region itself. The owner slot is pointer-sized and
// takes eight of the header's spare bytes.
struct wmt_pool_block {
    uint32_t magic;
    uint32_t size;  // payload bytes
    void* owner;    // address of the pointer that refers to the block's surface, or null
    uint8_t reserved[32 - 8 - sizeof(void*)];
};
static_assert(sizeof(wmt_pool_block) == 32, "pool headers are 32 bytes");

typedef int32_t (*wmt_pool_fn)(void* payload, uint32_t size, void* owner, void* user);

int32_t wmt_pool_init(wmt_pool* pool, void* base, uint32_t size, uint32_t granularity);
void* wmt_pool_alloc(wmt_pool* pool, uint32_t size);
// 0; -1 null, -2 outside the pool, -3 not 32-byte aligned, -4 not a used block.
int32_t wmt_pool_free(wmt_pool* pool, void* payload);
wmt_pool_block* wmt_pool_next(const wmt_pool* pool, wmt_pool_block* header);
int32_t wmt_pool_foreach_used(wmt_pool* pool, wmt_pool_fn fn, void* user);
int32_t wmt_pool_reset(wmt_pool* pool, wmt_pool_fn fn, void* user);
// 0; -1 null, -2 unaligned, -3 not a used block.
int32_t wmt_pool_set_owner(void* payload, void* slot);
void* wmt_pool_get_owner(void* payload);
void wmt_pool_fill(uint32_t* words, uint32_t value, uint32_t count);
int32_t wmt_pool_release(wmt_pool* pool);

void* wmt_malloc(size_t size);
void wmt_free(void* block);

// The engine's one pool over the display's region. wmt_mem_init answers -1 for a region below
// 256 bytes (no pool then: every surface creation fails).
int32_t wmt_mem_init(intptr_t display);
int32_t wmt_mem_deinit(intptr_t display);
// Destroys the least recently stamped surface; 0, or -1 when there is none.
int32_t wmt_mem_evict(void);
int32_t wmt_mem_dump(void);
// The engine's pool (tests and the dump look at it).
wmt_pool* wmt_mem_pool(void);
