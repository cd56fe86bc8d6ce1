// Network services of the host: the device's network identity, the AirPlay receiver, the DLNA
// renderer, SMB shares and the Wi-Fi song transfer. None of them reaches a network; they answer
// the fixed values the screens expect and log what a device would be asked to do; the share
// scan completes through its pending slot, as the Wi-Fi operations do.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "quarn/device/airplay_receiver.h"
#include "quarn/device/device_private.h"
#include "quarn/guiservices/guiservices.h"
#include "quarn/host/host.h"

namespace {

// Share passwords are secrets: log lines name the share and the user, never the password.
constexpr const char* kMaskedSecret = "***";

constexpr int32_t kSlotSmbList = 19;

}  // namespace

int32_t system_if_get_ip(char* buffer) {
    if (buffer) std::strcpy(buffer, "127.0.0.1");
    return 0;
}

void system_if_get_hostname(char* buffer) {
    char name[15];
    std::snprintf(name, sizeof name, "Orlo_%s", "MIREL");
    if (buffer) std::strcpy(buffer, name);
}

void system_if_get_dns(char16_t* buffer) {
    static const char16_t kDns[] = u"127.0.0.1";
    if (buffer) std::memcpy(buffer, kDns, sizeof kDns);
}

int32_t system_if_check_dns(const char* /*address*/) { return 0; }

const char* system_if_set_dns(const char* address) { return address; }

int32_t system_if_get_net_signal(void) { return 1; }

int32_t system_if_net_ready(void) { return 1; }

int32_t system_if_airkiss_start(void) { return 0; }

int32_t system_if_airkiss_stop(void) { return 0; }

int32_t system_if_airplay_init(void) {
    qn_device_print("--------------airplay-server-init---------\n");
    return 0;
}

// The receiver never calls back on this host; what was registered is kept for stand-ins.
static std::atomic<qn_device_airplay_event_fn> g_airplay_event{nullptr};
static std::atomic<qn_device_airplay_meta_fn> g_airplay_meta{nullptr};
static std::atomic<void*> g_airplay_record{nullptr};

qn_device_airplay_event_fn system_if_airplay_set_callback(qn_device_airplay_event_fn callback) {
    g_airplay_event = callback;
    return callback;
}

void* system_if_airplay_set_status_callback(qn_device_airplay_meta_fn callback, void* user_data) {
    g_airplay_record = user_data;
    g_airplay_meta = callback;
    return user_data;
}

void system_if_airplay_callbacks(qn_device_airplay_event_fn* event, qn_device_airplay_meta_fn* meta,
                                 void** record) {
    if (event) *event = g_airplay_event;
    if (meta) *meta = g_airplay_meta;
    if (record) *record = g_airplay_record;
}

int32_t system_if_airplay_turn_on(void) {
    qn_device_print("--------------airplay---on-------\n");
    return 0;
}

int32_t system_if_airplay_turn_off(void) {
    qn_device_print("--------------airplay-off---------\n");
    return 0;
}

int32_t system_if_dlna_turn_on(void) {
    qn_log_debug(kDeviceTag, "%s\n", __func__);
    return 0;
}

int32_t system_if_dlna_turn_off(void) { return 0; }

int32_t system_if_dlna_set_state(int32_t on) { return on; }

// The scan's screen waits for its report: the slot marked here completes, with the servers of
// the simulation file (none without one), once its time runs out, as the Wi-Fi scan does.
int32_t system_if_smb_list(void) {
    qn_message_thread_req_begin(kSlotSmbList);
    return 0;
}

int32_t system_if_smb_get_share(const char* ip, const char* user, const char* /*password*/) {
    qn_log_debug(kDeviceTag, "%s ip = %s user = %s password = %s\n", __func__, ip, user,
                 kMaskedSecret);
    return 0;
}

int32_t system_if_smb_mount(const char* ip, const char* user, const char* /*password*/,
                            const char* /*host_name*/, const char* /*options*/) {
    qn_log_debug(kDeviceTag, "%s ip = %s user = %s password = %s\n", __func__, ip, user,
                 kMaskedSecret);
    return 0;
}

void system_if_smb_unmount(const char* ip, const char* dir, const char* mount_dir) {
    qn_log_debug(kDeviceTag, "%s ip = %s dir = %s mount_dir = %s\n", __func__, ip, dir, mount_dir);
}

int32_t system_if_smb_unmount_all(void) {
    qn_log_debug(kDeviceTag, "%s\n", __func__);
    return 0;
}

int32_t system_if_enable_netdisk(void) {
    qn_log_debug(kDeviceTag, "%s\n", __func__);
    return 0;
}

int32_t system_if_disable_netdisk(void) {
    qn_log_debug(kDeviceTag, "%s\n", __func__);
    return 0;
}

int32_t system_if_get_netdisk_status(void) {
    qn_log_debug(kDeviceTag, "%s\n", __func__);
    return 0;
}

int32_t system_if_netdisk_poll(void) { return 0; }
