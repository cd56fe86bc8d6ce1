// Hooks through which a settings write reaches the owners above the store. Each owner installs
// its entries at start-up, before any setting is written; until then (and for any entry left
// null) the action does nothing and a query answers its idle value.
#pragma once

#include <cstdint>

struct sys_data_hooks {
    // Player. `qn_music_player_get_state` answers 0 while playing (idle value 1).
    int32_t (*qn_music_player_get_state)(void);
    void (*qn_music_player_pause)(int32_t pause);
    void (*qn_music_player_resume)(void);
    void (*qn_music_player_sync_link)(void);
    int32_t (*qn_music_player_is_open)(void);  // idle value 0
    void (*qn_music_player_close)(void);
    void (*qn_music_player_stop_and_clear)(void);
    void (*qn_music_player_set_param)(int32_t id, intptr_t value);
    // Parameter 21 is the current list key: 260 UTF-16 units written to `out`.
    void (*qn_music_player_get_param)(int32_t id, void* out);
    // Audio engine.
    void (*av_set_gapless)(int32_t on);
    void (*av_set_fade)(int32_t fade_in_ms, int32_t fade_out_ms);
    void (*sa_sound_field_enable)(int32_t on);
    void (*sa_sound_field_set)(const float* amount);
    // Link and Bluetooth receiver.
    void (*orlolink_notify_max_volume)(uint8_t volume);
    void (*bluetooth_orlo_volume_changed)(int32_t volume);
    void (*bluetooth_orlo_switch)(int32_t on);
    void (*bluetooth_orlo_close_wait)(void);
    void (*bt_sink_init)(void);
    void (*bt_sink_done)(void);
    // Equalizer and its file.
    void (*qn_set_equalizer)(int32_t type);
    void (*qn_equalizer_read_file)(void);
    void (*qn_equalizer_write_file)(void);
    // System message thread.
    void (*qn_message_thread_check_wifi_once)(void);
};

// Takes every non-null entry of `hooks`; entries it leaves null keep what was installed before,
// so each owner installs only its own.
void sys_data_install_hooks(const sys_data_hooks* hooks);
// Forgets every hook (shutdown and tests).
void sys_data_clear_hooks(void);
