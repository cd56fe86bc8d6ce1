// Link messages: a header, a signature of one-letter type codes and a body of packed
// little-endian values, built straight into the data slots that become frames. This file holds
// the pools, construction, the header accessors and writing; reading is in message_read.cpp.
#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstring>
#include <new>

#include "quarn/orlolink/message_private.h"

// A message starts as a pooled record owning one data slot, whose frame holds the header and the
// signature. Body bytes then go through orlolink_message_write_bytes, which chains on another slot
// whenever the last block is full, while the append calls add the matching type codes. A structure
// array has to be opened, continued and closed in that order, because its element count is only
// settled at the close. The record is reference counted, and the last free returns its slots,
// merge buffers and storage. The pools must be initialised first; without them no record can be
// taken.
static_assert(std::endian::native == std::endian::little, "values are copied as they lie");

namespace orlolink_detail {

namespace {

// The links stay the first member: orlolink_message_free casts the node it pops straight back to
// the record.
struct merge_record {
    node links;
    void* buffer;
};

orlolink_block_pool* message_pool;
orlolink_block_pool* merge_pool;
orlolink_sem* message_pool_mutex;  // "msg_pool_mutex"
orlolink_sem* merge_pool_mutex;    // "merge_pool_mutex"

// A missing pool or semaphore gives null, so taking a block before initialisation fails like an
// exhausted pool.
void* pool_get(orlolink_block_pool* pool, orlolink_sem* mutex) {
    if (!pool || !mutex) return nullptr;
    lock(mutex);
    void* b = orlolink_pool_get(pool);
    unlock(mutex);
    return b;
}

void pool_put(orlolink_block_pool* pool, orlolink_sem* mutex, void* block) {
    lock(mutex);
    orlolink_pool_put(pool, block);
    unlock(mutex);
}

}  // namespace

// Zero doubles as the answer "not basic", on which is_basic rests, so 'a' and the brackets are
// refused wherever a single value is expected.
uint32_t basic_size(int code) {
    switch (code) {
    case 'y':
    case 'b':
        return 1;
    case 'n':
    case 'q':
        return 2;
    case 'i':
    case 'u':
    case 's':
        return 4;
    case 'x':
    case 't':
    case 'd':
        return 8;
    default:
        return 0;
    }
}

orlolink_message* message_take_record() {
    void* block = pool_get(message_pool, message_pool_mutex);
    if (!block) return nullptr;
    // The pool is created without zeroing, so the value-initialisation here is what starts
    // capacity, the cursors and the read positions at 0.
    auto* m = new (block) orlolink_message{};
    m->refs = 1;
    m->signature_limit = ORLOLINK_SIGNATURE_LIMIT;
    return m;
}

// The buffer belongs to the message and lives until its last reference is freed, so a caller must
// not free it.
void* merge_buffer(orlolink_message* m, size_t size) {
    auto* r = static_cast<merge_record*>(pool_get(merge_pool, merge_pool_mutex));
    if (!r) return nullptr;
    // A size of 0 is raised to 1 so that a null result can only mean failure.
    r->buffer = orlolink_calloc(size ? size : 1);
    if (!r->buffer) {
        pool_put(merge_pool, merge_pool_mutex, r);
        return nullptr;
    }
    m->merges.push_back(&r->links);
    return r->buffer;
}

orlolink_data_slot* message_slots(orlolink_message* m) { return m->slots.head; }

// Each frame carries its own 24-byte header: a body of 2009 bytes needs two blocks, so with the
// header slot three frames add 72 bytes.
uint32_t message_total(const orlolink_message* m) {
    return orlolink_message_header_length(m) + orlolink_message_body_length(m) +
           ORLOLINK_FRAME_HEADER * orlolink_message_frame_count(m);
}

}  // namespace orlolink_detail

using namespace orlolink_detail;

