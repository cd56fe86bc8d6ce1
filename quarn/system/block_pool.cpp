// The block pool: first-fit allocation inside one caller-supplied region.
//
//   region: [qn_block_pool 64 B][hdr|data....][hdr|data..][hdr|data.........]
//   hdr (16 B): size incl. header | prev offset | next offset | used
//
// Links are offsets from the region start (0 = none) rather than pointers, so the headers keep
// their 16 bytes on a 64-bit build. Every change of the chain happens under the pool's lock,
// a word taken with an atomic exchange and polled with 1 ms sleeps.
#include "quarn/system/block_pool.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "quarn/host/host.h"

// In a region made by qn_block_pool_init the first block starts right behind the record, at offset
// 64, so no block there has offset 0 and that value is free to mean none.
static_assert(sizeof(qn_block_pool) == 64, "the pool record fills the first 64 bytes");

namespace {

struct block_header {
    uint32_t size;  // bytes, header included
    uint32_t prev;
    uint32_t next;
    uint32_t used;  // 1 used, 0 free
};
static_assert(sizeof(block_header) == 16, "16-byte block headers");

constexpr uint32_t kHeader = sizeof(block_header);

block_header* header_at(qn_block_pool* pool, uint32_t offset) {
    return reinterpret_cast<block_header*>(reinterpret_cast<uint8_t*>(pool) + offset);
}

// Needs an address above the record and less than 4 GiB from it, as the cast keeps just 32 bits.
uint32_t offset_of(qn_block_pool* pool, const void* address) {
    return uint32_t(static_cast<const uint8_t*>(address) - reinterpret_cast<uint8_t*>(pool));
}

void* data_of(qn_block_pool* pool, uint32_t offset) {
    return reinterpret_cast<uint8_t*>(pool) + offset + kHeader;
}

// 0 stays 0, 1 gives 16 and 17 gives 32. In 64 bits INT32_MAX rounds up to 2147483648 without
// wrapping.
uint64_t round_up_16(int32_t size) { return (uint64_t(size) + 15) & ~uint64_t(15); }

// Not recursive: a holder that calls it again waits forever, so code that runs under the lock must
// not take it.
void pool_lock(qn_block_pool* pool) {
    while (pool->busy.exchange(1, std::memory_order_acquire) != 0) qn_sleep(1);
}

void pool_unlock(qn_block_pool* pool) { pool->busy.store(0, std::memory_order_release); }

// Makes a free block of `size` bytes at `offset`, linked between `prev` and `next`.
void link_new_block(qn_block_pool* pool, uint32_t offset, uint32_t size, uint32_t prev,
                    uint32_t next) {
    *header_at(pool, offset) = {.size = size, .prev = prev, .next = next, .used = 0};
    if (prev) header_at(pool, prev)->next = offset;
    if (next) header_at(pool, next)->prev = offset;
}

// Joins the block that follows `offset` into it.
void absorb_next(qn_block_pool* pool, uint32_t offset) {
    block_header* h = header_at(pool, offset);
    block_header* n = header_at(pool, h->next);
    h->size += n->size;
    h->next = n->next;
    if (h->next) header_at(pool, h->next)->prev = offset;
}

// The offset test matters because blocks added separately can be neighbours in the chain without
// touching in memory; joining those would hand out the gap between them.
bool next_is_free_neighbour(qn_block_pool* pool, uint32_t offset) {
    block_header* h = header_at(pool, offset);
    return h->next && !header_at(pool, h->next)->used && offset + h->size == h->next;
}

int32_t used_size_unlocked(qn_block_pool* pool) {
    uint64_t total = 0;
    for (uint32_t o = pool->first_block; o; o = header_at(pool, o)->next)
        if (header_at(pool, o)->used) total += header_at(pool, o)->size;
    std::printf("total_size:%d\n", int32_t(total));
    std::fflush(stdout);
    return int32_t(total);
}

// First fit from `start`; splits off the rest when more than 16 bytes would be left.
uint32_t find_block(qn_block_pool* pool, uint32_t start, uint64_t r) {
    for (uint32_t o = start; o; o = header_at(pool, o)->next) {
        block_header* h = header_at(pool, o);
        if (h->used || h->size - kHeader < r) continue;
        // In a free block of 256 a request for 100 becomes r = 112 and leaves 256 - 112 - 16 =
        // 128, which turns into a free block at o + 128. A rest of 16 would hold a header and no
        // data, so it stays with the block.
        if (h->size - r - kHeader > 16) {
            uint32_t rest = uint32_t(h->size - r - kHeader);
            h->size = uint32_t(r + kHeader);
            link_new_block(pool, o + h->size, rest, o, h->next);
        }
        h->used = 1;
        return o;
    }
    std::printf("error\n");
    used_size_unlocked(pool);
    return 0;
}

void* pool_allocate(qn_block_pool* pool, int32_t size) {
    if (!pool || size < 0) return nullptr;
    uint64_t r = round_up_16(size);
    pool->lock(pool);
    if (!pool->search_start) pool->search_start = pool->first_block;
    uint32_t o = find_block(pool, pool->search_start, r);
    if (!o) o = find_block(pool, pool->first_block, r);
    pool->unlock(pool);
    return o ? data_of(pool, o) : nullptr;
}

// The data pointer must come from this pool, as its header is looked up 16 bytes before it. The
// next block is joined first, so the previous one then takes in both: 64 free, 48 released and 80
// free become 128 and then 192.
void pool_release(qn_block_pool* pool, void* data) {
    if (!pool || !data) return;
    pool->lock(pool);
    uint32_t o = offset_of(pool, data) - kHeader;
    block_header* h = header_at(pool, o);
    h->used = 0;
    if (next_is_free_neighbour(pool, o)) absorb_next(pool, o);
    if (h->prev) {
        block_header* p = header_at(pool, h->prev);
        if (!p->used && h->prev + p->size == o) absorb_next(pool, h->prev);
    }
    pool->unlock(pool);
}

// Grows the block in place over its free neighbour when the two together are large enough.
bool grow_in_place(qn_block_pool* pool, uint32_t o, uint64_t r) {
    block_header* h = header_at(pool, o);
    if (!next_is_free_neighbour(pool, o)) return false;
    block_header* n = header_at(pool, h->next);
    uint64_t both = uint64_t(h->size) + n->size;
    if (both - kHeader < r) return false;
    // Blocks of 48 and 64 make 112. For r = 64 the rest is 32 and becomes a free block; for r = 80
    // it is 16, too little for a header with data, and the grown block keeps it.
    if (both - r - kHeader < 32) {
        absorb_next(pool, o);
        return true;
    }
    uint32_t after = n->next;
    h->size = uint32_t(r + kHeader);
    link_new_block(pool, o + h->size, uint32_t(both - r - kHeader), o, after);
    return true;
}

void* pool_resize(qn_block_pool* pool, void* data, int32_t size) {
    if (!pool || size < 0) return nullptr;
    uint64_t r = round_up_16(size);
    if (!data) return pool->allocate(pool, int32_t(r));
    uint32_t o = offset_of(pool, data) - kHeader;
    uint32_t old_size = header_at(pool, o)->size;
    if (old_size - kHeader >= r) return data;
    pool->lock(pool);
    bool grown = grow_in_place(pool, o, r);
    // Given back before the fallback, since allocate and release take the lock themselves.
    pool->unlock(pool);
    if (grown) return data;
    void* moved = pool->allocate(pool, int32_t(r));
    if (!moved) return nullptr;
    // Copies the old data size only. The new block is larger, since r is above old_size - kHeader
    // by now, and the old block is released after the copy.
    std::memcpy(moved, data, old_size - kHeader);
    pool->release(pool, data);
    return moved;
}

void* pool_allocate_zeroed(qn_block_pool* pool, int32_t count, int32_t size) {
    if (!pool || count < 0 || size < 0) return nullptr;
    int64_t total = int64_t(count) * size;  // checked: a wrapped product would under-allocate
    if (total > INT32_MAX) return nullptr;
    void* data = pool->allocate(pool, int32_t(total));
    // Clears count * size bytes; bytes added by rounding up to 16 keep their old content.
    if (data) std::memset(data, 0, size_t(total));
    return data;
}

}  // namespace

