// The dialog table: every dialog the player knows, in a fixed row order, with the handlers of
// its root view group. Notices close on a tap; the volume overlay's handlers are registered by
// their owner; the other dialogs bind their own handlers once open.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "quarn/dialog/dialog.h"
#include "quarn/sysdata/sys_data_side.h"

namespace {

// clang-format off
// The row order is part of the table: "settings_language" has a second row never reached.
constexpr std::array<const char*, QN_DIALOG_TABLE_ROWS> kRows = {
    "no_tf", "tf_insert", "tf_remove", "no_song", "developing", "song_inexistence", "playfail",
    "music_update", "bt_scan", "wifi_scan", "add_fail", "add_repeat", "add_success",
    "update_please", "otg_insert", "otg_remove", "usb_audio_insert", "usb_audio_remove",
    "disconnect", "connect_fail", "disconnect_fail", "unpair", "airkiss", "settings_play_mode",
    "settings_dsd_output", "settings_break_play", "settings_replaygain", "settings_balance",
    "settings_language", "settings_update_type", "settings_brightness", "settings_color",
    "settings_bkl_time", "settings_usb_mode", "settings_font_size", "settings_powersave_time",
    "settings_sleep_time", "play_menu", "settings_max_vol", "settings_digital_filter",
    "settings_default_vol", "settings_clock", "settings_clock_set", "volume", "restore",
    "no_upgrade_file", "upgrade", "wifi_song", "remove_song", "equalizer_menu", "remove_folder",
    "song_nosupport", "no_songlist", "power_low", "power_low_off", "keyboard", "wifi_password",
    "password_short", "tidal_login", "login_fail", "load_fail", "settings_language", "logining",
    "check_net_status", "login_out", "login_outing", "need_reboot", "rm_fail", "rm_success",
    "data_dealing", "playlist_name_repeat", "create_success", "name_error", "user_empty",
    "password_empty", "tidal_subscription", "tidal_subscription_china", "loading", "select_song",
    "nosupport", "wifi_connecting", "ssid_empty", "tune_set", "tune_reset", "turn_on_switch",
    "reset_tune_fail", "output_select", "vol_not_adjust", "vol_not_adjust_s", "no_otg",
    "upgrade_warning", "power_save_shutdown_timer", "sleep_shutdown_timer", "wifi_stop_play",
    "name_repeat", "name_empty", "vsef_cover", "load_success", "save_success", "vsef_remove",
    "no_record", "settings_upgrade_type", "airplay_exit", "bt_exit", "dac_exit", "check_upgrade",
    "downloading", "download_if", "qrcode", "download_fm_success", "newest_version",
    "download_fail", "firmware_existed", "checksum_fail", "net_fail", "get_fm_fail",
    "unknow_fail", "adb", "url_qrcode", "user_pwd_err", "storage_not_enough", "usb_reboot",
    "play_remove", "m3u_save_type", "m3u_loading", "loadlist_success", "savelist_success",
    "repeat_name_op", "no_m3u", "bt_vol_adjust", "fm_remove", "bt_connect_type", "step_date",
    "headset_insert", "date_set", "addr_fail", "set_ok", "max_count", "step_reset",
    "aac_disable_vsef_eq", "screensaver_set", "custom_cover_help", "settings_time_set",
    "settings_dsd_gain", "radio_set", "radio_sensitivity", "step_sensitivity",
    "settings_sound_field", "settings_theme", "back_launcher", "no_theme", "tune_preset_tuning",
    "order_by", "error_theme", "step_standby_warning", "book_setting", "book_percent",
    "bookmark_menu", "bookmark_remove", "book_remove", "inexistence", "screen_rotation", "search",
    "net_info", "ol_warning", "notice", "online_module", "volkey_locked", "record_remove",
    "record_back", "please_insert_tf", "please_stop_record",
};
// clang-format on

// clang-format off
// Notices that a tap on them closes.
constexpr std::array<const char*, 64> kTapClose = {
    "no_tf", "tf_insert", "tf_remove", "no_song", "developing", "song_inexistence", "playfail",
    "add_fail", "add_repeat", "add_success", "update_please", "otg_insert", "otg_remove",
    "usb_audio_insert", "usb_audio_remove", "connect_fail", "disconnect_fail", "no_upgrade_file",
    "song_nosupport", "no_songlist", "power_low", "need_reboot", "rm_fail", "rm_success",
    "playlist_name_repeat", "create_success", "name_error", "user_empty", "password_empty",
    "nosupport", "ssid_empty", "turn_on_switch", "vol_not_adjust", "vol_not_adjust_s", "no_otg",
    "upgrade_warning", "name_repeat", "name_empty", "load_success", "save_success", "no_record",
    "qrcode", "newest_version", "download_fail", "checksum_fail", "net_fail", "get_fm_fail",
    "unknow_fail", "url_qrcode", "user_pwd_err", "storage_not_enough", "usb_reboot", "no_m3u",
    "addr_fail", "set_ok", "max_count", "aac_disable_vsef_eq", "custom_cover_help", "net_info",
    "ol_warning", "notice", "volkey_locked", "please_insert_tf", "please_stop_record",
};
// clang-format on

constexpr const char* kFolder = "dialog\\";
// The lookup appends this to a row's name and then cuts the file name at its first occurrence, so
// a row name must not contain it.
constexpr const char* kSuffix = ".dlg";
constexpr const char* kRootPrefix = "vg_dialog_";

// Exact, case-sensitive comparison; neither argument may be null, since strcmp reads both.
bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Handlers registered by owners above, by row; guarded since the registration may come from
// any thread at start-up.
std::mutex g_registered_lock;
// Runs parallel to kRows: index i holds the handlers for the dialog named in kRows[i]. Rows nobody
// registered stay value-initialised, which is also the state a null registration restores.
std::array<qn_view_gestures, QN_DIALOG_TABLE_ROWS> g_registered{};

// Picks the handlers for one row, which must be below QN_DIALOG_TABLE_ROWS because it indexes both
// arrays unchecked. The notice list is searched first and wins: handlers registered for a name in
// kTapClose are stored but not returned from here.
qn_view_gestures row_handlers(size_t row) {
    if (std::any_of(kTapClose.begin(), kTapClose.end(),
                    [&](const char* n) { return same(n, kRows[row]); })) {
        // Value-initialised, so every gesture other than the click stays empty.
        qn_view_gestures g{};
        g.click = qn_touch_dialog_tap_close;
        return g;
    }
    // Held until the return value has been copied out, so a registration on another thread cannot
    // change the row halfway through the copy. The mutex is not recursive: a caller must not
    // already hold it.
    std::lock_guard<std::mutex> guard(g_registered_lock);
    return g_registered[row];
}

}  // namespace

