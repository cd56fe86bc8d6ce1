// Fixed-size block pools: blocks come from chunks that double in size (16, 32, 64 ... blocks)
// and go back on a free list, last in first out; nothing returns to the heap before the pool is
// destroyed. The pools are not locked: each user guards its own. The data-slot pool below is the
// one shared pool, and it has its lock and a bound on the slots held at once.
#include <cstring>

#include "quarn/orlolink/orlolink.h"

struct orlolink_block_pool {
    uint32_t block_size;
    size_t chunk_capacity;  // bytes of blocks in the next chunk, doubled before each new chunk
    bool zeroed;
    void* free_list;
    void* chunks;
    uint32_t in_use;
};

namespace {

// A chunk: a header of two words (next chunk, bytes used) followed by the blocks.
struct chunk_header {
    void* next;
    size_t used;
};

size_t chunk_bytes(const orlolink_block_pool* p) { return p->chunk_capacity; }

void* fresh_block(orlolink_block_pool* p) {
    auto* newest = static_cast<chunk_header*>(p->chunks);
    if (!newest || newest->used + p->block_size > chunk_bytes(p)) {
        p->chunk_capacity *= 2;
        void* raw = p->zeroed ? orlolink_calloc(sizeof(chunk_header) + chunk_bytes(p))
                              : orlolink_malloc(sizeof(chunk_header) + chunk_bytes(p));
        if (!raw) {
            p->chunk_capacity /= 2;
            return nullptr;
        }
        newest = static_cast<chunk_header*>(raw);
        newest->next = p->chunks;
        newest->used = 0;
        p->chunks = newest;
    }
    void* block = reinterpret_cast<uint8_t*>(newest + 1) + newest->used;
    newest->used += p->block_size;
    return block;
}

}  // namespace

orlolink_block_pool* orlolink_pool_create(uint32_t block_size, bool zeroed) {
    auto* p = static_cast<orlolink_block_pool*>(orlolink_calloc(sizeof(orlolink_block_pool)));
    if (!p) return nullptr;
    // A free block holds the free-list link, and blocks stay pointer-aligned.
    p->block_size = block_size < 8 ? 8 : (block_size + 7) & ~7u;
    p->chunk_capacity = size_t(8) * p->block_size;
    p->zeroed = zeroed;
    return p;
}

void* orlolink_pool_get(orlolink_block_pool* p) {
    if (!p) return nullptr;
    void* block = p->free_list;
    if (block) {
        std::memcpy(&p->free_list, block, sizeof(void*));
        if (p->zeroed) std::memset(block, 0, p->block_size);
    } else if (!(block = fresh_block(p))) {
        return nullptr;
    }
    ++p->in_use;
    return block;
}

bool orlolink_pool_put(orlolink_block_pool* p, void* block) {
    if (!p || !block) return false;
    std::memcpy(block, &p->free_list, sizeof(void*));
    p->free_list = block;
    if (p->in_use) --p->in_use;
    return p->in_use == 0;
}

void orlolink_pool_destroy(orlolink_block_pool* p) {
    if (!p) return;
    while (auto* c = static_cast<chunk_header*>(p->chunks)) {
        p->chunks = c->next;
        orlolink_free(c);
    }
    orlolink_free(p);
}

uint32_t orlolink_pool_in_use(const orlolink_block_pool* p) { return p ? p->in_use : 0; }

// ---- Data slots -----------------------------------------------------------------------------

namespace {

orlolink_block_pool* slot_pool;
orlolink_sem* slot_mutex;  // "data_slot_mutex": guards slot_pool

}  // namespace

int32_t orlolink_slot_init() {
    if (!slot_pool) slot_pool = orlolink_pool_create(sizeof(orlolink_data_slot), false);
    if (!slot_mutex) slot_mutex = orlolink_sem_create("data_slot_mutex", 1);
    if (slot_pool && slot_mutex) return 0;
    orlolink_slot_deinit();
    return -1;
}

orlolink_data_slot* orlolink_slot_get() {
    if (!slot_pool || !slot_mutex) return nullptr;
    orlolink_sem_wait(slot_mutex, ORLOLINK_WAIT_FOREVER);
    void* block = orlolink_pool_in_use(slot_pool) < ORLOLINK_SLOT_LIMIT
                      ? orlolink_pool_get(slot_pool)
                      : nullptr;
    orlolink_sem_post(slot_mutex);
    return static_cast<orlolink_data_slot*>(block);
}

void orlolink_slot_put(orlolink_data_slot* slot) {
    if (!slot || !slot_pool || !slot_mutex) return;
    orlolink_sem_wait(slot_mutex, ORLOLINK_WAIT_FOREVER);
    orlolink_pool_put(slot_pool, slot);
    orlolink_sem_post(slot_mutex);
}

void orlolink_slot_deinit() {
    orlolink_pool_destroy(slot_pool);
    slot_pool = nullptr;
    orlolink_handle_close(slot_mutex);
    slot_mutex = nullptr;
}

uint32_t orlolink_slot_in_use() {
    if (!slot_pool || !slot_mutex) return 0;
    orlolink_sem_wait(slot_mutex, ORLOLINK_WAIT_FOREVER);
    const uint32_t n = orlolink_pool_in_use(slot_pool);
    orlolink_sem_post(slot_mutex);
    return n;
}