// Creates only what is still missing, so a repeated call is harmless; if one piece fails, all four
// are torn down and -1 is returned.
int32_t orlolink_message_pools_init() {
    if (!message_pool) message_pool = orlolink_pool_create(sizeof(orlolink_message), false);
    if (!merge_pool) merge_pool = orlolink_pool_create(sizeof(merge_record), false);
    if (!message_pool_mutex) message_pool_mutex = orlolink_sem_create("msg_pool_mutex", 1);
    if (!merge_pool_mutex) merge_pool_mutex = orlolink_sem_create("merge_pool_mutex", 1);
    if (message_pool && merge_pool && message_pool_mutex && merge_pool_mutex) return 0;
    orlolink_message_pools_deinit();
    return -1;
}

void orlolink_message_pools_deinit() {
    orlolink_pool_destroy(message_pool);
    orlolink_pool_destroy(merge_pool);
    orlolink_handle_close(message_pool_mutex);
    orlolink_handle_close(merge_pool_mutex);
    // Cleared so that pool_get refuses from now on and a later init builds the pools anew.
    // Messages return to these pools when freed, so they have to be gone before this runs.
    message_pool = merge_pool = nullptr;
    message_pool_mutex = merge_pool_mutex = nullptr;
}

// Serials run from 11 to 65535. Zero is never produced, which leaves it free to mean "choose one"
// in orlolink_message_new. The atomic counter gives concurrent callers different steps, and its
// own 32-bit wrap falls on a multiple of 65536, so the sequence is not disturbed.
uint16_t orlolink_next_serial() {
    static std::atomic<uint32_t> counter{11};
    uint32_t s = counter.fetch_add(1);
    while (s % 65536 < 11) s = counter.fetch_add(1);  // 65535 is followed by 11
    return uint16_t(s);
}

// A serial of 0 asks for a fresh one. The caller gets the only reference; null means that no
// record or no slot was to be had.
orlolink_message* orlolink_message_new(int32_t connection, uint16_t serial, uint8_t type,
                                       uint8_t flags) {
    orlolink_message* m = message_take_record();
    orlolink_data_slot* slot = m ? orlolink_slot_get() : nullptr;
    if (!slot) {
        if (m) orlolink_message_free(m);
        return nullptr;
    }
    m->slots.push_back(slot);
    m->connection = connection;
    uint8_t* h = message_header(m);
    put16(h + M_MAGIC, MESSAGE_MAGIC);
    h[M_ENDIAN] = 'l';
    h[M_TYPE] = type;
    h[M_FLAGS] = flags;
    h[M_VERSION] = 1;
    put16(h + M_SERIAL, serial ? serial : orlolink_next_serial());
    put32(h + M_BODY_LENGTH, 0);
    // The signature length counts the closing NUL, so an empty signature has length 1.
    put32(h + M_SIGNATURE_LENGTH, 1);
    h[M_SIGNATURE] = 0;
    return m;
}

orlolink_message* orlolink_message_signal(int32_t connection, uint8_t flags) {
    return orlolink_message_new(connection, 0, ORLOLINK_SIGNAL, flags);
}

// The reply carries the request's serial, connection and flags, the priority bits included, so the
// peer can pair the two.
orlolink_message* orlolink_message_reply(const orlolink_message* request) {
    if (!request) return nullptr;
    return orlolink_message_new(request->connection, orlolink_message_serial(request),
                                ORLOLINK_REPLY, message_header(request)[M_FLAGS]);
}

orlolink_message* orlolink_message_request(int32_t connection, uint8_t flags) {
    return orlolink_message_new(connection, 0, ORLOLINK_REQUEST, flags);
}

orlolink_message* orlolink_message_ref(orlolink_message* m) {
    if (m) ++m->refs;
    return m;
}

// Drops one reference, and only the last one releases anything. Texts and arrays that reading
// handed out point into the slots or merge buffers, so they end here too.
void orlolink_message_free(orlolink_message* m) {
    if (!m || --m->refs > 0) return;
    m->slots.release();
    while (node* n = m->merges.pop_front()) {
        auto* r = reinterpret_cast<merge_record*>(n);
        orlolink_free(r->buffer);
        pool_put(merge_pool, merge_pool_mutex, r);
    }
    // The record was built by placement new in pool storage, so its destructor is run by hand
    // before the block goes back.
    m->~orlolink_message();
    pool_put(message_pool, message_pool_mutex, m);
}

