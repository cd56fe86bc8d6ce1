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
// The largest message body a peer may send. The protocol's largest real messages are the
// pictures and lyric files that travel whole in one message (a few hundred KiB); a peer that
// announces more is dropped before it can tie up the data slots every connection shares.
constexpr uint32_t ORLOLINK_MESSAGE_MAX = 4u << 20;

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
// A peer announced a message past ORLOLINK_MESSAGE_MAX, or more unfinished messages than its
// share of the data slots: its connection is dropped.
constexpr int32_t ORLOLINK_OVERSIZED = -5;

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
// Takes one frame of a connection: 0 taken, -1 dropped, ORLOLINK_OVERSIZED the peer must go.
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

// ---- Sessions, services and the public interface -------------------------------------------

// One argument or result value: up to 8 bytes at the start of the slot; texts, data, arrays,
// records and lists as pointers, an array or list followed by its element count.
union orlolink_slot {
    uint8_t y;
    uint16_t q;
    uint32_t u;
    int32_t i;
    const char* s;
    const void* p;
    uint64_t raw;
};
static_assert(sizeof(orlolink_slot) == 8);

// Called once with a result value right after the reply or signal carrying it was encoded.
using orlolink_release_fn = void (*)(void* value);
using orlolink_handler = int32_t (*)(orlolink_slot* arguments, uint32_t user_data,
                                     orlolink_slot* results, orlolink_release_fn* release);

struct orlolink_service {
    char name[32];
    uint16_t id;
    uint16_t version;
    uint32_t word;
};
static_assert(sizeof(orlolink_service) == 40);

struct orlolink_method {
    char name[32];
    uint32_t id;  // the 16-bit method id
    orlolink_handler handler;
    uint32_t user_data;
};

// A link's connection, listener and session key; link ids are 11 to 18.
struct orlolink_link {
    bool used;
    int32_t listening;
    int32_t connection;
    int32_t key;
};
constexpr int32_t ORLOLINK_LINKS = 8;
constexpr int32_t ORLOLINK_FIRST_LINK = 11;
constexpr int32_t ORLOLINK_RESUMED = -7;  // on-connect reason: the peer presented its key

// List results: a circular doubly linked list with a sentinel; each element starts with its
// links, its members follow.
struct orlolink_list_node {
    orlolink_list_node* next;
    orlolink_list_node* prev;
};
struct orlolink_playlist_item {  // a(sssuuyy)
    orlolink_list_node links;
    const char* title;
    const char* artist;
    const char* track_id;
    uint32_t index;
    uint32_t sample_rate;
    uint8_t quality;
    uint8_t bits_per_sample;
};
struct orlolink_playlist_entry {  // a(ssuu)
    orlolink_list_node links;
    const char* title;
    const char* id;
    uint32_t index;
    uint32_t count;
};
struct orlolink_track_info_entry {  // a(ssq)
    orlolink_list_node links;
    const char* title;
    const char* track_id;
    uint16_t index;
};
// One track, a(sssssssuuuuqyyy) on the wire; what each member means is the application's.
struct orlolink_track_record {
    const char* texts[7];
    uint32_t numbers[4];
    uint16_t number16;
    uint8_t bytes[3];
};

