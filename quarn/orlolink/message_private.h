// The message record, shared by the files that build and read messages.
#pragma once

#include <atomic>

#include "quarn/orlolink/frame_private.h"

struct orlolink_message {
    std::atomic<int32_t> refs;
    orlolink_detail::slot_list slots;   // the header slot, then the body slots in order
    orlolink_detail::node_list merges;  // buffers of values that crossed a block boundary
    uint32_t signature_cursor;          // index of the next code to read
    orlolink_data_slot* body_slot;      // reading: the current body block
    uint32_t body_offset;               // reading: offset in it
    uint32_t body_read;                 // reading: body bytes consumed
    uint32_t count_place;               // writing: body offset of an open structure array's count
    uint32_t struct_count;              // writing: its elements so far
    uint32_t member_start;              // reading: index of a structure array's first member
    uint32_t signature_limit;
    uint32_t capacity;  // bytes of the body slots
    int32_t connection;
};

namespace orlolink_detail {

inline uint8_t* message_header(const orlolink_message* m) {
    return m->slots.head->frame + ORLOLINK_FRAME_HEADER;
}
inline char* message_signature_text(const orlolink_message* m) {
    return reinterpret_cast<char*>(message_header(m) + M_SIGNATURE);
}
inline uint8_t* block_of(orlolink_data_slot* s) { return s->frame + ORLOLINK_FRAME_HEADER; }

// Wire size of a basic code, 0 for a code that is not basic ('s' counts its length word).
uint32_t basic_size(int code);
inline bool is_basic(int code) { return basic_size(code) != 0; }

orlolink_message* message_take_record();
void* merge_buffer(orlolink_message* m, size_t size);
// Writes one value's bytes without touching the signature (a structure's later elements).
bool message_append_value(orlolink_message* m, int code, const void* value);

}  // namespace orlolink_detail
