// The Bluetooth device files and the sends to connected devices. The platform's Bluetooth
// service writes the paired devices and the devices of the last scan as JSON texts
// ({"DEVICE": [{"MAC", "Name", "UUIDs": [...]}]}); any nearby device chooses the names in them,
// so they are read as outside input. The sends forward keys, play state and track facts to the
// headphones (the connected device offering "AudioSink") or the phone ("AudioSource").
#pragma once

#include <cstdint>

#include "quarn/guiservices/bluetooth_list.h"

struct qn_list;

// Reads a device file into `list` (items of `bluetooth_device`): each element with a string
// "MAC" and "Name" in array order, its first ten "UUIDs" as profiles. A file that cannot be
// opened leaves the list as it was; text that is not JSON gives the placeholders "bt1".."bt3",
// which also replace the system message thread's pair list (through the hooks). 0.
int32_t bluetooth_parse_devices(const char* path, qn_list* list);
// The same, skipping devices whose MAC the list already holds; its placeholders are
// "bt4".."bt6" and go to `list` only.
int32_t bluetooth_parse_devices_unique(const char* path, qn_list* list);
// The reading of one text (zero-terminated) as the two above do it after the file: `unique`
// 0 or 1.
int32_t bluetooth_parse_device_text(const char* text, qn_list* list, int32_t unique);

// Copies of the connected devices, taken under the list's lock so that nothing points into the
// list once the lock is let go: 1 and the copy, or 0 (`out` untouched) when there is none.
int32_t bluetooth_copy_sink_device(bluetooth_device* out);
int32_t bluetooth_copy_source_device(bluetooth_device* out);
int32_t bluetooth_copy_same_profile(const bluetooth_device* device, bluetooth_device* out);
// The copy of the connected device with that MAC.
int32_t bluetooth_copy_device(const char* mac, bluetooth_device* out);

// Each send looks its device up and answers 0 without calling anything when there is none;
// otherwise the device layer's answer.
int32_t bluetooth_sink_send_position(int32_t position_ms);
int32_t bluetooth_sink_send_status(const char* status);  // "playing", "paused", "stopped"
int32_t bluetooth_sink_send_mediainfo(const char16_t* title, const char16_t* artist,
                                      const char16_t* album, const char16_t* genre,
                                      int32_t length_ms);
int32_t bluetooth_sink_send_key(const char* key);    // "volumeup", "volumedown"
int32_t bluetooth_source_send_key(const char* key);  // "play", "pause", "forward", "backward"

// What this layer reaches above and beside it, filled at start-up: the device layer's sends and
// the replacement of the pair list by placeholders. An absent entry does nothing (a send then
// answers 0).
struct bluetooth_hooks {
    int32_t (*send_audio_position)(const bluetooth_device* device, int32_t position_ms);
    int32_t (*send_audio_status)(const bluetooth_device* device, const char* state);
    int32_t (*send_key)(const bluetooth_device* device, const char* key);
    int32_t (*send_mediainfo)(const bluetooth_device* device, const char16_t* title,
                              const char16_t* artist, const char16_t* album,
                              const char16_t* genre, int32_t length_ms);
    void (*replace_pairs)(const bluetooth_device* devices, int32_t count);
};
// Null empties the table.
void bluetooth_set_hooks(const bluetooth_hooks* hooks);
