// Reading a received message value by value against its signature. Every length and count comes
// from the peer, so each is checked against the body bytes still unread (in 64-bit arithmetic)
// before anything is allocated or copied; a string must end in its NUL. A value that lies whole
// in one block is handed out in place, one that crosses a block boundary through a merge buffer.
#include <cstdarg>
#include <cstring>

#include "quarn/orlolink/message_private.h"

using namespace orlolink_detail;

namespace {

// Largest merge buffer a structure array may ask for.
constexpr uint64_t STRUCT_BUFFER_LIMIT = 64u << 20;

uint32_t body_left(const orlolink_message* m) {
    return orlolink_message_body_length(m) - m->body_read;
}

// Moves the cursor on to the next block when the current one is used up.
void settle(orlolink_message* m) {
    if (m->body_slot && m->body_offset == ORLOLINK_BLOCK && m->body_slot->next) {
        m->body_slot = m->body_slot->next;
        m->body_offset = 0;
    }
}

// The unread bytes, in place, when `count` of them lie in the current block; else null.
const uint8_t* in_place(orlolink_message* m, uint32_t count) {
    settle(m);
    if (!m->body_slot || m->body_offset + uint64_t(count) > ORLOLINK_BLOCK) return nullptr;
    return block_of(m->body_slot) + m->body_offset;
}

void skip(orlolink_message* m, uint32_t count) {
    m->body_offset += count;
    m->body_read += count;
}

// A value of `count` bytes, in place or copied into a merge buffer.
const uint8_t* take(orlolink_message* m, uint32_t count) {
    if (count > body_left(m)) return nullptr;
    if (const uint8_t* p = in_place(m, count)) {
        skip(m, count);
        return p;
    }
    auto* copy = static_cast<uint8_t*>(merge_buffer(m, count));
    return copy && orlolink_message_read_bytes(m, copy, count) ? copy : nullptr;
}

bool read_u32(orlolink_message* m, uint32_t* v) {
    uint8_t b[4];
    if (!orlolink_message_read_bytes(m, b, 4)) return false;
    *v = get32(b);
    return true;
}

bool expect_code(orlolink_message* m, int code) {
    const char* signature = message_signature_text(m);
    if (signature[m->signature_cursor] != code || code == 0) return false;
    ++m->signature_cursor;
    return true;
}

bool read_value(orlolink_message* m, int code, void* destination) {
    if (!is_basic(code) || !expect_code(m, code) || !destination) return false;
    if (code != 's') return orlolink_message_read_bytes(m, destination, basic_size(code));
    uint32_t length;
    if (!read_u32(m, &length) || length == 0) return false;
    const uint8_t* text = take(m, length);
    if (!text || text[length - 1] != 0) return false;  // a string without its NUL is refused
    *static_cast<const char**>(destination) = reinterpret_cast<const char*>(text);
    return true;
}

bool read_list(orlolink_message* m, va_list args) {
    for (int code = va_arg(args, int); code; code = va_arg(args, int))
        if (!read_value(m, code, va_arg(args, void*))) return false;
    return true;
}

// The smallest wire size of one structure element whose member codes start at `from`, or 0
// when they are not a run of basic codes closed by ')'.
uint32_t element_floor(const char* signature, uint32_t from) {
    uint32_t size = 0;
    for (uint32_t i = from; signature[i] != ')'; ++i) {
        if (!is_basic(signature[i])) return 0;
        size += signature[i] == 's' ? 5 : basic_size(signature[i]);
    }
    return size;
}

}  // namespace

