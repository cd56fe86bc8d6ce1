// Device event texts: the keyword table (a text selects the last row whose keyword it begins
// with, case-sensitive) and each row's action. Every field read from a text is parsed with its
// width and cut, never written past: the texts come from outside the player.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "app/link/link.h"
#include "app/music/music.h"
#include "app/network/network.h"
#include "app/radio/radio.h"
#include "app/system/message_thread.h"
#include "app/system/system.h"
#include "online/msg/msg.h"
#include "quarn/activity/activity.h"
#include "quarn/broadcast/broadcast.h"
#include "quarn/device/device.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/sysdata/system_lister.h"

namespace {

// Turns one line of text from the device into an action. qn_message_thread_handle_event copies the
// line, selects a row of kRows by its keyword and runs that row's function. Many of these
// functions record success or failure in a request slot and then run the callback registered for a
// row; others change device settings, refresh lists or message the GUI. Slots and rows are
// numbered separately: the "WIFI:CONNECT" text is row 13 but finishes slot 3.
constexpr const char* kTag = "qn_message_thread";
constexpr const char* kUdiskMount = "/mnt/udisk";
constexpr const char* kDriveCListKey = "2#0@[06]\\c";

// A row without a callback is passed over silently, so the actions call this without checking
// first.
void call_row(int32_t row) {
    qn_message_callback_entry e{};
    if (qn_message_thread_get_callback(row, &e)) e.callback(e.data, e.buffer);
}

// The word after the last ':' completes the slot: "OK" done, anything else failed. A text
// without ':' changes nothing.
void result_into(const char* text, int32_t slot) {
    const char* colon = std::strrchr(text, ':');
    if (!colon) return;
    // The match is exact and case-sensitive: "BT:SCAN:OK" finishes the slot with 1, while
    // "BT:SCAN:ok" or "BT:SCAN:FAIL" finishes it with 0.
    qn_message_thread_req_finish(slot, std::strcmp(colon + 1, "OK") == 0);
}

// The common row: the slot's result, then the callback of the row that completes it.
void result_and_call(const char* text, int32_t slot) {
    // The slot is finished before the callback runs, so a callback that looks at the slot finds
    // the new result.
    result_into(text, slot);
    call_row(qn_message_thread_slot_row(slot));
}

void clear_slots(int32_t first, int32_t last) {
    // Both ends are included: clear_slots(0, 10) clears eleven slots.
    for (int32_t s = first; s <= last; ++s) qn_message_thread_req_clear(s);
}

void wake() { qn_activity_request_render_all(); }

// Copies at most `size - 1` bytes of `from` and always terminates.
void copy_cut(char* to, size_t size, const char* from) { std::snprintf(to, size, "%s", from); }

// ---- storage, USB, sound card -------------------------------------------------------------

bool card_events_accepted() {
    // The device answers for the card insert (17) and remove (18) events.
    return system_if_mmc_present(17) || system_if_mmc_present(18);
}

// `state` is 1 for an inserted card and 0 for a removed one, and goes unchanged to both the
// storage flag and the GUI message. When the device accepts neither event, only the `discard` text
// is logged and nothing else changes.
void card(int32_t state, const char* log, const char* discard) {
    if (!card_events_accepted()) {
        qn_log_info(kTag, "%s", discard);
        return;
    }
    qn_log_debug(kTag, "%s", log);
    wake();
    // The card counts as unmounted (or mounted) before the GUI hears of it.
    system_if_set_storage_present("sdcard0", state);
    qn_gui_sdcard_message(state, 0, 0);
}

void card_insert(const char*) { card(1, "SD_INSERT_MSG\n", "Discard sdcard insert message\n"); }
void card_remove(const char*) { card(0, "SD_REMOVE_MSG\n", "Discard sdcard remove message\n"); }

// "MOUNT:MOUNT:<status>:<path>": the mount result when fields 1 to 3 exist.
void mount_line(const char* text) {
    const char* field[4] = {};
    size_t len[4] = {};
    const char* at = text;
    int32_t n = 0;
    // Cuts the text at its first colons into at most four fields that point into it, without
    // terminators. "MOUNT:MOUNT:OK:/mnt/a" gives MOUNT, MOUNT, OK and /mnt/a. A further colon in
    // the path shortens field 3, which does no harm since only its presence counts.
    while (n < 4) {
        const char* colon = std::strchr(at, ':');
        field[n] = at;
        len[n] = colon ? size_t(colon - at) : std::strlen(at);
        ++n;
        if (!colon) break;
        at = colon + 1;
    }
    // "MOUNT:MOUNT:OK" has only three fields, so no result is sent; with a trailing colon, field 3
    // exists though empty, and it is sent.
    if (n < 4) return;
    auto equals = [](const char* f, size_t l, const char* word) {
        // Lengths are compared first because the fields are not terminated: without that,
        // "MOUNTED" would pass as "MOUNT". Case is ignored.
        return l == std::strlen(word) && strncasecmp(f, word, l) == 0;
    };
    if (!equals(field[1], len[1], "MOUNT")) return;
    // The last argument is 0 for success and 1 for anything else, the reverse of the slot results.
    // The leading 2 sets this message apart from the 0 and 1 that card sends through the same
    // function.
    qn_gui_sdcard_message(2, 0, equals(field[2], len[2], "OK") ? 0 : 1);
}

void storage_changed(const char* text, int32_t row, bool mounted) {
    call_row(row);
    system_lister_set(SYSTEM_LISTER_STORAGE_REFRESH, 1);
    if (mounted) mount_line(text);
    // Found anywhere in the text, so a path below the mount point also resets this list. It
    // applies to mounting and unmounting alike.
    if (std::strstr(text, kUdiskMount)) bluetooth_orlo_reset_data(kDriveCListKey);
}

void mount(const char* text) { storage_changed(text, 2, true); }
void umount(const char* text) { storage_changed(text, 3, false); }

void usb_insert(const char*) {
    wake();
    qn_gui_usb_message(0);
}

void usb_remove(const char*) {
    wake();
    qn_gui_usb_message(2);
}

void sound_insert(const char*) {
    wake();
    // Attached before the message is posted, so the GUI hears of the sound card only afterwards;
    // sound_remove likewise detaches first.
    usb_alsa_attach();
    qn_gui_post_message(QN_MSG_USB_AUDIO_INSERT);
}

void sound_remove(const char*) {
    wake();
    usb_alsa_detach();
    qn_gui_post_message(QN_MSG_USB_AUDIO_REMOVE);
}

// ---- Wi-Fi --------------------------------------------------------------------------------

void wifi_on(const char* text) {
    result_into(text, 0);
    system_if_get_dev_wifi_mac();
    // Row 10 is this text's own row. The steps are written out instead of using result_and_call
    // because the MAC request goes between the result and the callback.
    call_row(10);
}

void wifi_off(const char*) {
    // The slots are cleared rather than finished, and the text's result word is not read. The
    // range covers the slots the other Wi-Fi actions here use: 0 and 2 to 7.
    clear_slots(0, 10);
    call_row(11);
}

void wifi_connect(const char* text) { result_and_call(text, 3); }
void wifi_airkiss(const char* text) { result_and_call(text, 4); }
// Records the result only; unlike its neighbours it runs no callback.
void wifi_networks(const char* text) { result_into(text, 5); }
void wifi_disconnect(const char* text) { result_and_call(text, 6); }

void wifi_scan(const char* text) {
    // When this check gives 0 the text is dropped whole: no result is recorded and row 12's
    // callback does not run.
    if (!qn_message_thread_req_state(0, 2)) return;
    result_into(text, 2);
    call_row(12);
}

void wifi_mac(const char* text) {
    result_into(text, 7);
    qn_log_debug(kTag, "WIFI_MAC_MSG\n");
    // Room for six two-digit groups with five separators, 17 characters, and the terminator. The
    // width in the scan below must stay one less than this size.
    char mac[18] = {};
    std::sscanf(text, "WIFI:GETMACADDR:%17s", mac);
    system_if_set_dev_wifi_mac(mac);
}

// A playing stream that needs the network ends with the connection.
void close_network_playback() {
    if (!qn_music_player_is_open()) return;
    char16_t key[260] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
    // Forces an end within the array, since the view below measures the key up to its first zero.
    key[259] = 0;
    const std::u16string_view k(key);
    // "tidal" may stand anywhere in the key, but "dlna" only at its start. Both tests are
    // case-sensitive, and playback with other keys goes on.
    if (k.find(u"tidal") != k.npos || k.starts_with(u"dlna")) qn_music_player_close();
}

void wifi_connected() {
    qn_gui_post_message(QN_MSG_WIFI_CONNECTED);
    system_if_set_date_time();
    // DLNA and AirPlay come back only where their saved setting is 1. wifi_disconnected turns both
    // off without changing those settings, which is what lets this step restore them.
    if (sys_data_get(SYS_DATA_DLNA) == 1) system_if_dlna_turn_on();
    if (sys_data_get(SYS_DATA_AIRPLAY) == 1) qn_gui_post_message(QN_MSG_AIRPLAY_TURN_ON);
    qn_system_login_saved_accounts();
    qn_radio_update_request();
    qn_http_msg_update_device_version();
    qn_http_msg_get_disclaimer();
    smb_list_replay_logins();
}

void wifi_disconnected() {
    close_network_playback();
    system_if_dlna_turn_off();
    qn_gui_post_message(QN_MSG_AIRPLAY_TURN_OFF);
    qn_gui_post_message(QN_MSG_WIFI_DISCONNECTED);
    smb_list_clear_shares();
}

void wifi_status(const char* text) {
    char status[128] = {};
    // The fallback status is whatever follows the keyword, including a colon. The offset stays
    // inside the text because row 18 is selected only for texts that begin with "WIFI:STATUS".
    copy_cut(status, sizeof status, text + std::strlen("WIFI:STATUS"));
    qn_message_thread_req_finish(3, 1);  // the connect operation is over, whatever the status
    qn_log_debug(kTag, "WIFI_CONNECT_STATUS_MSG\n");
    char word[128] = {};
    // Takes one word, so "WIFI:STATUS:COMPLETED x" gives "COMPLETED". Without a word after the
    // colon the fallback stands.
    if (std::sscanf(text, "WIFI:STATUS:%127s", word) == 1) copy_cut(status, sizeof status, word);
    system_if_wifi_set_status(status);
    // There are only two outcomes: a status that does not contain "COMPLETED" is handled as a
    // disconnection, whatever else it says.
    if (std::strstr(status, "COMPLETED"))
        wifi_connected();
    else
        wifi_disconnected();
    qn_message_callback_entry e{};
    // call_row would pass the entry's own buffer; this callback gets the status instead. The
    // string is a local, so it is gone once this function returns.
    if (qn_message_thread_get_callback(18, &e)) e.callback(e.data, status);
}

// ---- Bluetooth ----------------------------------------------------------------------------

void bt_on(const char* text) {
    const int32_t type = int32_t(sys_data_get(SYS_DATA_BT_CONNECT_TYPE));
    qn_log_debug(kTag, "BLUETOOTH_ON_MSG\n");
    freshen_pair_list();
    result_into(text, 11);
    // Only a setting of exactly 1 turns this on; other values are passed as 0.
    system_if_bluetooth_set_ble_cfg(sys_data_get(SYS_DATA_ORLOLINK) == 1 ? 1 : 0);
    system_if_bluetooth_set_cfg(type);
    call_row(21);
}

void bt_off(const char* text) {
    result_into(text, 12);
    // Slot 12 has just received the result of switching off, so the clearing goes around it: 11
    // here, then from 13 on.
    qn_message_thread_req_clear(11);
    clear_slots(13, 24);
    // Emptied before the callback, so row 22's callback already finds no connected devices.
    bluetooth_list_clear();
    call_row(22);
}

void bt_scan(const char* text) { result_and_call(text, 13); }
void bt_disconnect(const char* text) { result_and_call(text, 17); }

void bt_connect(const char* text) {
    // The paired list is freshened before the callback runs, so the callback sees the new state.
    // bt_pair, bt_unpair and bt_list keep to this too.
    freshen_pair_list();
    result_and_call(text, 14);
}

void bt_pair(const char* text) {
    result_into(text, 15);
    freshen_pair_list();
    call_row(25);
}

void bt_unpair(const char* text) {
    freshen_pair_list();
    result_and_call(text, 16);
}

void bt_list(const char* text) {
    result_into(text, 18);
    freshen_pair_list();
    call_row(28);
}

void bt_change(const char* text) {
    // Updates the connected-device list first, then runs the callback. No slot is finished here.
    qn_message_thread_bt_change(text);
    call_row(29);
}

void input_add(const char* text) { system_if_detect_hid(text, 1); }
void input_remove(const char* text) { system_if_detect_hid(text, 0); }

// ---- network shares -----------------------------------------------------------------------

void smb_list(const char* text) { result_and_call(text, 19); }
void smb_mount(const char* text) { result_and_call(text, 21); }
void smb_umount(const char* text) { result_and_call(text, 22); }

// "...:OK:...info=<ip>|<user>|<password>": the login is saved (ip cut to 15 characters, user
// and password to 259); neither the user nor the password is ever logged.
void share_details(const char* text) {
    // Needs a colon on both sides: a text that ends in ":OK" counts as failed and its login is not
    // read.
    const bool ok = std::strstr(text, ":OK:") != nullptr;
    qn_message_thread_req_finish(20, ok);
    const char* info = ok ? std::strstr(text, "info=") : nullptr;
    if (info) {
        char ip[QN_DEVICE_EVENT_BYTES] = {}, user[QN_DEVICE_EVENT_BYTES] = {},
             password[QN_DEVICE_EVENT_BYTES] = {};
        // Each width must stay below QN_DEVICE_EVENT_BYTES to leave room for the terminator. One
        // field is enough: a text with only an ip is saved with an empty user and password.
        if (std::sscanf(info + 5, "%259[^|]|%259[^|]|%259[^|]", ip, user, password) >= 1) {
            smb_login login{};
            copy_cut(login.ip, sizeof login.ip, ip);
            copy_cut(login.user, sizeof login.user, user);
            copy_cut(login.password, sizeof login.password, password);
            smb_list_save_login(&login);
            std::memset(&login, 0, sizeof login);
        }
        std::memset(password, 0, sizeof password);
    }
    // Runs on failure as well, after a login has been saved, so the callback can rely on the
    // slot's result and the stored login.
    call_row(36);
}

// ---- the table ----------------------------------------------------------------------------

struct event_row {
    const char* keyword;  // null: never selected
    const char* log;      // written before the action; null when the action logs itself
    void (*action)(const char* text);
};

// A row's position is its number. The actions pass literal numbers to call_row, such as 10 in
// wifi_on and 36 in share_details, that match these positions, so the empty rows must stay and new
// ones must not shift others. As the keywords stand, none is the beginning of another, so a text
// matches one row at most.
constexpr event_row kRows[QN_DEVICE_EVENT_ROWS] = {
    /* 0 */ {.keyword = "MMC:INSERT", .log = nullptr, .action = card_insert},
    /* 1 */ {.keyword = "MMC:REMOVE", .log = nullptr, .action = card_remove},
    /* 2 */ {.keyword = "MOUNT:MOUNT", .log = "SD_MOUNT_MSG\n", .action = mount},
    /* 3 */ {.keyword = "MOUNT:UMOUNT", .log = "SD_UNMOUNT_MSG\n", .action = umount},
    /* 4 */ {.keyword = "USB:INSERT", .log = "USB_INSERT_MSG\n", .action = usb_insert},
    /* 5 */ {.keyword = "USB:REMOVE", .log = "USB_REMOVE_MSG\n", .action = usb_remove},
    /* 6 */ {},
    /* 7 */ {},
    /* 8 */ {.keyword = "SOUND:INSERT", .log = "SOUND_INSERT_MSG\n", .action = sound_insert},
    /* 9 */ {.keyword = "SOUND:REMOVE", .log = "SOUND_REMOVE_MSG\n", .action = sound_remove},
    /* 10 */ {.keyword = "WIFI:ON", .log = "WIFI_ON_MSG\n", .action = wifi_on},
    /* 11 */ {.keyword = "WIFI:OFF", .log = "WIFI_OFF_MSG\n", .action = wifi_off},
    /* 12 */ {.keyword = "WIFI:SCAN", .log = nullptr, .action = wifi_scan},
    /* 13 */ {.keyword = "WIFI:CONNECT", .log = "WIFI_CONNECT_MSG\n", .action = wifi_connect},
    /* 14 */ {.keyword = "WIFI:AIRKISS", .log = "AIRKISS_ON_MSG\n", .action = wifi_airkiss},
    /* 15 */
    {.keyword = "WIFI:LIST_NETWORK", .log = "WIFI_NETWORK_LIST_MSG\n", .action = wifi_networks},
    /* 16 */
    {.keyword = "WIFI:DISCONNECT", .log = "WIFI_DISCONNECT_MSG\n", .action = wifi_disconnect},
    /* 17 */ {.keyword = "WIFI:GETMACADDR", .log = nullptr, .action = wifi_mac},
    /* 18 */ {.keyword = "WIFI:STATUS", .log = nullptr, .action = wifi_status},
    /* 19 */ {},
    /* 20 */ {},
    /* 21 */ {.keyword = "BT:ON", .log = nullptr, .action = bt_on},
    /* 22 */ {.keyword = "BT:OFF", .log = "BLUETOOTH_OFF_MSG\n", .action = bt_off},
    /* 23 */ {.keyword = "BT:SCAN", .log = "BLUETOOTH_SCAN_MSG\n", .action = bt_scan},
    /* 24 */ {.keyword = "BT:CONNECT", .log = "BLUETOOTH_CONNECT_MSG\n", .action = bt_connect},
    /* 25 */ {.keyword = "BT:PAIR", .log = "BLUETOOTH_PAIR_MSG\n", .action = bt_pair},
    /* 26 */ {.keyword = "BT:UNPAIR", .log = "BLUETOOTH_UNPAIR_MSG\n", .action = bt_unpair},
    /* 27 */
    {.keyword = "BT:DISCONNECT", .log = "BLUETOOTH_DISCONNECT_MSG\n", .action = bt_disconnect},
    /* 28 */ {.keyword = "BT:LIST", .log = "BLUETOOTH_PAIR_LIST_MSG\n", .action = bt_list},
    /* 29 */ {.keyword = "BT:CHANGE", .log = "BLUETOOTH_CHANGE_MSG\n", .action = bt_change},
    /* 30 */ {},
    /* 31 */ {.keyword = "INPUT:ADD", .log = "INPUT_ADD\n", .action = input_add},
    /* 32 */ {.keyword = "INPUT:REMOVE", .log = "INPUT_REMOVE\n", .action = input_remove},
    /* 33 */ {},
    /* 34 */ {},
    /* 35 */ {.keyword = "SMB:LIST", .log = "SMB_SCAN_MSG\n", .action = smb_list},
    /* 36 */ {.keyword = "SMB:GET_SHARE", .log = "SMB_GET_SHARE_MSG\n", .action = share_details},
    /* 37 */ {.keyword = "SMB:MOUNT", .log = "SMB_MOUNT_MSG\n", .action = smb_mount},
    /* 38 */ {.keyword = "SMB:UMOUNT", .log = "SMB_UNMOUNT_MSG\n", .action = smb_umount},
};

}  // namespace

void qn_message_thread_handle_event(const char* event) {
    if (!event) return;
    char text[QN_DEVICE_EVENT_BYTES];
    // Longer texts are cut here. The actions receive this local copy and must not keep a pointer
    // to it.
    copy_cut(text, sizeof text, event);
    const event_row* taken = nullptr;
    // Runs through to the end without a break, which is what makes the last matching row win if
    // keywords ever overlap.
    for (const event_row& row : kRows) {
        if (row.keyword && std::strncmp(text, row.keyword, std::strlen(row.keyword)) == 0)
            taken = &row;
    }
    // Unknown texts are dropped without a log entry.
    if (!taken) return;
    if (taken->log) qn_log_debug(kTag, "%s", taken->log);
    taken->action(text);
}