struct ol_device_info {
    const char* (*getManufacturerName)();
    const char* (*getModelNumber)();
    const char* (*getSerialNumber)();
    const char* (*getFirmwareRevision)();
    const char* (*getHardwareRevision)();
    const char* (*getSoftwareRevision)();
    const char* (*getSystemId)();
    uint8_t (*getMaxVolume)();
};
struct ol_media_list {
    int32_t (*getPlaylistSize)(const char* key);
    orlolink_list_node* (*getPlaylistItems)(const char* key, uint32_t first, uint32_t last,
                                            int32_t* total);
    orlolink_list_node* (*getPlaylistLists)(const char* key, uint32_t first, uint32_t last,
                                            int32_t* total);
    orlolink_track_record* (*getMetaInfo)(const char* key, const char* track_id,
                                          orlolink_release_fn* release);
    orlolink_list_node* (*getTrackInfo)(const char* key, const char* track_id, int32_t* count);
};
struct ol_media_info {
    uint8_t (*getPlayState)();
    uint8_t (*getPlayMode)();
    int32_t (*getProgress)();
    int32_t (*getCover)(orlolink_slot* results, orlolink_release_fn* release);
    uint8_t (*getVolume)();
    const char* (*getPlaylistName)(orlolink_release_fn* release);
    const char* (*getPlayIndex)(orlolink_release_fn* release);
    orlolink_track_record* (*getMetaInfo)(orlolink_release_fn* release);
    int32_t (*getErrorCode)();
};
struct ol_media_ctrl {
    int32_t (*setPlayState)(uint8_t state);
    int32_t (*setPlayMode)(uint8_t mode);
    int32_t (*setVolume)(uint8_t volume);
    int32_t (*playUuid)(const char* key, const char* track_id);
    int32_t (*playPrevious)();
    int32_t (*playNext)();
    int32_t (*setProgress)(uint32_t position);
    int32_t (*setFileInit)(const char* path, uint32_t size);
    int32_t (*setFileData)(const uint8_t* data, uint32_t length);
    int32_t (*playTrackUuid)(const char* a, const char* b, const char* c);
    int32_t (*addToPlaylist)(const char* a, const char* b, const char* const* texts,
                             uint32_t count);
    // The request's own array, which the callback may reorder: the reply echoes its first N
    // texts, N being the answer, so the entries handled go to the front.
    int32_t (*removeFromPlaylist)(const char* key, const char** texts, uint32_t count);
    int32_t (*deleteFromPlaylist)(const char* key, const char** texts, uint32_t count);
    int32_t (*createPlaylist)(const char* name);
    int32_t (*deletePlaylist)(const char* const* texts, uint32_t count);
    int32_t (*renamePlaylist)(const char* from, const char* to);
    int32_t (*setCoverSize)(uint16_t width, uint16_t height);
};
struct ol_scan_ctrl {
    int32_t (*setScanMusic)(uint8_t value, orlolink_slot* results);
    uint8_t (*startScanMusic)(const char* text);
    uint8_t (*stopScanMusic)(const char* text);
    uint8_t (*getScanState)(orlolink_slot* value, orlolink_slot* text,
                            orlolink_release_fn* release);
};
struct ol_device_config {
    const char* (*getDeviceConfig)(const char* name);
    int32_t (*setDeviceConfig)(const char* name, const char* value);
};
// Connect callbacks: on-connect 0 new session, -7 resumed (negative answer refuses);
// on-disconnect 0 closed by the peer, -4 connection lost.
struct ol_event {
    int32_t (*on_connect)(int32_t reason);
    int32_t (*on_disconnect)(int32_t reason);
};

int32_t orlolink_stack_init();
void orlolink_stack_deinit();
void orlolink_session_tables_init();
int32_t orlolink_open_transport(const char* name, int32_t kind,
                                int32_t (*listener)(int32_t listening, int32_t link, void* data),
                                void* data);
int32_t orlolink_on_accept(int32_t listening, int32_t connection, void* listener_record);
int32_t orlolink_close_link(int32_t link);
void orlolink_on_transport_closed(int32_t connection, int32_t reason);
void orlolink_link_lost(int32_t connection);
int32_t orlolink_register_service(const orlolink_service* service, const orlolink_method* methods,
                                  uint32_t count);
int32_t orlolink_unregister_service(const orlolink_service* service);
int32_t orlolink_send(int32_t link, uint32_t message_id, const orlolink_slot* arguments,
                      uint8_t flags);
int32_t orlolink_handle_request(orlolink_message* request);

