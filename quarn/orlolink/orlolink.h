// The lower half of the device link: the engine that lets a controller app on another device
// find the player (a UDP beacon), connect to it (TCP port 4001) and exchange typed messages with
// it. It carries its own small OS layer; only the unknown-tag texts it shares with the music
// database read the localised text files. The session core and the application half sit above
// it and reach it only through this header.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- OS layer: threads, counting semaphores, sleep, heap ----------------------------------

using orlolink_thread_t = uintptr_t;  // 0: no thread
struct orlolink_sem;

constexpr uint32_t ORLOLINK_WAIT_FOREVER = 0xFFFFFFFFu;

orlolink_thread_t orlolink_thread_create(void (*entry)(void*), void* argument);
// Ends a thread: the caller has already told it to stop (its flag set, its semaphore posted,
// its socket shut down); this waits for it to return. Called by the thread itself, it only
// lets the thread finish on its own.
int32_t orlolink_thread_stop(orlolink_thread_t thread);
int32_t orlolink_thread_set_name(const char* name);
int32_t orlolink_thread_exit();

orlolink_sem* orlolink_sem_create(const char* label, int32_t initial);
int32_t orlolink_sem_wait(orlolink_sem* sem, uint32_t timeout_ms);  // 0 taken, 1 time-out, -1
int32_t orlolink_sem_wait_two(orlolink_sem* a, orlolink_sem* b, bool both, uint32_t timeout_ms);
int32_t orlolink_sem_post(orlolink_sem* sem);
int32_t orlolink_handle_close(orlolink_sem* sem);
void orlolink_sleep(uint32_t ms);

void* orlolink_malloc(size_t size);
void* orlolink_calloc(size_t size);
void* orlolink_realloc(void* block, size_t size);
void orlolink_free(void* block);

// ---- Checksum and dump ----------------------------------------------------------------------

uint16_t orlolink_crc16(const void* data, int32_t length);  // CRC-16/MODBUS
int32_t orlolink_hex_dump(const void* data, int32_t count);

// ---- Block pools and data slots -------------------------------------------------------------

struct orlolink_block_pool;

orlolink_block_pool* orlolink_pool_create(uint32_t block_size, bool zeroed);
void* orlolink_pool_get(orlolink_block_pool* pool);
bool orlolink_pool_put(orlolink_block_pool* pool, void* block);  // true: none handed out now
void orlolink_pool_destroy(orlolink_block_pool* pool);
uint32_t orlolink_pool_in_use(const orlolink_block_pool* pool);

constexpr uint32_t ORLOLINK_FRAME_HEADER = 24;
constexpr uint32_t ORLOLINK_FRAME_MAX = 2032;
constexpr uint32_t ORLOLINK_BLOCK = ORLOLINK_FRAME_MAX - ORLOLINK_FRAME_HEADER;  // 2008
// Data slots held at once across the engine: a peer that never finishes its messages, or a
// controller that never reads, meets this bound instead of exhausting the heap (8 MB).
constexpr uint32_t ORLOLINK_SLOT_LIMIT = 4096;

// One frame's storage: 16 bytes of list links, then the frame itself.
struct orlolink_data_slot {
    orlolink_data_slot* next;
    orlolink_data_slot* prev;
    uint8_t frame[ORLOLINK_FRAME_MAX];
};
static_assert(sizeof(orlolink_data_slot) == 2048);

int32_t orlolink_slot_init();
orlolink_data_slot* orlolink_slot_get();
void orlolink_slot_put(orlolink_data_slot* slot);
void orlolink_slot_deinit();
uint32_t orlolink_slot_in_use();

// ---- Ring buffers ---------------------------------------------------------------------------

void orlolink_ring_init();
int32_t orlolink_ring_create(uint32_t capacity);
int32_t orlolink_ring_write(int32_t index, uint32_t length, const void* source);
int32_t orlolink_ring_read(int32_t index, uint32_t length, void* destination);
int32_t orlolink_ring_destroy(int32_t index);
void orlolink_ring_deinit();

// ---- Transports -----------------------------------------------------------------------------

enum : int32_t {
    ORLOLINK_KIND_BROADCAST = 1,
    ORLOLINK_KIND_SERVER = 2,
    ORLOLINK_KIND_CONNECTION = 3,
};
constexpr int32_t ORLOLINK_LOST = -4;  // a connection closed or reset by the peer

struct orlolink_transport_ops {
    int32_t (*open)(const char* name, int32_t kind);
    int32_t (*close)(int32_t handle);
    int32_t (*read)(int32_t handle, void* buffer, int32_t count);
    int32_t (*write)(int32_t handle, const void* buffer, int32_t count);
    int32_t (*accept)(int32_t listening);
    uint32_t read_unit;   // 0: a stream; else the chunk size of reads
    uint32_t write_unit;  // 0: a stream; else the chunk size of writes
    uint32_t attribute;
};

// Called on the transport's receive thread for each accepted connection; a negative answer
// means the connection was refused (and closed by the handler).
using orlolink_accept_handler = int32_t (*)(int32_t listening, int32_t connection, void* data);

constexpr int32_t ORLOLINK_TRANSPORTS = 8;

void orlolink_transport_init();
void orlolink_transport_deinit();
int32_t orlolink_transport_register(const char* name, const orlolink_transport_ops* ops);
int32_t orlolink_transport_unregister(const char* name);
int32_t orlolink_transport_open(const char* name, int32_t kind, orlolink_accept_handler handler,
                                void* data);
int32_t orlolink_transport_close(int32_t handle);
int32_t orlolink_transport_read(int32_t connection, void* buffer, int32_t count);
int32_t orlolink_transport_write(int32_t handle, const void* data, int32_t count);
int32_t orlolink_transport_attribute(int32_t connection);
int32_t orlolink_transport_lost(int32_t connection);

