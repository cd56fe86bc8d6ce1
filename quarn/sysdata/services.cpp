// The services table and the installed hooks. Both are written at start-up (and by tests) before
// the threads that write settings run, and only read afterwards.
#include "quarn/sysdata/sysdata_private.h"

namespace qn_sysdata {
namespace {

// Designated initialisers must follow the field order of services, and a function added there
// needs a line here too: callers do not test entries for null before calling them.
constexpr services kReal = {
    .set_backlight = system_if_set_backlight,
    .set_balance = system_if_set_balance,
    .set_volume_mode = system_if_set_volume_mode,
    .set_volume = system_if_set_volume,
    .usb_set_mode = system_if_usb_set_mode,
    .dsd_output_type = system_if_dsd_output_type,
    .set_dsd_gain_type = system_if_set_dsd_gain_type,
    .step_set_enable = system_if_step_set_enable,
    .orientation_set_enable = system_if_orientation_set_enable,
    .bluetooth_turn_on = system_if_bluetooth_turn_on,
    .bluetooth_turn_off = system_if_bluetooth_turn_off,
    .wifi_turn_on = system_if_wifi_turn_on,
    .wifi_turn_off = system_if_wifi_turn_off,
    .set_audio_line_out = system_if_set_audio_line_out,
    .set_spdif = system_if_set_spdif,
    .set_digital_filter = system_if_set_digital_filter,
    .set_vsef_enable = system_if_set_vsef_enable,
    .set_vsef = system_if_set_vsef,
    .set_line_control = system_if_set_line_control,
    .usb_current_limit = system_if_usb_current_limit,
    .set_lock_volume = system_if_set_lock_volume,
    .select_output_target = system_if_select_output_target,
    .bluetooth_set_spare = system_if_bluetooth_set_spare,
    .bluetooth_set_ble_cfg = system_if_bluetooth_set_ble_cfg,
    .bluetooth_set_cfg = system_if_bluetooth_set_cfg,
    .fm_set_sensitivity = system_if_fm_set_sensitivity,
    .check_battery = system_if_check_battery,
    .get_power_info = system_if_get_power_info,
    .skin_list_free = qn_skin_list_free,
    .skin_list_load = qn_skin_list_load,
    .theme_config_load = qn_theme_config_load,
    .reload_fonts = qn_guimain_reload_fonts,
    .get_font = qn_guimain_get_font,
    .user_font_enabled = qn_guimain_user_font_enabled,
    .user_font_missing = qn_guimain_user_font_missing,
    .load_language_fonts = qn_guimain_load_language_fonts,
};

// Never null, since set_services turns null into &kReal; svc() can therefore dereference it
// without a test.
const services* g_services = &kReal;
// Every entry starts null, meaning not installed, and callers test an entry before using it.
sys_data_hooks g_hooks = {};

}  // namespace

const services& svc() { return *g_services; }

// Only the pointer is kept, so a replacement must outlive its use and fill in every function that
// will be called. A reference already taken from svc(), such as the one sys_data_apply holds,
// still refers to the earlier table.
void set_services(const services* replacement) { g_services = replacement ? replacement : &kReal; }

// Refers to the live table, so a hook installed later is seen through a reference taken earlier.
const sys_data_hooks& hooks() { return g_hooks; }

// The old skin list is freed before the new one is loaded. Each step goes through svc(), so a
// replacement table receives all four calls.
void reload_look() {
    svc().skin_list_free();
    svc().skin_list_load();
    svc().theme_config_load();
    svc().reload_fonts();
}

}  // namespace qn_sysdata

void sys_data_install_hooks(const sys_data_hooks* h) {
    using namespace qn_sysdata;
    if (!h) return;
    // Entries are merged one by one because assigning the whole struct would wipe what other
    // owners installed: if the player's owner leaves bt_sink_init null, an earlier one stays. A
    // new field in sys_data_hooks needs its own line here, or installing it has no effect.
    take(&g_hooks.qn_music_player_get_state, h->qn_music_player_get_state);
    take(&g_hooks.qn_music_player_pause, h->qn_music_player_pause);
    take(&g_hooks.qn_music_player_resume, h->qn_music_player_resume);
    take(&g_hooks.qn_music_player_sync_link, h->qn_music_player_sync_link);
    take(&g_hooks.qn_music_player_is_open, h->qn_music_player_is_open);
    take(&g_hooks.qn_music_player_close, h->qn_music_player_close);
    take(&g_hooks.qn_music_player_stop_and_clear, h->qn_music_player_stop_and_clear);
    take(&g_hooks.qn_music_player_set_param, h->qn_music_player_set_param);
    take(&g_hooks.qn_music_player_get_param, h->qn_music_player_get_param);
    take(&g_hooks.av_set_gapless, h->av_set_gapless);
    take(&g_hooks.av_set_fade, h->av_set_fade);
    take(&g_hooks.sa_sound_field_enable, h->sa_sound_field_enable);
    take(&g_hooks.sa_sound_field_set, h->sa_sound_field_set);
    take(&g_hooks.orlolink_notify_max_volume, h->orlolink_notify_max_volume);
    take(&g_hooks.bluetooth_orlo_volume_changed, h->bluetooth_orlo_volume_changed);
    take(&g_hooks.bluetooth_orlo_switch, h->bluetooth_orlo_switch);
    take(&g_hooks.bluetooth_orlo_close_wait, h->bluetooth_orlo_close_wait);
    take(&g_hooks.bt_sink_init, h->bt_sink_init);
    take(&g_hooks.bt_sink_done, h->bt_sink_done);
    take(&g_hooks.qn_set_equalizer, h->qn_set_equalizer);
    // This pair is handed on below from the merged table rather than from h, so a later install
    // without equalizer entries passes the earlier pair again instead of nulls.
    take(&g_hooks.qn_equalizer_read_file, h->qn_equalizer_read_file);
    take(&g_hooks.qn_equalizer_write_file, h->qn_equalizer_write_file);
    take(&g_hooks.qn_message_thread_check_wifi_once, h->qn_message_thread_check_wifi_once);
    // The equalizer file is read and written by the record's own start and exit.
    sys_data_set_equalizer_file_hooks(g_hooks.qn_equalizer_read_file,
                                      g_hooks.qn_equalizer_write_file);
}

// The install also handed the equalizer pair on, so emptying g_hooks alone would not withdraw it.
// The services table is not touched.
void sys_data_clear_hooks(void) {
    qn_sysdata::g_hooks = {};
    sys_data_set_equalizer_file_hooks(nullptr, nullptr);
}
