// INTERIM: the least the start-up and the main activity need of the device link; each call
// is logged under the tag "interim" (tests read the order from the log). Its own work replaces
// this file.
#include <atomic>

#include "app/link/link.h"
#include "quarn/host/host.h"


// Logs each link call under one tag and does no Bluetooth work. Two values are kept:
// bluetooth_orlo_interim_set_peer stores a connected flag and a cover callback, bluetooth_orlo_get
// answers with the flag whatever it is asked, and bluetooth_orlo_cover_ready passes its buffer on
// to the callback. Both are atomics, so they may be set on one thread and read on another.
void bluetooth_orlo_init(void) {
    qn_log_debug("interim", "bluetooth_orlo_init\n");
}

void bluetooth_orlo_deinit(void) {
    qn_log_debug("interim", "bluetooth_orlo_deinit\n");
}

void bluetooth_orlo_close_wait(void) {
    qn_log_debug("interim", "bluetooth_orlo_close_wait\n");
}

void bluetooth_orlo_play_mode_changed(int32_t mode) {
    qn_log_debug("interim", "bluetooth_orlo_play_mode_changed %d\n", mode);
}

void bluetooth_orlo_track_changed(void) { qn_log_debug("interim", "bluetooth_orlo_track_changed\n"); }

void bluetooth_orlo_play_state_changed(int32_t state) {
    qn_log_debug("interim", "bluetooth_orlo_play_state_changed %d\n", state);
}

void bluetooth_orlo_progress_changed(int32_t ms) {
    qn_log_debug("interim", "bluetooth_orlo_progress_changed %d\n", ms);
}

void bluetooth_sink_set_status(const char* status) {
    qn_log_debug("interim", "bluetooth_sink_set_status %s\n", status);
}

void bluetooth_sink_set_position(int32_t ms) {
    qn_log_debug("interim", "bluetooth_sink_set_position %d\n", ms);
}

// The four texts are unnamed and left out of the log; only the length shows there.
void bluetooth_sink_send_mediainfo(const char16_t*, const char16_t*, const char16_t*,
                                   const char16_t*, int32_t length) {
    qn_log_debug("interim", "bluetooth_sink_send_mediainfo %d\n", length);
}

namespace {
std::atomic<int32_t> g_peer_connected{0};
std::atomic<void (*)(const void*, uint32_t)> g_cover_sink{nullptr};
}  // namespace

int32_t bluetooth_orlo_get(int32_t) { return g_peer_connected.load(); }

void bluetooth_orlo_cover_ready(const void* data, uint32_t size) {
    qn_log_debug("interim", "bluetooth_orlo_cover_ready %u\n", size);
    // One load into a local makes the pointer tested the pointer called, even if it is replaced in
    // between.
    if (auto sink = g_cover_sink.load()) sink(data, size);
}

// A null cover_sink stops the forwarding; covers are then only logged.
void bluetooth_orlo_interim_set_peer(int32_t connected, void (*cover_sink)(const void*, uint32_t)) {
    g_peer_connected = connected;
    g_cover_sink = cover_sink;
}

void bluetooth_orlo_reset_data(const char* key) {
    qn_log_debug("interim", "bluetooth_orlo_reset_data %s\n", key);
}
