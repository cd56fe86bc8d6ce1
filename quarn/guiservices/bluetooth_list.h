// The Bluetooth devices connected right now: one list of `bluetooth_device` records kept current
// from the Bluetooth status events (and, on this host, by the device services' connect and
// disconnect calls), read by the Bluetooth screens and the player.
#pragma once

#include <cstdint>

enum : int32_t {
    BLUETOOTH_TEXT_BYTES = 32,
    BLUETOOTH_NAME_BYTES = 260,
    BLUETOOTH_MAX_PROFILES = 10,
};

// One device as the platform reports it, copied by value into lists. Every text ends with a
// zero byte inside its width.
struct bluetooth_device {
    char mac[BLUETOOTH_TEXT_BYTES];   // "12:12:12:62:62:00"; the key of every lookup
    char name[BLUETOOTH_NAME_BYTES];  // UTF-8
    char profiles[BLUETOOTH_MAX_PROFILES]
                 [BLUETOOTH_TEXT_BYTES];      // "AudioSink", "AudioSource", "HID"
    char state[BLUETOOTH_TEXT_BYTES];         // "connected", "playing"
    int32_t profile_count;                    // used profile slots, 0..10
    char connect_type[BLUETOOTH_TEXT_BYTES];  // profile of the connection
};
static_assert(sizeof(bluetooth_device) == 680, "a device record is 680 bytes");

// Creates the list (logs "bluetooth_list_init fail\n" when it cannot) and releases it again.
void bluetooth_list_init(void);
void bluetooth_list_deinit(void);
// Appends a copy of the device, first removing an item with the same MAC whose connection type
// equals `connect_type`: 1 when one was replaced, 0 otherwise (also for a null device, which
// adds nothing).
int32_t bluetooth_list_update(const bluetooth_device* device, const char* connect_type);
// Removes the first item with that MAC: 1, or 0 when there is none.
int32_t bluetooth_list_remove(const char* mac);
void bluetooth_list_clear(void);
int32_t bluetooth_list_count(void);
int32_t bluetooth_list_contains(const char* mac);
// Lookups answer an item inside the list (valid until the list next changes), or null.
bluetooth_device* bluetooth_get_sink_device(void);    // first item offering "AudioSink"
bluetooth_device* bluetooth_get_source_device(void);  // first item offering "AudioSource"
// The first item offering any profile among the device's own.
bluetooth_device* bluetooth_find_same_profile(const bluetooth_device* device);
