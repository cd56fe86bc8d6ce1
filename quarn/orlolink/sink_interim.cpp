// INTERIM: the Bluetooth sink's sends (the player tells a connected Bluetooth sink its status,
// position and track). They only log, under the tag "interim", until the sink is built; its own
// work replaces this file.
#include "quarn/host/host.h"
#include "quarn/orlolink/bluetooth_orlo.h"

void bluetooth_sink_set_status(const char* status) {
    qn_log_debug("interim", "bluetooth_sink_set_status %s\n", status);
}

void bluetooth_sink_set_position(int32_t ms) {
    qn_log_debug("interim", "bluetooth_sink_set_position %d\n", ms);
}

void bluetooth_sink_send_mediainfo(const char16_t*, const char16_t*, const char16_t*,
                                   const char16_t*, int32_t length) {
    qn_log_debug("interim", "bluetooth_sink_send_mediainfo %d\n", length);
}
