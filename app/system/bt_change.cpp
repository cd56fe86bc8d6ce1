// The Bluetooth status line "BT:CHANGE <address> <profile> <state>": keeps the connected-device
// list current and tells the GUI when a sink, source or input device comes or goes.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "app/system/message_thread.h"
#include "quarn/broadcast/broadcast.h"
#include "quarn/device/device.h"
#include "quarn/guiservices/gui_msg.h"

namespace {

constexpr const char* kTag = "qn_message_thread";

// The record takes its profiles from the paired device of the same address; one the list does
// not know yet is asked of the device once.
void fill_profiles(bluetooth_device* record) {
    bluetooth_device paired;
    if (!qn_message_thread_copy_paired(record->mac, &paired)) {
        system_if_bluetooth_pair_status_imm();
        freshen_pair_list();
        if (!qn_message_thread_copy_paired(record->mac, &paired)) return;
    }
    std::memcpy(record->profiles, paired.profiles, sizeof record->profiles);
    record->profile_count = paired.profile_count;
}

int32_t message_of(const char* profile) {
    if (std::strcmp(profile, "AudioSource") == 0) return QN_MSG_BT_AUDIOSOURCE;
    if (std::strcmp(profile, "AudioSink") == 0) return QN_MSG_BT_AUDIOSINK;
    if (std::strcmp(profile, "HID") == 0) return QN_MSG_BT_HID;
    return 0;
}

void connected(bluetooth_device* record, const char* profile) {
    fill_profiles(record);
    std::snprintf(record->connect_type, sizeof record->connect_type, "%s", profile);
    if (bluetooth_list_update(record, profile)) return;  // known with this profile already
    system_if_bluetooth_pair_status();
    if (std::strcmp(profile, "AudioSource") == 0) system_if_bt_set_role(record, 1);
    if (std::strcmp(profile, "AudioSink") == 0) system_if_bt_set_role(record, 0);
    if (const int32_t code = message_of(profile)) qn_gui_post_message_ex(code, 1, 0);
}

void disconnected(const bluetooth_device* record, const char* profile) {
    if (!bluetooth_list_remove(record->mac)) return;
    if (const int32_t code = message_of(profile)) qn_gui_post_message_ex(code, 0, 0);
}

void playing(bluetooth_device* record, const char* profile) {
    fill_profiles(record);
    std::snprintf(record->connect_type, sizeof record->connect_type, "%s", profile);
    bluetooth_list_update(record, profile);
    qn_log_debug(kTag, "notthing to do\n");
}

}  // namespace

void qn_message_thread_bt_change(const char* text) {
    if (!text) return;
    char line[64];
    std::snprintf(line, sizeof line, "%s", text);
    const char* blank = std::strchr(line, ' ');
    if (!blank) return;
    bluetooth_device record{};
    char profile[32] = {};
    std::sscanf(blank + 1, "%31s %31s %31s", record.mac, profile, record.state);
    qn_log_debug(kTag, "connect_type = %s\n", profile);
    if (std::strcmp(profile, "AudioSource") == 0)
        qn_broadcast_send(strcasecmp(record.state, "connected") == 0 ? 2 : 3, nullptr, 0);
    if (std::strcmp(record.state, "connected") == 0)
        connected(&record, profile);
    else if (std::strcmp(record.state, "disconnected") == 0)
        disconnected(&record, profile);
    else if (std::strcmp(record.state, "playing") == 0)
        playing(&record, profile);
}
