// The Bluetooth sink service (the player receiving audio from a phone). The desktop host has
// none: the calls keep the started flag and write debug records, and the status stays empty.
#include <atomic>

#include "quarn/device/device.h"
#include "quarn/host/host.h"

namespace {

constexpr const char* kTag = "bt_sink";
std::atomic<bool> g_started{false};

}  // namespace

int32_t bt_sink_init(void) {
    if (!g_started.exchange(true)) qn_log_debug(kTag, "%s %d", "bt_sink_init", 1);
    return 0;
}

int32_t bt_sink_done(void) {
    g_started = false;
    qn_log_debug(kTag, "%s %d", "bt_sink_done", 0);
    return 0;
}

int32_t bt_sink_get_status(char* status) {
    qn_log_debug(kTag, "%s %s", "bt_sink_get_status", status ? status : "");
    return 0;
}

int32_t bt_sink_set_status(const char* status) {
    qn_log_debug(kTag, "%s %s", "bt_sink_set_status", status ? status : "");
    return 0;
}

int32_t bt_sink_set_source(const char* source) {
    qn_log_debug(kTag, "%s %s", "bt_sink_set_source", source ? source : "");
    return 0;
}
