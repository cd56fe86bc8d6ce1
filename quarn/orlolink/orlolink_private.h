// What the engine's files share beyond the public header: little-endian field access, the
// intrusive slot lists, the frame header layout, and the seams the tests and fuzz targets drive
// (the frame reader step, one dispatch pass, the request hook).
#pragma once

#include <cstring>

#include "quarn/orlolink/orlolink.h"

namespace orlolink_detail {

inline uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// A list of data slots through their own links, in order.
struct slot_list {
    orlolink_data_slot* head = nullptr;
    orlolink_data_slot* tail = nullptr;
    uint32_t count = 0;

    void push_back(orlolink_data_slot* s) {
        s->next = nullptr;
        s->prev = tail;
        (tail ? tail->next : head) = s;
        tail = s;
        ++count;
    }
    // Returns every slot to the data-slot pool.
    void release() {
        while (orlolink_data_slot* s = head) {
            head = s->next;
            orlolink_slot_put(s);
        }
        tail = nullptr;
        count = 0;
    }
};

// Frame header fields (offsets into the frame).
constexpr uint32_t FRAME_MAGIC = 0x5AA5AA55;
constexpr uint16_t FRAME_VERSION = 0x0100;
enum : uint32_t {
    F_MAGIC = 0,
    F_CRC = 4,
    F_VERSION = 6,
    F_LENGTH = 8,
    F_FRAGMENT = 12,
    F_MESSAGE_ID = 16,
    F_BYTES_LEFT = 20,
};

// Message header fields (offsets after the frame header).
constexpr uint16_t MESSAGE_MAGIC = 0xA5A5;
constexpr uint32_t MESSAGE_HEADER = 16;
enum : uint32_t {
    M_MAGIC = 0,
    M_ENDIAN = 2,
    M_TYPE = 3,
    M_FLAGS = 4,
    M_VERSION = 5,
    M_SERIAL = 6,
    M_BODY_LENGTH = 8,
    M_SIGNATURE_LENGTH = 12,
    M_SIGNATURE = 16,
};

// Checks a frame's magic, version and CRC (its length is already known to be 24 to 2032).
bool frame_intact(const uint8_t* frame);
// Writes the CRC of a filled frame header and payload.
void frame_seal(uint8_t* frame);

// What a peer waiting to be served has sent since its connect, read as its reader and the frame
// layer would read it: a whole request (to be served at once), whole frames but no whole
// request yet, or no whole frame at all.
enum class waiting_bytes { nothing, frames, request };
waiting_bytes read_waiting_bytes(const uint8_t* bytes, uint32_t count);

// Transport write that reports how far it got, so an interrupted frame resumes at its offset.
int32_t transport_write_progress(int32_t handle, const void* data, int32_t count, int32_t* written);
bool orlolink_thread_is_self(orlolink_thread_t thread);
// Whether a transport still holds the handle as its connection or listening handle.
bool transport_holds(int32_t handle);
// Shuts a connection down so its reader wakes and reports it lost; the slot stays as it is.
void transport_abort(int32_t connection);
// The peer on `connection` is to be let go once its queued replies are written: it must not be
// given back to a waiting room meanwhile.
void transport_letting_go(int32_t connection);

// A server that keeps the peers it has not served yet in a room of its own (the Wi-Fi server):
// the peer it serves without a session, all its requests answered, gives way to another whose
// request is whole, and goes back there.
struct transport_room {
    // Whether a peer of the room of `listening` waits with a whole request, and the peer served
    // on `connection` has had what it sent while it waited read.
    bool (*others_wait)(int32_t listening, int32_t connection);
    // Takes the peer on `connection` back, with the bytes its reader had and did not use; the
    // room owns the socket from then on (it may close it).
    void (*take_back)(int32_t listening, int32_t connection, const uint8_t* unread, uint32_t count);
    // The peer served on `connection` may give way again (its session ended): its reader's wait
    // ends if a whole request waits.
    void (*wake)(int32_t connection);
};
void transport_set_room(const char* name, const transport_room* room);
// The peer on `connection` left its link for the waiting room: the link waits for its next
// connection, without the connect callbacks (the peer had no session).
void link_given_back(int32_t connection);

// What the Wi-Fi server's waiting room keeps of a peer's bytes, also the most a peer given back
// may take there: the largest frame behind most of a header that could not start one.
constexpr uint32_t ORLOLINK_WAITING_BYTES = ORLOLINK_FRAME_MAX + ORLOLINK_FRAME_HEADER;
// Copies the frames of the unfinished messages of `connection` as they came (each message's in
// order, the oldest message first) into `out`: the count, or -1 when more than `size` bytes.
int32_t frame_partial_bytes(int32_t connection, uint8_t* out, uint32_t size);
// Waits up to `timeout_ms` until everything `connection` asked has been answered: no request of
// it waits for the dispatching thread or is being handled, and no reply to it is queued or being
// written. True when that is so (also once the frame layer is down).
bool frame_wait_answered(int32_t connection, int32_t timeout_ms);

}  // namespace orlolink_detail

