// What the files of the device-service layer share: the host state words, the log tag, the
// plain-print helper and the volume curve table. Tests include it to reset and observe state.
#pragma once

#include <atomic>
#include <cstdint>

#include "quarn/device/device.h"

inline constexpr const char* kDeviceTag = "system_if";

// The host's state words. Several threads touch them (GUI, system message thread, system state
// thread, player), each word written by one kind of caller; atomics make the lock-free reads
// well defined.
struct qn_device_state {
    std::atomic<int32_t> backlight_on{1};
    std::atomic<int32_t> asleep{0};
    std::atomic<int32_t> shutting_down{0};
    std::atomic<int32_t> battery_level{96};
    std::atomic<int32_t> power_info_calls{0};
    std::atomic<int32_t> battery_direction{0};
    std::atomic<int32_t> charger_in{0};
    std::atomic<int32_t> headset_in{1};
    std::atomic<int32_t> adb_on{0};
    std::atomic<int32_t> backlight_level{0};
    std::atomic<int32_t> left_volume{0};
    std::atomic<int32_t> right_volume{0};
    std::atomic<int32_t> balance{0};
    std::atomic<int32_t> volume_mode{0};
    std::atomic<int32_t> digital_filter{-1};
    std::atomic<int32_t> fm_frequency{76000};
    // Storages taken out (a bit per row of the storage table): a memory card pulled, USB storage
    // unplugged. Written by the input and system message threads, read by every thread.
    std::atomic<uint32_t> storages_out{0};
    // The device volume word the last volume change computed: left half high, right half low.
    // On real hardware it would go to the codec; here it is kept so it can be observed.
    std::atomic<uint32_t> volume_word{0};
};

qn_device_state& qn_device_host_state(void);
// Tells the watcher set by system_if_set_state_notify that the state changed.
void qn_device_state_changed(void);
// Back to the start values (tests only; the running system never resets its state).
void qn_device_reset_state(void);

// One segment of a volume curve: from step, to step, attenuation units per step.
struct qn_volume_segment {
    int32_t from;
    int32_t to;
    int32_t slope;
};
extern const qn_volume_segment system_if_volume_table[3][4];

// Writes one formatted line to standard output in a single write, without a log tag.
void qn_device_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