uint8_t orlolink_message_type(const orlolink_message* m) { return message_header(m)[M_TYPE]; }
uint8_t orlolink_message_set_type(orlolink_message* m, uint8_t type) {
    const uint8_t old = message_header(m)[M_TYPE];
    message_header(m)[M_TYPE] = type;
    return old;
}
uint16_t orlolink_message_serial(const orlolink_message* m) {
    return get16(message_header(m) + M_SERIAL);
}
uint16_t orlolink_message_set_serial(orlolink_message* m, uint16_t serial) {
    const uint16_t old = orlolink_message_serial(m);
    put16(message_header(m) + M_SERIAL, serial);
    return old;
}
uint8_t orlolink_message_priority(const orlolink_message* m) {
    return message_header(m)[M_FLAGS] & 3;
}
// The priority is the low two bits of the flags and the rest are kept: flags 0x0D with priority 2
// become 0x0E, and 1 is returned.
uint8_t orlolink_message_set_priority(orlolink_message* m, uint8_t priority) {
    uint8_t& flags = message_header(m)[M_FLAGS];
    const uint8_t old = flags & 3;
    flags = uint8_t((flags & ~3) | (priority & 3));
    return old;
}
uint32_t orlolink_message_header_length(const orlolink_message* m) {
    return MESSAGE_HEADER + get32(message_header(m) + M_SIGNATURE_LENGTH);
}
uint32_t orlolink_message_body_length(const orlolink_message* m) {
    return get32(message_header(m) + M_BODY_LENGTH);
}
// Capacity grows by whole blocks, so the division counts the body slots, and the 1 is the header
// slot.
uint32_t orlolink_message_frame_count(const orlolink_message* m) {
    return m->capacity / ORLOLINK_BLOCK + 1;
}
int32_t orlolink_message_connection(const orlolink_message* m) { return m->connection; }
const char* orlolink_message_signature(const orlolink_message* m) {
    return message_signature_text(m);
}

// ---- Writing --------------------------------------------------------------------------------

namespace {

// The new code overwrites the old NUL and a new one follows: with length 1, 'u' goes to index 0,
// the NUL to index 1, and the length becomes 2.
bool append_code(orlolink_message* m, int code) {
    uint8_t* h = message_header(m);
    const uint32_t length = get32(h + M_SIGNATURE_LENGTH);
    if (length >= m->signature_limit) return false;
    char* signature = message_signature_text(m);
    signature[length - 1] = char(code);
    signature[length] = 0;
    put32(h + M_SIGNATURE_LENGTH, length + 1);
    return true;
}

// A string is a 4-byte length that includes the NUL, then the text: "abc" is written as 4 and four
// bytes. Null is sent as an empty text of length 1, since the reader refuses length 0.
bool append_value(orlolink_message* m, int code, const void* value) {
    if (code != 's') return orlolink_message_write_bytes(m, value, basic_size(code));
    const char* text = static_cast<const char*>(value);
    if (!text) text = "";
    const size_t length = std::strlen(text) + 1;
    if (length > UINT32_MAX) return false;
    uint8_t count[4];
    put32(count, uint32_t(length));
    return orlolink_message_write_bytes(m, count, 4) &&
           orlolink_message_write_bytes(m, text, uint32_t(length));
}

// Stops at the first pair that fails, leaving the earlier ones in the message. Without codes only
// the values are written, as a structure's members appear once in the signature however many
// elements follow.
bool append_list(orlolink_message* m, va_list args, bool with_codes) {
    for (int code = va_arg(args, int); code; code = va_arg(args, int)) {
        const void* value = va_arg(args, const void*);
        if (!is_basic(code) || (with_codes && !append_code(m, code)) ||
            !append_value(m, code, value))
            return false;
    }
    return true;
}

// Overwrites body bytes at `offset`, which may run on into the next block.
void patch_body(orlolink_message* m, uint32_t offset, const uint8_t* bytes, uint32_t count) {
    // The head slot holds the header, so body offset 0 lies in the slot after it. Offset 2006 with
    // 4 bytes puts two at the end of the first block and two at the start of the second.
    orlolink_data_slot* s = m->slots.head->next;
    for (uint32_t skip = offset / ORLOLINK_BLOCK; s && skip; --skip) s = s->next;
    uint32_t at = offset % ORLOLINK_BLOCK;
    for (uint32_t i = 0; s && i < count; ++i) {
        block_of(s)[at++] = bytes[i];
        if (at == ORLOLINK_BLOCK) {
            s = s->next;
            at = 0;
        }
    }
}

}  // namespace

