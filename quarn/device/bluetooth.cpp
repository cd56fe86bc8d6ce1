// Bluetooth operations of the host. Switching, scanning, pairing and (dis)connecting mark their
// pending slots; a connect also enters a simulated headphone into the connected-device list and
// tells the GUI, a disconnect takes it out again. Pairing facts come from "bt_list.txt".
#include <cstdio>
#include <cstring>

#include "quarn/device/device_private.h"
#include "quarn/device/sim_files.h"
#include "quarn/fs/fs.h"
#include "quarn/guiservices/guiservices.h"
#include "quarn/host/host.h"

namespace {

enum : int32_t {
    kSlotBtOn = 11,
    kSlotBtOff = 12,
    kSlotBtScan = 13,
    kSlotBtConnect = 14,
    kSlotBtPair = 15,
    kSlotBtUnpair = 16,
    kSlotBtDisconnect = 17,
    kSlotBtPairStatus = 18,
};

constexpr const char* kAudioSink = "AudioSink";
constexpr int32_t kBtNameBytes = 18;

bool slot_pending(int32_t slot) { return qn_message_thread_req_state(0, slot) == 1; }

void log_name(const char* name) { qn_log_debug(kDeviceTag, "%s\n", name); }

void log_with_mac(const char* name, const char* mac) {
    qn_log_debug(kDeviceTag, "%s mac = %s\n", name, mac);
}

// The headphone a simulated connect adds: its MAC, offering and connected as an audio sink.
void make_sink_device(const char* mac, bluetooth_device* device) {
    std::memset(device, 0, sizeof *device);
    std::snprintf(device->mac, sizeof device->mac, "%s", mac ? mac : "");
    std::snprintf(device->profiles[0], sizeof device->profiles[0], "%s", kAudioSink);
    // The profile slot only counts once the count covers it; without this the connected
    // headphone would offer nothing and no sink lookup would find it.
    device->profile_count = 1;
    std::snprintf(device->state, sizeof device->state, "%s", "connected");
    std::snprintf(device->connect_type, sizeof device->connect_type, "%s", kAudioSink);
}

}  // namespace

int32_t system_if_bluetooth_turn_on(void) {
    log_name(__func__);
    qn_message_thread_req_begin(kSlotBtOn);
    return 0;
}

int32_t system_if_bluetooth_turn_off(void) {
    log_name(__func__);
    qn_message_thread_req_begin(kSlotBtOff);
    return 0;
}

int32_t system_if_bt_restart(void) {
    log_name(__func__);
    return 0;
}

int32_t system_if_scan_bluetooth(void) {
    // A scan already under way keeps its own start: the screen waits for that one.
    if (!slot_pending(kSlotBtScan)) {
        log_name(__func__);
        qn_message_thread_req_begin(kSlotBtScan);
    }
    return 0;
}

int32_t system_if_bt_cancel_scan(void) {
    log_name(__func__);
    return 0;
}

int32_t system_if_bluetooth_connect(const char* mac) {
    log_with_mac(__func__, mac);
    qn_message_thread_req_begin(kSlotBtConnect);
    bluetooth_device device;
    make_sink_device(mac, &device);
    bluetooth_list_update(&device, kAudioSink);
    qn_gui_post_message_ex(QN_MSG_BT_AUDIOSINK, 1, 0);
    return 0;
}

int32_t system_if_bluetooth_disconnect(const char* mac) {
    log_with_mac(__func__, mac);
    qn_message_thread_req_begin(kSlotBtDisconnect);
    if (mac) bluetooth_list_remove(mac);
    qn_gui_post_message_ex(QN_MSG_BT_AUDIOSINK, 0, 0);
    return 0;
}

int32_t system_if_bluetooth_pair(const char* mac) {
    // Pairing waits for a running connect; the pair callback connects afterwards anyway.
    if (!slot_pending(kSlotBtConnect)) {
        log_with_mac(__func__, mac);
        qn_message_thread_req_begin(kSlotBtPair);
    }
    return 0;
}

