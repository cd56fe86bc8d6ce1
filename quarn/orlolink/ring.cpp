// Eight byte ring buffers in one table, addressed by index; each copy runs under the ring's own
// lock. Nothing in the engine uses them yet; they belong to its utility layer.
#include <cstdio>
#include <cstring>

#include "quarn/orlolink/orlolink.h"

namespace {

// Stores byte streams in fixed-capacity buffers that callers name by table index. Writes and reads
// move as much as fits or is stored and return that count, so a short or zero result is normal and
// nothing blocks for space or data. Creating and destroying take no ring lock, so callers must
// keep them apart from other use of the table.
struct ring {
    orlolink_sem* lock;
    uint8_t* buffer;  // null: the slot is free
    uint32_t capacity;
    uint32_t stored;
    uint32_t read_pos;
    uint32_t write_pos;
};

ring rings[8];

bool bad_index(int32_t i) { return i < 0 || i >= 8 || !rings[i].buffer; }

// Copies `n` bytes between the ring and `outside`, starting at `*pos`, wrapping at the end.
void copy_wrapped(ring& r, uint32_t* pos, uint8_t* outside, uint32_t n, bool into_ring) {
    // The part before the end of the buffer; the rest continues at its start. With capacity 8,
    // position 6 and 5 bytes, 2 go first, then 3, and the position becomes (6 + 5) % 8 = 3.
    const uint32_t first = n < r.capacity - *pos ? n : r.capacity - *pos;
    uint8_t* at = r.buffer + *pos;
    into_ring ? std::memcpy(at, outside, first) : std::memcpy(outside, at, first);
    if (n > first)
        into_ring ? std::memcpy(r.buffer, outside + first, n - first)
                  : std::memcpy(outside + first, r.buffer, n - first);
    *pos = (*pos + n) % r.capacity;
}

}  // namespace

// Forgets buffers without freeing them, so it belongs before the first create.
void orlolink_ring_init() { std::memset(rings, 0, sizeof rings); }

int32_t orlolink_ring_create(uint32_t capacity) {
    for (int32_t i = 0; i < 8; ++i) {
        ring& r = rings[i];
        if (r.buffer) continue;
        // A zero capacity would make the modulo in copy_wrapped divide by zero.
        if (capacity == 0) return -1;
        auto* buffer = static_cast<uint8_t*>(orlolink_malloc(capacity));
        if (!buffer) return -1;
        char label[16];
        std::snprintf(label, sizeof label, "rb_mutex_%d", int(i));
        orlolink_sem* lock = orlolink_sem_create(label, 1);
        if (!lock) {
            orlolink_free(buffer);
            return -1;
        }
        r = ring{lock, buffer, capacity, 0, 0, 0};
        return i;
    }
    return -1;
}

int32_t orlolink_ring_write(int32_t index, uint32_t length, const void* source) {
    if (bad_index(index)) return -1;
    ring& r = rings[index];
    orlolink_sem_wait(r.lock, ORLOLINK_WAIT_FOREVER);
    // With capacity 8 and 6 stored, a write of 5 takes only 2; unread bytes are not overwritten.
    const uint32_t room = r.capacity - r.stored;
    const uint32_t n = length < room ? length : room;
    // The const_cast is sound because copying into the ring only reads from `source`.
    copy_wrapped(r, &r.write_pos, const_cast<uint8_t*>(static_cast<const uint8_t*>(source)), n,
                 true);
    r.stored += n;
    orlolink_sem_post(r.lock);
    return int32_t(n);
}

int32_t orlolink_ring_read(int32_t index, uint32_t length, void* destination) {
    if (bad_index(index)) return -1;
    ring& r = rings[index];
    orlolink_sem_wait(r.lock, ORLOLINK_WAIT_FOREVER);
    const uint32_t n = length < r.stored ? length : r.stored;
    copy_wrapped(r, &r.read_pos, static_cast<uint8_t*>(destination), n, false);
    r.stored -= n;
    orlolink_sem_post(r.lock);
    return int32_t(n);
}

int32_t orlolink_ring_destroy(int32_t index) {
    if (bad_index(index)) return -1;
    orlolink_free(rings[index].buffer);
    orlolink_handle_close(rings[index].lock);
    // Clearing the entry nulls its buffer, which frees the index for the next create.
    rings[index] = ring{};
    return 0;
}

void orlolink_ring_deinit() {
    for (int32_t i = 0; i < 8; ++i)
        if (rings[i].buffer) orlolink_ring_destroy(i);
}
