// The device-service layer: one plain function per operation of the player's hardware services
// (Wi-Fi, Bluetooth, audio output, power, storage, FM tuner, sensors, clock, identity). On the
// desktop host nothing reaches hardware: the layer keeps a few host state words, answers fixed
// values, marks pending-operation slots for operations that would complete later, and reads the
// simulation answer files written outside the program.
#pragma once

#include <cstdint>

struct bluetooth_device;
struct qn_list;

// One Wi-Fi network row: saved networks carry their id, scanned ones their address and signal.
struct qn_wifi_network {
    char bssid[32];    // access point address, or the row key of a setting row
    char ssid[260];    // network name as UTF-8 bytes
    char signal[16];   // signal level in dBm as text ("-45"); empty without a scan result
    int32_t id;        // network id of the saved-network list; 0 otherwise
    int32_t security;  // 0 open, 1 WPA/WPA2 with a pass phrase, 2 WPA/WPA2 with EAP
};
static_assert(sizeof(qn_wifi_network) == 316, "qn_wifi_network is a 316-byte record");

typedef void (*qn_device_airplay_event_fn)(const char* event);
typedef void (*qn_device_airplay_meta_fn)(const char* value, int32_t unused, const char* key,
                                          void* record);
typedef void (*qn_device_fm_event_fn)(void* user_data, void* event);
typedef void (*qn_device_progress_fn)(int32_t percent);

// ---------------------------------------------------------------------------------------------
// Sleep. `system_if_sleep` holds its caller until `system_if_wakeup`, which any thread may call
// (a key or mouse event of the host ending the standby, a shutdown).
int32_t system_if_sleep(void);
void system_if_wakeup(void);
// 1 ends every simulated sleep now and keeps later ones from holding their caller, so a
// shutdown can never wait on a sleeping thread; 0 restores normal sleeps.
void qn_device_set_shutdown(int32_t shutting_down);

// ---------------------------------------------------------------------------------------------
// Wi-Fi.
int32_t system_if_wifi_turn_on(void);
int32_t system_if_wifi_turn_off(void);
uint32_t system_if_wifi_scan(void);  // the tick of the mark
int32_t system_if_wifi_connect(int32_t id);
int32_t system_if_wifi_connect_ssid(const char* ssid, const char* pass_phrase);
int32_t system_if_wifi_disconnect(int32_t id);
int32_t system_if_wifi_remove_network_id(int32_t id);
int32_t system_if_wifi_get_current_id(void);                            // -1 when none
int32_t system_if_wifi_get_id_by_ssid(const qn_wifi_network* network);  // -1 when not saved
int32_t system_if_wifi_get_status(const qn_wifi_network* network);      // 1 when connected to it
int32_t system_if_wifi_history_if_empty(void);
int32_t system_if_wifi_signal_level(const char* dbm);  // 0..3 signal bars
int32_t system_if_wifi_connect_status(void);
int32_t system_if_wifi_set_status(const char* status);
int32_t system_if_wifi_status(void);
int32_t system_if_get_dev_wifi_mac(void);
void system_if_set_dev_wifi_mac(const char* mac);
void system_if_get_wifi_mac(char* buffer);
int32_t system_if_wifi_read_result(char* buffer);  // bytes read; 0 for a missing file
void system_if_wifi_list_saved(qn_list* list);     // appends qn_wifi_network items

// Network identity.
int32_t system_if_get_ip(char* buffer);
void system_if_get_hostname(char* buffer);
void system_if_get_dns(char16_t* buffer);
int32_t system_if_check_dns(const char* address);
const char* system_if_set_dns(const char* address);
int32_t system_if_get_net_signal(void);
int32_t system_if_net_ready(void);
int32_t system_if_airkiss_start(void);
int32_t system_if_airkiss_stop(void);

// AirPlay receiver, DLNA renderer, SMB shares and song transfer.
int32_t system_if_airplay_init(void);
qn_device_airplay_event_fn system_if_airplay_set_callback(qn_device_airplay_event_fn callback);
void* system_if_airplay_set_status_callback(qn_device_airplay_meta_fn callback, void* user_data);
int32_t system_if_airplay_turn_on(void);
int32_t system_if_airplay_turn_off(void);
int32_t system_if_dlna_turn_on(void);
int32_t system_if_dlna_turn_off(void);
int32_t system_if_dlna_set_state(int32_t on);
int32_t system_if_smb_list(void);
int32_t system_if_smb_get_share(const char* ip, const char* user, const char* password);
int32_t system_if_smb_mount(const char* ip, const char* user, const char* password,
                            const char* host_name, const char* options);
void system_if_smb_unmount(const char* ip, const char* dir, const char* mount_dir);
int32_t system_if_smb_unmount_all(void);
int32_t system_if_enable_netdisk(void);
int32_t system_if_disable_netdisk(void);
int32_t system_if_get_netdisk_status(void);
int32_t system_if_netdisk_poll(void);

