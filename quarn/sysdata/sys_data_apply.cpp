// The start-up hand-over: the timer settings to the system state thread, then the stored settings
// to the device services, the player and the link, in the order the device expects them. Words
// written directly here are neither checked nor saved: they only undo what must not survive a
// restart (sleep timer, line out, Bluetooth output and receiver mode).
#include "quarn/sysdata/sysdata_private.h"

using namespace qn_sysdata;
using qn_sys_data::load_word;
using qn_sys_data::store_word;

namespace {

int32_t get(sys_data* r, uint32_t item) { return load_word(r, word_of(item)); }

// Unlike sys_data_set this runs no action, so a service that needs the value must be told
// separately.
void put(sys_data* r, uint32_t item, int32_t value) { store_word(r, word_of(item), value); }

}  // namespace

int32_t sys_data_apply_timers(void) {
    sys_data* r = sys_data_record();
    if (!r) return 0;
    system_lister_set(SYSTEM_LISTER_BACKLIGHT_TIME, get(r, SYS_DATA_BACKLIGHT_TIME));
    system_lister_set(SYSTEM_LISTER_BACKLIGHT_ON, get(r, SYS_DATA_BACKLIGHT_TIMER));
    // Power-save and sleep times are stored in minutes and sent in seconds, 10 becoming 600, while
    // the backlight time goes over unchanged.
    system_lister_set(SYSTEM_LISTER_POWERSAVE_TIME,
                      minutes_in_seconds(get(r, SYS_DATA_POWERSAVE_TIME)));
    system_lister_set(SYSTEM_LISTER_POWERSAVE_ON, get(r, SYS_DATA_POWERSAVE));
    // Cleared before the switch is read below, so the thread gets 0 and a sleep timer from the
    // last session does not start again; the sleep time itself is kept.
    put(r, SYS_DATA_SLEEP_TIMER, 0);
    system_lister_set(SYSTEM_LISTER_SLEEP_TIME, minutes_in_seconds(get(r, SYS_DATA_SLEEP_TIME)));
    system_lister_set(SYSTEM_LISTER_SLEEP_ON, get(r, SYS_DATA_SLEEP_TIMER));
    return 0;
}

void sys_data_apply(void) {
    sys_data* r = sys_data_record();
    if (!r) return;
    const services& s = svc();
    const sys_data_hooks& h = hooks();
    s.set_backlight(get(r, SYS_DATA_BRIGHTNESS));
    s.set_balance(get(r, SYS_DATA_BALANCE));
    // The gain is 0 or 1 under its write rule, so the mode sent is 0 or 3.
    s.set_volume_mode(get(r, SYS_DATA_GAIN) * 3);
    // Goes through sys_data_set rather than put, so the line-out service is called and a save is
    // requested at this point.
    sys_data_set(SYS_DATA_LINE_OUT, 0);
    // Must come before set_volume, which reads the volume back: with a stored volume of 70 and a
    // default of 30, 30 is sent.
    if (get(r, SYS_DATA_DEFAULT_VOLUME_ON) == 1)
        put(r, SYS_DATA_VOLUME, get(r, SYS_DATA_DEFAULT_VOLUME));
    s.set_volume(get(r, SYS_DATA_VOLUME), get(r, SYS_DATA_VOLUME));
    s.usb_set_mode(get(r, SYS_DATA_USB_MODE));
    s.dsd_output_type(get(r, SYS_DATA_DSD_OUTPUT));
    s.set_dsd_gain_type(get(r, SYS_DATA_DSD_GAIN));
    if (h.bluetooth_orlo_switch) h.bluetooth_orlo_switch(get(r, SYS_DATA_ORLOLINK));
    s.step_set_enable(1);
    s.orientation_set_enable(1);
    // Written with put so that the actions bluetooth_output and bluetooth_sink do not run here.
    put(r, SYS_DATA_BLUETOOTH_OUTPUT, 0);
    put(r, SYS_DATA_BLUETOOTH_SINK, 0);
    if (get(r, SYS_DATA_BLUETOOTH) == 1) s.bluetooth_turn_on();
    if (get(r, SYS_DATA_WIFI) == 1) s.wifi_turn_on();
    s.set_audio_line_out(get(r, SYS_DATA_LINE_OUT));
    // Sent only when on; when off, the engine is told nothing.
    if (get(r, SYS_DATA_GAPLESS) != 0 && h.av_set_gapless)
        h.av_set_gapless(get(r, SYS_DATA_GAPLESS));
    if (get(r, SYS_DATA_FADE) != 0 && h.av_set_fade) h.av_set_fade(3000, 3000);
    s.set_spdif(get(r, SYS_DATA_SPDIF));
    s.set_digital_filter(get(r, SYS_DATA_DIGITAL_FILTER));
    s.set_vsef_enable(get(r, SYS_DATA_VSEF));
    // Passes a pointer into the live record, not a copy.
    s.set_vsef(&r->words[word_of(SYS_DATA_VSEF_VALUES)]);
    s.set_line_control(get(r, SYS_DATA_LINE_CONTROL));
    s.usb_current_limit(get(r, SYS_DATA_USB_CURRENT_LIMIT));
    const int32_t sound_field = get(r, SYS_DATA_SOUND_FIELD);
    // The switch is sent whatever its value, the amount only when the switch is exactly 1.
    if (h.sa_sound_field_enable) h.sa_sound_field_enable(sound_field);
    if (sound_field == 1 && h.sa_sound_field_set)
        h.sa_sound_field_set(
            reinterpret_cast<const float*>(&r->words[word_of(SYS_DATA_SOUND_FIELD_VALUE)]));
    system_lister_set(SYSTEM_LISTER_LED_ON, get(r, SYS_DATA_LED));
    system_lister_set(SYSTEM_LISTER_STANDBY_ON, get(r, SYS_DATA_STANDBY));
    s.set_lock_volume(get(r, SYS_DATA_LOCKED_DIGITAL_VOLUME));
}
