// Inside the settings writers: the services below the store that writes and the start-up
// hand-over call (device services and the reload of the look), gathered in one table so a test
// can put recorders in their place, and the installed hooks of the owners above.
#pragma once

#include "quarn/device/device.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/sysdata/sysdata.h"

namespace qn_sysdata {

inline constexpr const char* kTag = "app\\system_set";

// Stored minutes as the state thread's seconds. The load keeps the stored times within a day;
// a larger value written at run time saturates instead of overflowing.
inline int32_t minutes_in_seconds(int32_t minutes) {
    constexpr int32_t kMost = INT32_MAX / 60;
    return (minutes < 0 ? 0 : minutes > kMost ? kMost : minutes) * 60;
}

struct services {
    decltype(&system_if_set_backlight) set_backlight;
    decltype(&system_if_set_balance) set_balance;
    decltype(&system_if_set_volume_mode) set_volume_mode;
    decltype(&system_if_set_volume) set_volume;
    decltype(&system_if_usb_set_mode) usb_set_mode;
    decltype(&system_if_dsd_output_type) dsd_output_type;
    decltype(&system_if_set_dsd_gain_type) set_dsd_gain_type;
    decltype(&system_if_step_set_enable) step_set_enable;
    decltype(&system_if_orientation_set_enable) orientation_set_enable;
    decltype(&system_if_bluetooth_turn_on) bluetooth_turn_on;
    decltype(&system_if_bluetooth_turn_off) bluetooth_turn_off;
    decltype(&system_if_wifi_turn_on) wifi_turn_on;
    decltype(&system_if_wifi_turn_off) wifi_turn_off;
    decltype(&system_if_set_audio_line_out) set_audio_line_out;
    decltype(&system_if_set_spdif) set_spdif;
    decltype(&system_if_set_digital_filter) set_digital_filter;
    decltype(&system_if_set_vsef_enable) set_vsef_enable;
    decltype(&system_if_set_vsef) set_vsef;
    decltype(&system_if_set_line_control) set_line_control;
    decltype(&system_if_usb_current_limit) usb_current_limit;
    decltype(&system_if_set_lock_volume) set_lock_volume;
    decltype(&system_if_select_output_target) select_output_target;
    decltype(&system_if_bluetooth_set_spare) bluetooth_set_spare;
    decltype(&system_if_bluetooth_set_ble_cfg) bluetooth_set_ble_cfg;
    decltype(&system_if_bluetooth_set_cfg) bluetooth_set_cfg;
    decltype(&system_if_fm_set_sensitivity) fm_set_sensitivity;
    decltype(&system_if_check_battery) check_battery;
    decltype(&system_if_get_power_info) get_power_info;
    // The look, reloaded after a theme switch, and the fonts of a new language.
    decltype(&qn_skin_list_free) skin_list_free;
    decltype(&qn_skin_list_load) skin_list_load;
    decltype(&qn_theme_config_load) theme_config_load;
    decltype(&qn_guimain_reload_fonts) reload_fonts;
    decltype(&qn_guimain_get_font) get_font;
    decltype(&qn_guimain_user_font_enabled) user_font_enabled;
    decltype(&qn_guimain_user_font_missing) user_font_missing;
    decltype(&qn_guimain_load_language_fonts) load_language_fonts;
};

// The services in use: the real ones unless a test replaced them.
const services& svc();
// Tests: replaces the services (null restores the real ones).
void set_services(const services* replacement);

// Installing a hook table: a non-null entry replaces the one installed, a null one keeps it.
template <typename Fn>
void take(Fn* into, Fn from) {
    if (from) *into = from;
}

// The installed hooks (entries may be null).
const sys_data_hooks& hooks();

// The first word of an item in the record.
inline int32_t word_of(uint32_t item) { return sys_data_item_desc(item)->word; }

// The look of the current theme, loaded again: skin list, theme configuration, fonts.
void reload_look();

}  // namespace qn_sysdata