// ---------------------------------------------------------------------------------------------
// Bluetooth. Codec indexes: 0 SBC, 1 APTX, 2 LDAC, 3 ZEL, 4 AAC.
int32_t system_if_bluetooth_turn_on(void);
int32_t system_if_bluetooth_turn_off(void);
int32_t system_if_scan_bluetooth(void);
int32_t system_if_bt_cancel_scan(void);
// Restarts the Bluetooth stack after a device sleep; the host has no stack, so it only logs.
int32_t system_if_bt_restart(void);
int32_t system_if_bluetooth_connect(const char* mac);
int32_t system_if_bluetooth_disconnect(const char* mac);
int32_t system_if_bluetooth_pair(const char* mac);
int32_t system_if_bluetooth_unpair(const char* mac);
int32_t system_if_bluetooth_if_paired(const char* mac);
int32_t system_if_bluetooth_pair_if_empty(void);
int32_t system_if_bluetooth_pair_status(void);
int32_t system_if_bluetooth_pair_status_imm(void);
int32_t system_if_bluetooth_connect_status(void);
int32_t system_if_bluetooth_status(void);
void system_if_bluetooth_test_switch(int32_t value);
int32_t system_if_bluetooth_send_audio_position(const bluetooth_device* device,
                                                int32_t position_ms);
int32_t system_if_bluetooth_send_audio_status(const bluetooth_device* device, const char* state);
int32_t system_if_bluetooth_send_key(const bluetooth_device* device, const char* key);
int32_t system_if_bluetooth_send_mediainfo(const bluetooth_device* device, const char16_t* title,
                                           const char16_t* artist, const char16_t* album,
                                           const char16_t* genre, int32_t length_ms);
int32_t system_if_bluetooth_set_ble_cfg(int32_t enable);
int32_t system_if_bluetooth_set_source_cfg(int32_t enable);
int32_t system_if_bluetooth_set_cfg(int32_t connect_type);
int32_t system_if_bluetooth_set_spare(int32_t value);
void system_if_detect_hid(const char* event, int32_t added);
void system_if_get_bt_name(char* buffer);  // at most 18 bytes, no terminator added
int32_t system_if_get_bt_mac(char* buffer);
int32_t system_if_get_bt_codec(void);
int32_t system_if_set_bt_codec(int32_t codec);
int32_t system_if_bt_set_role(const bluetooth_device* device, int32_t role);
const char* system_if_bt_zel_state(void);
int32_t system_if_bt_zel_rate(void);
int32_t system_if_bt_sink_rate(void);
int32_t system_if_bt_service_init(void);
int32_t system_if_bt_service_done(void);

// The Bluetooth sink service (receiving audio from a phone): a started flag and debug records.
int32_t bt_sink_init(void);
int32_t bt_sink_done(void);
int32_t bt_sink_get_status(char* status);  // 64-byte buffer, cleared by the caller; stays empty
int32_t bt_sink_set_status(const char* status);
int32_t bt_sink_set_source(const char* source);

// ---------------------------------------------------------------------------------------------
// Audio output and volume. Volume steps run 0..60; balance -10..+10.
int32_t system_if_set_volume(int32_t left_step, int32_t right_step);
// The device's 32-bit volume word: left level in the high half, right in the low half, each
// 0..65535 for 0..1265 tenth-decibel units above silence.
uint32_t system_if_get_volume_word(void);
// Told the new volume word whenever it changes (the audio binding fills it); none: nothing.
typedef void (*qn_volume_hook)(uint32_t volume_word);
void system_if_set_volume_hook(qn_volume_hook hook);
int32_t system_if_volume_curve(int32_t step, int32_t curve);
void system_if_set_balance(int32_t balance);
void system_if_set_volume_mode(int32_t mode);
int32_t system_if_get_volume_mode(void);
int32_t system_if_get_balance(void);
int32_t system_if_set_lock_volume(int32_t locked);

int32_t system_if_get_output_device(void);
// Called after the headset, the charger or the backlight changed (from the changing thread), so
// a watcher of this state can sleep between changes; null for none.
void system_if_set_state_notify(void (*notify)(void));
int32_t system_if_get_headset_status(void);
int32_t system_if_set_headset_status(int32_t in);
void system_if_select_output_target(const char* target);
int32_t system_if_get_output_target(void);
void system_if_select_output_path(const char* name);
int32_t system_if_set_audio_line_out(int32_t on);
void system_if_set_line_control(int32_t on);
void system_if_set_spdif(int32_t on);
int32_t system_if_set_digital_filter(int32_t type);
int32_t system_if_dsd_output_type(int32_t type);
int32_t system_if_set_dsd_gain_type(int32_t gain);
int32_t system_if_hw_mute(int32_t mute);
int32_t system_if_makeup_pregain(int32_t value);

int32_t system_if_set_equalizer(int32_t equalizer, int32_t enable);
void system_if_set_bass(int32_t cut_or_boost, int32_t gain);
void system_if_set_treble(int32_t cut_or_boost, int32_t gain, int32_t on_off);
int32_t system_if_set_vsef_enable(int32_t on);
void system_if_set_vsef(const int32_t* values);  // the ten slider values
int32_t system_if_set_vsef_preset(int32_t preset);
// The sound-tuning effect is heard through the playback module, which fills this table at
// start-up (offsets are the slider values minus half the range). Registering replays the last
// tuning the device layer was given; an absent table or entry does nothing.
struct qn_vsef_hooks {
    void (*set_values)(const int32_t* offsets, int32_t range);
    void (*set_enable)(int32_t on);
    void (*set_preset)(int32_t preset);
};
void system_if_set_vsef_hooks(const qn_vsef_hooks* hooks);