// ---- Seams for tests and fuzz targets -------------------------------------------------------

// The part of a receive thread that turns a byte stream into frames: it reads what the current
// frame still lacks, skips a header whose length cannot be a frame, and hands each complete
// frame to `orlolink_frame_receive`.
struct orlolink_frame_reader {
    orlolink_data_slot* slot = nullptr;
    uint32_t count = 0;
};
using orlolink_read_fn = int32_t (*)(void* context, void* buffer, int32_t count);
// One step: 1 progress made, 0 or -4 the stream ended, another negative value a read error,
// -2 no data slot left.
int32_t orlolink_frame_reader_step(orlolink_frame_reader* reader, int32_t connection,
                                   orlolink_read_fn read, void* context);
void orlolink_frame_reader_reset(orlolink_frame_reader* reader);

// The frame layer without its threads (fuzz targets run it on their own thread).
int32_t orlolink_frame_init_state();
// One pass of the dispatching thread: handles the first complete message of the highest
// priority; false when none was waiting.
bool orlolink_frame_dispatch_one();

// While set, complete requests go to this hook instead of the session core (the lower layers'
// tests and fuzz targets take them themselves).
using orlolink_request_hook = void (*)(orlolink_message* request, void* data);
void orlolink_set_request_hook(orlolink_request_hook hook, void* data);
// Counts the connections reported lost since start.
uint32_t orlolink_lost_connections();

// A peer accepted by the server must open a session within this time, whatever it sends
// meanwhile, or it is dropped; peers still waiting to be served (connected, silent) are closed
// when it has passed since their connect, and a peer without a session may come back for another
// turn only within it of its first. Tests shorten it; 0 restores the default.
constexpr int32_t ORLOLINK_SESSION_LIMIT_MS = 3000;
void orlolink_set_session_limit_ms(int32_t ms);
int32_t orlolink_session_limit_ms();
// The next accept of the Wi-Fi server's waiting room fails with `error` (an errno value) instead
// of taking a peer.
void orlolink_fail_next_accept(int error);
// Counts the times a newcomer found every place of the Wi-Fi server's waiting room holding a
// whole request or a peer within its grace (it then waits in the kernel's queue).
uint32_t orlolink_newcomers_held_back();
// How long a peer that has just connected to the Wi-Fi server may stay silent before a newcomer
// may push it out of the waiting room (1000 ms). Tests change it; 0 restores the default.
void orlolink_set_waiting_grace_ms(int32_t ms);
// The peers waiting in the Wi-Fi server's room with a whole request.
uint32_t orlolink_waiting_whole();
// Called on the starting thread once the Wi-Fi server listens (a controller may connect from
// then on); null: none.
void orlolink_set_listen_hook(void (*hook)());

// Queues a reply after which the peer is let go: once it is written, the connection is shut
// down (a refused session request), so the peer cannot hold the server.
int32_t orlolink_queue_last_message(orlolink_message* message);