// ---- The Wi-Fi transports -------------------------------------------------------------------

constexpr uint16_t ORLOLINK_WIFI_PORT = 4001;
constexpr uint32_t ORLOLINK_BEACON_SIZE = 334;

int32_t orlolink_wifi_init();
int32_t wifi_broadcast_open(const char* name, int32_t kind);
int32_t wifi_broadcast_write(int32_t socket, const void* ignored, int32_t ignored_count);
int32_t wifi_server_open(const char* name, int32_t kind);
int32_t wifi_server_accept(int32_t listening);
int32_t wifi_server_read(int32_t socket, void* buffer, int32_t count);
int32_t wifi_server_write(int32_t socket, const void* buffer, int32_t count);
int32_t wifi_socket_close(int32_t socket);
int32_t wifi_get_host_address(char* name, uint32_t size, char* address);
// The beacon as the broadcast transport built it at its last open (334 bytes).
const uint8_t* orlolink_beacon_bytes();

// ---- Frames and the engine's threads --------------------------------------------------------

struct orlolink_message;

int32_t orlolink_frame_init();
void orlolink_frame_deinit();
int32_t orlolink_frame_open_transport(const char* name, int32_t kind,
                                      orlolink_accept_handler handler, void* data);
int32_t orlolink_frame_close(int32_t handle);
int32_t orlolink_queue_message(orlolink_message* message);
int32_t orlolink_frame_receive(int32_t connection, orlolink_data_slot* slot);
void orlolink_frame_drop_connection(int32_t connection);
uint32_t orlolink_next_message_id();

// ---- Messages -------------------------------------------------------------------------------

enum : uint8_t {
    ORLOLINK_REQUEST = 1,
    ORLOLINK_REPLY = 2,
    ORLOLINK_SIGNAL = 4,
};
constexpr uint32_t ORLOLINK_SIGNATURE_LIMIT = 1991;  // codes + NUL

int32_t orlolink_message_pools_init();
void orlolink_message_pools_deinit();

orlolink_message* orlolink_message_new(int32_t connection, uint16_t serial, uint8_t type,
                                       uint8_t flags);
orlolink_message* orlolink_message_signal(int32_t connection, uint8_t flags);
orlolink_message* orlolink_message_reply(const orlolink_message* request);
orlolink_message* orlolink_message_request(int32_t connection, uint8_t flags);
orlolink_message* orlolink_message_ref(orlolink_message* message);
void orlolink_message_free(orlolink_message* message);
uint16_t orlolink_next_serial();

uint8_t orlolink_message_type(const orlolink_message* m);
uint8_t orlolink_message_set_type(orlolink_message* m, uint8_t type);
uint16_t orlolink_message_serial(const orlolink_message* m);
uint16_t orlolink_message_set_serial(orlolink_message* m, uint16_t serial);
uint8_t orlolink_message_priority(const orlolink_message* m);
uint8_t orlolink_message_set_priority(orlolink_message* m, uint8_t priority);
uint32_t orlolink_message_header_length(const orlolink_message* m);
uint32_t orlolink_message_body_length(const orlolink_message* m);
uint32_t orlolink_message_frame_count(const orlolink_message* m);
int32_t orlolink_message_connection(const orlolink_message* m);
const char* orlolink_message_signature(const orlolink_message* m);

// Pairs of (type code, value) ended by 0: for 's' the text, for the others a pointer.
bool orlolink_message_append(orlolink_message* m, ...);
bool orlolink_message_append_array(orlolink_message* m, int code, uint32_t count, const void* data);
bool orlolink_message_open_struct_array(orlolink_message* m, ...);
bool orlolink_message_next_struct(orlolink_message* m, ...);
bool orlolink_message_close_struct_array(orlolink_message* m);
bool orlolink_message_write_bytes(orlolink_message* m, const void* data, uint32_t count);

// Frames in arrival order, linked through their slot links; the message takes them over.
orlolink_message* orlolink_message_from_frames(int32_t connection, orlolink_data_slot* frames);
// Pairs of (type code, destination) ended by 0: for 's' a `const char**`.
bool orlolink_message_read(orlolink_message* m, ...);
bool orlolink_message_read_array(orlolink_message* m, int code, const void** elements,
                                 uint32_t* count);
bool orlolink_message_open_struct_array_read(orlolink_message* m, uint32_t member_size,
                                             void** elements, uint32_t* count);
bool orlolink_message_read_struct(orlolink_message* m, ...);
bool orlolink_message_close_struct_array_read(orlolink_message* m);
bool orlolink_message_read_bytes(orlolink_message* m, void* data, uint32_t count);

// ---- Above the frame layer ------------------------------------------------------------------

int32_t orlolink_stack_init();
void orlolink_stack_deinit();
int32_t orlolink_open_transport(const char* name, int32_t kind,
                                int32_t (*listener)(int32_t listening, int32_t link, void* data),
                                void* data);
int32_t orlolink_on_accept(int32_t listening, int32_t connection, void* listener_record);
void orlolink_on_transport_closed(int32_t connection, int32_t reason);
int32_t orlolink_handle_request(orlolink_message* request);
int32_t orlolink_wifi_connected(int32_t listening, int32_t link, void* data);

// ---- Texts shared with the controller app -------------------------------------------------

constexpr int32_t ORLOLINK_UNKNOWN_CHARS = 64;
// Fills each non-null buffer (64 characters) from "exception.ini": "unknow_text",
// "unknow_album", "unknow_artist", "unknow_genre". A missing key leaves its buffer as it was.
void bluetooth_orlo_unknown_texts(char16_t* text, char16_t* album, char16_t* artist,
                                  char16_t* genre);
