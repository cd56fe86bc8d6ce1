// Drives the link engine's peer-facing code: the frame reader and reassembly over a raw byte
// stream (and the waiting room's reading of it), and the typed reader over arbitrary signatures
// and bodies.
#include "tests/fuzz/link_fuzz_entry.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "quarn/orlolink/session_private.h"
#include "tests/orlolink/stub_services.h"

namespace {

void engine_once() {
    static const bool ready = [] {
        orlolink_slot_init();
        orlolink_message_pools_init();
        orlolink_frame_init_state();
        return true;
    }();
    (void)ready;
}

// Reads one value of each code the signature names, structures and arrays included.
void read_by_signature(orlolink_message* m) {
    const std::string signature = orlolink_message_signature(m);
    for (size_t i = 0; i < signature.size(); ++i) {
        const char code = signature[i];
        if (code == 'a' && i + 1 < signature.size() && signature[i + 1] == '(') {
            const size_t end = signature.find(')', i);
            if (end == std::string::npos) return;
            const std::string members = signature.substr(i + 2, end - i - 2);
            void* elements;
            uint32_t count;
            if (!orlolink_message_open_struct_array_read(m, uint32_t(8 * members.size()), &elements,
                                                         &count))
                return;
            auto* slots = static_cast<uint64_t*>(elements);
            for (uint32_t e = 0; e < count && !members.empty(); ++e) {
                uint64_t* element = slots + size_t(e) * members.size();
                if (!orlolink_message_read_struct(m, members[0], element, 0)) return;
                for (size_t k = 1; k < members.size(); ++k)
                    if (!orlolink_message_read(m, members[k], element + k, 0)) return;
            }
            if (!orlolink_message_close_struct_array_read(m)) return;
            i = end;
        } else if (code == 'a' && i + 1 < signature.size()) {
            const void* elements;
            uint32_t count;
            if (!orlolink_message_read_array(m, signature[i + 1], &elements, &count)) return;
            volatile uint8_t sink = 0;
            if (count) sink = static_cast<const uint8_t*>(elements)[0];
            (void)sink;
            ++i;
        } else {
            uint64_t value = 0;
            if (!orlolink_message_read(m, code, &value, 0)) return;
            if (code == 's') (void)std::strlen(reinterpret_cast<const char*>(value));
        }
    }
}

struct memory_stream {
    const uint8_t* data;
    size_t size;
    size_t at;
    size_t step;  // bytes a read may take at most, as a transport delivers them
};

int32_t read_memory(void* context, void* buffer, int32_t count) {
    auto* s = static_cast<memory_stream*>(context);
    if (s->size - s->at < size_t(count)) return 0;  // the peer closed before the rest came
    std::memcpy(buffer, s->data + s->at, size_t(count));
    s->at += size_t(count);
    return count;
}

void check_slots_returned() {
    if (orlolink_slot_in_use() != 0) std::abort();
}

// A received request built from the input: one byte of signature length, the signature, then
// the body, in the frames a completed message arrives in (the header frame, then 2008-byte
// blocks). Null, with every slot returned, when the frames make no message.
orlolink_message* message_from_input(const uint8_t* data, size_t size, int32_t connection) {
    if (size < 1) return nullptr;
    const size_t signature = std::min<size_t>(data[0], size - 1);
    const uint8_t* body = data + 1 + signature;
    const size_t body_size = size - 1 - signature;

    orlolink_data_slot* first = orlolink_slot_get();
    if (!first) return nullptr;
    uint8_t* h = first->frame + ORLOLINK_FRAME_HEADER;
    std::memset(first->frame, 0, ORLOLINK_FRAME_HEADER + 16);
    h[0] = h[1] = 0xA5;
    h[2] = 'l';
    h[3] = ORLOLINK_REQUEST;
    h[4] = 1;
    h[5] = 1;
    orlolink_detail::put32(h + 8, uint32_t(body_size));
    orlolink_detail::put32(h + 12, uint32_t(signature + 1));
    std::memcpy(h + 16, data + 1, signature);
    h[16 + signature] = 0;
    orlolink_detail::put32(first->frame + 8, uint32_t(ORLOLINK_FRAME_HEADER + 16 + signature + 1));
    orlolink_data_slot* last = first;
    first->next = first->prev = nullptr;
    for (size_t at = 0; at < body_size; at += ORLOLINK_BLOCK) {
        orlolink_data_slot* s = orlolink_slot_get();
        if (!s) break;
        const size_t n = std::min<size_t>(ORLOLINK_BLOCK, body_size - at);
        std::memcpy(s->frame + ORLOLINK_FRAME_HEADER, body + at, n);
        s->next = nullptr;
        s->prev = last;
        last->next = s;
        last = s;
    }
    orlolink_message* m = orlolink_message_from_frames(connection, first);
    if (!m) {
        while (first) {
            orlolink_data_slot* next = first->next;
            orlolink_slot_put(first);
            first = next;
        }
    }
    return m;
}

}  // namespace

int qn_link_frame_fuzz_one(const uint8_t* data, size_t size) {
    engine_once();
    orlolink_set_request_hook([](orlolink_message* m, void*) { read_by_signature(m); }, nullptr);
    constexpr int32_t connection = 1;
    memory_stream stream{data, size, 0, 0};
    orlolink_frame_reader reader;
    while (orlolink_frame_reader_step(&reader, connection, read_memory, &stream) > 0) {
        while (orlolink_frame_dispatch_one()) {
        }
    }
    orlolink_frame_reader_reset(&reader);
    orlolink_frame_drop_connection(connection);
    check_slots_returned();
    // The same bytes as a peer waiting to be served sends them.
    orlolink_detail::read_waiting_bytes(data, uint32_t(std::min<size_t>(size, UINT32_MAX)));
    return 0;
}

int qn_link_message_fuzz_one(const uint8_t* data, size_t size) {
    engine_once();
    orlolink_message* m = message_from_input(data, size, 7);
    if (!m) {
        check_slots_returned();
        return 0;
    }
    read_by_signature(m);
    // Reads at odds with the signature must fail cleanly.
    uint64_t v;
    const char* text;
    orlolink_message_read(m, 'u', &v, 's', &text, 0);
    const void* elements;
    uint32_t count;
    orlolink_message_read_array(m, 'q', &elements, &count);
    orlolink_message_read_bytes(m, &v, sizeof v);
    orlolink_message_free(m);
    check_slots_returned();
    return 0;
}

int qn_link_request_fuzz_one(const uint8_t* data, size_t size) {
    engine_once();
    constexpr int32_t connection = 9;
    static const bool bound = [] {
        orlolink_session_tables_init();
        orlolink_detail::register_services();
        stub_services::install();
        return orlolink_on_accept(40, connection, nullptr) == 0;
    }();
    if (!bound) std::abort();
    orlolink_set_request_hook(nullptr, nullptr);
    // Each input meets an open session, so every service's codec is reached.
    static const uint8_t open_session[] = {4, 'u', 's', 's', 'i', 0x03, 0x00, 0x00, 0xC5, 1, 0, 0,
                                           0, 0,   1,   0,   0,   0,    0,    0,    0,    0, 0};
    for (orlolink_message* m : {message_from_input(open_session, sizeof open_session, connection),
                                message_from_input(data, size, connection)}) {
        if (!m) continue;
        orlolink_handle_request(m);
        orlolink_message_free(m);
    }
    orlolink_frame_drop_connection(connection);
    check_slots_returned();
    return 0;
}