int32_t qn_block_pool_setup(qn_block_pool* pool, void* block, uint32_t size) {
    if (!pool) return -1;
    pool->first_block = 0;
    pool->search_start = 0;
    pool->busy.store(0);
    pool->lock = pool_lock;
    pool->unlock = pool_unlock;
    // The call below takes pool->lock, so the lock word and both function pointers must be set by
    // now.
    return qn_block_pool_add_block(pool, block, size);
}

// The block goes to the end of the chain and is not joined to a touching neighbour here; a later
// release can do that. The size includes the 16-byte header written at the block's start.
int32_t qn_block_pool_add_block(qn_block_pool* pool, void* block, uint32_t size) {
    if (!pool) return -1;
    pool->lock(pool);
    uint32_t o = offset_of(pool, block);
    uint32_t last = pool->first_block;
    while (last && header_at(pool, last)->next) last = header_at(pool, last)->next;
    if (!last) pool->first_block = o;
    link_new_block(pool, o, size, last, 0);
    pool->unlock(pool);
    return 0;
}

qn_block_pool* qn_block_pool_init(void* region, uint32_t size) {
    if (!region || reinterpret_cast<uintptr_t>(region) % alignof(qn_block_pool) != 0)
        return nullptr;
    // The smallest region is 64 + 2 * 16 = 96 bytes: the record, one header and 16 bytes of data.
    if (size < sizeof(qn_block_pool) + 2 * kHeader) return nullptr;
    auto* pool = new (region) qn_block_pool{};
    pool->allocate = pool_allocate;
    pool->release = pool_release;
    pool->resize = pool_resize;
    pool->allocate_zeroed = pool_allocate_zeroed;
    uint8_t* block = static_cast<uint8_t*>(region) + sizeof(qn_block_pool);
    if (qn_block_pool_setup(pool, block, size - uint32_t(sizeof(qn_block_pool))) != 0)
        return nullptr;
    return pool;
}

// Counts rounded sizes plus headers: a single allocation of 100 bytes split from a larger block
// gives 112 + 16 = 128.
int32_t qn_block_pool_used_size(qn_block_pool* pool) {
    if (!pool) return 0;
    pool->lock(pool);
    int32_t total = used_size_unlocked(pool);
    pool->unlock(pool);
    return total;
}
