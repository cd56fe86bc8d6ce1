// INTERIM until the link's session core exists: it starts and stops the engine, opens
// transports for listeners, accepts every connection, cleans up after a lost one and hands
// complete requests to a hook. The session core replaces this file.
#include <atomic>
#include <cstdio>

#include "quarn/orlolink/orlolink_private.h"

namespace {

orlolink_request_hook request_hook;
void* request_hook_data;
std::atomic<uint32_t> lost_count;

}  // namespace

void orlolink_set_request_hook(orlolink_request_hook hook, void* data) {
    request_hook_data = data;
    request_hook = hook;
}

uint32_t orlolink_lost_connections() { return lost_count; }

int32_t orlolink_stack_init() {
    orlolink_slot_init();
    orlolink_message_pools_init();
    orlolink_transport_init();
    orlolink_frame_init();
    return 0;
}

void orlolink_stack_deinit() {
    // Transports first: their receive threads feed the frame layer, which must outlive them.
    orlolink_transport_deinit();
    orlolink_frame_deinit();
    orlolink_message_pools_deinit();
    orlolink_slot_deinit();
}

int32_t orlolink_open_transport(const char* name, int32_t kind,
                                int32_t (*)(int32_t, int32_t, void*), void*) {
    return orlolink_frame_open_transport(name, kind, orlolink_on_accept, nullptr);
}

int32_t orlolink_on_accept(int32_t, int32_t, void*) { return 0; }

void orlolink_on_transport_closed(int32_t connection, int32_t) {
    orlolink_frame_close(connection);
    orlolink_transport_lost(connection);
    orlolink_frame_drop_connection(connection);
    ++lost_count;
}

int32_t orlolink_handle_request(orlolink_message* request) {
    if (request_hook) request_hook(request, request_hook_data);
    return 0;
}

int32_t orlolink_wifi_connected(int32_t listening, int32_t link, void*) {
    std::printf("WIFI: svr_handle = %d, cli_handle = %d, ", int(listening), int(link));
    std::fflush(stdout);
    return 0;
}
