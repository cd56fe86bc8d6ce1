// Audio output path of the host: output device and target, line out, S/PDIF, the DAC's digital
// filter, DSD output, tone, the sound-effect values and the USB audio paths. Nothing reaches
// hardware; the operations log, print or answer what the screens rely on.
#include <cstdio>
#include <cstring>

#include "quarn/device/device_private.h"
#include "quarn/guiservices/guiservices.h"
#include "quarn/host/host.h"

namespace {

// DAC digital filters, by type.
constexpr const char* kFilterNames[] = {
    "Fast filter Low latency",
    "Fast filter Phase compensat",
    "Low filter Low latency",
    "Low filter Phase compensat",
};
// Follows the table, so a new name there widens the accepted range by itself; four names allow
// types 0 to 3.
constexpr int32_t kFilterCount = int32_t(sizeof kFilterNames / sizeof kFilterNames[0]);

// Output targets the router knows; any other name is ignored.
constexpr const char* kOutputTargets[] = {"alsa", "bluetooth"};

// Values in one sound-effect tuning. Callers of system_if_set_vsef must pass an array of at least
// this many.
constexpr int32_t kVsefValues = 10;

}  // namespace

int32_t system_if_get_output_device(void) {
    // Any non-zero headset status counts as plugged in and answers 0.
    return qn_device_host_state().headset_in.load() != 0 ? 0 : 3;
}

int32_t system_if_get_headset_status(void) { return qn_device_host_state().headset_in.load(); }

int32_t system_if_set_headset_status(int32_t in) {
    qn_device_host_state().headset_in = in;
    // Announced after the store, so whoever reacts to the change reads the new status.
    qn_device_state_changed();
    return in;
}

// A known name is only logged and nothing is stored, so system_if_get_output_target answers 0
// whatever was selected here.
void system_if_select_output_target(const char* target) {
    if (!target) return;
    for (const char* known : kOutputTargets) {
        if (std::strcmp(target, known) == 0) {
            qn_log_debug(kDeviceTag, "system_if_select_output_target = %s\n", known);
            return;
        }
    }
}

int32_t system_if_get_output_target(void) {
    qn_log_debug(kDeviceTag, "%s\n", __func__);
    return 0;
}

void system_if_select_output_path(const char* name) { qn_device_print("text = %s\n", name); }

int32_t system_if_set_audio_line_out(int32_t /*on*/) { return 0; }

void system_if_set_line_control(int32_t on) { qn_log_debug(kDeviceTag, "%s %d\n", __func__, on); }

void system_if_set_spdif(int32_t on) { qn_log_debug(kDeviceTag, "%s %d\n", __func__, on); }

int32_t system_if_set_digital_filter(int32_t type) {
    if (type < 0 || type >= kFilterCount) {
        qn_log_error(kDeviceTag, "%s  invalid type %d\n", __func__, type);
        // The filter stored before stays in force when the type is refused.
        return -1;
    }
    qn_device_state& state = qn_device_host_state();
    // The exchange stores the type and yields the old one in a single step, so choosing the same
    // filter again answers 0 without another log line.
    if (state.digital_filter.exchange(type) != type) {
        qn_log_debug(kDeviceTag, "%s  %s\n", __func__, kFilterNames[type]);
    }
    return 0;
}

int32_t system_if_dsd_output_type(int32_t /*type*/) {
    qn_log_debug(kDeviceTag, "%s\n", __func__);
    return 0;
}

int32_t system_if_set_dsd_gain_type(int32_t gain) {
    qn_log_debug(kDeviceTag, "%s %d\n", __func__, gain);
    return 0;
}

int32_t system_if_hw_mute(int32_t /*mute*/) {
    qn_log_debug(kDeviceTag, "%s\n", __func__);
    return 0;
}

int32_t system_if_makeup_pregain(int32_t value) {
    qn_log_debug(kDeviceTag, "%s %d\n", __func__, value);
    return 0;
}

int32_t system_if_set_equalizer(int32_t /*equalizer*/, int32_t enable) {
    qn_device_print("system_if_set_equalizer enable=%d\n", enable);
    return 0;
}

void system_if_set_bass(int32_t cut_or_boost, int32_t gain) {
    qn_log_debug(kDeviceTag, "%s cut_or_boost:%d, bass_gain:%d.\n", __func__, cut_or_boost, gain);
}

