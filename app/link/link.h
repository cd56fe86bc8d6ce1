// The device link's application half: its services and threads and the controller's close.
#pragma once

#include <cstdint>


void bluetooth_orlo_init(void);
void bluetooth_orlo_deinit(void);
void bluetooth_orlo_close_wait(void);
// Tells a connected controller that the list under `key` changed.
void bluetooth_orlo_reset_data(const char* key);

// What the player tells the link peer and the Bluetooth sink.
void bluetooth_orlo_play_mode_changed(int32_t mode);
void bluetooth_orlo_track_changed(void);
void bluetooth_orlo_play_state_changed(int32_t state);  // 0 playing, 1 paused, 2 stopped
void bluetooth_orlo_progress_changed(int32_t ms);
void bluetooth_sink_set_status(const char* status);  // "stopped", "playing", "paused"
void bluetooth_sink_set_position(int32_t ms);
void bluetooth_sink_send_mediainfo(const char16_t* title, const char16_t* artist,
                                   const char16_t* album, const char16_t* genre, int32_t length);

// The controller app: 1 when one is connected (`what` 0); the cover for its "getCover" signal
// (size 0: no cover).
int32_t bluetooth_orlo_get(int32_t what);
void bluetooth_orlo_cover_ready(const void* data, uint32_t size);
// INTERIM: tests stand in for the controller: whether it is connected and where covers go.
void bluetooth_orlo_interim_set_peer(int32_t connected, void (*cover_sink)(const void*, uint32_t));
