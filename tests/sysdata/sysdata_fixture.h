// A settings store on a throw-away data tree, with recorders in place of the device services,
// the reload of the look and the hooks of the owners above: every call lands in one list as
// "name(arguments)", in the order it was made.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "quarn/fs/fs.h"
#include "quarn/sysdata/sysdata_private.h"
#include "tests/guiservices/data_root.h"

namespace qn_test {

// Runs a settings store with nothing real beneath it. Two constant tables of captureless lambdas
// stand in for the device services and the owners' hooks; such lambdas hold no state, so what they
// record and what they answer lives in inline globals, one copy per test program. The fixture
// resets the list and the player values, installs both tables, and only then loads the record and
// creates the state thread's parameters. A test then acts on the store and compares the calls, the
// record, the parameters or the settings file.
inline std::vector<std::string> g_calls;
inline int32_t g_player_state = 1;  // 0 while playing
inline int32_t g_player_open = 0;
inline std::u16string g_list_key;
// SetUp does not touch this or the two font values below, so what one test puts here is still
// there for the next one in the same program.
inline qn_font* g_outline_font = nullptr;
inline int32_t g_user_fonts = 0;
inline int32_t g_user_font_missing = 0;

// Tests compare the exact text: a call without arguments keeps its empty brackets, and
// rec("set_volume", 3, 4) gives set_volume(3,4) with no space.
inline void rec(const std::string& name) { g_calls.push_back(name + "()"); }
inline void rec(const std::string& name, int32_t a) {
    g_calls.push_back(name + "(" + std::to_string(a) + ")");
}
inline void rec(const std::string& name, int32_t a, int32_t b) {
    g_calls.push_back(name + "(" + std::to_string(a) + "," + std::to_string(b) + ")");
}

// The battery and font queries answer without recording, so asking them does not disturb the list.
// Of the set_vsef array only the first and the tenth value are kept, so it needs at least ten.
inline const qn_sysdata::services kRecordingServices = {
    .set_backlight = [](int32_t v) { rec("set_backlight", v); },
    .set_balance = [](int32_t v) { rec("set_balance", v); },
    .set_volume_mode = [](int32_t v) { rec("set_volume_mode", v); },
    .set_volume =
        [](int32_t l, int32_t r) {
            rec("set_volume", l, r);
            return 0;
        },
    .usb_set_mode =
        [](int32_t v) {
            rec("usb_set_mode", v);
            return 0;
        },
    .dsd_output_type =
        [](int32_t v) {
            rec("dsd_output_type", v);
            return 0;
        },
    .set_dsd_gain_type =
        [](int32_t v) {
            rec("set_dsd_gain_type", v);
            return 0;
        },
    .step_set_enable =
        [](int32_t v) {
            rec("step_set_enable", v);
            return 0;
        },
    .orientation_set_enable =
        [](int32_t v) {
            rec("orientation_set_enable", v);
            return 0;
        },
    .bluetooth_turn_on =
        [] {
            rec("bluetooth_turn_on");
            return 0;
        },
    .bluetooth_turn_off =
        [] {
            rec("bluetooth_turn_off");
            return 0;
        },
    .wifi_turn_on =
        [] {
            rec("wifi_turn_on");
            return 0;
        },
    .wifi_turn_off =
        [] {
            rec("wifi_turn_off");
            return 0;
        },
    .set_audio_line_out =
        [](int32_t v) {
            rec("set_audio_line_out", v);
            return 0;
        },
    .set_spdif = [](int32_t v) { rec("set_spdif", v); },
    .set_digital_filter =
        [](int32_t v) {
            rec("set_digital_filter", v);
            return 0;
        },
    .set_vsef_enable =
        [](int32_t v) {
            rec("set_vsef_enable", v);
            return 0;
        },
    .set_vsef = [](const int32_t* values) { rec("set_vsef", values[0], values[9]); },
    .set_line_control = [](int32_t v) { rec("set_line_control", v); },
    .usb_current_limit = [](int32_t v) { rec("usb_current_limit", v); },
    .set_lock_volume =
        [](int32_t v) {
            rec("set_lock_volume", v);
            return 0;
        },
    .select_output_target =
        [](const char* target) {
            // The rec overloads take integers only, so the text is joined here; target must not be
            // null.
            g_calls.push_back(std::string("select_output_target(") + target + ")");
        },
    .bluetooth_set_spare =
        [](int32_t v) {
            rec("bluetooth_set_spare", v);
            return 0;
        },
    .bluetooth_set_ble_cfg =
        [](int32_t v) {
            rec("bluetooth_set_ble_cfg", v);
            return 0;
        },
    .bluetooth_set_cfg =
        [](int32_t v) {
            rec("bluetooth_set_cfg", v);
            return 0;
        },
    .fm_set_sensitivity =
        [](int32_t v) {
            rec("fm_set_sensitivity", v);
            return 0;
        },
    .check_battery =
        [](int32_t* charger, int32_t* other) {
            *charger = 1;
            *other = 0;
            return 0;
        },
    .get_power_info =
        [](int32_t* level) {
            *level = 77;
            // The return value is the power state and the out value the level; the start value
            // test reads them back as 2 and 77.
            return 2;
        },
    .skin_list_free = [] { rec("skin_list_free"); },
    .skin_list_load =
        [] {
            rec("skin_list_load");
            return 0;
        },
    .theme_config_load =
        [] {
            rec("theme_config_load");
            return 0;
        },
    .reload_fonts =
        [] {
            rec("reload_fonts");
            return 0;
        },
    .get_font = [](int32_t) { return g_outline_font; },
    .user_font_enabled = [] { return g_user_fonts; },
    .user_font_missing = [] { return g_user_font_missing; },
    .load_language_fonts = [](qn_font*, int32_t language) { rec("load_language_fonts", language); },
};

// The player's state and open flag are answered from the globals and not recorded. A sound field
// is recorded as its first float times ten, cut to an integer, so 1.25 appears as 12.
inline const sys_data_hooks kRecordingHooks = {
    .qn_music_player_get_state = [] { return g_player_state; },
    .qn_music_player_pause = [](int32_t v) { rec("player_pause", v); },
    .qn_music_player_resume = [] { rec("player_resume"); },
    .qn_music_player_sync_link = [] { rec("player_sync_link"); },
    .qn_music_player_is_open = [] { return g_player_open; },
    .qn_music_player_close = [] { rec("player_close"); },
    .qn_music_player_stop_and_clear = [] { rec("player_stop_and_clear"); },
    .qn_music_player_set_param = [](int32_t id,
                                    intptr_t v) { rec("player_set_param", id, int32_t(v)); },
    .qn_music_player_get_param =
        [](int32_t id, void* out) {
            rec("player_get_param", id);
            std::u16string key = g_list_key;
            // Shorter keys are filled up with zeros; longer ones are cut to 260 units, which
            // leaves no terminator.
            key.resize(260, u'\0');
            // The caller's buffer must hold 260 units of two bytes, 520 bytes, however short the
            // key is.
            std::memcpy(out, key.data(), 260 * sizeof(char16_t));
        },
    .av_set_gapless = [](int32_t v) { rec("av_set_gapless", v); },
    .av_set_fade = [](int32_t a, int32_t b) { rec("av_set_fade", a, b); },
    .sa_sound_field_enable = [](int32_t v) { rec("sa_sound_field_enable", v); },
    .sa_sound_field_set = [](const float* v) { rec("sa_sound_field_set", int32_t(*v * 10)); },
    .orlolink_notify_max_volume = [](uint8_t v) { rec("orlolink_notify_max_volume", v); },
    .bluetooth_orlo_volume_changed = [](int32_t v) { rec("bluetooth_orlo_volume_changed", v); },
    .bluetooth_orlo_switch = [](int32_t v) { rec("bluetooth_orlo_switch", v); },
    .bluetooth_orlo_close_wait = [] { rec("bluetooth_orlo_close_wait"); },
    .bt_sink_init = [] { rec("bt_sink_init"); },
    .bt_sink_done = [] { rec("bt_sink_done"); },
    .qn_set_equalizer = [](int32_t v) { rec("qn_set_equalizer", v); },
    .qn_equalizer_read_file = [] { rec("qn_equalizer_read_file"); },
    .qn_equalizer_write_file = [] { rec("qn_equalizer_write_file"); },
    .qn_message_thread_check_wifi_once = [] { rec("check_wifi_once"); },
};

// A started store: record loaded (defaults on the empty tree), recorders installed, the state
// thread's parameters present. Calls made while starting are forgotten.
class settings_store : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_player_state = 1;
        g_player_open = 0;
        g_list_key.clear();
        // Both tables go in before sys_data_init, so that calls made while the record loads reach
        // the recorders.
        qn_sysdata::set_services(&kRecordingServices);
        sys_data_install_hooks(&kRecordingHooks);
        qfmount_table_create();
        sys_data_init();
        // Comes after the services are installed, since the battery services supply some of its
        // start values.
        system_lister_state_create();
        g_calls.clear();
    }
    void TearDown() override {
        // The state goes first, while the record and both tables are still in place; a test may
        // already have destroyed it.
        system_lister_state_destroy();
        sys_data_deinit();
        sys_data_clear_hooks();
        // StateThread installs a table that is a member of the fixture object, so it is withdrawn
        // before that object dies.
        qn_sysdata::set_services(nullptr);
        qfmount_table_free();
    }

    static int32_t param(int32_t id) {
        // An id that cannot be read leaves the result alone, so getting -12345 back means nothing
        // was written.
        int32_t v = -12345;
        system_lister_get(id, &v);
        return v;
    }
    static int32_t word(int32_t w) { return sys_data_record()->words[w]; }
    std::string settings_file() const { return root_.read("res/MIREL/user.ini"); }
    int32_t file_word(int32_t w) const {
        const std::string bytes = settings_file();
        int32_t v = 0;
        // Word 3 lies in bytes 12 to 15 and needs a file of at least 16 bytes. A shorter file
        // gives 0, the same as a stored zero.
        if (bytes.size() >= size_t(4 * w + 4)) std::memcpy(&v, bytes.data() + 4 * w, 4);
        return v;
    }
    // Removing a file that does not exist is no error, and the record in memory stays. With
    // file_exists this shows whether a later call writes the file again.
    void forget_file() const { std::filesystem::remove(root_.path("res/MIREL/user.ini")); }
    bool file_exists() const { return std::filesystem::exists(root_.path("res/MIREL/user.ini")); }

    // gtest builds a new fixture object for each test, so this exists before SetUp and outlives
    // TearDown.
    temp_data_root root_;
};

}  // namespace qn_test