int32_t sytem_if_connect_usb_dac(void);
int32_t sytem_if_disconnect_usb_dac(void);
void usb_alsa_attach(void);
void usb_alsa_detach(void);
int32_t system_if_audio_input_rate(int32_t unused);

// ---------------------------------------------------------------------------------------------
// Backlight, power and LED.
int32_t system_if_backlight_status(void);
void system_if_open_backlight(void);
void system_if_close_backlight(void);
void system_if_set_backlight(int32_t percent);
int32_t system_if_get_backlight(void);
int32_t system_if_get_power_info(int32_t* level);
int32_t system_if_check_battery(int32_t* charger, int32_t* other);
int32_t system_if_get_ac_status(int32_t* charger, int32_t* usb_power);
void system_if_charge_status(int32_t* charger, int32_t* a, int32_t* b);
void system_if_set_charger(int32_t in);
void system_if_charge_control(int32_t enable, int32_t voltage_mv, int32_t a, int32_t current,
                              int32_t b, int32_t c, int32_t d, int32_t e);
int32_t system_if_keep_awake(void);
int32_t system_if_set_idle_state(int32_t state);
void system_if_charge_power_key(void);
int32_t system_if_set_led(int32_t state);
int32_t system_if_led_query(void);
int32_t system_if_led_refresh(void);
int32_t system_if_power_sim_toggle(void);
void system_if_AddWakeUp(const char* text);

// Storage and USB.
// 1 when the storage of the path's drive (a: "sdcard0", b: "sdcard1", c: "otg0", e: and f:
// further USB disks) is mounted; 0 for any other drive.
int32_t system_if_storage_mounted(const char16_t* path);
int32_t system_if_is_mounted(const char* storage);
// The host's stand-in for a storage pulled out (0) or put back (1): it counts as unmounted
// until it is back.
void system_if_set_storage_present(const char* storage, int32_t present);
int32_t system_if_get_sd_space(int32_t index, uint32_t* figures, int32_t unused);  // 4 figures
int32_t system_if_mmc_present(int32_t which);
int32_t system_if_fs_init(void);
int32_t system_if_fs_done(void);
void system_if_sdcard_init(void);
int32_t system_if_fs_format(int32_t a, int32_t b, qn_device_progress_fn progress);
int32_t system_if_sdcard_format(int32_t a, int32_t b, qn_device_progress_fn progress);
void system_if_sync(void);
int32_t system_if_usb_init(void);
void system_if_udc_init(void);
int32_t system_if_usb_set_mode(int32_t mode);
void system_if_usb_current_limit(int32_t on);
int32_t system_if_set_adb_status(int32_t inserted);
void system_if_set_adb(int32_t on);
int32_t system_if_get_adb(void);
int32_t system_if_usb_set_detached(void);

// FM tuner (frequencies in kHz).
int32_t system_if_fm_open(void);
int32_t system_if_fm_set_band(int32_t low, int32_t high);
int32_t system_if_fm_set_freq(int32_t khz);
int32_t system_if_fm_get_freq(void);
void* system_if_fm_set_callback(qn_device_fm_event_fn callback, void* user_data);
int32_t system_if_fm_set_sensitivity(int32_t level);
int32_t system_if_fm_is_tuned(void);
int32_t system_if_fm_scan_all(void);
void system_if_fm_scan_stop(void);
int32_t system_if_fm_seek_down(void);
int32_t system_if_fm_seek_up(void);
void system_if_fm_close(void);

// Sensors, recorder, clock and identity.
int32_t system_if_orientation_get(void);
int32_t system_if_orientation_set_enable(int32_t on);
int32_t system_if_step_set_enable(int32_t on);
int32_t system_if_step_set_grange(int32_t mode);
int32_t system_if_get_steps(void);
void system_if_step_update(void);
void system_if_reset_steps(void);
int32_t system_if_clear_steps(void);
int32_t system_if_record_start(const char* temp_path, int32_t format, int32_t rate,
                               int32_t channels, int32_t* recorded_seconds);
int32_t system_if_record_stop(void);
void sys_record_tick(void);
int32_t system_if_set_time(const char* command);
void system_if_set_date_time(void);
void system_if_update_reboot(void);
void system_if_restore(int32_t value);
int32_t system_if_get_product(char* buffer);
int32_t system_if_get_dev_sn(char* buffer);
int32_t system_if_get_machine_nb(const char* model, char* buffer, int32_t size, int32_t flag);
int32_t sys_mgr_init(void);
int32_t sys_param_set(const char* scope, const char* key, int32_t value);
void system_if_start_hook(void);
int32_t system_if_set_mem_size(int32_t bytes);
int32_t system_if_seed_random(void);