const char* qn_dialog_table_name(int32_t row) {
    // The sign is tested before the cast, as a negative row would turn into a huge index. Row 0
    // gives "no_tf"; a row outside the table gives null. The result points to a string literal, so
    // the caller must not free it.
    return row >= 0 && row < QN_DIALOG_TABLE_ROWS ? kRows[size_t(row)] : nullptr;
}

// Scans the rows in order and fills the descriptor from the first match, returning 0. On -1 the
// descriptor is left untouched, because it is written only after a match. For "volume" the path
// ends in "volume.dlg" and the handler name is "vg_dialog_volume".
int32_t qn_dialog_table_lookup(const char* name, qn_screen_desc* out) {
    if (!name || !out) return -1;
    char folder[QN_DIALOG_PATH_SIZE];
    // The length is kept because it is also the offset at which the file name starts in each path
    // built below.
    const int32_t folder_length = sys_data_layout_path(folder, kFolder);
    if (folder_length <= 0) return -1;
    for (size_t row = 0; row < kRows.size(); ++row) {
        char path[QN_DIALOG_PATH_SIZE];
        const int n = std::snprintf(path, sizeof path, "%s%s%s", folder, kRows[row], kSuffix);
        // snprintf returns the length without the terminator, so a value equal to the buffer size
        // already means a cut path. Such a row is skipped and the scan goes on.
        if (n < 0 || n >= int(sizeof path)) continue;
        // The base name is the file name after the folder, cut at its suffix.
        const char* file = path + folder_length;
        const char* end = std::strstr(file, kSuffix);
        const size_t length = end ? size_t(end - file) : std::strlen(file);
        // The lengths must agree first: strncmp over the 14 characters of "vol_not_adjust" alone
        // would also accept "vol_not_adjust_s", whose row comes later.
        if (std::strlen(name) != length || std::strncmp(file, name, length) != 0) continue;
        std::memset(out, 0, sizeof *out);
        // The extra byte is the terminator, which n does not count.
        std::memcpy(out->path, path, size_t(n) + 1);
        std::snprintf(out->handler.name, sizeof out->handler.name, "%s%s", kRootPrefix, kRows[row]);
        // This is a copy taken now; a later registration does not reach descriptors already
        // filled.
        out->handler.handlers = row_handlers(row);
        return 0;
    }
    return -1;
}

// Stores a copy of the handlers, so the caller's structure need not outlive the call; null
// handlers clear the row. Returns -1 when no row has the name.
int32_t qn_dialog_table_register_handlers(const char* name, const qn_view_gestures* handlers) {
    if (!name) return -1;
    int32_t found = -1;
    std::lock_guard<std::mutex> guard(g_registered_lock);
    for (size_t row = 0; row < kRows.size(); ++row) {
        // There is no early exit after a match, so both "settings_language" rows receive the same
        // handlers.
        if (!same(kRows[row], name)) continue;
        g_registered[row] = handlers ? *handlers : qn_view_gestures{};
        found = 0;
    }
    return found;
}