void system_if_set_treble(int32_t cut_or_boost, int32_t gain, int32_t on_off) {
    qn_log_debug(kDeviceTag, "%s cut_or_boost:%d, treble_gain:%d, treble_on_off:%d.\n", __func__,
                 cut_or_boost, gain, on_off);
}

namespace {

// The last tuning handed down, replayed to a newly registered table. GUI thread only.
struct vsef_state {
    // The table is kept by pointer, not copied, so it must stay alive until another table or null
    // is registered.
    const qn_vsef_hooks* hooks = nullptr;
    int32_t offsets[kVsefValues] = {};
    int32_t range = 0;
    int32_t enable = 0;
    int32_t preset = -1;  // -1 not told yet: the stored setting holds
    // False until the first system_if_set_vsef, so the initial zeros are not replayed as if they
    // were a tuning.
    bool have_values = false;
};
vsef_state g_vsef;

}  // namespace

// Null unregisters the table, and a table may leave single entries null. The kept tuning and
// preset are replayed before the enable flag, so an effect that is switched on already has its
// settings.
void system_if_set_vsef_hooks(const qn_vsef_hooks* hooks) {
    g_vsef.hooks = hooks;
    if (!hooks) return;
    if (g_vsef.have_values && hooks->set_values) hooks->set_values(g_vsef.offsets, g_vsef.range);
    const int32_t preset =
        g_vsef.preset >= 0 ? g_vsef.preset : int32_t(sys_data_get(SYS_DATA_VSEF_PRESET));
    if (hooks->set_preset) hooks->set_preset(preset);
    if (hooks->set_enable) hooks->set_enable(g_vsef.enable);
}

int32_t system_if_set_vsef_enable(int32_t on) {
    // Hooks see only 0 or 1, while the caller gets its own value back: 5 reaches the hook as 1 and
    // returns 5.
    g_vsef.enable = on ? 1 : 0;
    if (g_vsef.hooks && g_vsef.hooks->set_enable) g_vsef.hooks->set_enable(g_vsef.enable);
    return on;
}

void system_if_set_vsef(const int32_t* values) {
    if (!values) return;
    // The sliders are stored around the middle of their range; the effect wants signed offsets.
    const int32_t range = int32_t(sys_data_get(SYS_DATA_VSEF_RANGE));
    // With a range of 24 the centre is 12, so a slider at 0 gives -12 and one at 24 gives 12. An
    // odd range rounds the centre down: 25 also gives 12, and its top slider gives 13.
    const int32_t centre = range / 2;
    // The line has 176 bytes. The heading takes 7 and each value at most 12 (a space, a sign and
    // ten digits), so ten values need no more than 127 and the end mark, and the remaining size
    // passed to snprintf cannot wrap below zero.
    char line[16 * kVsefValues + 16];
    int used = std::snprintf(line, sizeof line, "vsef = ");
    for (int32_t i = 0; i < kVsefValues; ++i) {
        g_vsef.offsets[i] = values[i] - centre;
        used += std::snprintf(line + used, sizeof line - size_t(used), " %d", g_vsef.offsets[i]);
    }
    qn_device_print("%s\n", line);
    g_vsef.range = range;
    // Set even when no table is registered, so one that comes later still receives this tuning.
    g_vsef.have_values = true;
    if (g_vsef.hooks && g_vsef.hooks->set_values) g_vsef.hooks->set_values(g_vsef.offsets, range);
}

int32_t system_if_set_vsef_preset(int32_t preset) {
    // A preset outside 0 to 2 changes nothing and reaches no hook, yet it is returned like an
    // accepted one, so the answer does not tell the two apart.
    if (preset >= 0 && preset <= 2) {
        g_vsef.preset = preset;
        if (g_vsef.hooks && g_vsef.hooks->set_preset) g_vsef.hooks->set_preset(preset);
    }
    return preset;
}

int32_t sytem_if_connect_usb_dac(void) {
    qn_log_debug(kDeviceTag, "%s\n", __func__);
    return 0;
}

int32_t sytem_if_disconnect_usb_dac(void) {
    qn_log_debug(kDeviceTag, "%s\n", __func__);
    return 0;
}

void usb_alsa_attach(void) { qn_log_debug(kDeviceTag, "%s\n", __func__); }

void usb_alsa_detach(void) { qn_log_debug(kDeviceTag, "%s\n", __func__); }

int32_t system_if_audio_input_rate(int32_t /*unused*/) { return 0; }
