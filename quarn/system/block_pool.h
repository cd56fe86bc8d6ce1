// A first-fit allocator over one caller-supplied region: a doubly linked chain of blocks with
// 16-byte headers, split on allocation, joined with free neighbours on release, grown in place
// when it can. Links are 32-bit offsets from the region start, which keeps the record at 64
// bytes and the headers at 16 on a 64-bit build.
#pragma once

#include <atomic>
#include <cstdint>

struct qn_block_pool {
    uint32_t first_block;       // offset of the first block, 0 when none
    uint32_t search_start;      // offset where searches begin, 0 until the first allocation
    std::atomic<int32_t> busy;  // the pool's lock word
    int32_t reserved;
    void (*lock)(qn_block_pool* pool);
    void (*unlock)(qn_block_pool* pool);
    void* (*allocate)(qn_block_pool* pool, int32_t size);
    void (*release)(qn_block_pool* pool, void* data);
    void* (*resize)(qn_block_pool* pool, void* data, int32_t size);
    void* (*allocate_zeroed)(qn_block_pool* pool, int32_t count, int32_t size);
};

// The pool record at the start of the region, or null (region null or misaligned, or too
// small or too large for one block behind the record).
qn_block_pool* qn_block_pool_init(void* region, uint32_t size);
int32_t qn_block_pool_setup(qn_block_pool* pool, void* block, uint32_t size);      // 0, -1
int32_t qn_block_pool_add_block(qn_block_pool* pool, void* block, uint32_t size);  // 0, -1
// Sum of the sizes of all used blocks, headers included; also printed as "total_size:%d\n".
int32_t qn_block_pool_used_size(qn_block_pool* pool);