int32_t orlolink_register_device_info();
int32_t orlolink_register_media_list();
int32_t orlolink_register_media_info();
int32_t orlolink_register_media_ctrl();
int32_t orlolink_register_scan_ctrl();
int32_t orlolink_register_device_config();
int32_t orlolink_set_device_info_ops(const ol_device_info* ops);
int32_t orlolink_set_media_list_ops(const ol_media_list* ops);
int32_t orlolink_set_media_info_ops(const ol_media_info* ops);
int32_t orlolink_set_media_ctrl_ops(const ol_media_ctrl* ops);
int32_t orlolink_set_scan_ctrl_ops(const ol_scan_ctrl* ops);
int32_t orlolink_set_device_config_ops(const ol_device_config* ops);
int32_t orlolink_device_info_dispatch(orlolink_slot*, uint32_t, orlolink_slot*,
                                      orlolink_release_fn*);
int32_t orlolink_media_list_dispatch(orlolink_slot*, uint32_t, orlolink_slot*,
                                     orlolink_release_fn*);
int32_t orlolink_media_info_dispatch(orlolink_slot*, uint32_t, orlolink_slot*,
                                     orlolink_release_fn*);
int32_t orlolink_media_ctrl_dispatch(orlolink_slot*, uint32_t, orlolink_slot*,
                                     orlolink_release_fn*);
int32_t orlolink_scan_ctrl_dispatch(orlolink_slot*, uint32_t, orlolink_slot*, orlolink_release_fn*);
int32_t orlolink_device_config_dispatch(orlolink_slot*, uint32_t, orlolink_slot*,
                                        orlolink_release_fn*);

// The face of the engine: start and stop, connect callbacks, transports, notifications.
int32_t orlolink_init(uint32_t flags);  // bit 0: start the Wi-Fi transports
int32_t orlolink_deinit();
int32_t orlolink_set_connect_callbacks(const ol_event* callbacks);
int32_t orlolink_clear_connect_callbacks();
int32_t orlolink_on_connect(int32_t link, int32_t reason);
int32_t orlolink_on_disconnect(int32_t link, int32_t reason);
int32_t orlolink_current_session();
int32_t orlolink_br_edr_connected(int32_t listening, int32_t link, void* data);
int32_t orlolink_ble_connected(int32_t listening, int32_t link, void* data);
int32_t orlolink_wifi_connected(int32_t listening, int32_t link, void* data);
int32_t orlolink_active_transport();
int32_t orlolink_current_transport_attribute();

int32_t orlolink_notify_play_state(uint8_t state);
int32_t orlolink_notify_play_mode(uint8_t mode);
int32_t orlolink_notify_progress(uint32_t position);
int32_t orlolink_notify_cover(const void* data, uint32_t size);
int32_t orlolink_notify_volume(uint8_t volume);
int32_t orlolink_notify_playlist_name(const char* text);
int32_t orlolink_notify_play_index(const char* text);
int32_t orlolink_notify_meta_info(const orlolink_track_record* record);
int32_t orlolink_notify_reset_data(const char* key);
int32_t orlolink_notify_error_code(int32_t code);
int32_t orlolink_notify_max_volume(uint8_t volume);
int32_t orlolink_notify_scan_state(uint8_t state, uint32_t value, const char* text);  // UTF-8
int32_t orlolink_notify_power_state(uint8_t state, uint16_t a, uint16_t b, uint16_t c);
int32_t orlolink_notify_file_init(const char* path, uint32_t size);
int32_t orlolink_notify_file_data(const void* data, uint32_t size);
int32_t orlolink_notify_close();

// ---- Texts shared with the controller app -------------------------------------------------

constexpr int32_t ORLOLINK_UNKNOWN_CHARS = 64;
// Fills each non-null buffer (64 characters) from "exception.ini": "unknow_text",
// "unknow_album", "unknow_artist", "unknow_genre". A missing key leaves its buffer as it was.
void bluetooth_orlo_unknown_texts(char16_t* text, char16_t* album, char16_t* artist,
                                  char16_t* genre);