int32_t system_if_bluetooth_unpair(const char* mac) {
    log_with_mac(__func__, mac);
    qn_message_thread_req_begin(kSlotBtUnpair);
    return 0;
}

int32_t system_if_bluetooth_if_paired(const char* mac) {
    log_with_mac(__func__, mac);
    qn_device_sim::file_line_reader in(qn_device_sim::kBtListPath);
    if (!in.is_open()) return 0;
    return qn_device_sim::bt_list_holds(in, mac);
}

int32_t system_if_bluetooth_pair_if_empty(void) {
    log_name(__func__);
    qn_device_sim::file_line_reader in(qn_device_sim::kBtListPath);
    if (!in.is_open()) return 1;
    return qn_device_sim::bt_list_empty(in);
}

int32_t system_if_bluetooth_pair_status(void) {
    log_name(__func__);
    qn_message_thread_req_begin(kSlotBtPairStatus);
    return 0;
}

int32_t system_if_bluetooth_pair_status_imm(void) {
    log_name(__func__);
    return 0;
}

int32_t system_if_bluetooth_connect_status(void) {
    log_name(__func__);
    return 0;
}

int32_t system_if_bluetooth_status(void) {
    log_name(__func__);
    return 0;
}

void system_if_bluetooth_test_switch(int32_t value) {
    qn_device_print("system_if_bluetooth_test_switch = %d\n", value);
}

int32_t system_if_bluetooth_send_audio_position(const bluetooth_device* /*device*/,
                                                int32_t /*position_ms*/) {
    log_name(__func__);
    return 0;
}

int32_t system_if_bluetooth_send_audio_status(const bluetooth_device* /*device*/,
                                              const char* /*state*/) {
    log_name(__func__);
    return 0;
}

int32_t system_if_bluetooth_send_key(const bluetooth_device* /*device*/, const char* /*key*/) {
    log_name(__func__);
    return 0;
}

int32_t system_if_bluetooth_send_mediainfo(const bluetooth_device* /*device*/,
                                           const char16_t* /*title*/, const char16_t* /*artist*/,
                                           const char16_t* /*album*/, const char16_t* /*genre*/,
                                           int32_t /*length_ms*/) {
    log_name(__func__);
    return 0;
}

int32_t system_if_bluetooth_set_ble_cfg(int32_t enable) {
    qn_log_debug(kDeviceTag, "%s enable = %d\n", __func__, enable);
    return 0;
}

int32_t system_if_bluetooth_set_source_cfg(int32_t enable) {
    qn_log_debug(kDeviceTag, "%s enable = %d\n", __func__, enable);
    return 0;
}

int32_t system_if_bluetooth_set_cfg(int32_t /*connect_type*/) { return 0; }

int32_t system_if_bluetooth_set_spare(int32_t /*value*/) { return 0; }

void system_if_detect_hid(const char* /*event*/, int32_t /*added*/) { log_name(__func__); }

void system_if_get_bt_name(char* buffer) {
    if (!buffer) return;
    qf_file* file = qfopen(qn_device_sim::kBtNamePath, "rb");
    if (!file) return;
    qfread(buffer, 1, kBtNameBytes, file);
    qfclose(file);
}

int32_t system_if_get_bt_mac(char* buffer) {
    if (buffer) std::strcpy(buffer, "12:12:12:62:62:00");
    return 0;
}

int32_t system_if_get_bt_codec(void) { return 2; }

int32_t system_if_set_bt_codec(int32_t /*codec*/) { return 0; }

int32_t system_if_bt_set_role(const bluetooth_device* /*device*/, int32_t role) { return role; }

const char* system_if_bt_zel_state(void) { return "Connect"; }

int32_t system_if_bt_zel_rate(void) { return 44100; }

int32_t system_if_bt_sink_rate(void) { return 44100; }

int32_t system_if_bt_service_init(void) { return 0; }

int32_t system_if_bt_service_done(void) { return 0; }
