// Wi-Fi operations of the host. Switching, scanning, connecting and disconnecting mark their
// pending slots, so the waiting screens complete about two seconds later through their result
// callbacks; the saved networks and the connection status come from the simulation files.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "quarn/device/device_private.h"
#include "quarn/device/sim_files.h"
#include "quarn/fs/fs.h"
#include "quarn/guiservices/guiservices.h"
#include "quarn/host/host.h"

namespace {

enum : int32_t {
    kSlotWifiOn = 0,
    kSlotWifiOff = 1,
    kSlotWifiScan = 2,
    kSlotWifiConnect = 3,
    kSlotWifiDisconnect = 6,
};

// Signal bars: one for each threshold (dBm) the level reaches, counted in this order.
constexpr int32_t kSignalThresholds[] = {-90, -70, -60};

}  // namespace

int32_t system_if_wifi_turn_on(void) {
    qn_log_debug(kDeviceTag, "wifi turn on\n");
    qn_message_thread_req_begin(kSlotWifiOn);
    return 0;
}

int32_t system_if_wifi_turn_off(void) {
    qn_log_debug(kDeviceTag, "wifi turn off\n");
    qn_message_thread_req_begin(kSlotWifiOff);
    return 0;
}

uint32_t system_if_wifi_scan(void) { return qn_message_thread_req_begin(kSlotWifiScan); }

int32_t system_if_wifi_connect(int32_t /*id*/) {
    qn_message_thread_req_begin(kSlotWifiConnect);
    return 0;
}

int32_t system_if_wifi_connect_ssid(const char* ssid, const char* /*pass_phrase*/) {
    // The pass phrase is a secret: the record keeps its place but never its text.
    qn_log_debug(kDeviceTag, "%s\n%s:ssid = %s  psk = %s\n", __func__, kDeviceTag, ssid, "***");
    return 0;
}

int32_t system_if_wifi_disconnect(int32_t /*id*/) {
    qn_log_debug(kDeviceTag, "system_if_wifi_disconnect \n");
    qn_message_thread_req_begin(kSlotWifiDisconnect);
    return 0;
}

int32_t system_if_wifi_remove_network_id(int32_t /*id*/) {
    qn_log_debug(kDeviceTag, "%s\n", __func__);
    return 0;
}

int32_t system_if_wifi_get_current_id(void) {
    qn_device_sim::file_line_reader in(qn_device_sim::kWifiNetworkPath);
    if (!in.is_open()) return -1;
    return qn_device_sim::wifi_current_id(in);
}

int32_t system_if_wifi_get_id_by_ssid(const qn_wifi_network* network) {
    if (!network) return -1;
    qn_device_sim::file_line_reader in(qn_device_sim::kWifiNetworkPath);
    if (!in.is_open()) return -1;
    return qn_device_sim::wifi_id_by_ssid(in, network->ssid);
}

int32_t system_if_wifi_get_status(const qn_wifi_network* network) {
    if (!network) return 0;
    qn_device_sim::file_line_reader in(qn_device_sim::kWifiStatusPath);
    if (!in.is_open()) return 0;
    return qn_device_sim::wifi_status_matches(in, network->ssid, network->id);
}

int32_t system_if_wifi_history_if_empty(void) {
    qn_device_sim::file_line_reader in(qn_device_sim::kWifiNetworkPath);
    if (!in.is_open()) return 1;
    return qn_device_sim::wifi_history_empty(in);
}

void system_if_wifi_list_saved(qn_list* list) {
    qn_device_sim::file_line_reader in(qn_device_sim::kWifiNetworkPath);
    if (!in.is_open()) return;
    qn_device_sim::wifi_list_saved(in, list);
}

int32_t system_if_wifi_signal_level(const char* dbm) {
    if (!dbm) return 0;
    long value = std::strtol(dbm, nullptr, 10);
    int32_t bars = 0;
    for (int32_t threshold : kSignalThresholds) {
        if (value < threshold) break;
        ++bars;
    }
    return bars;
}

int32_t system_if_wifi_connect_status(void) { return 1; }

int32_t system_if_wifi_set_status(const char* /*status*/) { return 0; }

int32_t system_if_wifi_status(void) {
    qn_log_debug(kDeviceTag, "system_if_wifi_status\n");
    return 0;
}

int32_t system_if_get_dev_wifi_mac(void) {
    qn_log_debug(kDeviceTag, "%s\n", __func__);
    return 0;
}

void system_if_set_dev_wifi_mac(const char* /*mac*/) { qn_log_debug(kDeviceTag, "%s\n", __func__); }

void system_if_get_wifi_mac(char* buffer) {
    if (buffer) std::strcpy(buffer, "94:A1:A2:8A:C5:E0");
}

int32_t system_if_wifi_read_result(char* buffer) {
    qf_file* file = qfopenW(qn_device_sim::kWifiResultPath, "rb");
    if (!file) return 0;
    int32_t size = 0;
    if (qfseek(file, 0, 2) == 0) size = qftell(file);
    qfseek(file, 0, 0);
    int32_t got = 0;
    if (buffer && size > 0) got = qfread(buffer, 1, size, file);
    // A short read leaves no half text behind.
    if (buffer && got < size) buffer[0] = '\0';
    qfclose(file);
    return got;
}