bool orlolink_detail::message_append_value(orlolink_message* m, int code, const void* value) {
    // The code is checked here because append_value would take an unknown one as a value of size 0
    // and report success.
    return m && is_basic(code) && append_value(m, code, value);
}

// Splits the data over blocks of 2008 bytes. With 2000 bytes present, a write of 20 puts 8 in the
// current block, takes a new slot and puts 12 at its start.
bool orlolink_message_write_bytes(orlolink_message* m, const void* data, uint32_t count) {
    if (!m) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    uint8_t* h = message_header(m);
    uint32_t length = get32(h + M_BODY_LENGTH);
    if (uint64_t(length) + count > UINT32_MAX) return false;
    while (count) {
        if (length == m->capacity) {
            orlolink_data_slot* s = orlolink_slot_get();
            if (!s) return false;
            m->slots.push_back(s);
            m->capacity += ORLOLINK_BLOCK;
        }
        const uint32_t used = length - (m->capacity - ORLOLINK_BLOCK);
        const uint32_t n = std::min(count, ORLOLINK_BLOCK - used);
        std::memcpy(block_of(m->slots.tail) + used, p, n);
        p += n;
        count -= n;
        length += n;
        // Stored after each piece, so if the next slot cannot be had the header still counts
        // exactly the bytes copied.
        put32(h + M_BODY_LENGTH, length);
    }
    return true;
}

bool orlolink_message_append(orlolink_message* m, ...) {
    if (!m) return false;
    va_list args;
    va_start(args, m);
    const bool ok = append_list(m, args, true);
    va_end(args);
    return ok;
}

bool orlolink_message_append_array(orlolink_message* m, int code, uint32_t count,
                                   const void* data) {
    if (!m || code == 's' || !is_basic(code)) return false;
    // Room for both codes is checked before the body is touched, so the two append_code calls
    // after it cannot fail.
    if (get32(message_header(m) + M_SIGNATURE_LENGTH) + 2 > m->signature_limit) return false;
    // The product needs 64 bits: 0x20000000 elements of 8 bytes would come out as 0 in 32.
    const uint64_t bytes = uint64_t(count) * basic_size(code);
    if (bytes > UINT32_MAX) return false;
    uint8_t head[4];
    put32(head, count);
    return orlolink_message_write_bytes(m, head, 4) &&
           orlolink_message_write_bytes(m, data, uint32_t(bytes)) && append_code(m, 'a') &&
           append_code(m, code);
}

// Writes the first element along with a provisional count of 1, and remembers where that count
// lies. The record has one place and one counter, so only one structure array can be open at a
// time.
bool orlolink_message_open_struct_array(orlolink_message* m, ...) {
    if (!m || !append_code(m, 'a') || !append_code(m, '(')) return false;
    m->count_place = orlolink_message_body_length(m);
    m->struct_count = 1;
    uint8_t head[4];
    put32(head, 1);
    if (!orlolink_message_write_bytes(m, head, 4)) return false;
    va_list args;
    va_start(args, m);
    const bool ok = append_list(m, args, true);
    va_end(args);
    return ok;
}

// The codes only say how to write the values and are not compared with the signature, so they must
// repeat the first element's codes in the same order.
bool orlolink_message_next_struct(orlolink_message* m, ...) {
    if (!m) return false;
    ++m->struct_count;
    va_list args;
    va_start(args, m);
    const bool ok = append_list(m, args, false);
    va_end(args);
    return ok;
}

// Completes the signature, for example "a(su" to "a(su)", and overwrites the provisional count
// with the number of elements; the body length does not change.
bool orlolink_message_close_struct_array(orlolink_message* m) {
    if (!m || !append_code(m, ')')) return false;
    uint8_t count[4];
    put32(count, m->struct_count);
    patch_body(m, m->count_place, count, 4);
    return true;
}