orlolink_message* orlolink_message_from_frames(int32_t connection, orlolink_data_slot* first) {
    if (!first) return nullptr;
    const uint8_t* h = first->frame + ORLOLINK_FRAME_HEADER;
    const uint32_t frame_length = get32(first->frame + F_LENGTH);
    const uint32_t signature = get32(h + M_SIGNATURE_LENGTH);
    const uint64_t body = get32(h + M_BODY_LENGTH);
    uint32_t slots = 0;
    for (orlolink_data_slot* s = first; s; s = s->next) ++slots;
    // The frame layer checks all this already; a message built from other slots is held to it.
    const uint64_t blocks = (body + ORLOLINK_BLOCK - 1) / ORLOLINK_BLOCK;
    if (signature < 1 || signature > ORLOLINK_SIGNATURE_LIMIT ||
        frame_length > ORLOLINK_FRAME_MAX ||
        ORLOLINK_FRAME_HEADER + MESSAGE_HEADER + uint64_t(signature) > frame_length ||
        h[M_SIGNATURE + signature - 1] != 0 || blocks != slots - 1)
        return nullptr;
    orlolink_message* m = message_take_record();
    if (!m) return nullptr;
    for (orlolink_data_slot* s = first; s;) {
        orlolink_data_slot* next = s->next;
        m->slots.push_back(s);
        s = next;
    }
    m->connection = connection;
    m->capacity = uint32_t(blocks * ORLOLINK_BLOCK);
    m->body_slot = first->next;
    return m;
}

bool orlolink_message_read_bytes(orlolink_message* m, void* data, uint32_t count) {
    if (!m || count > body_left(m)) return false;
    auto* out = static_cast<uint8_t*>(data);
    while (count) {
        settle(m);
        if (!m->body_slot || m->body_offset == ORLOLINK_BLOCK) return false;
        const uint32_t n = std::min(count, ORLOLINK_BLOCK - m->body_offset);
        std::memcpy(out, block_of(m->body_slot) + m->body_offset, n);
        skip(m, n);
        out += n;
        count -= n;
    }
    return true;
}

bool orlolink_message_read(orlolink_message* m, ...) {
    if (!m) return false;
    va_list args;
    va_start(args, m);
    const bool ok = read_list(m, args);
    va_end(args);
    return ok;
}

bool orlolink_message_read_array(orlolink_message* m, int code, const void** elements,
                                 uint32_t* count) {
    if (!m || !elements || !count || code == 's' || !is_basic(code)) return false;
    if (!expect_code(m, 'a') || !expect_code(m, code)) return false;
    uint32_t n;
    if (!read_u32(m, &n)) return false;
    const uint64_t bytes = uint64_t(n) * basic_size(code);
    if (bytes > body_left(m)) return false;
    const uint8_t* p = in_place(m, uint32_t(bytes));
    if (p && reinterpret_cast<uintptr_t>(p) % basic_size(code) == 0) {
        skip(m, uint32_t(bytes));
    } else {
        auto* copy = static_cast<uint8_t*>(merge_buffer(m, size_t(bytes)));
        if (!copy || !orlolink_message_read_bytes(m, copy, uint32_t(bytes))) return false;
        p = copy;
    }
    *elements = p;
    *count = n;
    return true;
}

bool orlolink_message_open_struct_array_read(orlolink_message* m, uint32_t member_size,
                                             void** elements, uint32_t* count) {
    if (!m || !elements || !count || !expect_code(m, 'a') || !expect_code(m, '(')) return false;
    const uint32_t floor = element_floor(message_signature_text(m), m->signature_cursor);
    uint32_t n;
    if (!floor || !read_u32(m, &n) || uint64_t(n) * floor > body_left(m)) return false;
    const uint64_t bytes = uint64_t(n) * ((uint64_t(member_size) + 7) & ~uint64_t(7));
    if (bytes > STRUCT_BUFFER_LIMIT) return false;
    void* buffer = nullptr;
    if (bytes && !(buffer = merge_buffer(m, size_t(bytes)))) return false;
    m->member_start = m->signature_cursor;
    *elements = buffer;
    *count = n;
    return true;
}

bool orlolink_message_read_struct(orlolink_message* m, ...) {
    if (!m || !m->member_start) return false;
    m->signature_cursor = m->member_start;
    va_list args;
    va_start(args, m);
    const bool ok = read_list(m, args);
    va_end(args);
    return ok;
}

bool orlolink_message_close_struct_array_read(orlolink_message* m) {
    if (!m || !m->member_start) return false;
    const char* signature = message_signature_text(m);
    uint32_t i = m->member_start;
    while (is_basic(signature[i])) ++i;
    m->signature_cursor = i;
    m->member_start = 0;
    return expect_code(m, ')');
}
